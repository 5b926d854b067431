/*
 * Keeps the installed user by pointer and the main window by handle, so that a main window already
 * gone reads as null.
 */
#include "platform/ui/user.h"

#include "platform/ui/terminal_user.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {
User* g_user = nullptr;
int g_main = 0;
}  // namespace

User& currentUser() { return g_user ? *g_user : TerminalUser::standard(); }
void setUser(User* user) { g_user = user; }

Window* mainWindow() { return Window::fromHandle(g_main); }
void setMainWindow(Window* w) { g_main = w ? w->handle() : 0; }

}  // namespace platform::ui
