// "Delete Virtual Disk" (dialog 339): asks what to delete of a virtual disk that is the
// initiator of a remote copy set. It sends nothing itself; its result says the answer.
#pragma once
#include <string>

#include "platform/ui/dialog.h"

namespace kxwin {

class CDeleteVirtualDiskDlg : public platform::ui::Dialog {
public:
    // The results besides IDCANCEL.
    enum : int { kDeleteRemoteCopySet = 1315, kDeleteBoth = 1038, kSkip = 1052 };

    explicit CDeleteVirtualDiskDlg(platform::ui::Window* parent = nullptr);

    // Set by the caller before each run.
    std::string m_unitName;

protected:
    bool OnInitDialog() override;
};

}  // namespace kxwin
