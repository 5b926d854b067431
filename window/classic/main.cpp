// KxbWindow: the window program for the older KXB controllers (families 26, 37 and 48),
// reached over a serial line, over direct SCSI through a drive letter or through the host
// agent.
#include "window/classic/classic_app.h"

int main(int argc, char** argv) {
    classic::CKxbApp app;
    return platform::ui::runApplication(app, argc, argv);
}
