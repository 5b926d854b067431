// KxbWindow's "Load Configuration" (dialog 303), the shared dialog read as this program reads
// it, and the main frame's "&Load " (restore) command over it: modify access, this dialog, the
// file, the lock and the replay of CConfigurationCommands::Load.
#pragma once

#include "window/classic/classic_config_file.h"
#include "window/classic/ids/load_config_ids.h"
#include "window/ui/load_config_dlg.h"
#include "window/ui/main_frame.h"

namespace classic {

class CLoadConfigDlg : public kxwin::CLoadConfigDlg {
public:
    static_assert(load_config_ids::IDC_LOAD_ONLY == kLoadOnly &&
                  load_config_ids::IDC_LOAD_AND_INITIALIZE == kLoadAndInitialize);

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

}  // namespace classic
