// Kxb59Window: the window program for KXB59 controllers (two QL host ports), reached over a
// serial line or through the host agent.
#include "window/kxb59/kxb59_app.h"

int main(int argc, char** argv) {
    kxb59::CKxb59App app;
    return platform::ui::runApplication(app, argc, argv);
}
