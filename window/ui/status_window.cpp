/*
 * Ties a modeless status window to its object, created on construction and destroyed on
 * destruction, with title and status text changeable in between.
 */
#include "window/ui/status_window.h"

#include "window/ui/applet_resources.h"

namespace kxwin {

namespace ui = platform::ui;

StatusWindow::StatusWindow() : Dialog(IDD_STATUS, nullptr) { Create(nullptr); }

StatusWindow::~StatusWindow() { DestroyWindow(); }

void StatusWindow::DoDataExchange(ui::DataExchange& dx) {
    dx.text(1255, m_status);
    dx.text(1254, m_title);
}

// The member is kept equal to the control because DoDataExchange writes from it.
void StatusWindow::SetTitle(const std::string& text) {
    m_title = text;
    setItemText(1254, text);
}

void StatusWindow::SetStatus(const std::string& text) {
    m_status = text;
    setItemText(1255, text);
}

}  // namespace kxwin
