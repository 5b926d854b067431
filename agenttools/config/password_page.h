// Step 1 of the wizard: the agent password, typed twice, stored as line 3 of torvel.cfg in
// the form vn_passwd makes of it.
#pragma once
#include "agenttools/config/config_state.h"
#include "platform/ui/property_sheet.h"

namespace agentconfig {

class CPasswordPage : public platform::ui::PropertyPage {
public:
    explicit CPasswordPage(ConfigState& state);
    ~CPasswordPage() override;

    bool OnSetActive() override;
    int OnWizardNext() override;

    // A password of 4 to 16 characters is set already, so empty fields keep it.
    bool passwordSet() const;

private:
    void OnHelp();
    void clearFields();
    ConfigState& state_;
};

}  // namespace agentconfig
