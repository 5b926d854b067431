/*
 * Builds and edits a tree of menu items, where a pop-up item owns a nested menu, and runs a
 * context menu by asking the current user for a choice. Lookups and edits by command id walk the
 * tree depth first and pass over separators and pop-up items as matches. Copying a menu copies the
 * whole tree, so the copy can be changed on its own. A chosen command is recorded in the
 * transcript and then sent to the owner window.
 */
#include "platform/ui/menu.h"

#include "platform/ui/effects.h"
#include "platform/ui/user.h"
#include "platform/ui/window.h"

namespace platform::ui {

Menu::Menu(const Menu& other) { *this = other; }

Menu& Menu::operator=(const Menu& other) {
    // Without this test, self-assignment would clear the items it is about to copy.
    if (this == &other) return *this;
    items_.clear();
    for (const Item& i : other.items_) {
        Item c = i;
        // Copying the item alone would share the nested menu through its shared_ptr, and a check
        // mark set in one copy would show in the other. Building a new Menu here copies deeper
        // levels by the same route.
        if (i.popup) c.popup = std::make_shared<Menu>(*i.popup);
        items_.push_back(std::move(c));
    }
    return *this;
}

Menu& Menu::item(int id, std::string text, bool checked) {
    Item i;
    i.id = id;
    i.text = std::move(text);
    i.checked = checked;
    items_.push_back(std::move(i));
    return *this;
}

Menu& Menu::separator() {
    Item i;
    i.separator = true;
    items_.push_back(std::move(i));
    return *this;
}

Menu& Menu::popup(std::string text) { return popup(std::move(text), Menu{}); }

Menu& Menu::popup(std::string text, Menu sub) {
    Item i;
    i.text = std::move(text);
    i.popup = std::make_shared<Menu>(std::move(sub));
    items_.push_back(std::move(i));
    // The reference is to the nested menu, not to this one, so chained calls fill the pop-up. It
    // stays valid when items_ grows, because the Menu lives behind the shared_ptr and not in the
    // vector.
    return *items_.back().popup;
}

Menu* Menu::subMenu(int position) {
    if (position < 0 || position >= itemCount()) return nullptr;
    return items_[static_cast<std::size_t>(position)].popup.get();
}

const Menu* Menu::subMenu(int position) const {
    if (position < 0 || position >= itemCount()) return nullptr;
    return items_[static_cast<std::size_t>(position)].popup.get();
}

// Pop-ups and separators keep id 0, so the test keeps a search for 0 from returning them. The
// pointer leads into a vector and is good only until items are added to or removed from that menu.
Menu::Item* Menu::find(int id) {
    for (Item& i : items_) {
        if (!i.separator && !i.popup && i.id == id) return &i;
        if (i.popup)
            if (Item* f = i.popup->find(id)) return f;
    }
    return nullptr;
}

const Menu::Item* Menu::find(int id) const { return const_cast<Menu*>(this)->find(id); }

bool Menu::deletePosition(int position) {
    if (position < 0 || position >= itemCount()) return false;
    items_.erase(items_.begin() + position);
    return true;
}

bool Menu::removeCommand(int id) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (!it->separator && !it->popup && it->id == id) {
            // Erasing invalidates the iterator, so the search must end here.
            items_.erase(it);
            return true;
        }
        if (it->popup && it->popup->removeCommand(id)) return true;
    }
    return false;
}

bool Menu::checkItem(int id, bool checked) {
    Item* i = find(id);
    if (!i) return false;
    i->checked = checked;
    return true;
}

bool Menu::enableItem(int id, bool enabled) {
    Item* i = find(id);
    if (!i) return false;
    i->enabled = enabled;
    return true;
}

std::vector<int> Menu::commands() const {
    std::vector<int> r;
    for (const Item& i : items_) {
        if (i.popup) {
            auto sub = i.popup->commands();
            r.insert(r.end(), sub.begin(), sub.end());
        } else if (!i.separator) {
            r.push_back(i.id);
        }
    }
    return r;
}

// The picture is taken and the effect recorded before WM_COMMAND goes out, so the transcript shows
// the menu as it was offered, ahead of whatever the handler causes. The screen y travels in the
// unsigned `style` field, so a negative one wraps and must be cast back. A choice of 0 means
// nothing was chosen and sends no command.
int Menu::trackPopup(Window* owner, Point screenPoint) {
    const int chosen = currentUser().chooseFromMenu(*this, owner);
    Effect e;
    e.kind = EffectKind::ContextMenu;
    e.a = chosen;
    e.b = screenPoint.x;
    e.style = static_cast<unsigned>(screenPoint.y);
    e.text = picture();
    if (owner) {
        e.ownerId = owner->id();
        e.owner = owner->text();
    }
    Transcript::add(e);
    if (chosen != 0 && owner) owner->sendMessage(WM_COMMAND, chosen, 0);
    return chosen;
}

void Menu::describe(PictureWriter& out) const {
    for (const Item& i : items_) {
        if (i.separator) {
            out.line("----");
        } else if (i.popup) {
            out.line(quoted(i.text));
            out.indent();
            // The nested menu writes to the same writer, so each level is indented one step
            // further than its parent.
            i.popup->describe(out);
            out.outdent();
        } else {
            out.line(std::to_string(i.id) + " " + quoted(i.text) + (i.checked ? " checked" : "") +
                     (i.enabled ? "" : " disabled"));
        }
    }
}

std::string Menu::picture() const {
    PictureWriter out;
    describe(out);
    return out.text();
}

}  // namespace platform::ui
