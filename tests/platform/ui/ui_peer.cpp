// Another process of the same user, for the window system's tests.
//   ui_peer activate <class> <absent class>: finds the first window class and brings its
//   window to the front; exits 0 when that worked and the second class is not found.
#include <cstring>

#include "platform/ui/window_classes.h"

int main(int argc, char** argv) {
    namespace ui = platform::ui;
    if (argc == 4 && std::strcmp(argv[1], "activate") == 0) {
        const bool found = ui::WindowClasses::exists(argv[2]);
        const bool absent = !ui::WindowClasses::exists(argv[3]);
        const bool activated = ui::WindowClasses::activate(argv[2]);
        return found && absent && activated ? 0 : 1;
    }
    return 2;
}
