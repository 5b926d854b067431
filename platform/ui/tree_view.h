// The tree view: items by handle, with text, image, item data, children and one selection.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"

namespace platform::ui {

class ImageList;

class TreeView : public Control {
public:
    using Handle = int;
    static constexpr Handle kRoot = 0;   // the parent of top-level items
    static constexpr Handle kFirst = -1; // insert as first child
    static constexpr Handle kLast = -2;  // insert as last child
    static constexpr Handle kSort = -3;  // insert in text order

    explicit TreeView(int id, unsigned style = 0) : Control(id) {}

    void setImageList(const ImageList* list) { images_ = list; }
    // Returns the new item's handle, or 0 when the parent or the place does not exist.
    Handle insertItem(std::string_view text, Handle parent = kRoot, Handle after = kLast,
                      int image = -1, std::intptr_t data = 0);
    bool deleteItem(Handle item);  // with its children
    void deleteAllItems();
    int count() const { return static_cast<int>(items_.size()); }
    bool exists(Handle item) const { return find(item) != nullptr; }

    std::string itemText(Handle item) const;
    bool setItemText(Handle item, std::string_view text);
    std::intptr_t itemData(Handle item) const;
    bool setItemData(Handle item, std::intptr_t data);
    int itemImage(Handle item) const;
    bool setItemImage(Handle item, int image);
    Handle parentItem(Handle item) const;
    Handle childItem(Handle item) const;    // first child; kRoot asks for the first top item
    Handle nextSibling(Handle item) const;
    std::vector<Handle> children(Handle item) const;
    bool expand(Handle item, bool on = true);
    bool isExpanded(Handle item) const;

    // Selecting tells the parent (TVN_SELCHANGED) with the new item in `item`.
    bool selectItem(Handle item);
    Handle selectedItem() const { return selected_; }
    // The first item (depth first) whose text is `text`, or 0.
    Handle findItem(std::string_view text) const;
    // The item at a place counted from 0 depth first, or 0.
    Handle itemAt(int index) const;

    UserResult userSelect(Handle item);
    UserResult userDoubleClick(Handle item);

    std::string kindName() const override { return "tree"; }
    void describe(PictureWriter& out) const override;

private:
    struct Node {
        Handle handle;
        Handle parent;
        std::string text;
        int image = -1;
        std::intptr_t data = 0;
        bool expanded = false;
        std::vector<Handle> kids;
    };
    Node* find(Handle h);
    const Node* find(Handle h) const;
    void describeNode(PictureWriter& out, Handle h) const;

    const ImageList* images_ = nullptr;
    std::vector<Node> items_;
    std::vector<Handle> top_;
    Handle next_ = 1;
    Handle selected_ = 0;
};

}  // namespace platform::ui
