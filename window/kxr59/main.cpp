// Kxr59Window: the reference window program for KXR59 controllers at firmware level V85 and
// above. Its profile is the shared user interface's default.
#include "window/ui/applet_app.h"

int main(int argc, char** argv) {
    kxwin::CAppletApp app;
    return platform::ui::runApplication(app, argc, argv);
}
