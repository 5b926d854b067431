// Step 3 of the wizard: the storage subsystems the agent serves, from storage.ini or from a
// bus scan by pelmore, written to storage.ini.
#pragma once
#include <string>
#include <vector>

#include "agenttools/config/config_state.h"
#include "platform/ui/property_sheet.h"

namespace agentconfig {

struct StorageEntry {
    std::vector<std::string> keptBefore;
    bool enabled = true;
    std::string name;
    std::string device;
    int interval = 0;
    int reserved = 0;
    int type = 0;
    int cabinet = 0;
    std::string thisSerial, otherSerial, firmware;
    std::string bln;  // the command LUN, or "none" or "disabled"
    std::vector<std::string> devices;
};

class CStoragePage : public platform::ui::PropertyPage {
public:
    explicit CStoragePage(ConfigState& state);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;

    const KeptLinesList<StorageEntry>& entries() const { return list_; }

private:
    void OnAdd();
    void OnDelete();
    void OnModify();
    void OnHelp();
    void OnSelect();
    void OnNameFocus();
    void readStorageList();
    void scan();
    void showList();
    void clearFields();
    // The interval typed; false (after its message) when it is refused.
    bool typedInterval(const char* frequencyWord, int& out);

    ConfigState& state_;
    KeptLinesList<StorageEntry> list_;
    std::string nameToModify_;
};

}  // namespace agentconfig
