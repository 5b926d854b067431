/*
 * Prompts for a password, limits typing to 16 characters, moves the text between the control and
 * m_password by data exchange, and overwrites that member on destruction, so a caller has to fetch
 * its copy through GetPassword while the dialog object still exists.
 */
#include "window/ui/security_check_dlg.h"

#include "platform/ui/app.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/security_check_ids.h"

namespace kxwin {

namespace ui = platform::ui;

CSecurityCheckDlg::CSecurityCheckDlg(ui::Window* parent) : Dialog(IDD_SECURITY_CHECK, parent) {}

CSecurityCheckDlg::~CSecurityCheckDlg() {
    // The password lives no longer than the dialog.
    m_password.assign(m_password.size(), '\0');
}

bool CSecurityCheckDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    edit(security_check_ids::IDC_PASSWORD).limitText(kPasswordLimit);
    return true;
}

void CSecurityCheckDlg::DoDataExchange(ui::DataExchange& dx) { dx.text(security_check_ids::IDC_PASSWORD, m_password); }

bool CSecurityCheckDlg::OnHelpInfo() {
    ui::Application* app = ui::Application::current();
    // Without a running application the help is opened with a null frame.
    openGeneralHelp(app ? app->mainFrame() : nullptr, IDD_SECURITY_CHECK);
    return true;
}

}  // namespace kxwin
