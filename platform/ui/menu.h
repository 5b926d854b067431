// Menus: items with command ids, check marks and enabled flags, separators and pop-ups.
// A context menu is tracked by handing it to the user, whose choice becomes a command.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

class Window;
class PictureWriter;

class Menu {
public:
    struct Item {
        int id = 0;  // 0 for a separator or a pop-up
        std::string text;
        bool separator = false;
        bool checked = false;
        bool enabled = true;
        std::shared_ptr<Menu> popup;
    };

    Menu() = default;
    Menu(const Menu& other);
    Menu& operator=(const Menu& other);
    Menu(Menu&&) noexcept = default;
    Menu& operator=(Menu&&) noexcept = default;

    Menu& item(int id, std::string text, bool checked = false);
    Menu& separator();
    // Adds a pop-up and returns it, to be filled.
    Menu& popup(std::string text);
    Menu& popup(std::string text, Menu sub);

    int itemCount() const { return static_cast<int>(items_.size()); }
    const Item& at(int position) const { return items_.at(static_cast<std::size_t>(position)); }
    Item& at(int position) { return items_.at(static_cast<std::size_t>(position)); }
    // The pop-up at a position, or nullptr.
    Menu* subMenu(int position);
    const Menu* subMenu(int position) const;
    // The item with this command anywhere in the menu, or nullptr.
    Item* find(int id);
    const Item* find(int id) const;
    // Removes by position (false when out of range) or by command (first match, any depth).
    bool deletePosition(int position);
    bool removeCommand(int id);
    bool checkItem(int id, bool checked);
    bool enableItem(int id, bool enabled);
    // Every command id, in order, at any depth.
    std::vector<int> commands() const;

    // Shows the menu as a context menu: the user chooses a command or nothing. A chosen
    // command is sent to the owner as WM_COMMAND; returns it, or 0.
    int trackPopup(Window* owner, Point screenPoint);

    void describe(PictureWriter& out) const;
    std::string picture() const;

private:
    std::vector<Item> items_;
};

}  // namespace platform::ui
