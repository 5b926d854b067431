// KxnWindow: the window program for the older KXN controllers (one host path and a KLDB node
// a controller), reached over a serial line, over direct SCSI through a drive letter or
// through the host agent.
#include "window/kxn/kxn_app.h"

int main(int argc, char** argv) {
    kxn::CKxnApp app;
    return platform::ui::runApplication(app, argc, argv);
}
