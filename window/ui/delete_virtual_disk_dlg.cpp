/*
 * Makes each of the three answer buttons end the dialog with its own result, and words the
 * question with the unit name the caller set.
 */
#include "window/ui/delete_virtual_disk_dlg.h"

#include "window/ui/applet_resources.h"
#include "window/ui/ids/delete_virtual_disk_ids.h"

namespace kxwin {

namespace ui = platform::ui;

CDeleteVirtualDiskDlg::CDeleteVirtualDiskDlg(ui::Window* parent) : Dialog(IDD_DELETE_VIRTUAL_DISK, parent) {
    // A button's control id doubles as its result; `answer` is captured by value because the
    // handlers outlive the loop.
    for (int answer : {kDeleteRemoteCopySet, kDeleteBoth, kSkip})
        onNotify(answer, ui::BN_CLICKED, [this, answer](ui::Notification&) { EndDialog(answer); });
}

bool CDeleteVirtualDiskDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    setItemText(delete_virtual_disk_ids::IDC_MESSAGE, m_unitName + " is an initiator of a remote copy Set." +
                          " Do you wish to delete both the virtual disk and the remote copy set" +
                          " Or do you want to delete only the remote copy set?");
    return true;
}

}  // namespace kxwin
