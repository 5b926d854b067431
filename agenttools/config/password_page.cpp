/*
 * Checks a password typed twice, has vn_passwd turn it into its stored form and writes that as the
 * password line of torvel.cfg. OnWizardNext works in a fixed order: keep an existing password,
 * check the length, compare the entries, convert, then re-read and rewrite the file.
 * state_.storedPassword is set after the write has succeeded, so it does not run ahead of the
 * file, and passwordSet judges from it whether empty fields may pass.
 */
#include "agenttools/config/password_page.h"

#include <dlfcn.h>

#include "agent/vn_agent/agent_files.h"
#include "agenttools/config/config_dlg.h"
#include "agenttools/config/config_resources.h"
#include "platform/base/ascii_text.h"
#include "platform/base/paths.h"
#include "platform/ui/effects.h"

namespace agentconfig {

namespace ui = platform::ui;

namespace {

// These limits also appear in words in the page text, the error message and the help, and
// kMaxPassword sizes the buffer for the stored form.
constexpr std::size_t kMinPassword = 4;
constexpr std::size_t kMaxPassword = 16;

// The password scheme comes from tandle, which the program loads with itself; the same
// functions linked in statically would bypass the library a site may have replaced.
using VnPasswd = int (*)(const char*, char*);
VnPasswd tandleVnPasswd() {
    // The static keeps the result of the first lookup, null included. Null means that no loaded
    // library offers vn_passwd, which OnWizardNext reports instead of calling it.
    static const VnPasswd fn = reinterpret_cast<VnPasswd>(dlsym(RTLD_DEFAULT, "vn_passwd"));
    return fn;
}

void failed(ui::Window* owner, const std::string& text) {
    ui::messageBox(owner, text, "Failed", ui::MB_OK | ui::MB_ICONERROR);
}

}  // namespace

CPasswordPage::CPasswordPage(ConfigState& state) : PropertyPage(IDD_PASSWORD_PAGE), state_(state) {
    onClicked(IDC_PASSWORD_HELP, &CPasswordPage::OnHelp);
}

CPasswordPage::~CPasswordPage() = default;

bool CPasswordPage::passwordSet() const {
    const std::string& line = state_.storedPassword;
    // The test is on the stored line, not on typed text. A line that begins with the placeholder,
    // whatever its letter case, counts as unset, and so does an empty one, as 0 is below 4.
    return !platform::istartsWith(line, placeholderWord()) && line.size() >= kMinPassword &&
           line.size() <= kMaxPassword;
}

bool CPasswordPage::OnSetActive() {
    PropertyPage::OnSetActive();
    // This page has a Help button of its own, so the sheet's is hidden and disabled.
    if (ui::Window* help = sheet() ? sheet()->item(ui::IDHELP) : nullptr) {
        help->show(false);
        help->enable(false);
    }
    sheet()->SetWizardButtons(ui::PSWIZB_NEXT);
    return true;
}

void CPasswordPage::clearFields() {
    setItemText(IDC_NEW_PASSWORD, "");
    setItemText(IDC_VERIFICATION, "");
}

int CPasswordPage::OnWizardNext() {
    std::string typed = itemText(IDC_NEW_PASSWORD);
    std::string verify = itemText(IDC_VERIFICATION);
    // Overwrites both strings with zeros of the same length on each return path. The object is
    // declared after the strings, so it is destroyed before them and its references are still
    // valid.
    struct Wipe {
        std::string& a;
        std::string& b;
        ~Wipe() {
            a.assign(a.size(), '\0');
            b.assign(b.size(), '\0');
        }
    } wipe{typed, verify};

    if (passwordSet() && typed.empty()) {
        sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        return ui::kWizardDefault;
    }
    // Lengths 4 and 16 pass, 3 and 17 do not. An empty entry while no password is set ends here
    // too, since its length is 0.
    if (typed.size() < kMinPassword || typed.size() > kMaxPassword) {
        failed(this, "Password must be 4 to 16 characters.\nYou must enter and verify a password "
                     "before continuing.");
        clearFields();
        return ui::kWizardStay;
    }
    if (typed != verify) {
        failed(this, "Password Validation Failed.\nYou must enter and verify a password before "
                     "continuing.");
        clearFields();
        return ui::kWizardStay;
    }
    ui::messageBox(this, "Password Validation Successful.", "Success",
                   ui::MB_OK | ui::MB_ICONINFORMATION);
    char stored[kMaxPassword + 1] = {};
    const auto importedVnPasswd = tandleVnPasswd();
    if (importedVnPasswd == nullptr) {
        ui::messageBox(this, "tandle is not loaded: the password cannot be stored.", "Failed",
                       ui::MB_OK | ui::MB_ICONERROR);
        return ui::kWizardStay;
    }
    importedVnPasswd(typed.c_str(), stored);

    // Lines 1, 2, 4 and 5 as the file holds them now; the file is replaced whole, readable by
    // its owner only, and stays as it was when it cannot be written.
    std::string text;
    auto cfg = platform::readFile(state_.configPath, text) ? agent::parseConfigLines(text)
                                                           : std::nullopt;
    if (cfg) cfg->storedPassword = stored;
    // Whether cfg holds a value tells the two failures apart in the message: empty means that
    // reading or parsing failed, filled that the write did.
    if (!cfg || !agent::writeConfigFile(state_.configPath, *cfg)) {
        ui::messageBox(this,
                       "Configuration file not found.\nPlease exit the Configuration Utility and "
                       "run Installation Program.\n" +
                           (cfg ? fileWriteCause(state_.configPath) : fileReadCause(state_.configPath)),
                       "Installation Error", ui::MB_OK | ui::MB_ICONERROR);
        return ui::kWizardStay;
    }
    state_.storedPassword = stored;
    sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return ui::kWizardDefault;
}

void CPasswordPage::OnHelp() {
    showHelp(state_, this,
             "Use this dialogue box to configure the password for your Agent.\r\n\r\n"
             "New Password: the password, at least 4 and at most 16 characters.\r\n"
             "Verification: the same password again.\r\n\r\n"
             "Next verifies the password and stores it for the Agent. A password of the wrong "
             "length, or two entries that differ, are reported and the wizard does not move "
             "on.\r\n\r\n"
             "When a password is set already, leave both fields empty and press Next to keep "
             "it.");
}

}  // namespace agentconfig
