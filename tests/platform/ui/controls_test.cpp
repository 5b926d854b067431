// The controls' own rules: find-string by prefix, sorted lists, selections, the list view's
// states and the notifications each change sends.
#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "tests/support/ui_test_user.h"

namespace ui = platform::ui;

namespace {
// A window that keeps every notification its controls send.
struct Host : ui::Window {
    // Holds copies in the order of arrival, so tests can check both the number and the sequence of
    // notifications.
    std::vector<ui::Notification> seen;
    bool OnNotify(ui::Notification& n) override {
        seen.push_back(n);
        return true;
    }
    template <class T, class... A>
    T& make(A&&... a) {
        // The control is added to its parent before it is created, so its notifications have
        // somewhere to go from the start.
        T& c = addChild<T>(std::forward<A>(a)...);
        EXPECT_TRUE(c.create());
        return c;
    }
};
}  // namespace

TEST(Combo, FindStringIsACaseInsensitivePrefixSearchThatWraps) {
    Host h;
    auto& c = h.make<ui::ComboBox>(1285);
    // The rows get the indexes 0 to 3 in this order; the searches below depend on them.
    for (const char* t : {"ULTRA", "Fast", "fastwide", "Async"}) c.addString(t);
    EXPECT_EQ(c.findString(-1, "fast"), 1);
    // The search starts after the given row, so from 1 it skips "Fast" and finds "fastwide". A
    // start of -1 means from the top.
    EXPECT_EQ(c.findString(1, "FAST"), 2);
    EXPECT_EQ(c.findString(2, "fa"), 1);  // wraps round to the top
    EXPECT_EQ(c.findString(-1, "slow"), -1);
    // An exact search needs the whole text to match but still ignores letter case.
    EXPECT_EQ(c.findStringExact(-1, "FASTWIDE"), 2);
    EXPECT_EQ(c.selectString(-1, "ul"), 0);
    EXPECT_EQ(c.selectString(-1, "none"), -1);
    EXPECT_EQ(c.curSel(), 0);  // no match leaves the selection
    EXPECT_EQ(c.text(), "ULTRA");
    EXPECT_TRUE(h.seen.empty());  // the program's selections tell nothing
}

TEST(Combo, SortedInsertsAndTheUsersChoiceNotifies) {
    Host h;
    auto& c = h.make<ui::ComboBox>(9502, ui::kSorted);
    c.addString("b");
    c.addString("C");
    // Sorting ignores case: b, C, then a in front. By character code C would come before b, and a
    // would land at 1.
    EXPECT_EQ(c.addString("a"), 0);
    c.setItemData(0, 42);
    EXPECT_TRUE(c.userSelectText("c"));
    EXPECT_EQ(c.curSel(), 2);
    // Only the user's choice is heard, as opening the list and then changing the selection; adding
    // rows and setting data sent nothing.
    ASSERT_EQ(h.seen.size(), 2u);
    EXPECT_EQ(h.seen[0].code, ui::CBN_DROPDOWN);
    EXPECT_EQ(h.seen[1].code, ui::CBN_SELCHANGE);
    EXPECT_EQ(c.itemData(0), 42);
    EXPECT_FALSE(c.userSelectText("zz"));
}

TEST(ListBox, MultipleSelectionTogglesAndItemDataTravels) {
    Host h;
    auto& l = h.make<ui::ListBox>(1283, ui::kMultiSel);
    l.addString("hostA");
    l.addString("hostB");
    l.setItemData(1, 7);
    EXPECT_TRUE(l.userClick(1));
    EXPECT_TRUE(l.userClick(0));
    // The second click on row 1 takes its selection back, leaving row 0 after three clicks, each
    // of which notified.
    EXPECT_TRUE(l.userClick(1));
    EXPECT_EQ(l.selItems(), std::vector<int>{0});
    EXPECT_EQ(h.seen.size(), 3u);
    // Row -1 stands for all rows.
    l.setSel(-1, true);
    EXPECT_EQ(l.selCount(), 2);
    // Returns the number of rows left. hostB moves up from row 1 to row 0 and keeps its data 7.
    EXPECT_EQ(l.deleteString(0), 1);
    EXPECT_EQ(l.itemData(0), 7);
}

TEST(ListView, StateChangesNotifyWhoeverMakesThem) {
    Host h;
    auto& v = h.make<ui::ListView>(1000);
    v.insertItem(0, "D1");
    v.insertItem(1, "D2");
    // The last argument is the mask of state bits to change, the one before it their new values.
    v.setItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    ASSERT_EQ(h.seen.size(), 1u);
    EXPECT_EQ(h.seen[0].code, ui::LVN_ITEMCHANGED);
    EXPECT_EQ(h.seen[0].item, 1);
    EXPECT_EQ(h.seen[0].oldState, 0u);
    EXPECT_EQ(h.seen[0].newState, ui::LVIS_SELECTED);
    v.setItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);  // no change, no notification
    EXPECT_EQ(h.seen.size(), 1u);
    h.seen.clear();

    // A user's click: the other row loses the selection, the clicked one gains it, then NM_CLICK.
    EXPECT_TRUE(v.userClick(0));
    ASSERT_EQ(h.seen.size(), 3u);
    EXPECT_EQ(h.seen[0].item, 1);
    EXPECT_EQ(h.seen[0].newState, 0u);
    EXPECT_EQ(h.seen[1].item, 0);
    EXPECT_EQ(h.seen[1].newState, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    EXPECT_EQ(h.seen[2].code, ui::NM_CLICK);
    EXPECT_EQ(v.nextItem(-1, ui::LVNI_SELECTED), 0);
    // The result of a user action tests as a bool and carries a text that says why it failed.
    EXPECT_EQ(v.userClick(5).error, "list view 1000 has no row 5 (it holds 2)");
}

TEST(ListView, DropHighlightsAndSearchesAndColumns) {
    Host h;
    auto& v = h.make<ui::ListView>(1000, ui::kSingleSel);
    v.insertColumn(0, "Name", 128);
    v.insertColumn(1, "", 0);
    v.insertItem(0, "D5");
    // Inserted at 0 as well, so it pushes D5 down: RcD5 is row 0 and D5 is row 1.
    v.insertItem(0, "RcD5");
    v.setItemText(1, 1, "hidden data");
    // Row -1 applies the change to all rows, so the search from the top finds row 0 first. The
    // same call with state 0 under this mask clears the highlight again.
    v.setItemState(-1, ui::LVIS_DROPHILITED, ui::LVIS_DROPHILITED);
    EXPECT_EQ(v.nextItem(-1, ui::LVNI_DROPHILITED), 0);
    v.setItemState(-1, 0, ui::LVIS_DROPHILITED);
    EXPECT_EQ(v.nextItem(-1, ui::LVNI_DROPHILITED), -1);
    // Without the partial flag the whole text must match, so RcD5 is passed over; with it, "Rc"
    // matches as a prefix.
    EXPECT_EQ(v.findItem("D5"), 1);
    EXPECT_EQ(v.findItem("Rc", true), 0);
    EXPECT_EQ(v.itemText(1, 1), "hidden data");
    v.setItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    // Selecting the second row drops the first, even when the program does it.
    v.setItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    EXPECT_EQ(v.selectedCount(), 1);  // single selection
}

TEST(Tree, ItemsChildrenAndSelection) {
    Host h;
    auto& t = h.make<ui::TreeView>(1200);
    const auto a = t.insertItem("Adapter 0");
    const auto b = t.insertItem("Target 1", a);
    // kFirst puts this item ahead of the existing child, hence the order c, b.
    const auto c = t.insertItem("Target 0", a, ui::TreeView::kFirst);
    EXPECT_EQ(t.children(a), (std::vector<ui::TreeView::Handle>{c, b}));
    EXPECT_TRUE(t.selectItem(b));
    ASSERT_EQ(h.seen.size(), 1u);
    EXPECT_EQ(h.seen[0].code, ui::TVN_SELCHANGED);
    // Deleting the parent takes both children along. The selected item was one of them, so the
    // selection falls back to 0, no item.
    EXPECT_TRUE(t.deleteItem(a));
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.selectedItem(), 0);
}

TEST(Spin, ThePositionFollowsItsBuddyEdit) {
    Host h;
    auto& e = h.make<ui::Edit>(1342);
    auto& s = h.make<ui::SpinControl>(1343);
    s.setBuddy(1342);
    s.setRange(1, 240);
    s.setPos(240);
    EXPECT_EQ(e.text(), "240");
    // Drops whatever the setup sent, so that only the user's step is counted.
    h.seen.clear();
    // 240 - 3 = 237. The spin control announces the step before the edit reports its new text.
    EXPECT_TRUE(s.userStep(-3));
    EXPECT_EQ(s.pos(), 237);
    ASSERT_EQ(h.seen.size(), 2u);
    EXPECT_EQ(h.seen[0].code, ui::UDN_DELTAPOS);
    EXPECT_EQ(h.seen[1].code, ui::EN_CHANGE);
    // The link works both ways: text put into the edit becomes the position.
    e.setText("12");
    EXPECT_EQ(s.pos(), 12);
    // A value beyond the range is cut to its upper end, 240, rather than refused.
    EXPECT_TRUE(s.userSetPos(999));
    EXPECT_EQ(s.pos(), 240);
}

TEST(Buttons, RadioGroupsRunToTheNextGroupStart) {
    kxtest::TestUser user;
    ui::DialogTemplate t(165, "Mode");
    // kGroup opens a group that runs to the next control with the flag: 1055 and 1054, then 1060,
    // then 1070 and 1071.
    t.radio(1055, "Advanced", {}, ui::kGroup).radio(1054, "Basic").checkBox(1060, "Other", {}, ui::kGroup)
        .radio(1070, "X", {}, ui::kGroup).radio(1071, "Y").button(ui::IDOK, "OK");
    ui::Dialog d(t);
    // The steps are queued before DoModal(), which plays them while the dialog is up.
    user.dialog(165)
        .click(1055)
        .click(1071)
        .then([](ui::Dialog& dlg) {
            EXPECT_EQ(dlg.button(1055).checked(), 1);  // another group
            EXPECT_EQ(dlg.button(1071).checked(), 1);
            // Takes the first and last id of the range, then the one to check; 1055 is unchecked
            // in turn.
            dlg.checkRadioButton(1054, 1055, 1054);
            EXPECT_EQ(dlg.checkedRadioButton(1054, 1055), 1054);
        })
        .check(1060)
        .ok();
    EXPECT_EQ(d.DoModal(), ui::IDOK);
}

TEST(Mouse, ACapturingWindowGetsTheDragAndTheCursorFollows) {
    struct Splitter : ui::Window {
        std::vector<std::string> seen;
        void OnLButtonDown(ui::Point p) override {
            seen.push_back("down " + std::to_string(p.y));
            // Without the capture, moves over another window would not reach this one during the
            // drag.
            setCapture();
            setCursor(ui::Cursor::SizeNorthSouth);
        }
        void OnMouseMove(ui::Point p) override { seen.push_back("move " + std::to_string(p.y)); }
        void OnLButtonUp(ui::Point p) override {
            seen.push_back("up " + std::to_string(p.y));
            releaseCapture();
            setCursor(ui::Cursor::Arrow);
        }
    };
    ui::Window frame;
    // The offsets add up through the parents: 150 + 0 + 10 = 160 across and 100 + 40 + 12 = 152
    // down, the screen point checked at the end.
    frame.move(ui::Rect::xywh(150, 100, 640, 550), false);
    Splitter& view = frame.addChild<Splitter>();
    view.move(ui::Rect::xywh(0, 40, 640, 480), false);
    ui::Window other;
    EXPECT_TRUE(view.userMouseDown({5, 178}));
    EXPECT_EQ(ui::Window::cursor(), ui::Cursor::SizeNorthSouth);
    EXPECT_TRUE(other.userMouseMove({5, -20}));  // captured: the view gets it
    EXPECT_TRUE(view.userMouseUp({5, 10}));
    EXPECT_EQ(view.seen, (std::vector<std::string>{"down 178", "move -20", "up 10"}));
    // The button release must give the capture back, or the view would go on taking mouse input
    // meant for others.
    EXPECT_EQ(ui::Window::capture(), nullptr);
    EXPECT_EQ(view.clientToScreen({10, 12}), (ui::Point{160, 152}));
}
