// The user for a person at a terminal: shows each dialog, box and menu as text and reads
// what to do, in the script format of the tests, from a file (the setting KX_UI_SCRIPT) or
// standard input. When the program is idle it reads commands for the main window.
//
// What the end of the input and a line that finds nothing to act on do depends on who is
// behind the input. Quiet (a user made in code): the user goes quiet at the end, dialogs are
// cancelled and boxes closed from then on; a bad line is reported and skipped. Person (a
// terminal): a bad line is reported and the person tries again; the end of the input ends
// the program as if its main window were closed. Script (a script file, or standard input that
// is no terminal): the end of the input ends the program as well, and a line that finds no
// window, control, button or command to act on ends it with kExitScriptLineFailed, so that a
// script never waits on a box for ever. Input that ends while a dialog, box, menu or file
// choice waits for an answer ends the program with kExitScriptEnded, whatever is open.
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/script.h"
#include "platform/ui/user.h"

namespace platform::ui {

// Exit codes of a program whose user input ran out or went astray (the program's own codes
// stay below these).
inline constexpr int kExitScriptEnded = 3;       // input ended (or "quit") while something waited for an answer
inline constexpr int kExitScriptLineFailed = 4;  // a script line found nothing to act on

class TerminalUser : public User {
public:
    // A command for the idle prompt that a layer adds (for example the view control's cells).
    using Command = std::function<UserResult(const ScriptLine&)>;

    enum class Mode { Quiet, Person, Script };

    TerminalUser(std::istream& in, std::ostream& out, Mode mode = Mode::Quiet);
    ~TerminalUser() override;
    // The program's own: a script file named by KX_UI_SCRIPT, else standard input; output to
    // standard output. Script mode for a file or input that is no terminal, else Person.
    static TerminalUser& standard();
    Mode mode() const { return mode_; }

    void addCommand(const std::string& word, Command fn);
    bool atEnd() const { return ended_; }

    void runModal(Dialog& dialog) override;
    int messageBox(const MessageBoxRequest& box) override;
    int chooseFromMenu(const Menu& menu, Window* owner) override;
    std::optional<std::string> chooseFile(const FileDialogRequest& request) override;
    bool idle() override;
    void windowShown(Window& window) override;
    void windowRepainted(Window& window) override;

private:
    // The next line that says something; false at the end of the input.
    [[nodiscard]] bool next(ScriptLine& line, const std::string& prompt);
    void say(const std::string& text);
    // Goes quiet at the end whatever the mode: a user made in code, or the program's own
    // user in a program started for automation.
    bool quiet() const;
    // A line found nothing to act on: reported; in script mode the program ends.
    void failed(const ScriptLine& line, const std::string& why);
    // The input is over (or the script said quit) while `what` waits for an answer.
    void endedWhileWaiting(const std::string& what, bool byQuit);
    // The input is over while the program is idle: its main window is closed.
    void closeAtEnd();
    std::istream& in_;
    std::ostream& out_;
    std::unique_ptr<std::istream> owned_;
    bool ended_ = false;
    bool closedAtEnd_ = false;
    bool standard_ = false;
    std::string lastPicture_;  // of the last window shown or repainted
    Mode mode_;
    std::map<std::string, Command> commands_;
    int lineNo_ = 0;
};

}  // namespace platform::ui
