/*
 * Keeps the texts, data and selection of combo and list boxes, and plays the user's choosing,
 * typing and clicking on them. Both controls leave storage and searching to ItemList, but hold an
 * index of their own beside it, which has to follow each insertion and removal. The program's
 * setters send the parent no notification themselves; the user's actions first check that the
 * control can be reached, then take the focus, change the selection and notify.
 */
#include "platform/ui/list_controls.h"

#include <cctype>

#include "platform/ui/keep_alive.h"
#include "platform/ui/resources.h"
#include "platform/base/ascii_text.h"

namespace platform::ui {

namespace {
using platform::icompare;
using platform::istartsWith;
}  // namespace

// ---- ItemList ----

int ItemList::add(std::string_view text) {
    std::size_t at = items_.size();
    if (sorted_) {
        // Passes over equal texts too, so a new one lands behind them: "beta" added to "Alpha",
        // "Beta", "gamma" gets index 2.
        at = 0;
        while (at < items_.size() && icompare(items_[at].text, text) <= 0) ++at;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{std::string(text), 0, false});
    return static_cast<int>(at);
}

// An index equal to count() is accepted and appends. A text put out of order into a sorted list
// affects later add() calls, which stop at the first larger text they meet.
int ItemList::insert(int index, std::string_view text) {
    if (index == -1) index = count();
    if (index < 0 || index > count()) return -1;
    items_.insert(items_.begin() + index, Item{std::string(text), 0, false});
    return index;
}

// 0 is a success that emptied the list, so callers must test for less than 0.
int ItemList::remove(int index) {
    if (!valid(index)) return -1;
    items_.erase(items_.begin() + index);
    return count();
}

int ItemList::findPrefix(int start, std::string_view prefix) const {
    const int n = count();
    if (n == 0) return -1;
    // The start item itself is tried last: with 5 items and start 3 the order is 4, 0, 1, 2, 3. A
    // start outside the list begins at the top.
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        // first may equal n when start is the last item; the remainder brings it back to 0.
        const int i = (first + k) % n;
        if (istartsWith(items_[static_cast<std::size_t>(i)].text, prefix)) return i;
    }
    return -1;
}

int ItemList::findExact(int start, std::string_view text) const {
    const int n = count();
    if (n == 0) return -1;
    // Same order as in findPrefix, so a lone match at start is found again after the wrap.
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (icompare(items_[static_cast<std::size_t>(i)].text, text) == 0) return i;
    }
    return -1;
}

// ---- ComboBox ----

ComboBox::ComboBox(int id, unsigned style)
    : Control(id), items_((style & kSorted) != 0), editable_((style & kDropDown) != 0) {}

int ComboBox::addString(std::string_view text) {
    const int at = items_.add(text);
    // Keeps the same item selected: with item 1 selected, a text added at 0 moves the selection to
    // 2. The -1 for no selection is never moved, since at is 0 or more.
    if (sel_ >= at) ++sel_;
    return at;
}

int ComboBox::insertString(int index, std::string_view text) {
    const int at = items_.insert(index, text);
    // The test of at comes first, because a refused insert gives -1, and -1 >= -1 would turn no
    // selection into item 0.
    if (at >= 0 && sel_ >= at) ++sel_;
    return at;
}

int ComboBox::deleteString(int index) {
    const int left = items_.remove(index);
    if (left < 0) return -1;
    if (sel_ == index) {
        sel_ = -1;
        // An editable box keeps the text in its field when the item behind it goes; a drop-down
        // list has only its selection to show.
        if (!editable_) Window::setText("");
    } else if (sel_ > index) {
        --sel_;
    }
    return left;
}

// Unlike deleteString, this empties the field of an editable box too.
void ComboBox::resetContent() {
    items_.clear();
    sel_ = -1;
    Window::setText("");
}

std::string ComboBox::itemText(int index) const {
    return items_.valid(index) ? items_.at(index).text : std::string();
}

// The -1 for a bad index cannot be told from a stored -1.
std::intptr_t ComboBox::itemData(int index) const {
    return items_.valid(index) ? items_.at(index).data : -1;
}

bool ComboBox::setItemData(int index, std::intptr_t data) {
    if (!items_.valid(index)) return false;
    items_.at(index).data = data;
    return true;
}

int ComboBox::setCurSel(int index) {
    if (!items_.valid(index)) {
        sel_ = -1;
        if (!editable_) Window::setText("");
        return -1;
    }
    sel_ = index;
    // The base setText is used because the override searches by text: with two equal items,
    // choosing index 1 would end at index 0.
    Window::setText(items_.at(index).text);
    return index;
}

int ComboBox::selectString(int start, std::string_view prefix) {
    const int i = items_.findPrefix(start, prefix);
    // Returns before setCurSel, which would take the -1 as a request to clear the selection.
    if (i < 0) return -1;
    return setCurSel(i);
}

void ComboBox::setText(std::string_view text) {
    if (!editable_) {
        // A drop-down list shows its selection; setting a text selects the matching item.
        const int i = items_.findExact(-1, text);
        // A text that matches no item changes nothing.
        if (i >= 0) setCurSel(i);
        return;
    }
    // A limit of 0 or less means none. A longer text is cut, not refused: with limit 3, "alpha"
    // becomes "alp".
    Window::setText(limit_ > 0 && static_cast<int>(text.size()) > limit_
                        ? text.substr(0, static_cast<std::size_t>(limit_))
                        : text);
    // Looked up after the cut, so the selection agrees with the text actually held; it is -1 when
    // no item equals it.
    sel_ = items_.findExact(-1, this->text());
}

UserResult ComboBox::userSelect(int index) {
    if (auto r = checkReachable("choose in"); !r) return r;
    // A handler may delete this box during a notification; the hold puts that off until the last
    // use of its members below.
    KeepAlive alive(*this);
    setFocus();
    notifyParent(CBN_DROPDOWN);
    // Checked only after CBN_DROPDOWN, since the parent may fill the list in answer to it.
    if (!items_.valid(index))
        return UserResult::fail(describeAs(kindName()) + " has no item " + std::to_string(index) +
                                " (it holds " + std::to_string(count()) + ")");
    setCurSel(index);
    notifyParent(CBN_SELCHANGE);
    return UserResult::ok();
}

UserResult ComboBox::userSelectText(std::string_view text) {
    if (auto r = checkReachable("choose in"); !r) return r;
    KeepAlive alive(*this);
    setFocus();
    notifyParent(CBN_DROPDOWN);
    // Searched after CBN_DROPDOWN for the same reason as in userSelect. The exact match goes
    // first, so "Disk" finds "Disk" even when "Disk 2" stands above it.
    int i = items_.findExact(-1, text);
    if (i < 0) i = items_.findPrefix(-1, text);
    if (i < 0) return UserResult::fail(describeAs(kindName()) + " has no item " + quoted(text));
    setCurSel(i);
    notifyParent(CBN_SELCHANGE);
    return UserResult::ok();
}

UserResult ComboBox::userType(std::string_view text) {
    if (auto r = checkReachable("type into"); !r) return r;
    // A drop-down list has no edit field, so typing chooses an item and the parent hears
    // CBN_SELCHANGE instead of CBN_EDITCHANGE.
    if (!editable_) return userSelectText(text);
    setFocus();
    setText(text);
    notifyParent(CBN_EDITCHANGE);
    return UserResult::ok();
}

void ComboBox::describe(PictureWriter& out) const {
    std::string s = kindName() + " " + std::to_string(id()) + " " + quoted(text());
    s += " sel " + std::to_string(sel_) + stateFlags();
    out.line(s);
    out.indent();
    for (int i = 0; i < items_.count(); ++i) {
        const auto& it = items_.at(i);
        out.line(std::to_string(i) + ": " + quoted(it.text) +
                 (it.data ? " data " + std::to_string(it.data) : std::string()) +
                 (i == sel_ ? " <" : ""));
    }
    out.outdent();
}

// ---- ListBox ----

ListBox::ListBox(int id, unsigned style)
    : Control(id), items_((style & kSorted) != 0), multiple_((style & kMultiSel) != 0) {}

int ListBox::addString(std::string_view text) {
    const int at = items_.add(text);
    // Only the caret needs moving; the selected flags are stored in the items and travel with
    // them.
    if (caret_ >= at) ++caret_;
    return at;
}

int ListBox::insertString(int index, std::string_view text) {
    const int at = items_.insert(index, text);
    if (at >= 0 && caret_ >= at) ++caret_;
    return at;
}

int ListBox::deleteString(int index) {
    const int left = items_.remove(index);
    if (left < 0) return -1;
    if (caret_ == index) caret_ = -1;
    else if (caret_ > index) --caret_;
    return left;
}

void ListBox::resetContent() {
    items_.clear();
    caret_ = -1;
}

std::string ListBox::itemText(int index) const {
    return items_.valid(index) ? items_.at(index).text : std::string();
}

std::intptr_t ListBox::itemData(int index) const {
    return items_.valid(index) ? items_.at(index).data : -1;
}

bool ListBox::setItemData(int index, std::intptr_t data) {
    if (!items_.valid(index)) return false;
    items_.at(index).data = data;
    return true;
}

int ListBox::curSel() const {
    // The caret item need not be selected: a click that deselects an item leaves the caret on it.
    if (multiple_) return caret_;
    for (int i = 0; i < items_.count(); ++i)
        if (items_.at(i).selected) return i;
    return -1;
}

int ListBox::setCurSel(int index) {
    if (multiple_) return -1;
    // Cleared before the index is checked, which is how -1, or any bad index, clears the
    // selection.
    for (int i = 0; i < items_.count(); ++i) items_.at(i).selected = false;
    if (!items_.valid(index)) return -1;
    items_.at(index).selected = true;
    caret_ = index;
    return index;
}

bool ListBox::setSel(int index, bool on) {
    if (!multiple_) return false;
    // Changing all items leaves the caret alone, while changing one moves it there even when
    // deselecting.
    if (index == -1) {
        for (int i = 0; i < items_.count(); ++i) items_.at(i).selected = on;
        return true;
    }
    if (!items_.valid(index)) return false;
    items_.at(index).selected = on;
    caret_ = index;
    return true;
}

bool ListBox::isSelected(int index) const { return items_.valid(index) && items_.at(index).selected; }

int ListBox::selCount() const {
    int n = 0;
    for (int i = 0; i < items_.count(); ++i) n += items_.at(i).selected ? 1 : 0;
    return n;
}

std::vector<int> ListBox::selItems() const {
    std::vector<int> r;
    for (int i = 0; i < items_.count(); ++i)
        if (items_.at(i).selected) r.push_back(i);
    return r;
}

int ListBox::selectString(int start, std::string_view prefix) {
    const int i = items_.findPrefix(start, prefix);
    if (i < 0) return -1;
    if (multiple_) {
        // Adds to the selection and leaves the other selected items as they are.
        setSel(i, true);
        return i;
    }
    return setCurSel(i);
}

UserResult ListBox::userClick(int index) {
    if (auto r = checkReachable("click in"); !r) return r;
    if (!items_.valid(index))
        return UserResult::fail(describeAs(kindName()) + " has no item " + std::to_string(index) +
                                " (it holds " + std::to_string(count()) + ")");
    setFocus();
    if (multiple_) {
        items_.at(index).selected = !items_.at(index).selected;
        caret_ = index;
    } else {
        setCurSel(index);
    }
    // Sent even when the item clicked was selected already.
    notifyParent(LBN_SELCHANGE);
    return UserResult::ok();
}

UserResult ListBox::userClickText(std::string_view text) {
    int i = items_.findExact(-1, text);
    if (i < 0) i = items_.findPrefix(-1, text);
    if (i < 0) {
        // An unreachable box is reported as such before a missing item is; when the item is found,
        // userClick makes this check.
        if (auto r = checkReachable("click in"); !r) return r;
        return UserResult::fail(describeAs(kindName()) + " has no item " + quoted(text));
    }
    return userClick(i);
}

void ListBox::describe(PictureWriter& out) const {
    out.line(kindName() + " " + std::to_string(id()) + " " + std::to_string(count()) + " items" +
             stateFlags());
    out.indent();
    for (int i = 0; i < items_.count(); ++i) {
        const auto& it = items_.at(i);
        // The mark follows the selected flag, so several lines can carry it, and the caret is not
        // shown. Data of 0 is left out.
        out.line(std::to_string(i) + ": " + quoted(it.text) +
                 (it.data ? " data " + std::to_string(it.data) : std::string()) +
                 (it.selected ? " <" : ""));
    }
    out.outdent();
}

}  // namespace platform::ui
