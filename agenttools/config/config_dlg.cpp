/*
 * Shows the main dialog, starts the wizard and checks the files it leaves behind. CConfigApp
 * registers the dialog templates, then opens CConfigDlg on its own ConfigState; the dialog reads
 * torvel.cfg as it opens, and Continue hands the same state to three pages in one property sheet.
 * Results such as storageWritten come back through that state, which outlives the dialog. The
 * dialog ends through a finished wizard that wrote the storage list, through Exit, or through OnOK
 * once finalCheck finds nothing missing.
 */
#include "agenttools/config/config_dlg.h"

#include "agent/vn_agent/agent.h"
#include "agenttools/config/client_page.h"
#include "agenttools/config/config_resources.h"
#include "agenttools/config/password_page.h"
#include "agenttools/config/storage_page.h"
#include "platform/base/paths.h"
#include "platform/ui/effects.h"
#include "platform/ui/property_sheet.h"

namespace agentconfig {

namespace ui = platform::ui;

constexpr int WM_SYSCOMMAND = 0x0112;

CAboutDlg::CAboutDlg(ui::Window* owner) : Dialog(IDD_ABOUTBOX, owner) {}

CHelpDlg::CHelpDlg(const ConfigState& state, ui::Window* owner)
    : Dialog(IDD_HELP_DIALOG, owner), state_(state) {}

bool CHelpDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    setItemText(IDC_HELP_TEXT, state_.helpText);
    return true;
}

void showHelp(ConfigState& state, ui::Window* owner, std::string text) {
    // CHelpDlg reads its text from the state when it opens, so the string must be stored before
    // DoModal.
    state.helpText = std::move(text);
    // The help box only tells.
    static_cast<void>(CHelpDlg(state, owner).DoModal());
}

CConfigDlg::CConfigDlg(ConfigState& state) : Dialog(IDD_CONFIG_DIALOG), state_(state) {
    onClicked(IDC_CONTINUE, &CConfigDlg::OnContinue);
    onClicked(IDC_EXIT, &CConfigDlg::OnExit);
    onMessage(WM_SYSCOMMAND, &CConfigDlg::OnSysCommand);
}

bool CConfigDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The agent's own rule finds the file, not a search along folders a user may write to.
    state_.configPath = agent::configFilePath();
    if (!readConfigFile(state_)) {
        ui::messageBox(this,
                       "Configuration file not found.\n\nPlease exit this Configuration Utility "
                       "and run the Installation Program.\n\n" + fileReadCause(state_.configPath),
                       "Installation Error", ui::MB_OK | ui::MB_ICONERROR);
        // Without the install folder from this file the pages could not form their paths under
        // etc, so the wizard cannot be started; Exit still works.
        enableItem(IDC_CONTINUE, false);
    }
    return true;
}

// The low four bits of a system command are used by Windows itself and are masked off before the
// comparison: 0x0013 & 0xFFF0 gives 0x0010, which is IDM_ABOUTBOX.
ui::LParam CConfigDlg::OnSysCommand(ui::WParam command, ui::LParam) {
    // The box only tells; how it was closed changes nothing.
    if ((command & 0xFFF0) == IDM_ABOUTBOX) static_cast<void>(CAboutDlg(this).DoModal());
    return 0;
}

void CConfigDlg::OnContinue() {
    // The sheet is given pointers to the pages, so they are declared before it and destroyed after
    // it. The order of AddPage is the order of the step numbers in the page titles.
    CPasswordPage password(state_);
    CClientPage clients(state_);
    CStoragePage storage(state_);
    ui::PropertySheet sheet(IDS_WIZARD, this, 0);
    sheet.AddPage(&password);
    sheet.AddPage(&clients);
    sheet.AddPage(&storage);
    sheet.SetWizardMode();
    // Both conditions are needed: the sheet's result tells that Finish closed it, storageWritten
    // that storage.ini was written. Otherwise the main dialog stays open and Continue can start
    // again with new page objects.
    if (sheet.DoModal() == ui::ID_WIZFINISH && state_.storageWritten) EndDialog(ui::IDOK);
}

void CConfigDlg::OnExit() { EndDialog(ui::IDCANCEL); }

// Checks torvel.cfg, the password, client.ini and storage.ini in that order and returns at the
// first failure, so one problem is shown at a time. It goes by the files on disk and works on a
// copy of the state, so state_ does not change.
std::string CConfigDlg::finalCheck() const {
    std::string text;
    if (!platform::readFile(state_.configPath, text))
        return "Configuration file not found.\nRun the Agent Installation Program.\n" +
               fileReadCause(state_.configPath);
    // The line as the file holds it now: the password page may have written it.
    ConfigState now = state_;
    if (readConfigFile(now) && now.storedPassword.find(placeholderWord()) != std::string::npos)
        return "A password has not been set.  The Agent will not allow\n"
               "client access without a password.  Run the Agent \n"
               "Configuration Utility Password option.";
    // A line counts as an entry when it holds a '|': "hostA|x" adds 1, a blank line or a remark
    // without a bar adds 0.
    auto entries = [](const std::string& t) { return t.find('|') != std::string::npos; };
    auto countLines = [&](const std::string& t) {
        int n = 0;
        for (auto line : agent::splitLines(t)) n += entries(std::string(line));
        return n;
    };
    if (!platform::readFile(state_.etcFile("client.ini"), text))
        return "Could not find the client list.  The Agent will not\n"
               "allow clients access if the client is not on the list.\n"
               "Run the Agent Configuration Utility clients option.";
    if (countLines(text) == 0)
        return "Client list is empty.  The Agent will not allow\n"
               "client access if the client is not on the list.\n"
               "Run the Agent Configuration Utility Client option\n"
               "to create the client list.\n";
    if (!platform::readFile(state_.etcFile("storage.ini"), text))
        return "Storage list could not be found.  The Agent\n"
               "must have a subsystem identified in order\n"
               "to operate.  Run the Agent Storage Utility option";
    if (countLines(text) == 0)
        return "Storage subsystem list is empty.  Agent must \n"
               "have a subsystem identified in order to operate\n"
               "properly.  Run the Agent Storage Utility option\n"
               "to create a subsystem list.";
    return {};
}

void CConfigDlg::OnOK() {
    const std::string failed = finalCheck();
    if (!failed.empty()) {
        ui::messageBox(this, failed, "Warning", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    EndDialog(ui::IDOK);
}

CConfigApp::CConfigApp() : Application("config") {
    state.pelmorePath = platform::joinPath(platform::moduleFolder(), "pelmore");
}

bool CConfigApp::InitInstance() {
    platform::ProgramOptions options;
    options.program = "config";
    options.usage = "Usage: config\n"
                    "The host agent's configuration wizard: the password in torvel.cfg, client.ini and\n"
                    "storage.ini in the install folder's etc/. It takes no arguments; a script named by\n"
                    "KX_UI_SCRIPT, else the terminal, answers its dialogs.\n";
    if (!takeCommandLine(options)) return false;
    // Dialogs name their templates by number, so the templates must be registered before the first
    // DoModal.
    registerConfigResources();
    CConfigDlg dialog(state);
    // Its pages write their files as they are left; the program ends with the dialog however
    // it was closed.
    static_cast<void>(dialog.DoModal());
    // The program ends with its dialog.
    return false;
}

}  // namespace agentconfig
