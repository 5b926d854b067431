/*
 * Answers a program's dialogs, message boxes, context menus and file choices from a queue prepared
 * in advance. The builder calls and load() both append to steps_, one step for an expected event,
 * with a list of actions if it is a dialog. When something comes up, the callback for its kind
 * looks at the front step only, so the order of the queue is the order the program must follow. A
 * step that fits is taken off and carried out; one that does not stays at the front, and the
 * callback records a failure and declines. Whatever remains is reported by verifyDone().
 */
#include "platform/ui/scripted_user.h"

#include <cstdio>

#include "platform/base/exit.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_queue.h"

namespace platform::ui {

namespace {
ScriptLine makeLine(std::string word, std::vector<std::string> args) {
    ScriptLine l;
    l.word = std::move(word);
    l.args = std::move(args);
    l.source = l.word;
    // An argument that is empty or holds a space is quoted, so the text shows where it begins and
    // ends: set with 1008 and srv 1 reads set 1008 "srv 1". The number stays 0, as for any line
    // made in code.
    for (const auto& a : l.args) l.source += " " + (a.find(' ') != std::string::npos || a.empty() ? quoted(a) : a);
    return l;
}

std::string describeBox(const MessageBoxRequest& b) {
    return "message box " + quoted(b.text) + " titled " + quoted(b.title) + " (icon " + iconName(b.style) +
           ", buttons " + buttonsName(b.style) + ")";
}
}  // namespace

ScriptedUser::Step& ScriptedUser::Step::add(std::string word, std::vector<std::string> args) {
    // The empty function tells runModal() to pass the line to runAction(). An action from then()
    // has a function instead, and its line serves only to name it in messages.
    actions.push_back(Action{makeLine(std::move(word), std::move(args)), {}});
    return *this;
}

ScriptedUser::Step& ScriptedUser::Step::then(std::function<void(Dialog&)> fn) {
    Action a;
    a.line = makeLine("then", {});
    a.fn = std::move(fn);
    actions.push_back(std::move(a));
    return *this;
}

ScriptedUser::ScriptedUser() {
    setUser(this);
    // The handler captures this object, so the destructor must take it out again.
    setMisuseHandler([this](const std::string& what) { fail("program fault: " + what); });
}

ScriptedUser::~ScriptedUser() {
    // Comes first because reporting leftover steps goes through fail(), which needs the handler
    // and the failure list alive.
    verifyDone();
    setMisuseHandler(nullptr);
    setUser(nullptr);
}

void ScriptedUser::setFailureHandler(std::function<void(const std::string&)> handler) {
    handler_ = std::move(handler);
}

void ScriptedUser::fail(const std::string& what) {
    failures_.push_back(what);
    if (handler_) handler_(what);
    else std::fprintf(stderr, "scripted user: %s\n", what.c_str());
}

ScriptedUser::Step& ScriptedUser::dialog(int templateId) {
    Step s;
    s.event = makeLine("dialog", {std::to_string(templateId)});
    steps_.push_back(std::move(s));
    // Adding more steps does not invalidate this reference, because push_back on a deque leaves
    // existing elements where they are. It ends when runModal() takes the step off the queue.
    return steps_.back();
}

ScriptedUser::Step& ScriptedUser::dialog(std::string caption) {
    Step s;
    s.event = makeLine("dialog", {std::move(caption)});
    steps_.push_back(std::move(s));
    return steps_.back();
}

ScriptedUser& ScriptedUser::box(int answer, std::string textPart) {
    Step s;
    s.event = makeLine("box", {answerName(answer)});
    // With an empty part there is no second argument, and messageBox() then accepts any text.
    if (!textPart.empty()) s.event.args.push_back(std::move(textPart));
    steps_.push_back(std::move(s));
    return *this;
}

ScriptedUser& ScriptedUser::menu(int command) {
    Step s;
    // Command 0 is stored as none, which chooseFromMenu() turns back into 0.
    s.event = makeLine("menu", {command ? std::to_string(command) : std::string("none")});
    steps_.push_back(std::move(s));
    return *this;
}

ScriptedUser& ScriptedUser::file(std::string path) {
    Step s;
    s.event = makeLine("file", {path.empty() ? std::string("cancel") : std::move(path)});
    steps_.push_back(std::move(s));
    return *this;
}

// Turns event lines into steps and hangs the action lines on the dialog step above them: "dialog
// 138", "set 1008 srv1", "ok" gives one step with two actions. Steps queued before a refused line
// stay queued.
bool ScriptedUser::load(std::string_view script) {
    std::vector<ScriptLine> lines;
    std::string error;
    if (!parseScript(script, lines, error)) {
        fail("script: " + error);
        return false;
    }
    Step* current = nullptr;
    for (ScriptLine& l : lines) {
        if (isEventWord(l.word)) {
            if (l.word == "box" && answerFromName(l.arg(0)) == 0) {
                fail("script: " + l.where() + ": a box is answered ok, cancel, yes, no, abort, retry or ignore");
                return false;
            }
            // Read before the move below, which takes the word out of the line.
            const bool isDialog = l.word == "dialog";
            Step s;
            s.event = std::move(l);
            steps_.push_back(std::move(s));
            // Only a dialog takes actions, so a box, menu or file line clears the pointer and an
            // action right after it is refused.
            current = isDialog ? &steps_.back() : nullptr;
            continue;
        }
        if (!current) {
            fail("script: " + l.where() + ": an action must follow a dialog line");
            return false;
        }
        current->actions.push_back(Step::Action{std::move(l), {}});
    }
    return true;
}

std::string ScriptedUser::describeStep(const Step& s) const {
    const std::string& w = s.event.word;
    if (w == "dialog") return "dialog " + (s.event.arg(0).empty() ? std::string("(any)") : s.event.arg(0));
    if (w == "box")
        return "message box" + (s.event.args.size() > 1 ? " containing " + quoted(s.event.arg(1)) : std::string()) +
               " (answer " + s.event.arg(0) + ")";
    if (w == "menu") return "context menu (choose " + s.event.arg(0) + ")";
    return "file dialog (choose " + s.event.arg(0) + ")";
}

std::string ScriptedUser::pending() const {
    std::string r;
    for (const Step& s : steps_) r += describeStep(s) + "\n";
    return r;
}

void ScriptedUser::verifyDone() {
    if (verified_) return;
    // Set before reporting, so a call from a derived destructor keeps the one in the base
    // destructor from doing the work again.
    verified_ = true;
    for (const Step& s : steps_) fail("expected " + describeStep(s) + " never came");
    steps_.clear();
}

// Plays the front step on the dialog. A mismatch returns without touching the dialog or the queue,
// so the expected dialog can still match later.
void ScriptedUser::runModal(Dialog& dlg) {
    if (steps_.empty() || steps_.front().event.word != "dialog" || !dialogMatches(steps_.front().event, dlg)) {
        fail("unexpected " + dlg.title() +
             (steps_.empty() ? std::string(" (the script expected nothing more)")
                             : " (the script expected " + describeStep(steps_.front()) + ")") +
             "; it is cancelled\n" + dlg.picture());
        return;
    }
    // The step leaves the queue before its actions run, because an action can bring up a box or
    // another dialog whose callback looks at the front. With dialog(132).click(1011) followed by a
    // box, the click must find the box step there.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    for (std::size_t i = 0; i < step.actions.size(); ++i) {
        const Step::Action& a = step.actions[i];
        // The program ended inside the dialog: what was scripted after that never comes.
        if (platform::programEnd()) return;
        if (dlg.hasEnded()) {
            fail(dlg.title() + " had ended before " + a.line.where());
            return;
        }
        if (a.fn) {
            a.fn(dlg);
        } else if (UserResult r = runAction(dlg, a.line); !r) {
            fail("in " + dlg.title() + ", " + a.line.where() + ": " + r.error + "\n" + dlg.picture());
            return;
        }
        // Lets messages posted by this action take effect before the next one, which may depend on
        // them.
        MessageQueue::instance().pumpPending();
    }
    if (!dlg.hasEnded() && !platform::programEnd())
        fail(dlg.title() + " is still open after its scripted actions; it is cancelled\n" + dlg.picture());
}

int ScriptedUser::messageBox(const MessageBoxRequest& b) {
    if (steps_.empty() || steps_.front().event.word != "box") {
        fail("unexpected " + describeBox(b) +
             (steps_.empty() ? std::string(" (the script expected nothing more)")
                             : " (the script expected " + describeStep(steps_.front()) + ")"));
        return IDCANCEL;
    }
    // A copy, since pop_front() destroys the step while its answer is still needed.
    const ScriptLine ev = steps_.front().event;
    const std::string part = ev.arg(1);
    if (!part.empty() && b.text.find(part) == std::string::npos) {
        fail("unexpected " + describeBox(b) + " (the script expected " + describeStep(steps_.front()) + ")");
        return IDCANCEL;
    }
    steps_.pop_front();
    const int answer = answerFromName(ev.arg(0));
    // The step is already used up here, and the scripted answer is returned even when the missing
    // button is reported.
    if (!boxOffers(b.style, answer))
        fail(describeBox(b) + " has no button " + quoted(ev.arg(0)) + " (" + ev.where() + ")");
    return answer;
}

int ScriptedUser::chooseFromMenu(const Menu& m, Window* owner) {
    if (steps_.empty() || steps_.front().event.word != "menu") {
        fail("unexpected context menu" +
             (steps_.empty() ? std::string(" (the script expected nothing more)")
                             : " (the script expected " + describeStep(steps_.front()) + ")") +
             "\n" + m.picture());
        return 0;
    }
    const ScriptLine ev = steps_.front().event;
    // Taken off before the command is checked, so a command that is unknown or disabled uses up
    // the step too and the menu returns 0.
    steps_.pop_front();
    long cmd = 0;
    if (ev.arg(0) == "none") return 0;
    if (!ev.numberArg(0, cmd)) {
        fail(ev.where() + ": a menu line chooses a command number or none");
        return 0;
    }
    const Menu::Item* item = m.find(static_cast<int>(cmd));
    if (!item) {
        fail("the context menu has no command " + std::to_string(cmd) + "\n" + m.picture());
        return 0;
    }
    if (!item->enabled) {
        fail("command " + std::to_string(cmd) + " of the context menu is disabled");
        return 0;
    }
    return static_cast<int>(cmd);
}

std::optional<std::string> ScriptedUser::chooseFile(const FileDialogRequest& r) {
    if (steps_.empty() || steps_.front().event.word != "file") {
        fail(std::string("unexpected ") + (r.open ? "open" : "save") + " file dialog for " + quoted(r.filter) +
             (steps_.empty() ? std::string(" (the script expected nothing more)")
                             : " (the script expected " + describeStep(steps_.front()) + ")"));
        return std::nullopt;
    }
    const ScriptLine ev = steps_.front().event;
    steps_.pop_front();
    if (ev.arg(0) == "cancel" || ev.arg(0).empty()) return std::nullopt;
    return ev.arg(0);
}

}  // namespace platform::ui
