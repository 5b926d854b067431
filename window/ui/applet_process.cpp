/*
 * Sets a process-wide flag before asking the platform to end, so teardown code can test it.
 */
#include "window/ui/applet_process.h"

#include "platform/ui/app.h"

namespace kxwin {

namespace {
bool g_ending = false;
}

void endProgram(int code) {
    g_ending = true;
    platform::ui::endProgram(code);
}

bool programEnding() { return g_ending; }
void setProgramEnding(bool on) { g_ending = on; }

}  // namespace kxwin
