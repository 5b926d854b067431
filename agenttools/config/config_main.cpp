// config: the wizard that writes the host agent's files (the password in torvel.cfg,
// client.ini, storage.ini). Its dialogs are answered by the user of the window system: a
// script named by KX_UI_SCRIPT, else the terminal.
#include "agenttools/config/config_dlg.h"

int main(int argc, char** argv) {
    agentconfig::CConfigApp app;
    return platform::ui::runApplication(app, argc, argv);
}
