// The main dialog "NT Agent Configuration Utility" with its About box, the help dialog
// "Information", and the application that shows the main dialog.
#pragma once
#include <string>

#include "agenttools/config/config_state.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"

namespace agentconfig {

class CAboutDlg : public platform::ui::Dialog {
public:
    explicit CAboutDlg(platform::ui::Window* owner = nullptr);
};

// Shows the state's help text.
class CHelpDlg : public platform::ui::Dialog {
public:
    CHelpDlg(const ConfigState& state, platform::ui::Window* owner);

protected:
    bool OnInitDialog() override;

private:
    const ConfigState& state_;
};

// Fills the help text and shows the help dialog.
void showHelp(ConfigState& state, platform::ui::Window* owner, std::string text);

class CConfigDlg : public platform::ui::Dialog {
public:
    explicit CConfigDlg(ConfigState& state);

    // Runs the wizard; a finished wizard that wrote the storage list ends the dialog.
    void OnContinue();
    void OnExit();

protected:
    bool OnInitDialog() override;
    // The Enter key: the final checks; the dialog ends only when all pass.
    void OnOK() override;
    platform::ui::LParam OnSysCommand(platform::ui::WParam command, platform::ui::LParam);

private:
    // The first failed check's text, or empty.
    std::string finalCheck() const;
    ConfigState& state_;
};

class CConfigApp : public platform::ui::Application {
public:
    CConfigApp();
    bool InitInstance() override;
    ConfigState state;
};

}  // namespace agentconfig
