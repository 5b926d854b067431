// Kxr38Window: the window program for KXR38 controllers.
#include "window/kxr38/kxr38_app.h"

int main(int argc, char** argv) {
    kxr38::CKxr38App app;
    return platform::ui::runApplication(app, argc, argv);
}
