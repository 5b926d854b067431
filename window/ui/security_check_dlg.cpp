#include "window/ui/security_check_dlg.h"

#include "platform/ui/app.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_resources.h"

namespace kxwin {

namespace ui = platform::ui;

CSecurityCheckDlg::CSecurityCheckDlg(ui::Window* parent) : Dialog(IDD_SECURITY_CHECK, parent) {}

CSecurityCheckDlg::~CSecurityCheckDlg() {
    // The password lives no longer than the dialog.
    m_password.assign(m_password.size(), '\0');
}

bool CSecurityCheckDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    edit(1254).limitText(kPasswordLimit);
    return true;
}

void CSecurityCheckDlg::DoDataExchange(ui::DataExchange& dx) { dx.text(1254, m_password); }

bool CSecurityCheckDlg::OnHelpInfo() {
    ui::Application* app = ui::Application::current();
    openGeneralHelp(app ? app->mainFrame() : nullptr, IDD_SECURITY_CHECK);
    return true;
}

}  // namespace kxwin
