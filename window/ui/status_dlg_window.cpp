/*
 * Shows a modeless status window whose lifetime is that of the object: the constructor creates it
 * and the destructor destroys it.
 */
#include "window/ui/status_dlg_window.h"

#include "window/ui/applet_resources.h"

namespace kxwin {

namespace ui = platform::ui;

CStatusDlgWindow::CStatusDlgWindow() : Dialog(IDD_STATUS, nullptr) { Create(nullptr); }

CStatusDlgWindow::~CStatusDlgWindow() { DestroyWindow(); }

void CStatusDlgWindow::DoDataExchange(ui::DataExchange& dx) {
    dx.text(1255, m_status);
    dx.text(1254, m_title);
}

// Member and control change together, so a later data exchange does not bring back old text.
void CStatusDlgWindow::SetTitle(const std::string& text) {
    m_title = text;
    setItemText(1254, text);
}

void CStatusDlgWindow::SetStatus(const std::string& text) {
    m_status = text;
    setItemText(1255, text);
}

}  // namespace kxwin
