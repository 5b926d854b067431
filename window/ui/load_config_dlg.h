// "Load Configuration": warns that a load writes the controller's map and asks whether the
// virtual disks are to be initialized.
#pragma once

#include "platform/ui/dialog.h"

namespace kxwin {

class CLoadConfigDlg : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 303;

    explicit CLoadConfigDlg(platform::ui::Window* parent = nullptr);

    // 1 when "Load configuration &only" was chosen when OK was pressed, else 0.
    int m_loadOnly = 0;

    // The dialog's template and the status-bar prompts of the configuration commands.
    static void RegisterResources();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;
};

}  // namespace kxwin
