// KXRApplet: starts, or for a container embeds, the window program that manages a subsystem
// named to it, as the host agent types the subsystem.
#include "launcher/kxrapplet_app.h"

int main(int argc, char** argv) {
    kxrapplet::CKXRAppletApp app;
    return platform::ui::runApplication(app, argc, argv);
}
