/*
 * Holds a list's rows and columns in memory and turns edits and simulated user input into state
 * changes and notifications to the parent. Row states change through one private step, which
 * notifies the parent only when the bits really differ. The user entry points first check that the
 * control can be reached, then take the focus, adjust states where the gesture calls for it, and
 * last send the notification for the gesture itself. Rows are addressed by index, so inserting or
 * deleting one renumbers those behind it. Positions are computed from the index and the mode
 * rather than stored, and the whole view can be written out as text.
 */
#include "platform/ui/list_view.h"

#include "platform/ui/image_list.h"
#include "platform/ui/resources.h"

namespace platform::ui {

const char* modeName(ListView::Mode m) {
    switch (m) {
    case ListView::Mode::Icon: return "icon";
    case ListView::Mode::Report: return "report";
    case ListView::Mode::SmallIcon: return "small-icon";
    case ListView::Mode::List: return "list";
    }
    return "icon";
}

// The style flags are tested in a fixed order, so a style with both kReport and kListMode set
// gives a report; with none of the three flags the view shows icons.
ListView::ListView(int id, unsigned style)
    : Control(id),
      mode_((style & kReport) ? Mode::Report
            : (style & kSmallIcon) ? Mode::SmallIcon
            : (style & kListMode) ? Mode::List
                                  : Mode::Icon),
      single_((style & kSingleSel) != 0) {}

// The conditional picks which pointer is assigned: kSmallImages sets the small list and any other
// value of `which` the normal one. Only the pointer is kept, so the list must outlive its use
// here.
void ListView::setImageList(const ImageList* list, int which) {
    (which == kSmallImages ? small_ : normal_) = list;
}

const ImageList* ListView::imageList(int which) const {
    return which == kSmallImages ? small_ : normal_;
}

// A negative index is refused, but one past the end is clamped: with 2 columns, asking for 9
// inserts at 2 and returns 2, so callers should use the returned index. Rows with too few texts to
// reach the new column are left short, since itemText reads a missing cell as empty.
int ListView::insertColumn(int col, std::string heading, int width, Align align) {
    if (col < 0) return -1;
    if (col > columnCount()) col = columnCount();
    columns_.insert(columns_.begin() + col, Column{std::move(heading), width, align});
    // Column 0 is the item's own text; later columns shift the row texts along.
    if (col > 0)
        for (auto& r : rows_)
            if (static_cast<int>(r.texts.size()) > col) r.texts.insert(r.texts.begin() + col, std::string());
    return col;
}

bool ListView::deleteColumn(int col) {
    if (col < 0 || col >= columnCount()) return false;
    columns_.erase(columns_.begin() + col);
    // Mirrors insertColumn: texts move only for columns after the first, so a row keeps its own
    // text in texts[0] whichever column goes.
    if (col > 0)
        for (auto& r : rows_)
            if (static_cast<int>(r.texts.size()) > col) r.texts.erase(r.texts.begin() + col);
    return true;
}

bool ListView::setColumnWidth(int col, int width) {
    if (col < 0 || col >= columnCount()) return false;
    columns_[static_cast<std::size_t>(col)].width = width;
    return true;
}

int ListView::insertItem(int row, std::string_view text, int image, std::intptr_t data) {
    if (row < 0) return -1;
    if (row > itemCount()) row = itemCount();
    Row r;
    // Each row starts with one text and no method removes that first one; findItem relies on this
    // when it reads texts[0] without a check.
    r.texts.push_back(std::string(text));
    r.image = image;
    r.data = data;
    rows_.insert(rows_.begin() + row, std::move(r));
    return row;
}

bool ListView::deleteItem(int row) {
    if (!validRow(row)) return false;
    // Later rows move down one index and keep their states; no LVN_ITEMCHANGED is sent for the
    // removed row.
    rows_.erase(rows_.begin() + row);
    return true;
}

bool ListView::deleteAllItems() {
    rows_.clear();
    return true;
}

bool ListView::setItemText(int row, int col, std::string_view text) {
    if (!validRow(row) || col < 0) return false;
    auto& t = rows_[static_cast<std::size_t>(row)].texts;
    // Cells are created on demand: setting column 3 of a row with one text grows it to four, with
    // 1 and 2 empty. The column is not compared with columnCount(), so a row can hold more texts
    // than there are columns.
    if (static_cast<int>(t.size()) <= col) t.resize(static_cast<std::size_t>(col) + 1);
    t[static_cast<std::size_t>(col)] = std::string(text);
    return true;
}

std::string ListView::itemText(int row, int col) const {
    if (!validRow(row) || col < 0) return {};
    const auto& t = rows_[static_cast<std::size_t>(row)].texts;
    return col < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(col)] : std::string();
}

bool ListView::setItemImage(int row, int image) {
    if (!validRow(row)) return false;
    rows_[static_cast<std::size_t>(row)].image = image;
    return true;
}

int ListView::itemImage(int row) const { return validRow(row) ? rows_[static_cast<std::size_t>(row)].image : -1; }

bool ListView::setItemData(int row, std::intptr_t data) {
    if (!validRow(row)) return false;
    rows_[static_cast<std::size_t>(row)].data = data;
    return true;
}

std::intptr_t ListView::itemData(int row) const {
    return validRow(row) ? rows_[static_cast<std::size_t>(row)].data : 0;
}

// The caller must pass a valid row, as the index is not checked here. Bits outside `mask` survive:
// old 0b11 with state 0 and mask 0b01 gives 0b10. The new state is stored before the parent is
// notified, so a handler that asks for itemState sees the value the notification reports.
void ListView::changeState(int row, unsigned state, unsigned mask) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    const unsigned old = r.state;
    const unsigned now = (old & ~mask) | (state & mask);
    if (now == old) return;
    r.state = now;
    Notification n;
    n.code = LVN_ITEMCHANGED;
    n.item = row;
    n.oldState = old;
    n.newState = now;
    n.changed = 0x8;  // the state changed (LVIF_STATE)
    notifyParent(n);
}

// Other rows lose the selection or focus before `row` gains it, so the parent hears the losses
// first.
bool ListView::setItemState(int row, unsigned state, unsigned mask) {
    if (row == -1) {
        for (int i = 0; i < itemCount(); ++i) changeState(i, state, mask);
        return true;
    }
    if (!validRow(row)) return false;
    // Both tests matter: the bit must be in `mask` to be touched and in `state` to be set.
    // Clearing a selection therefore leaves the other rows alone.
    if (single_ && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED))
        for (int i = 0; i < itemCount(); ++i)
            if (i != row) changeState(i, 0, LVIS_SELECTED);
    // The focus is one row's.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        for (int i = 0; i < itemCount(); ++i)
            if (i != row) changeState(i, 0, LVIS_FOCUSED);
    changeState(row, state, mask);
    return true;
}

unsigned ListView::itemState(int row, unsigned mask) const {
    return validRow(row) ? rows_[static_cast<std::size_t>(row)].state & mask : 0;
}

// The search excludes `start` itself, so passing each result back in walks all matches: 2 resumes
// at row 3, -1 begins at row 0. With `flags` 0 the test holds for any row, which makes this a
// plain step to the next one.
int ListView::nextItem(int start, unsigned flags) const {
    for (int i = start < 0 ? 0 : start + 1; i < itemCount(); ++i)
        if ((rows_[static_cast<std::size_t>(i)].state & flags) == flags) return i;
    return -1;
}

int ListView::selectedCount() const {
    int n = 0;
    for (const auto& r : rows_) n += (r.state & LVIS_SELECTED) ? 1 : 0;
    return n;
}

int ListView::findItem(std::string_view text, bool partial, int start) const {
    for (int i = start < 0 ? 0 : start + 1; i < itemCount(); ++i) {
        const std::string& t = rows_[static_cast<std::size_t>(i)].texts[0];
        // rfind with position 0 can match only at the beginning, which makes it a prefix test.
        // Both comparisons are case-sensitive, and an empty partial text matches the first row
        // looked at.
        if (partial ? t.rfind(text, 0) == 0 : t == text) return i;
    }
    return -1;
}

// Icon modes fill rows of four from left to right, so row 5 as an icon is at (75, 70). List mode
// fills columns of eight downwards, so row 10 is at (120, 34). In a report, row 2 is at (2, 52).
Point ListView::itemPosition(int row) const {
    if (!validRow(row)) return {};
    switch (mode_) {
    case Mode::Icon: return {(row % 4) * 75, (row / 4) * 70};
    case Mode::SmallIcon: return {(row % 4) * 120, (row / 4) * 17};
    case Mode::List: return {(row / 8) * 120, (row % 8) * 17};
    case Mode::Report: return {2, 18 + row * 17};
    }
    return {};
}

// Nothing needs moving, because itemPosition works from the row index; only the count changes.
void ListView::arrange() { ++arranged_; }

// Row -1 stands for a click beside the rows: it sends the notification with item -1 and an empty
// point and leaves the selection as it was. Other invalid rows fail before the focus moves.
UserResult ListView::clickCommon(int row, int code) {
    if (auto r = checkReachable("click in"); !r) return r;
    if (row != -1 && !validRow(row))
        return UserResult::fail(describeAs("list view") + " has no row " + std::to_string(row) +
                                " (it holds " + std::to_string(itemCount()) + ")");
    setFocus();
    if (row >= 0) {
        for (int i = 0; i < itemCount(); ++i)
            if (i != row) changeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        changeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    Notification n;
    n.code = code;
    n.item = row;
    n.point = row >= 0 ? itemPosition(row) : Point{};
    notifyParent(n);
    return UserResult::ok();
}

UserResult ListView::userClick(int row) { return clickCommon(row, NM_CLICK); }

// The parent hears NM_CLICK before NM_DBLCLK, and a click that fails ends the gesture there. Row
// -1 passes too, with the empty point itemPosition gives for it.
UserResult ListView::userDoubleClick(int row) {
    if (auto r = clickCommon(row, NM_CLICK); !r) return r;
    Notification n;
    n.code = NM_DBLCLK;
    n.item = row;
    n.point = itemPosition(row);
    notifyParent(n);
    return UserResult::ok();
}

UserResult ListView::userRightClick(int row) { return clickCommon(row, NM_RCLICK); }

// Unlike a click, this needs a real row, so -1 fails. Only the selected bit is in the mask, so the
// row-level focus state stays where it was.
UserResult ListView::userToggle(int row) {
    if (auto r = checkReachable("click in"); !r) return r;
    if (!validRow(row))
        return UserResult::fail(describeAs("list view") + " has no row " + std::to_string(row));
    setFocus();
    // Read before any state changes, since it decides both the new state and whether a
    // single-selection view must clear the others.
    const bool on = !(itemState(row, LVIS_SELECTED));
    if (single_ && on)
        for (int i = 0; i < itemCount(); ++i)
            if (i != row) changeState(i, 0, LVIS_SELECTED);
    changeState(row, on ? LVIS_SELECTED : 0u, LVIS_SELECTED);
    Notification n;
    n.code = NM_CLICK;
    n.item = row;
    n.point = itemPosition(row);
    notifyParent(n);
    return UserResult::ok();
}

// A key is only reported to the parent; selection and focused row do not move here.
UserResult ListView::userKey(int key) {
    if (auto r = checkReachable("press a key in"); !r) return r;
    setFocus();
    Notification n;
    n.code = LVN_KEYDOWN;
    n.key = key;
    notifyParent(n);
    return UserResult::ok();
}

void ListView::describe(PictureWriter& out) const {
    std::string s = "listview " + std::to_string(id()) + " " + modeName(mode_) + " " +
                    std::to_string(itemCount()) + " rows";
    if (!columns_.empty()) {
        s += " columns";
        for (const auto& c : columns_) s += " " + quoted(c.heading) + ":" + std::to_string(c.width);
    }
    out.line(s + stateFlags());
    out.indent();
    const ImageList* images = (mode_ == Mode::Icon) ? normal_ : small_;
    for (int i = 0; i < itemCount(); ++i) {
        const Row& r = rows_[static_cast<std::size_t>(i)];
        std::string line = std::to_string(i) + ":";
        // Takes the larger of the two counts so that nothing is hidden: a row with 1 text under 3
        // columns prints two empty cells, and a row with 4 texts under 3 columns prints all four.
        const int cols = columnCount() > static_cast<int>(r.texts.size()) ? columnCount()
                                                                           : static_cast<int>(r.texts.size());
        for (int c = 0; c < cols; ++c) line += (c ? " | " : " ") + quoted(itemText(i, c));
        // A negative image index means no image. Without an image list for the current mode the
        // bare index is printed.
        if (r.image >= 0) line += " image " + (images ? images->describeImage(r.image) : std::to_string(r.image));
        if (r.data) line += " data " + std::to_string(r.data);
        if (r.state & LVIS_SELECTED) line += " selected";
        if (r.state & LVIS_DROPHILITED) line += " highlighted";
        if (r.state & LVIS_FOCUSED) line += " focused";
        out.line(line);
    }
    out.outdent();
}

}  // namespace platform::ui
