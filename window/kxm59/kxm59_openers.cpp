#include "window/kxm59/kxm59_openers.h"

#include "window/ui/applet_helper.h"
#include "window/kxm59/kxm59_code_load.h"
#include "window/ui/main_frame.h"

namespace kxm59 {

void CAppletHelper::UpdateControllerSoftware() {
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    if (!frame || !frame->m_session) return;
    CCodeLoadDlg dialog(*frame->m_session, frame);
    if (dialog.DoModal() == platform::ui::IDCANCEL) return;
    frame->RescanAndRepaint();
}

}  // namespace kxm59
