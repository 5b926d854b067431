// The user script: one line per event or action, shared by the scripted user of the tests and
// the terminal user. docs/scripting.md describes the format.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"

namespace platform::ui {

class Dialog;

struct ScriptLine {
    int number = 0;                 // line number in its script (0: made in code)
    std::string word;               // lower case
    std::vector<std::string> args;  // quoted arguments come unquoted
    std::string source;             // the line as written

    std::string arg(std::size_t i) const { return i < args.size() ? args[i] : std::string(); }
    // A numeric argument; false when missing or not a number.
    [[nodiscard]] bool numberArg(std::size_t i, long& out) const;
    std::string where() const;
};

// Splits a script into lines; false with a message naming the line on a syntax error.
[[nodiscard]] bool parseScript(std::string_view text, std::vector<ScriptLine>& out, std::string& error);
[[nodiscard]] bool parseScriptLine(std::string_view text, int number, ScriptLine& out, std::string& error);

// An event the user waits for: "dialog", "box", "menu", "file".
[[nodiscard]] bool isEventWord(const std::string& word);

// Does the shown dialog match "dialog <id|caption>"? A caption matches when it equals the
// dialog's caption or is part of it.
[[nodiscard]] bool dialogMatches(const ScriptLine& event, const Dialog& dialog);

// Runs one action on a window: a dialog (or sheet) or the window holding a program's controls
// (a form view). Actions on controls work on any of them; ok, cancel, apply, next, back,
// finish, help and page only on dialogs.
UserResult runAction(Window& target, const ScriptLine& action);

// The control the user finds by id in a window (a sheet looks on its active page first).
Window* userControl(Window& target, int id);

}  // namespace platform::ui
