// Quenwick: a terminal for a storage subsystem's command-line interface, over a serial line,
// direct SCSI or the host agent.
#include "cliterm/quenwick_app.h"

int main(int argc, char** argv) {
    quenwick::CAppletApp app;
    return platform::ui::runApplication(app, argc, argv);
}
