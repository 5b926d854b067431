/*
 * Runs the code load dialog modally on the main frame's session and, unless it is cancelled, has
 * the frame rescan and repaint; without a frame or session it does nothing.
 */
#include "window/kxm59/kxm59_openers.h"

#include "window/ui/applet_helper.h"
#include "window/kxm59/kxm59_code_load.h"
#include "window/ui/main_frame.h"

namespace kxm59 {

void CAppletHelper::UpdateControllerSoftware() {
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    if (!frame || !frame->m_session) return;
    // The dialog is a temporary, destroyed before the rescan starts.
    if (MakeCodeLoadDialog(*frame->m_session, frame)->DoModal() == platform::ui::IDCANCEL) return;
    frame->RescanAndRepaint();
}

std::unique_ptr<kxwin::CCodeLoadDlg> CAppletHelper::MakeCodeLoadDialog(kxwin::CSubsystemSession& session,
                                                                      platform::ui::Window* parent) {
    return std::make_unique<CCodeLoadDlg>(session, parent);
}

}  // namespace kxm59
