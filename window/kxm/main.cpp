// KxmWindow: the window program for the earlier KXM controllers with one SCSI host port per
// controller (KXM48, KXM37), reached over a serial line, over direct SCSI or through the
// host agent.
#include "window/kxm/kxm_app.h"

int main(int argc, char** argv) {
    kxm::CKxmApp app;
    return platform::ui::runApplication(app, argc, argv);
}
