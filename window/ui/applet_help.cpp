#include "window/ui/applet_help.h"

#include "platform/ui/app.h"
#include "platform/ui/effects.h"
#include "window/command/subsystem_helper.h"
#include "window/profile/program_profile.h"
#include "window/ui/applet_app.h"
#include "window/ui/main_frame.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {
// The look-up object finds them along the search path; without a main frame, its fallbacks:
// the files the running application's profile names.
std::string generalHelpPath() {
    std::string path = "..\\" + CAppletApp::RunningProfile().generalHelpFile;
    if (CMainFrame* frame = CMainFrame::Get()) frame->GetHelper().GetGeneralHelpPath(path);
    return path;
}
std::string windowHelpPath() {
    std::string path = "..\\" + CAppletApp::RunningProfile().windowHelpFile;
    if (CMainFrame* frame = CMainFrame::Get()) frame->GetHelper().GetWindowHelpPath(path);
    return path;
}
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
