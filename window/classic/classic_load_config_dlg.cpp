#include "window/classic/classic_load_config_dlg.h"

namespace classic {

CConfigurationCommands::LoadEnd RestoreConfiguration(CConfigurationCommands& commands, platform::ui::Window* owner) {
    return commands.Load([owner]() -> std::optional<bool> {
        CLoadConfigDlg choice(owner);
        if (choice.DoModal() != platform::ui::IDOK) return std::nullopt;
        return choice.GetChoice() == 1;
    });
}

}  // namespace classic
