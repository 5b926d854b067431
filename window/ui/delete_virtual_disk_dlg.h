// "Delete Virtual Disk" (dialog 339): asks what to delete of a virtual disk that is the
// initiator of a remote copy set. It sends nothing itself; its result says the answer.
#pragma once
#include <string>

#include "platform/ui/dialog.h"
#include "window/ui/ids/delete_virtual_disk_ids.h"

namespace kxwin {

class CDeleteVirtualDiskDlg : public platform::ui::Dialog {
public:
    // The results besides IDCANCEL.
    enum : int {
        kDeleteRemoteCopySet = delete_virtual_disk_ids::IDC_DELETE_REMOTE_COPY_SET,
        kDeleteBoth = delete_virtual_disk_ids::IDC_DELETE_BOTH,
        kSkip = delete_virtual_disk_ids::IDC_SKIP
    };

    explicit CDeleteVirtualDiskDlg(platform::ui::Window* parent = nullptr);

    // Set by the caller before each run.
    std::string m_unitName;

protected:
    bool OnInitDialog() override;
};

}  // namespace kxwin
