// Kxr59Window: the reference window program for KXR59 controllers at firmware level V85 and
// above.
#include "window/kxr59/kxr59_app.h"

int main(int argc, char** argv) {
    kxwin::CKxr59App app;
    return platform::ui::runApplication(app, argc, argv);
}
