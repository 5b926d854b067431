// The person in front of the programs. Modal dialogs, message boxes, context menus and file
// dialogs are handed to the current user, who acts on them. Tests install a scripted user;
// a program run by a person gets the terminal user, which reads the same script format
// from a file (setting KX_UI_SCRIPT) or from standard input.
#pragma once
#include <optional>
#include <string>

#include "platform/ui/effects.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Dialog;
class Menu;
class Window;

struct MessageBoxRequest {
    std::string text;
    std::string title;
    unsigned style = MB_OK;
    Window* owner = nullptr;
};

class User {
public:
    virtual ~User() = default;
    // A modal dialog is up: initialised, shown, its posted messages handled. Act on it
    // until it ends; a dialog still open on return is cancelled by the caller.
    virtual void runModal(Dialog& dialog) = 0;
    // Answer with one of the box's buttons.
    [[nodiscard]] virtual int messageBox(const MessageBoxRequest& box) = 0;
    // Choose a command of a context menu, or 0.
    [[nodiscard]] virtual int chooseFromMenu(const Menu& menu, Window* owner) = 0;
    // Choose a file, or nothing for Cancel.
    [[nodiscard]] virtual std::optional<std::string> chooseFile(const FileDialogRequest& request) = 0;
    // The program's message loop has nothing to do; true when the user did something.
    virtual bool idle() { return false; }
    // A modeless window appeared.
    virtual void windowShown(Window& window) {}
    // A shown modeless window painted itself again while the program works (a status
    // window's new step).
    virtual void windowRepainted(Window& window) {}
};

// The current user: the one installed, else the terminal user.
User& currentUser();
// Installs a user (not owned); nullptr goes back to the terminal user.
void setUser(User* user);

// The program's main window, which the terminal user's commands go to.
Window* mainWindow();
void setMainWindow(Window* w);

}  // namespace platform::ui
