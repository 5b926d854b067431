/*
 * Implements the simple controls as state machines driven from two sides. Program setters change
 * the state directly, while user actions first check that the control can be reached, then change
 * the state and tell the parent through one shared notification path. That path drops
 * notifications raised while an earlier one from the same control is still being handled. Since a
 * handler may delete the control, code that touches members after notifying holds a KeepAlive. A
 * spin control finds its buddy edit through the parent and reads and writes its number as text.
 */
#include "platform/ui/controls.h"

#include <algorithm>

#include <cstdlib>

#include "platform/ui/image_list.h"
#include "platform/ui/keep_alive.h"
#include "platform/ui/resources.h"

namespace platform::ui {

// ---- Control ----

void Control::notifyParent(Notification n) {
    // A nested notification is dropped, not queued: a handler for EN_CHANGE that sets the same
    // edit's text changes the text, but is not called again.
    Window* p = parent();
    if (!p || notifying_ > 0) return;
    n.controlId = id();
    n.control = this;
    // Declared before the guard and so released after it: the count is still lowered on a living
    // object when the handler has deleted the control.
    KeepAlive alive(*this);
    ++notifying_;
    struct Guard {
        int& c;
        ~Guard() { --c; }
    } guard{notifying_};
    p->handleNotification(n);
}

void Control::notifyParent(int code) {
    Notification n;
    n.code = code;
    notifyParent(n);
}

UserResult Control::checkReachable(const char* action) const {
    // The checks run from the most final cause to the most general, so the message names the
    // control's own state before blaming its window.
    if (!isCreated() && parent() && !parent()->isCreated())
        return UserResult::fail(std::string("cannot ") + action + " " + describeAs(kindName()) +
                                ": its window is gone");
    if (!isVisible()) return UserResult::fail(std::string("cannot ") + action + " " +
                                             describeAs(kindName()) + ": it is hidden");
    if (!isEnabled()) return UserResult::fail(std::string("cannot ") + action + " " +
                                             describeAs(kindName()) + ": it is disabled");
    if (!isReachable())
        return UserResult::fail(std::string("cannot ") + action + " " + describeAs(kindName()) +
                                ": its window is hidden or disabled");
    return UserResult::ok();
}

std::string Control::describeAs(const std::string& what) const {
    std::string s = what + " " + std::to_string(id());
    if (!text().empty()) s += " " + quoted(text());
    return s;
}

// ---- StaticText ----

void StaticText::setIcon(const ImageList* list, int index) {
    iconList_ = list;
    iconIndex_ = index;
}

void StaticText::describe(PictureWriter& out) const {
    std::string s = kindName() + " " + std::to_string(id());
    if (iconList_) s += " " + iconList_->describeImage(iconIndex_);
    else if (!text().empty()) s += " " + quoted(text());
    out.line(s + stateFlags());
}

// ---- Button ----

Button::Button(int id, std::string text, Kind kind, bool triState)
    : Control(id, std::move(text)), kind_(kind), triState_(triState) {}

void Button::setCheck(int state) {
    // Push buttons and group boxes carry no mark, so the call is ignored for them. State 2 on a
    // box without the third state becomes 1.
    if (kind_ != Kind::CheckBox && kind_ != Kind::Radio) return;
    checked_ = (state == 2 && triState_) ? 2 : (state ? 1 : 0);
}

// A group is a run of the parent's children, so their order matters. With radio A (group start),
// radios B and C, then a push button D (group start), asking C walks back to A, collects A, B and
// C, and stops at D. Only buttons carry the group mark; other controls in between are passed over.
// Without a mark before it, the group begins at the first child.
std::vector<Button*> Button::radioGroup() const {
    std::vector<Button*> group;
    Window* p = parent();
    if (!p || kind_ != Kind::Radio) return group;
    const auto& kids = p->children();
    // Find this button's position, walk back to the group start, then forward to the next.
    std::size_t me = 0;
    for (; me < kids.size(); ++me)
        if (kids[me].get() == this) break;
    if (me == kids.size()) return group;
    std::size_t start = me;
    while (start > 0) {
        auto* b = dynamic_cast<Button*>(kids[start].get());
        if (b && b->groupStart_) break;
        --start;
    }
    for (std::size_t i = start; i < kids.size(); ++i) {
        auto* b = dynamic_cast<Button*>(kids[i].get());
        if (i > start && b && b->groupStart_) break;
        if (b && b->kind_ == Kind::Radio) group.push_back(b);
    }
    return group;
}

UserResult Button::userClick() {
    if (kind_ == Kind::GroupBox) return UserResult::fail("cannot click " + describeAs("group box"));
    if (auto r = checkReachable("click"); !r) return r;
    if (kind_ == Kind::CheckBox) {
        // A tri-state box cycles 0, 1, 2, 0; a plain one flips between 0 and 1.
        checked_ = triState_ ? (checked_ + 1) % 3 : (checked_ ? 0 : 1);
    } else if (kind_ == Kind::Radio) {
        // Clearing the group first also clears this button; setting it afterwards leaves one mark,
        // even without a parent, when the group is empty.
        for (Button* b : radioGroup()) b->checked_ = 0;
        checked_ = 1;
    }
    setFocus();
    // Comes last, so that the parent's handler reads the new check state and nothing here touches
    // the button afterwards.
    notifyParent(BN_CLICKED);
    return UserResult::ok();
}

std::string Button::kindName() const {
    switch (kind_) {
    case Kind::Push: return "button";
    case Kind::DefaultPush: return "button default";
    case Kind::CheckBox: return "checkbox";
    case Kind::Radio: return "radio";
    case Kind::GroupBox: return "group";
    }
    return "button";
}

void Button::describe(PictureWriter& out) const {
    std::string s = kindName() + " " + std::to_string(id());
    if (kind_ == Kind::CheckBox || kind_ == Kind::Radio)
        s += checked_ == 2 ? " [?]" : checked_ ? " [x]" : " [ ]";
    if (!text().empty()) s += " " + quoted(text());
    out.line(s + stateFlags());
}

// ---- Edit ----

Edit::Edit(int id, unsigned style)
    : Control(id), readOnly_((style & kReadOnly) != 0), password_((style & kPassword) != 0) {}

void Edit::setText(std::string_view text) {
    // Setting the text it already has keeps the selection and tells nobody.
    if (text == this->text()) return;
    Window::setText(text);
    selStart_ = selEnd_ = 0;
    // A shorter text may have fewer lines than were scrolled past; the last line then comes first
    // in view.
    firstVisible_ = std::min(firstVisible_, lineCount() - 1);
    notifyParent(EN_CHANGE);
}

void Edit::limitText(int chars) { limit_ = chars > 0 ? chars : kDefaultLimit; }

void Edit::setSel(int start, int end) {
    const int len = static_cast<int>(text().size());
    if (start < 0) {
        // The platform's "no selection".
        selStart_ = selEnd_ = 0;
        return;
    }
    // With the text "abc", 0 and -1 select 0 to 3, the whole text.
    if (end < 0 || end > len) end = len;
    if (start > len) start = len;
    selStart_ = start;
    selEnd_ = end;
}

int Edit::lineCount() const {
    int lines = 1;
    for (char c : text())
        if (c == '\n') ++lines;
    return lines;
}

void Edit::lineScroll(int lines) {
    // Added in the wider type, so that a huge scroll amount cannot overflow before it is clamped.
    const long long to = static_cast<long long>(firstVisible_) + lines;
    firstVisible_ = static_cast<int>(std::clamp<long long>(to, 0, lineCount() - 1));
}

bool Edit::allSelected() const {
    return selStart_ == 0 && selEnd_ == static_cast<int>(text().size()) && !text().empty();
}

UserResult Edit::userType(std::string_view typed) {
    if (auto r = checkReachable("type into"); !r) return r;
    if (readOnly_) return UserResult::fail("cannot type into " + describeAs("edit") + ": it is read-only");
    // The limit binds typing only; setText from the program stores longer texts whole.
    if (static_cast<int>(typed.size()) > limit_) typed = typed.substr(0, static_cast<std::size_t>(limit_));
    // Clicking into the field gives it the focus, which it tells its parent before the
    // typing begins.
    KeepAlive alive(*this);  // its parent may delete it when it hears of the focus
    if (!hasFocus()) {
        setFocus();
        notifyParent(EN_SETFOCUS);
    }
    setText(typed);
    return UserResult::ok();
}

void Edit::describe(PictureWriter& out) const {
    // Only the length of a password shows in the picture, not its characters.
    std::string shown = password_ ? std::string(text().size(), '*') : text();
    std::string s = "edit " + std::to_string(id()) + " " + quoted(shown);
    if (limit_ != kDefaultLimit) s += " limit " + std::to_string(limit_);
    if (readOnly_) s += " read-only";
    if (allSelected()) s += " selected";
    out.line(s + stateFlags());
}

// ---- ProgressBar ----

void ProgressBar::setRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    if (pos_ < lower_) pos_ = lower_;
    if (pos_ > upper_) pos_ = upper_;
}

int ProgressBar::setPos(int pos) {
    const int old = pos_;
    pos_ = pos < lower_ ? lower_ : pos > upper_ ? upper_ : pos;
    return old;
}

int ProgressBar::stepIt() {
    const int old = pos_;
    pos_ += step_;
    // The platform wraps a bar that passes its end back to the start.
    if (pos_ > upper_) pos_ = lower_ + (pos_ - upper_);
    return old;
}

void ProgressBar::describe(PictureWriter& out) const {
    out.line("progress " + std::to_string(id()) + " " + std::to_string(pos_) + " of " +
             std::to_string(lower_) + ".." + std::to_string(upper_) + stateFlags());
}

// ---- SpinControl ----

SpinControl::SpinControl(int id, bool buddyInt) : Control(id), buddyInt_(buddyInt) {}

Edit* SpinControl::buddy() const {
    // Looked up by id on each call instead of keeping a pointer, so the buddy may be created after
    // the spin control or go away before it.
    if (!buddyId_ || !parent()) return nullptr;
    return dynamic_cast<Edit*>(parent()->item(buddyId_));
}

// The range may run backwards, as in 10..0, so the bounds are sorted before comparing.
int SpinControl::clamp(int v) const {
    const int lo = lower_ < upper_ ? lower_ : upper_;
    const int hi = lower_ < upper_ ? upper_ : lower_;
    return v < lo ? lo : v > hi ? hi : v;
}

void SpinControl::setRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    pos_ = clamp(pos_);
}

int SpinControl::setPos(int pos) {
    const int old = this->pos();
    // Stored before the buddy's text is set, because that text change can reach the parent's
    // handler, which may ask for the position.
    pos_ = clamp(pos);
    if (buddyInt_)
        if (Edit* b = buddy()) b->setText(std::to_string(pos_));
    return old;
}

int SpinControl::pos() const {
    if (Edit* b = buddy(); b && buddyInt_) {
        const std::string& t = b->text();
        char* end = nullptr;
        long v = std::strtol(t.c_str(), &end, 10);
        // The whole text must be a number within the range: with 0..100, both "12x" and "150" fall
        // back to the stored position. A value too wide for int cannot equal its clamped int and
        // is turned down too.
        if (!t.empty() && end && *end == '\0' && v == clamp(static_cast<int>(v))) return static_cast<int>(v);
    }
    return pos_;
}

UserResult SpinControl::userStep(int steps) {
    if (auto r = checkReachable("step"); !r) return r;
    KeepAlive alive(*this);
    Notification n;
    n.code = UDN_DELTAPOS;
    n.position = pos();
    // Stepping up moves towards the upper bound, which in a range of 10..0 means a smaller number.
    n.delta = lower_ <= upper_ ? steps : -steps;
    notifyParent(n);
    if (n.result != 0) return UserResult::ok();  // the parent refused the change
    setPos(n.position + n.delta);
    return UserResult::ok();
}

UserResult SpinControl::userSetPos(int target) {
    // The sign cancels the one userStep applies. In 10..0 at position 8, target 3 gives -1 * (3 -
    // 8) = 5 steps, which userStep turns into a delta of -5, landing on 3.
    return userStep((lower_ <= upper_ ? 1 : -1) * (clamp(target) - pos()));
}

void SpinControl::describe(PictureWriter& out) const {
    out.line("spin " + std::to_string(id()) + " " + std::to_string(pos()) + " of " +
             std::to_string(lower_) + ".." + std::to_string(upper_) +
             (buddyId_ ? " buddy " + std::to_string(buddyId_) : std::string()) + stateFlags());
}

}  // namespace platform::ui
