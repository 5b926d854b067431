/*
 * Reads a script of user actions and carries out its lines on a window, reporting each failure as
 * text. parseScript splits the text into lines and parseScriptLine splits a line into a lowercased
 * word and its arguments. runAction first handles the words aimed at the window as a whole; for
 * the others it finds the control whose id is the first argument and passes it to a helper. The
 * helpers try casts to the concrete control types and refuse an action that the control's kind
 * does not support.
 */
#include "platform/ui/script.h"

#include <cctype>
#include <cstdlib>

#include "platform/base/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/property_sheet.h"
#include "platform/base/ascii_text.h"

namespace platform::ui {

// The whole argument must be a number, so 12a is refused. Base 0 lets the prefix decide: 0x10 is
// 16 and 010 is 8. On failure out is left untouched.
bool ScriptLine::numberArg(std::size_t i, long& out) const {
    // An empty argument must be caught here, since strtol would leave end at the terminator and
    // the text would pass as 0.
    if (i >= args.size() || args[i].empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(args[i].c_str(), &end, 0);
    if (!end || *end != '\0') return false;
    out = v;
    return true;
}

// Number 0 stands for a line without a position, and the message then shows only its source.
std::string ScriptLine::where() const {
    return (number ? "line " + std::to_string(number) + " " : std::string()) + quoted(source);
}

// A blank or comment line succeeds with an empty word. For example, set 12 "a b" # note gives the
// word set and the arguments 12 and a b.
bool parseScriptLine(std::string_view text, int number, ScriptLine& out, std::string& error) {
    out = ScriptLine{};
    out.number = number;
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts only where a word could start, so a#b stays one word.
        if (c == '#') break;
        std::string w;
        // Quotes count only at the start of a word: a"b is taken literally. A closing quote ends
        // the word even without a space after it, so "a"b gives two words.
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char d = text[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < text.size()) {
                    const char e = text[i++];
                    // Any other escaped character stands for itself, which is how a quote or a
                    // backslash gets into a quoted text.
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                }
                w += d;
            }
            if (!closed) {
                error = "line " + std::to_string(number) + ": a quoted text is not closed";
                return false;
            }
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') w += text[i++];
        }
        words.push_back(std::move(w));
    }
    out.source = std::string(platform::trim(text));
    if (words.empty()) return true;
    out.word = words[0];
    // Only the action word ignores case; arguments keep theirs, so a row's dblclick must be
    // written in lower case.
    out.word = platform::asciiLowered(out.word);
    out.args.assign(words.begin() + 1, words.end());
    return true;
}

// Stops at the first bad line with error set; out then still holds the lines before it.
bool parseScript(std::string_view text, std::vector<ScriptLine>& out, std::string& error) {
    out.clear();
    int number = 0;
    std::size_t pos = 0;
    // After a closing newline pos equals the size, and one more empty line is read. It has no
    // word, so it is dropped.
    while (pos <= text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // Blank and comment lines are counted though not kept, so messages give the line's place
        // in the script.
        ++number;
        ScriptLine l;
        if (!parseScriptLine(line, number, l, error)) return false;
        if (!l.word.empty()) out.push_back(std::move(l));
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return true;
}

// These words are not actions: runAction would answer them as unknown, so a caller has to sort
// them out first.
bool isEventWord(const std::string& w) { return w == "dialog" || w == "box" || w == "menu" || w == "file"; }

// An argument that reads as a number is compared only with the template id, even if a caption
// holds the same digits. Id 0 never matches; property sheets carry it, so they must be named by
// caption. Other text may be any part of the caption, and empty text matches every dialog.
bool dialogMatches(const ScriptLine& event, const Dialog& dialog) {
    long id;
    if (event.numberArg(0, id)) return dialog.templateId() == id && id != 0;
    const std::string want = event.arg(0);
    if (want.empty()) return true;
    return dialog.text() == want || dialog.text().find(want) != std::string::npos;
}

// The lookup is virtual: a property sheet searches its active page before its own controls.
Window* userControl(Window& target, int id) { return target.findControl(id); }

namespace {

// Counts arguments without looking into them, so set 5 "" passes and sets an empty text.
UserResult needArgs(const ScriptLine& a, std::size_t n) {
    if (a.args.size() < n) return UserResult::fail(a.where() + ": needs " + std::to_string(n) + " argument(s)");
    return UserResult::ok();
}

// On success out is not null, and the actions rely on that without testing it again.
UserResult controlOf(Window& target, const ScriptLine& a, Window*& out) {
    long id;
    if (!a.numberArg(0, id)) return UserResult::fail(a.where() + ": the first argument must be a control id");
    out = userControl(target, static_cast<int>(id));
    if (!out) return UserResult::fail("no control " + std::to_string(id) + " in " + target.title());
    return UserResult::ok();
}

UserResult wrongKind(Window* w, const ScriptLine& a) {
    return UserResult::fail(a.where() + ": cannot do that to " + w->kindName() + " " + std::to_string(w->id()));
}

// Text can be typed into an edit or an editable combo box; a drop-down list can only have an
// existing item chosen by its text.
UserResult setAction(Window* w, const ScriptLine& a) {
    const std::string text = a.arg(1);
    if (auto* e = dynamic_cast<Edit*>(w)) return e->userType(text);
    if (auto* c = dynamic_cast<ComboBox*>(w)) return c->editable() ? c->userType(text) : c->userSelectText(text);
    return wrongKind(w, a);
}

UserResult checkAction(Window* w, const ScriptLine& a, bool on) {
    auto* b = dynamic_cast<Button*>(w);
    if (!b || (b->kind() != Button::Kind::CheckBox && b->kind() != Button::Kind::Radio)) return wrongKind(w, a);
    if (b->kind() == Button::Kind::Radio) {
        if (!on) return UserResult::fail(a.where() + ": a radio button is unchecked by choosing another");
        return b->userClick();
    }
    // A box already in the wanted state is not clicked, as a click would change it. It must still
    // be reachable, so the step does not pass on a box the user could not have clicked. Any
    // nonzero state counts as checked.
    if ((b->checked() != 0) == on) return b->checkReachable("click");
    return b->userClick();
}

// Selects by text. Trees and list views are searched first, so a missing item is reported by name
// and nothing is clicked.
UserResult selectAction(Window* w, const ScriptLine& a) {
    const std::string text = a.arg(1);
    if (auto* c = dynamic_cast<ComboBox*>(w)) return c->userSelectText(text);
    if (auto* l = dynamic_cast<ListBox*>(w)) return l->userClickText(text);
    if (auto* t = dynamic_cast<TreeView*>(w)) {
        const TreeView::Handle h = t->findItem(text);
        if (!h) return UserResult::fail("tree " + std::to_string(t->id()) + " has no item " + quoted(text));
        return t->userSelect(h);
    }
    if (auto* v = dynamic_cast<ListView*>(w)) {
        const int row = v->findItem(text);
        if (row < 0) return UserResult::fail("list view " + std::to_string(v->id()) + " has no row " + quoted(text));
        return v->userClick(row);
    }
    return wrongKind(w, a);
}

// Selects by index, for both pick and toggle. Combo boxes and trees know no toggling and end as
// the wrong kind.
UserResult pickAction(Window* w, const ScriptLine& a, bool toggle) {
    long i;
    if (!a.numberArg(1, i)) return UserResult::fail(a.where() + ": the second argument must be a number");
    const int n = static_cast<int>(i);
    if (auto* c = dynamic_cast<ComboBox*>(w); c && !toggle) return c->userSelect(n);
    if (auto* l = dynamic_cast<ListBox*>(w)) {
        // In a multiple-selection list box a plain click toggles the item, so both actions share
        // the call below; a single-selection box has nothing to toggle.
        if (toggle && !l->multiple()) return wrongKind(w, a);
        return l->userClick(n);
    }
    if (auto* v = dynamic_cast<ListView*>(w)) return toggle ? v->userToggle(n) : v->userClick(n);
    if (auto* t = dynamic_cast<TreeView*>(w); t && !toggle) {
        const TreeView::Handle h = t->itemAt(n);
        if (!h) return UserResult::fail("tree " + std::to_string(t->id()) + " has no item " + std::to_string(n));
        return t->userSelect(h);
    }
    return wrongKind(w, a);
}

UserResult rowAction(Window* w, const ScriptLine& a) {
    long r;
    if (!a.numberArg(1, r)) return UserResult::fail(a.where() + ": the second argument must be a row");
    // The gesture is optional: row 5 2 clicks row 2 of control 5, and row 5 2 rclick right-clicks
    // it.
    const std::string how = a.args.size() > 2 ? a.arg(2) : "click";
    auto* v = dynamic_cast<ListView*>(w);
    if (!v) return wrongKind(w, a);
    const int row = static_cast<int>(r);
    if (how == "click") return v->userClick(row);
    if (how == "dblclick") return v->userDoubleClick(row);
    if (how == "rclick") return v->userRightClick(row);
    if (how == "toggle") return v->userToggle(row);
    return UserResult::fail(a.where() + ": a row is clicked, dblclicked, rclicked or toggled");
}

// The wanted word decides what is read. The words checked and unchecked read the state of a check
// box or radio button, enabled, disabled, visible and hidden read that state of any control, and
// anything else must equal the control's text exactly. On an enabled edit, expect 5 disabled fails
// because it reads enabled.
UserResult expectAction(Window* w, const ScriptLine& a) {
    const std::string want = a.arg(1);
    std::string have = w->text();
    if (auto* b = dynamic_cast<Button*>(w);
        b && (b->kind() == Button::Kind::CheckBox || b->kind() == Button::Kind::Radio) &&
        (want == "checked" || want == "unchecked")) {
        have = b->checked() ? "checked" : "unchecked";
    } else if (want == "enabled" || want == "disabled") {
        have = w->isEnabled() ? "enabled" : "disabled";
    } else if (want == "visible" || want == "hidden") {
        have = w->isVisible() ? "visible" : "hidden";
    }
    if (have == want) return UserResult::ok();
    return UserResult::fail(a.where() + ": " + w->kindName() + " " + std::to_string(w->id()) + " reads " +
                            quoted(have) + ", not " + quoted(want));
}

}  // namespace

UserResult runAction(Window& target, const ScriptLine& a) {
    const std::string& w = a.word;
    auto* dlg = dynamic_cast<Dialog*>(&target);
    // A sheet is also a dialog, so both pointers are set for one. For a plain window both are
    // null, and the actions that need them fail with a message.
    auto* sheet = dynamic_cast<PropertySheet*>(&target);
    auto dialogOnly = [&]() -> UserResult {
        return UserResult::fail(a.where() + ": there is no dialog to do that in");
    };
    if (w == "ok") return dlg ? dlg->userOk() : dialogOnly();
    if (w == "cancel") return dlg ? dlg->userCancel() : dialogOnly();
    if (w == "help") return dlg ? dlg->userHelp() : dialogOnly();
    if (w == "apply" || w == "next" || w == "back" || w == "finish") {
        if (!sheet) return UserResult::fail(a.where() + ": only a property sheet or wizard has that button");
        if (w == "apply") return sheet->userApply();
        if (w == "next") return sheet->userNext();
        if (w == "back") return sheet->userBack();
        return sheet->userFinish();
    }
    if (w == "page") {
        long i;
        if (!sheet) return UserResult::fail(a.where() + ": only a property sheet has pages");
        if (!a.numberArg(0, i)) return UserResult::fail(a.where() + ": needs a page index");
        return sheet->userSelectPage(static_cast<int>(i));
    }
    if (w == "wait") {
        long ms;
        if (!a.numberArg(0, ms) || ms < 0) return UserResult::fail(a.where() + ": needs milliseconds");
        platform::sleepMs(ms);
        // Handles the messages that have gathered during the sleep before the step reports
        // success.
        MessageQueue::instance().pumpPending();
        return UserResult::ok();
    }
    if (w == "show") return UserResult::ok();
    // Acts on the target window itself, not on a control, and the coordinates come after the
    // gesture, as in mouse down 10 20.
    if (w == "mouse") {
        long x, y;
        const std::string how = a.arg(0);
        if (!a.numberArg(1, x) || !a.numberArg(2, y)) return UserResult::fail(a.where() + ": needs x and y");
        const Point p{static_cast<int>(x), static_cast<int>(y)};
        if (how == "down") return target.userMouseDown(p);
        if (how == "move") return target.userMouseMove(p);
        if (how == "up") return target.userMouseUp(p);
        if (how == "rclick") return target.userRightClick(p);
        return UserResult::fail(a.where() + ": the mouse goes down, moves, goes up or rclicks");
    }

    Window* c = nullptr;
    // Checked before the control is looked up, so a forgotten text is reported as a missing
    // argument even when the id is wrong too.
    if (w == "set" || w == "select" || w == "expect") {
        if (auto r = needArgs(a, 2); !r) return r;
    }
    // Each control action handled below must also be listed here. A new one added only below would
    // be answered as unknown before it got there.
    if (w == "set" || w == "click" || w == "press" || w == "check" || w == "uncheck" || w == "select" ||
        w == "pick" || w == "toggle" || w == "row" || w == "key" || w == "spin" || w == "expect") {
        if (auto r = controlOf(target, a, c); !r) return r;
    } else {
        return UserResult::fail(a.where() + ": unknown action " + quoted(w));
    }
    if (w == "set") return setAction(c, a);
    // Only buttons take a click by id; items in lists and trees are reached by select, pick or
    // row.
    if (w == "click" || w == "press") {
        if (auto* b = dynamic_cast<Button*>(c)) return b->userClick();
        return wrongKind(c, a);
    }
    if (w == "check") return checkAction(c, a, true);
    if (w == "uncheck") return checkAction(c, a, false);
    if (w == "select") return selectAction(c, a);
    if (w == "pick") return pickAction(c, a, false);
    if (w == "toggle") return pickAction(c, a, true);
    if (w == "row") return rowAction(c, a);
    if (w == "key") {
        long k;
        auto* v = dynamic_cast<ListView*>(c);
        // The control's kind is tested before the number, so a key sent to an edit is reported as
        // the wrong kind even if the code is bad.
        if (!v) return wrongKind(c, a);
        if (!a.numberArg(1, k)) return UserResult::fail(a.where() + ": needs a key code");
        return v->userKey(static_cast<int>(k));
    }
    if (w == "spin") {
        long p;
        auto* s = dynamic_cast<SpinControl*>(c);
        if (!s) return wrongKind(c, a);
        if (!a.numberArg(1, p)) return UserResult::fail(a.where() + ": needs a position");
        return s->userSetPos(static_cast<int>(p));
    }
    // Only expect is left here, since the list above has turned away every word not handled before
    // this point.
    return expectAction(c, a);
}

}  // namespace platform::ui
