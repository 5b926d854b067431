// The user for a person at a terminal: shows each dialog, box and menu as text and reads
// what to do, in the script format of the tests, from a file (the setting KX_UI_SCRIPT) or
// standard input. When the program is idle it reads commands for the main window. At the end
// of its input it goes quiet: dialogs are cancelled and boxes closed from then on.
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/script.h"
#include "platform/ui/user.h"

namespace platform::ui {

class TerminalUser : public User {
public:
    // A command for the idle prompt that a layer adds (for example the view control's cells).
    using Command = std::function<UserResult(const ScriptLine&)>;

    TerminalUser(std::istream& in, std::ostream& out);
    ~TerminalUser() override;
    // The program's own: a script file named by KX_UI_SCRIPT, else standard input; output to
    // standard output.
    static TerminalUser& standard();

    void addCommand(const std::string& word, Command fn);
    bool atEnd() const { return ended_; }

    void runModal(Dialog& dialog) override;
    int messageBox(const MessageBoxRequest& box) override;
    int chooseFromMenu(const Menu& menu, Window* owner) override;
    std::optional<std::string> chooseFile(const FileDialogRequest& request) override;
    bool idle() override;
    void windowShown(Window& window) override;

private:
    // The next line that says something; false at the end of the input.
    bool next(ScriptLine& line, const std::string& prompt);
    void say(const std::string& text);
    std::istream& in_;
    std::ostream& out_;
    std::unique_ptr<std::istream> owned_;
    bool ended_ = false;
    std::map<std::string, Command> commands_;
    int lineNo_ = 0;
};

}  // namespace platform::ui
