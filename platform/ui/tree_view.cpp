/*
 * Keeps the items in one flat list, where a node names its parent and children by handle and the
 * order of siblings lives in the handle lists. Handles are looked up by a linear scan, and a node
 * pointer is good just until the list next grows or shrinks. Selection goes through selectItem,
 * which tells the parent window; the user actions check the tree and the item first and add click
 * notifications. Searching, counting places and describing all walk the tree in the same
 * depth-first order.
 */
#include "platform/ui/tree_view.h"

#include <algorithm>

#include "platform/ui/image_list.h"

namespace platform::ui {

TreeView::Node* TreeView::find(Handle h) {
    for (auto& n : items_)
        if (n.handle == h) return &n;
    return nullptr;
}

const TreeView::Node* TreeView::find(Handle h) const {
    for (const auto& n : items_)
        if (n.handle == h) return &n;
    return nullptr;
}

// An unknown parent or place returns 0 before anything changes, so a failed insert uses up no
// handle.
TreeView::Handle TreeView::insertItem(std::string_view text, Handle parent, Handle after, int image,
                                      std::intptr_t data) {
    std::vector<Handle>* siblings = &top_;
    if (parent != kRoot) {
        Node* p = find(parent);
        if (!p) return 0;
        siblings = &p->kids;
    }
    std::size_t at = siblings->size();
    if (after == kFirst) {
        at = 0;
    } else if (after == kSort) {
        // Steps past equal texts too, so duplicates stay in order of insertion: "b" into "a", "b",
        // "c" gives at = 2. The place is right only if the siblings are already in text order.
        at = 0;
        while (at < siblings->size() && find((*siblings)[at])->text <= text) ++at;
    } else if (after != kLast) {
        // The new item goes right behind the sibling `after`; an item under another parent is not
        // found here and fails the insert.
        auto it = std::find(siblings->begin(), siblings->end(), after);
        if (it == siblings->end()) return 0;
        at = static_cast<std::size_t>(it - siblings->begin()) + 1;
    }
    const Handle h = next_++;
    // The handle goes in before the node is added: `siblings` may point into a node of items_, and
    // push_back can move the nodes.
    siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(at), h);
    items_.push_back(Node{h, parent, std::string(text), image, data, false, {}});
    return h;
}

// Deletes children first, working from a copy of their handles, because each nested call erases
// its item from the original list.
bool TreeView::deleteItem(Handle item) {
    Node* n = find(item);
    if (!n) return false;
    const std::vector<Handle> kids = n->kids;
    for (Handle k : kids) deleteItem(k);
    // The nested calls erased nodes from items_, so the earlier pointer may now point at a
    // different node.
    n = find(item);
    std::vector<Handle>& siblings = n->parent == kRoot ? top_ : find(n->parent)->kids;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [item](const Node& x) { return x.handle == item; }),
                 items_.end());
    // The selection is dropped without a TVN_SELCHANGED; a selected descendant was dropped the
    // same way by its nested call.
    if (selected_ == item) selected_ = 0;
    return true;
}

// next_ keeps counting, so a handle from before the clearing does not come back for a new item.
void TreeView::deleteAllItems() {
    items_.clear();
    top_.clear();
    selected_ = 0;
}

std::string TreeView::itemText(Handle item) const {
    const Node* n = find(item);
    return n ? n->text : std::string();
}

// The item keeps its place among its siblings, even if it was inserted with kSort.
bool TreeView::setItemText(Handle item, std::string_view text) {
    Node* n = find(item);
    if (!n) return false;
    n->text = std::string(text);
    return true;
}

std::intptr_t TreeView::itemData(Handle item) const {
    const Node* n = find(item);
    return n ? n->data : 0;
}

bool TreeView::setItemData(Handle item, std::intptr_t data) {
    Node* n = find(item);
    if (!n) return false;
    n->data = data;
    return true;
}

int TreeView::itemImage(Handle item) const {
    const Node* n = find(item);
    return n ? n->image : -1;
}

bool TreeView::setItemImage(Handle item, int image) {
    Node* n = find(item);
    if (!n) return false;
    n->image = image;
    return true;
}

// 0 means a top-level item as well as an unknown one; exists() tells them apart.
TreeView::Handle TreeView::parentItem(Handle item) const {
    const Node* n = find(item);
    return n ? n->parent : 0;
}

TreeView::Handle TreeView::childItem(Handle item) const {
    if (item == kRoot) return top_.empty() ? 0 : top_.front();
    const Node* n = find(item);
    return n && !n->kids.empty() ? n->kids.front() : 0;
}

TreeView::Handle TreeView::nextSibling(Handle item) const {
    const Node* n = find(item);
    if (!n) return 0;
    const std::vector<Handle>& siblings = n->parent == kRoot ? top_ : find(n->parent)->kids;
    auto it = std::find(siblings.begin(), siblings.end(), item);
    return (it == siblings.end() || it + 1 == siblings.end()) ? 0 : *(it + 1);
}

std::vector<TreeView::Handle> TreeView::children(Handle item) const {
    if (item == kRoot) return top_;
    const Node* n = find(item);
    return n ? n->kids : std::vector<Handle>{};
}

bool TreeView::expand(Handle item, bool on) {
    Node* n = find(item);
    if (!n) return false;
    n->expanded = on;
    return true;
}

bool TreeView::isExpanded(Handle item) const {
    const Node* n = find(item);
    return n && n->expanded;
}

// Item 0 clears the selection. Selecting the current item again succeeds without a notification.
bool TreeView::selectItem(Handle item) {
    if (item != 0 && !find(item)) return false;
    if (item == selected_) return true;
    Notification note;
    note.code = TVN_SELCHANGED;
    note.item = item;
    note.position = selected_;
    // Stored before the parent is told, so its handler already reads the new selection; the old
    // one travels in note.position.
    selected_ = item;
    notifyParent(note);
    return true;
}

// Handles are pushed in reverse so that the first child is popped first. With A (children B, C)
// and D, the stack D, A becomes D, C, B, and the visits run A, B, C, D.
TreeView::Handle TreeView::findItem(std::string_view text) const {
    std::vector<Handle> stack(top_.rbegin(), top_.rend());
    while (!stack.empty()) {
        const Handle h = stack.back();
        stack.pop_back();
        const Node* n = find(h);
        if (n->text == text) return h;
        stack.insert(stack.end(), n->kids.rbegin(), n->kids.rend());
    }
    return 0;
}

// Items under collapsed parents count too. A negative index or one past the end walks the whole
// tree and gives 0.
TreeView::Handle TreeView::itemAt(int index) const {
    std::vector<Handle> stack(top_.rbegin(), top_.rend());
    for (int i = 0; !stack.empty(); ++i) {
        const Handle h = stack.back();
        stack.pop_back();
        if (i == index) return h;
        const Node* n = find(h);
        stack.insert(stack.end(), n->kids.rbegin(), n->kids.rend());
    }
    return 0;
}

// The parent hears TVN_SELCHANGED, if the selection changed, before NM_CLICK; the click is sent
// even for the item already selected.
UserResult TreeView::userSelect(Handle item) {
    if (auto r = checkReachable("click in"); !r) return r;
    if (!find(item)) return UserResult::fail(describeAs("tree") + " has no item " + std::to_string(item));
    setFocus();
    selectItem(item);
    Notification n;
    n.code = NM_CLICK;
    n.item = item;
    notifyParent(n);
    return UserResult::ok();
}

UserResult TreeView::userDoubleClick(Handle item) {
    if (auto r = userSelect(item); !r) return r;
    Notification n;
    n.code = NM_DBLCLK;
    n.item = item;
    notifyParent(n);
    return UserResult::ok();
}

void TreeView::describeNode(PictureWriter& out, Handle h) const {
    const Node* n = find(h);
    std::string line = quoted(n->text);
    if (n->image >= 0) line += " image " + (images_ ? images_->describeImage(n->image) : std::to_string(n->image));
    if (n->data) line += " data " + std::to_string(n->data);
    if (h == selected_) line += " selected";
    if (!n->kids.empty()) line += n->expanded ? " expanded" : " collapsed";
    out.line(line);
    out.indent();
    // Children are written even when the item is marked collapsed, so the picture shows the whole
    // tree.
    for (Handle k : n->kids) describeNode(out, k);
    out.outdent();
}

void TreeView::describe(PictureWriter& out) const {
    out.line("tree " + std::to_string(id()) + " " + std::to_string(count()) + " items" + stateFlags());
    out.indent();
    for (Handle h : top_) describeNode(out, h);
    out.outdent();
}

}  // namespace platform::ui
