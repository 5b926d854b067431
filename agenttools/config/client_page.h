// Step 2 of the wizard: the client hosts that may use the agent, with their notification
// kind and access level, written to client.ini.
#pragma once
#include <string>
#include <vector>

#include "agenttools/config/config_state.h"
#include "platform/ui/property_sheet.h"

namespace agentconfig {

struct ClientEntry {
    std::vector<std::string> keptBefore;
    std::string name;
    int kind = 0;   // 0 none, 1 TCP/IP, 2 SNMP, 3 both
    int level = 0;  // 0 overall status, 1 detailed status, 2 configuration
    int port = 0;   // the notification port the file gave, kept through an edit
};

class CClientPage : public platform::ui::PropertyPage {
public:
    explicit CClientPage(ConfigState& state);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;
    bool OnQueryCancel() override;

    // Reads client.ini again into the list (the storage page's Back).
    void reload();
    const KeptLinesList<ClientEntry>& entries() const { return list_; }

private:
    void OnAdd();
    void OnDelete();
    void OnModify();
    void OnHelp();
    void OnSelect();
    void OnNameFocus();
    void clearControls();
    void showList();
    int kindFromControls();
    int levelFromControls();
    void load();

    ConfigState& state_;
    KeptLinesList<ClientEntry> list_;
};

}  // namespace agentconfig
