// Kxm59Window: the window program for KXM59 controllers (two SCSI host ports).
#include "window/kxm59/kxm59_app.h"

int main(int argc, char** argv) {
    kxm59::CKxm59App app;
    return platform::ui::runApplication(app, argc, argv);
}
