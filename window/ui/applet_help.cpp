#include "window/ui/applet_help.h"

#include "platform/ui/effects.h"
#include "platform/ui/app.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {
// Until the look-up object finds them along the search path: the fallbacks it gives.
std::string generalHelpPath() { return "..\\brivane.hlp"; }
std::string windowHelpPath() { return "..\\brkxa.hlp"; }
}  // namespace

void openGeneralHelp(ui::Window* owner, int context) {
    ui::winHelp(owner, generalHelpPath() + ">proc", ui::HELP_CONTEXT, static_cast<unsigned long>(context));
}

void openWindowHelp(int context) {
    ui::Application* app = ui::Application::current();
    ui::winHelp(app ? app->mainFrame() : nullptr, windowHelpPath(), ui::HELP_CONTEXT,
                static_cast<unsigned long>(context));
}

}  // namespace kxwin
