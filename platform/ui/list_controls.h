// Combo boxes and list boxes: texts with item data, sorted or in insertion order, found by
// a case-insensitive prefix as the platform's find-string does.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"

namespace platform::ui {

// The items of a combo or list box.
class ItemList {
public:
    struct Item {
        std::string text;
        std::intptr_t data = 0;
        bool selected = false;
    };
    explicit ItemList(bool sorted) : sorted_(sorted) {}

    int count() const { return static_cast<int>(items_.size()); }
    bool valid(int i) const { return i >= 0 && i < count(); }
    // Adds at the end, or at its sorted place; returns the index.
    int add(std::string_view text);
    // Inserts at an index (-1: the end) without sorting; returns the index or -1.
    int insert(int index, std::string_view text);
    // Returns the items left, or -1 for a bad index.
    int remove(int index);
    void clear() { items_.clear(); }
    const Item& at(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    Item& at(int i) { return items_.at(static_cast<std::size_t>(i)); }
    // The first item after `start` (-1: from the top, wrapping round) whose text begins with
    // `prefix`, letter case ignored; -1 when none.
    [[nodiscard]] int findPrefix(int start, std::string_view prefix) const;
    // The same for the whole text.
    [[nodiscard]] int findExact(int start, std::string_view text) const;

private:
    bool sorted_;
    std::vector<Item> items_;
};

class ComboBox : public Control {
public:
    // A drop-down list, or with kDropDown an editable combo box.
    ComboBox(int id, unsigned style = 0);

    bool editable() const { return editable_; }
    int addString(std::string_view text);
    int insertString(int index, std::string_view text);
    int deleteString(int index);
    void resetContent();
    int count() const { return items_.count(); }
    std::string itemText(int index) const;
    std::intptr_t itemData(int index) const;
    bool setItemData(int index, std::intptr_t data);
    int curSel() const { return sel_; }
    // Selects an item (-1 clears); returns the index or -1. Tells nothing.
    int setCurSel(int index);
    [[nodiscard]] int findString(int start, std::string_view prefix) const { return items_.findPrefix(start, prefix); }
    [[nodiscard]] int findStringExact(int start, std::string_view text) const {
        return items_.findExact(start, text);
    }
    // Selects the first item beginning with the text; no match leaves the selection.
    int selectString(int start, std::string_view prefix);
    // The edit field's text (an editable box) or the selected item's text.
    void setText(std::string_view text) override;
    void limitText(int chars) { limit_ = chars; }

    // The user opens the list (CBN_DROPDOWN) and chooses an item (CBN_SELCHANGE).
    UserResult userSelect(int index);
    // Chooses the item whose text equals, else begins with, the text (case ignored).
    UserResult userSelectText(std::string_view text);
    // Types into the edit field of an editable box (CBN_EDITCHANGE).
    UserResult userType(std::string_view text);

    std::string kindName() const override { return editable_ ? "combo" : "droplist"; }
    void describe(PictureWriter& out) const override;

private:
    ItemList items_;
    bool editable_;
    int sel_ = -1;
    int limit_ = 0;
};

class ListBox : public Control {
public:
    // Single selection, or with kMultiSel a click toggles an item.
    ListBox(int id, unsigned style = 0);

    bool multiple() const { return multiple_; }
    int addString(std::string_view text);
    int insertString(int index, std::string_view text);
    int deleteString(int index);
    void resetContent();
    int count() const { return items_.count(); }
    std::string itemText(int index) const;
    std::intptr_t itemData(int index) const;
    bool setItemData(int index, std::intptr_t data);
    // Single selection: the selected item or -1. Multiple: the caret item.
    int curSel() const;
    // Single selection only; -1 clears. Tells nothing.
    int setCurSel(int index);
    // Multiple selection: select or deselect one item, or all with -1.
    bool setSel(int index, bool on);
    bool isSelected(int index) const;
    int selCount() const;
    std::vector<int> selItems() const;
    [[nodiscard]] int findString(int start, std::string_view prefix) const { return items_.findPrefix(start, prefix); }
    [[nodiscard]] int findStringExact(int start, std::string_view text) const {
        return items_.findExact(start, text);
    }
    int selectString(int start, std::string_view prefix);

    // The user clicks an item: selects it, or toggles it in a multiple-selection box; the
    // parent hears LBN_SELCHANGE.
    UserResult userClick(int index);
    UserResult userClickText(std::string_view text);

    std::string kindName() const override { return multiple_ ? "listbox multiple" : "listbox"; }
    void describe(PictureWriter& out) const override;

private:
    ItemList items_;
    bool multiple_;
    int caret_ = -1;
};

}  // namespace platform::ui
