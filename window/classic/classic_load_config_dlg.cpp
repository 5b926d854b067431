/*
 * Runs the main frame's open and restore commands over the file commands, and brings the frame's
 * title and views in line with the outcome.
 */
#include "window/classic/classic_load_config_dlg.h"

#include "window/ui/applet_app.h"
#include "window/ui/view_updater.h"

namespace classic {

CConfigurationCommands::LoadEnd RestoreConfiguration(CConfigurationCommands& commands, platform::ui::Window* owner) {
    // No value means the user cancelled, which is distinct from false, the choice to initialize
    // the virtual disks too.
    return commands.Load([owner]() -> std::optional<bool> {
        CLoadConfigDlg choice(owner);
        if (choice.DoModal() != platform::ui::IDOK) return std::nullopt;
        return choice.GetChoice() == 1;
    });
}

void ShowConfigurationFile(kxwin::CMainFrame& frame, CConfigurationCommands& commands) {
    if (const std::optional<std::string> title = commands.Open()) frame.ShowFileConfiguration(*title);
}

void LoadConfigurationFile(kxwin::CMainFrame& frame, CConfigurationCommands& commands) {
    if (RestoreConfiguration(commands, &frame) == CConfigurationCommands::LoadEnd::NotStarted) return;
    frame.setText(frame.LiveWindowTitle());
    // The title is reset even without a session; the repaint needs its model.
    if (frame.m_session) frame.RepaintViews(frame.m_session->GetModel());
}

}  // namespace classic
