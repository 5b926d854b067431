// KxbWindow's "Load Configuration" (dialog 303), the shared dialog read as this program reads
// it, and the main frame's "&Load " (restore) command over it: modify access, this dialog, the
// file, the lock and the replay of CConfigurationCommands::Load.
#pragma once

#include "window/classic/classic_config_file.h"
#include "window/ui/applet_resources.h"
#include "window/ui/load_config_dlg.h"
#include "window/ui/main_frame.h"

namespace classic {

class CLoadConfigDlg : public kxwin::CLoadConfigDlg {
public:
    using kxwin::CLoadConfigDlg::CLoadConfigDlg;

    // 1: load the configuration only (preset); 0: load it and initialize the virtual disks,
    // also after Cancel.
    int GetChoice() const { return m_loadOnly; }
};

// The restore command of the main frame; `owner` parents the dialogs and boxes.
CConfigurationCommands::LoadEnd RestoreConfiguration(CConfigurationCommands& commands, platform::ui::Window* owner);

// The frame's Open over the generation's file commands: the file's configuration shown in
// place of the subsystem (the changing commands idle) until the next scan.
void ShowConfigurationFile(kxwin::CMainFrame& frame, CConfigurationCommands& commands);
// The frame's Load: the restore, then the frame titled for its connection again and
// repainted, unless nothing was started.
void LoadConfigurationFile(kxwin::CMainFrame& frame, CConfigurationCommands& commands);

// Storage > Controller Configuration's Save, Open (also its in-place item) and Load on the
// frame, each over file commands of kind `Commands` (the generation's, or a family's) for
// the frame's connection; without a connection they do nothing.
template <class Commands>
void MapConfigurationCommands(kxwin::CMainFrame& frame) {
    const auto over = [&frame](void (*step)(kxwin::CMainFrame&, CConfigurationCommands&)) {
        return [&frame, step] {
            if (!frame.m_session) return;
            Commands commands(frame, *frame.m_session, &frame);
            step(frame, commands);
        };
    };
    frame.onCommand(kxwin::ID_CONFIG_SAVE,
                    over([](kxwin::CMainFrame&, CConfigurationCommands& commands) { (void)commands.Save(); }));
    frame.onCommand(kxwin::ID_CONFIG_OPEN, over(&ShowConfigurationFile));
    frame.onCommand(kxwin::ID_CONFIG_LOAD_INPLACE, over(&ShowConfigurationFile));
    frame.onCommand(kxwin::ID_CONFIG_LOAD, over(&LoadConfigurationFile));
}

}  // namespace classic
