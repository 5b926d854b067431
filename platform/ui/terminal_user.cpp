/*
 * Lets a person at a terminal, or a script on an input stream, act as the user: windows are
 * printed as text and lines are read as answers. All reading goes through next() and all printing
 * through say(), apart from the startup error in standard(). Dialogs, boxes, menus and file
 * choices read lines while they wait, and idle() reads one for the main window when nothing waits.
 * In script mode a line that cannot be carried out ends the program with an exit code through
 * failed(), whereas a person or a quiet user is told and goes on. Once the program has ended,
 * next() and say() do nothing.
 */
#include "platform/ui/terminal_user.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/base/exit.h"
#include "platform/base/settings.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_queue.h"

namespace platform::ui {

// The streams are held by reference, so they must outlive the user.
TerminalUser::TerminalUser(std::istream& in, std::ostream& out, Mode mode) : in_(in), out_(out), mode_(mode) {}
TerminalUser::~TerminalUser() = default;

TerminalUser& TerminalUser::standard() {
    // Built on the first call and never deleted, so the user lasts as long as the process.
    static TerminalUser* user = [] {
        const std::string path = platform::setting("KX_UI_SCRIPT", "");
        TerminalUser* u = nullptr;
        if (!path.empty()) {
            auto file = std::make_unique<std::ifstream>(path);
            if (*file) {
                u = new TerminalUser(*file, std::cout, Mode::Script);
                // Moving the pointer leaves the stream object where it is, so the reference taken
                // by the constructor stays valid.
                u->owned_ = std::move(file);
            } else {
                // Standard input is not what the person who named a script meant to answer with.
                const int why = errno;
                // The error number was saved above because this flush and the output after it may
                // change errno. Flushing first keeps the program's earlier output ahead of the
                // message.
                std::cout.flush();
                std::cerr << "cannot read the user script " << path << " (KX_UI_SCRIPT): " << std::strerror(why)
                          << "; the program ends, exit code " << kExitScriptEnded << "\n";
                std::cerr.flush();
                platform::exitProcess(kExitScriptEnded);
            }
        }
        // Without a script file, a terminal on standard input means a person, and a pipe or
        // redirected file counts as a script.
        if (!u) u = new TerminalUser(std::cin, std::cout, isatty(STDIN_FILENO) ? Mode::Person : Mode::Script);
        u->standard_ = true;
        return u;
    }();
    return *user;
}

bool TerminalUser::quiet() const {
    if (mode_ == Mode::Quiet) return true;
    // Only the shared user from standard() looks at the command line; one built directly is quiet
    // only if its mode says so.
    if (!standard_) return false;
    // A program started for automation is driven by its client: its input running out, or
    // going astray, must not end it.
    const Application* app = Application::current();
    if (!app) return false;
    const CommandLineInfo info = app->ParseCommandLine();
    return info.runEmbedded || info.runAutomated;
}

// Words are matched in lower case, as the parser delivers them. Adding a word again replaces its
// function, and idle() tries its own built-in words first.
void TerminalUser::addCommand(const std::string& word, Command fn) { commands_[word] = std::move(fn); }

void TerminalUser::say(const std::string& text) {
    // A program that has ended says nothing more, whatever its code does on its way out.
    if (platform::programEnd()) return;
    out_ << text << std::flush;
}

void TerminalUser::failed(const ScriptLine& line, const std::string& why) {
    say("cannot: " + why + "\n");
    if (mode_ != Mode::Script || quiet()) return;
    // Said before endProgram(), since say() prints nothing once the program has ended.
    say("(the script cannot go on at " + line.where() + ": the program ends, exit code " +
        std::to_string(kExitScriptLineFailed) + ")\n");
    endProgram(kExitScriptLineFailed);
}

// Ends the program for a person as well as for a script. In quiet use it does nothing, and the
// caller goes on to cancel or to treat the word as ordinary input.
void TerminalUser::endedWhileWaiting(const std::string& what, bool byQuit) {
    if (quiet() || platform::programEnd()) return;
    say(std::string(byQuit ? "(quit" : "(the input ended") + " while " + what +
        " waits for an answer: the program ends, exit code " + std::to_string(kExitScriptEnded) + ")\n");
    endProgram(kExitScriptEnded);
}

void TerminalUser::closeAtEnd() {
    auto* frame = dynamic_cast<FrameWindow*>(mainWindow());
    if (frame && frame->userClose()) return;
    // Nothing to close, or the main window stayed: the program ends all the same.
    MessageQueue::instance().postQuit(0);
}

bool TerminalUser::next(ScriptLine& line, const std::string& prompt) {
    // Nothing more is read for a program that has ended.
    if (ended_ || platform::programEnd()) return false;
    for (;;) {
        if (!prompt.empty()) say(prompt);
        std::string text;
        if (!std::getline(in_, text)) {
            ended_ = true;
            say("\n(end of input)\n");
            return false;
        }
        // Blank and faulty lines count too, so the number in a message is the line's place in the
        // input.
        ++lineNo_;
        std::string error;
        if (!parseScriptLine(text, lineNo_, line, error)) {
            if (mode_ != Mode::Script || quiet()) {
                say(error + "\n");
                continue;
            }
            // The message is given a line built from the raw text, because parsing failed and line
            // cannot be relied on.
            ScriptLine bad;
            bad.number = lineNo_;
            bad.source = text;
            failed(bad, error);
            return false;
        }
        if (!line.word.empty()) return true;
    }
}

void TerminalUser::windowShown(Window& w) {
    lastPicture_ = w.picture();
    say("== shown\n" + lastPicture_);
}

void TerminalUser::windowRepainted(Window& w) {
    std::string picture = w.picture();
    // Repaints that leave the picture as last printed are dropped, so the output shows changes
    // only.
    if (picture == lastPicture_) return;
    lastPicture_ = std::move(picture);
    say("== now\n" + lastPicture_);
}

// The dialog is already up when lines are read, so a dialog line here only checks that it is the
// right one. For "dialog 138", "set 1008 srv1", "ok" the first is compared and skipped, and the
// other two go to runAction().
void TerminalUser::runModal(Dialog& dlg) {
    say("== " + dlg.title() + "\n" + dlg.picture());
    ScriptLine l;
    while (!dlg.hasEnded() && !platform::programEnd()) {
        if (!next(l, dlg.title() + "> ")) {
            endedWhileWaiting(dlg.title(), false);
            say("(cancelling " + dlg.title() + ")\n");
            return;
        }
        if (l.word == "dialog") {
            if (dialogMatches(l, dlg)) continue;
            // In script mode this ends the program, the note below stays unprinted and the loop
            // stops. Otherwise the note is printed and reading goes on.
            if (mode_ == Mode::Script && !quiet()) failed(l, l.where() + " does not match " + dlg.title());
            say("note: " + l.where() + " does not match " + dlg.title() + "\n");
            continue;
        }
        if (isEventWord(l.word)) {
            if (mode_ == Mode::Script && !quiet()) failed(l, l.where() + " is not for a dialog");
            say("note: " + l.where() + " is not for a dialog; skipped\n");
            continue;
        }
        if (l.word == "show" || l.word == "picture") {
            say(dlg.picture());
            continue;
        }
        if (l.word == "quit" || l.word == "close") {
            endedWhileWaiting(dlg.title(), true);
            if (platform::programEnd()) return;
        }
        if (UserResult r = runAction(dlg, l); !r) failed(l, r.error);
        MessageQueue::instance().pumpPending();
    }
}

int TerminalUser::messageBox(const MessageBoxRequest& b) {
    say("== box " + quoted(b.title) + " (" + iconName(b.style) + ", " + buttonsName(b.style) + ")\n" + b.text + "\n");
    ScriptLine l;
    const std::string what = "the box " + quoted(b.title);
    while (next(l, "answer (" + buttonsName(b.style) + ")> ")) {
        if (l.word == "show" || l.word == "picture") {
            say(b.text + "\n");
            continue;
        }
        if (l.word == "quit" || l.word == "close") {
            endedWhileWaiting(what, true);
            if (platform::programEnd()) return IDCANCEL;
        }
        // Both "box ok" and a bare "ok" are accepted. An answer of 0 means the word names no
        // button.
        std::string word = l.word == "box" ? l.arg(0) : l.word;
        const int a = answerFromName(word);
        if (a && boxOffers(b.style, a)) return a;
        // After this ends the program, next() returns false, endedWhileWaiting() returns at once
        // and the box gives IDCANCEL.
        if (mode_ == Mode::Script && !quiet()) failed(l, what + " has no button " + quoted(word));
        say("the box has no button " + quoted(word) + "\n");
    }
    endedWhileWaiting(what, false);
    return IDCANCEL;
}

int TerminalUser::chooseFromMenu(const Menu& m, Window*) {
    say("== menu\n" + m.picture());
    ScriptLine l;
    while (next(l, "command or none> ")) {
        const std::string w = l.word == "menu" ? l.arg(0) : l.word;
        if (w == "none") return 0;
        char* end = nullptr;
        const long id = std::strtol(w.c_str(), &end, 10);
        // The number must fill the whole word: for 12x, end stops at the x and no item is looked
        // up.
        const Menu::Item* item = end && *end == '\0' ? m.find(static_cast<int>(id)) : nullptr;
        if (item && item->enabled) return static_cast<int>(id);
        if (mode_ == Mode::Script && !quiet()) failed(l, "no such command in the menu: " + w);
        say("no such command in the menu\n");
    }
    endedWhileWaiting("a menu", false);
    return 0;
}

std::optional<std::string> TerminalUser::chooseFile(const FileDialogRequest& r) {
    say(std::string("== ") + (r.open ? "open" : "save") + " file (" + r.filter + ")\n");
    ScriptLine l;
    if (!next(l, "path or cancel> ")) {
        endedWhileWaiting(std::string("the ") + (r.open ? "open" : "save") + " file choice", false);
        return std::nullopt;
    }
    // A bare path comes from the line as written, because word is in lower case and would hold
    // only its first part if the path contained a blank.
    const std::string w = l.word == "file" ? l.arg(0) : l.source;
    if (w == "cancel" || w.empty()) return std::nullopt;
    return w;
}

bool TerminalUser::idle() {
    ScriptLine l;
    if (!next(l, "> ")) {
        // The first time input runs out, the main window is asked to close and true is returned;
        // the next call returns false. A quiet user gets false at once and closes nothing.
        if (quiet() || closedAtEnd_) return false;
        closedAtEnd_ = true;
        closeAtEnd();
        return true;
    }
    Window* main = mainWindow();
    auto* frame = dynamic_cast<FrameWindow*>(main);
    UserResult r;
    if (l.word == "picture" || l.word == "show") {
        say(Desktop::picture());
    } else if (l.word == "transcript") {
        // This has to come before the event word test further down, since menu is an event word
        // and would be refused there. Without a frame it does fall through to that test.
        say(Transcript::text());
    } else if (l.word == "menu" && frame) {
        say(frame->menuPicture());
    } else if (l.word == "command") {
        long id;
        if (!frame) r = UserResult::fail("there is no main window");
        else if (!l.numberArg(0, id)) r = UserResult::fail(l.where() + ": needs a command number");
        else r = frame->userCommand(static_cast<int>(id));
    } else if (l.word == "key") {
        r = frame ? frame->userKey(l.arg(0)) : UserResult::fail("there is no main window");
    } else if (l.word == "quit" || l.word == "close") {
        if (frame) r = frame->userClose();
        else MessageQueue::instance().postQuit(0);
    } else if (auto it = commands_.find(l.word); it != commands_.end()) {
        r = it->second(l);
    } else if (isEventWord(l.word)) {
        r = UserResult::fail(l.where() + ": nothing of that kind is up");
    } else {
        // Other words act on the active view's controls if there is one, otherwise on the main
        // window itself.
        Window* target = frame && frame->GetActiveView() ? static_cast<Window*>(frame->GetActiveView()) : main;
        r = target ? runAction(*target, l) : UserResult::fail("there is no main window");
    }
    if (!r) failed(l, r.error);
    return true;
}

}  // namespace platform::ui
