/*
 * Implements a window's bars: tool bar buttons that run commands, a resize bar, and status bar
 * panes holding text or drawn content. Creation sets the id, attaches the bar to its parent and
 * then creates it. The tool bar keeps no enabled or checked state; a press and a description both
 * ask the owner window at that moment. The status bar works from its own pane list, which
 * SetIndicators builds and the calls by index then change.
 */
#include "platform/ui/bars.h"

#include <algorithm>

#include "platform/ui/resources.h"

namespace platform::ui {

bool ToolBar::Create(Window* parent, int id) {
    setId(id);
    if (parent) parent->attach(*this);
    return create();
}

// An unknown resource leaves the present buttons as they were.
bool ToolBar::LoadToolBar(int resourceId) {
    auto b = Resources::toolBar(resourceId);
    if (!b) return false;
    buttons_ = *b;
    return true;
}

// The checks run from reachable through present and enabled to handled, and the first that fails
// gives the message. A bar without an owner reports its buttons as disabled.
UserResult ToolBar::userPress(int command) {
    if (auto r = checkReachable("press a button of"); !r) return r;
    bool found = false;
    for (int b : buttons_) found = found || b == command;
    if (!found) return UserResult::fail("the tool bar has no button " + std::to_string(command));
    Window* o = owner();
    if (!o || !o->queryCommand(command).enabled())
        return UserResult::fail("tool bar button " + std::to_string(command) + " is disabled");
    if (!o->doCommand(command))
        return UserResult::fail("tool bar button " + std::to_string(command) + " runs no command");
    return UserResult::ok();
}

// The tip is what follows the first line end of the command's string: "Opens a file\nOpen" gives
// "Open", and a string without a line end gives no tip.
std::string ToolBar::toolTip(int command) const {
    if (!(barStyle_ & kToolTips) || std::find(buttons_.begin(), buttons_.end(), command) == buttons_.end()) return {};
    const std::string text = Resources::string(command);
    const std::size_t lineBreak = text.find('\n');
    return lineBreak == std::string::npos ? std::string() : text.substr(lineBreak + 1);
}

// Button 0 is a separator. With 102 disabled and checked, the buttons 101, 0, 102 read "toolbar
// [101] | [102-*]" before the state flags.
void ToolBar::describe(PictureWriter& out) const {
    std::string s = "toolbar";
    Window* o = owner();
    for (int b : buttons_) {
        if (b == 0) {
            s += " |";
            continue;
        }
        std::string mark;
        if (o) {
            CommandUpdate u = o->queryCommand(b);
            if (!u.enabled()) mark += "-";
            if (u.checked()) mark += "*";
        }
        s += " [" + std::to_string(b) + mark + "]";
    }
    out.line(s + stateFlags());
}

bool ResizeBar::Create(Window* parent, int id) {
    setId(id);
    if (parent) parent->attach(*this);
    return create();
}

bool StatusBar::Create(Window* parent, int id) {
    setId(id);
    if (parent) parent->attach(*this);
    return create();
}

// Replaces all panes, so texts, styles and widths set earlier are lost. Id 0 makes an empty
// stretching pane; other ids take their text from the resources.
bool StatusBar::SetIndicators(const std::vector<int>& ids) {
    panes_.clear();
    for (int id : ids) {
        Pane p;
        p.id = id;
        if (id == 0) p.style = kNoBorders | kStretch;
        else p.text = Resources::string(id);
        panes_.push_back(std::move(p));
    }
    return true;
}

// The pane's text stays as it is even when the id changes; SetPaneText sets it.
bool StatusBar::SetPaneInfo(int index, int id, unsigned style, int width) {
    if (index < 0 || index >= paneCount()) return false;
    Pane& p = panes_[static_cast<std::size_t>(index)];
    p.id = id;
    p.style = style;
    p.width = width;
    return true;
}

bool StatusBar::SetPaneText(int index, const std::string& text) {
    if (index < 0 || index >= paneCount()) return false;
    panes_[static_cast<std::size_t>(index)].text = text;
    return true;
}

std::string StatusBar::paneText(int index) const {
    return index >= 0 && index < paneCount() ? panes_[static_cast<std::size_t>(index)].text : std::string();
}

std::string StatusBar::paneContent(int index) const {
    const Pane& p = pane(index);
    if (!(p.style & kOwnerDraw)) return quoted(p.text);
    Canvas c;
    DrawItemRecord r;
    r.itemId = index;
    // Leaves 2 units free above and below: a minimum height of 20 gives 16. At 4 or less the
    // height would not be positive, so 16 is used.
    r.rect = Rect::xywh(0, 2, p.width, minHeight_ > 4 ? minHeight_ - 4 : 16);
    r.canvas = &c;
    // DrawItem is not const while describing a bar is, hence the cast. It draws on a fresh canvas
    // whose recorded operations become the pane's content.
    const_cast<StatusBar*>(this)->DrawItem(r);
    std::string s;
    for (const auto& op : c.ops()) s += (s.empty() ? "" : "; ") + op;
    return "drawn: " + (s.empty() ? std::string("nothing") : s);
}

void StatusBar::describe(PictureWriter& out) const {
    out.line("statusbar" + stateFlags());
    out.indent();
    for (int i = 0; i < paneCount(); ++i) out.line("pane " + std::to_string(i) + " " + paneContent(i));
    out.outdent();
}

}  // namespace platform::ui
