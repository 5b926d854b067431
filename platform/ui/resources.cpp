/*
 * Holds the program's dialog templates, menus, tool bars, strings, accelerators and control
 * factories in one process-wide table, and builds the control lists of the templates. Each
 * template method appends one entry and returns the template, so a dialog is written as a chain of
 * calls and then given to addDialog. Adding under a key already in use replaces what was there.
 * One mutex guards every access, and most lookups return copies; dialog() instead returns a
 * pointer into the table.
 */
#include "platform/ui/resources.h"

#include <mutex>
#include <set>

namespace platform::ui {

namespace {
// The mutex is not recursive, so no code may call a Resources method while it holds m.
struct Table {
    std::mutex m;
    std::map<int, DialogTemplate> dialogs;
    std::map<int, Menu> menus;
    std::map<int, std::vector<int>> toolBars;
    std::map<int, std::string> strings;
    std::map<int, std::map<std::string, int>> accelerators;
    std::map<std::string, ControlFactory> classes;
    std::set<int> missingBitmaps;
};
// Built on first use, so a static initializer in another source file can register resources
// whatever the order of initialization.
Table& table() {
    static Table t;
    return t;
}

// Leaves buddy, classId and factory at their defaults; spin and custom fill them in afterwards.
ControlEntry entry(ControlKind kind, int id, std::string text, Rect r, unsigned style) {
    ControlEntry s;
    s.kind = kind;
    s.id = id;
    s.text = std::move(text);
    s.rect = r;
    s.style = style;
    return s;
}
}  // namespace

// Entries keep the order of the calls. That order carries meaning, since kGroup starts a group
// that runs up to the next entry with the bit.
DialogTemplate& DialogTemplate::add(ControlEntry s) {
    controls_.push_back(std::move(s));
    return *this;
}
DialogTemplate& DialogTemplate::label(int id, std::string text, Rect r, unsigned style) {
    return add(entry(ControlKind::Label, id, std::move(text), r, style));
}
DialogTemplate& DialogTemplate::icon(int id, Rect r, unsigned style) {
    return add(entry(ControlKind::Icon, id, {}, r, style));
}
DialogTemplate& DialogTemplate::groupBox(int id, std::string text, Rect r, unsigned style) {
    return add(entry(ControlKind::GroupBox, id, std::move(text), r, style));
}
DialogTemplate& DialogTemplate::button(int id, std::string text, Rect r, unsigned style) {
    return add(entry(ControlKind::Button, id, std::move(text), r, style));
}
DialogTemplate& DialogTemplate::defaultButton(int id, std::string text, Rect r, unsigned style) {
    return add(entry(ControlKind::DefaultButton, id, std::move(text), r, style));
}
DialogTemplate& DialogTemplate::checkBox(int id, std::string text, Rect r, unsigned style) {
    return add(entry(ControlKind::CheckBox, id, std::move(text), r, style));
}
DialogTemplate& DialogTemplate::radio(int id, std::string text, Rect r, unsigned style) {
    return add(entry(ControlKind::Radio, id, std::move(text), r, style));
}
DialogTemplate& DialogTemplate::edit(int id, Rect r, unsigned style) {
    return add(entry(ControlKind::Edit, id, {}, r, style));
}
DialogTemplate& DialogTemplate::combo(int id, Rect r, unsigned style) {
    return add(entry(ControlKind::Combo, id, {}, r, style));
}
DialogTemplate& DialogTemplate::listBox(int id, Rect r, unsigned style) {
    return add(entry(ControlKind::ListBox, id, {}, r, style));
}
DialogTemplate& DialogTemplate::listView(int id, Rect r, unsigned style) {
    return add(entry(ControlKind::ListView, id, {}, r, style));
}
DialogTemplate& DialogTemplate::treeView(int id, Rect r, unsigned style) {
    return add(entry(ControlKind::TreeView, id, {}, r, style));
}
DialogTemplate& DialogTemplate::progress(int id, Rect r, unsigned style) {
    return add(entry(ControlKind::Progress, id, {}, r, style));
}
// The buddy is only noted by id and not looked up here, so its edit may be added before or after
// the spin.
DialogTemplate& DialogTemplate::spin(int id, int buddyId, Rect r, unsigned style) {
    ControlEntry s = entry(ControlKind::Spin, id, {}, r, style);
    s.buddy = buddyId;
    return add(std::move(s));
}
// Stores only the class name, so the class may be registered after the template is built.
DialogTemplate& DialogTemplate::custom(int id, std::string classId, Rect r, unsigned style) {
    ControlEntry s = entry(ControlKind::Custom, id, {}, r, style);
    s.classId = std::move(classId);
    return add(std::move(s));
}
// The entry carries its own factory and needs no registered class; classId stays empty.
DialogTemplate& DialogTemplate::custom(int id, ControlFactory factory, Rect r, unsigned style) {
    ControlEntry s = entry(ControlKind::Custom, id, {}, r, style);
    s.factory = std::move(factory);
    return add(std::move(s));
}

void Resources::addDialog(DialogTemplate t) {
    std::lock_guard lk(table().m);
    const int id = t.id();
    // Replacing an id assigns into the same map element, so a pointer got earlier from dialog()
    // then shows the new template.
    table().dialogs[id] = std::move(t);
}

// The pointer stays valid while other templates are added, because map elements do not move;
// clear() ends its life. The lock covers only the search, not the caller's later reading.
const DialogTemplate* Resources::dialog(int id) {
    std::lock_guard lk(table().m);
    auto it = table().dialogs.find(id);
    return it == table().dialogs.end() ? nullptr : &it->second;
}

void Resources::addMenu(int id, Menu menu) {
    std::lock_guard lk(table().m);
    table().menus[id] = std::move(menu);
}

// No value means the id was never registered, which an empty menu would not tell. Changes to the
// copy do not reach the table.
std::optional<Menu> Resources::menu(int id) {
    std::lock_guard lk(table().m);
    auto it = table().menus.find(id);
    if (it == table().menus.end()) return std::nullopt;
    return it->second;
}

void Resources::addToolBar(int id, std::vector<int> buttons) {
    std::lock_guard lk(table().m);
    table().toolBars[id] = std::move(buttons);
}

std::optional<std::vector<int>> Resources::toolBar(int id) {
    std::lock_guard lk(table().m);
    auto it = table().toolBars.find(id);
    if (it == table().toolBars.end()) return std::nullopt;
    return it->second;
}

void Resources::addString(int id, std::string text) {
    std::lock_guard lk(table().m);
    table().strings[id] = std::move(text);
}

// An unknown id reads as empty text, so a caller cannot tell it from a string registered as empty.
std::string Resources::string(int id) {
    std::lock_guard lk(table().m);
    auto it = table().strings.find(id);
    return it == table().strings.end() ? std::string() : it->second;
}

// The whole key map is replaced, not merged: adding F5 alone under an id that held Esc drops Esc.
void Resources::addAccelerators(int id, std::map<std::string, int> keys) {
    std::lock_guard lk(table().m);
    table().accelerators[id] = std::move(keys);
}

std::optional<std::map<std::string, int>> Resources::accelerators(int id) {
    std::lock_guard lk(table().m);
    auto it = table().accelerators.find(id);
    if (it == table().accelerators.end()) return std::nullopt;
    return it->second;
}

void Resources::registerControlClass(const std::string& classId, ControlFactory factory) {
    std::lock_guard lk(table().m);
    table().classes[classId] = std::move(factory);
}

// An unknown class gives an empty factory, which must be tested before use, since calling an empty
// std::function throws. The caller runs its copy after the lock is released, so a factory may
// itself use Resources.
ControlFactory Resources::controlClass(const std::string& classId) {
    std::lock_guard lk(table().m);
    auto it = table().classes.find(classId);
    return it == table().classes.end() ? ControlFactory{} : it->second;
}

void Resources::markBitmapMissing(int bitmapId, bool missing) {
    std::lock_guard lk(table().m);
    if (missing) table().missingBitmaps.insert(bitmapId);
    else table().missingBitmaps.erase(bitmapId);
}

// Only the exceptions are stored: after 7 is marked missing, 7 gives false and 8 gives true,
// though neither was ever registered.
bool Resources::bitmapExists(int bitmapId) {
    std::lock_guard lk(table().m);
    return table().missingBitmaps.count(bitmapId) == 0;
}

// Also forgets the control classes and makes every bitmap exist again. Pointers from dialog() must
// not be used after this.
void Resources::clear() {
    std::lock_guard lk(table().m);
    table().dialogs.clear();
    table().menus.clear();
    table().toolBars.clear();
    table().strings.clear();
    table().accelerators.clear();
    table().classes.clear();
    table().missingBitmaps.clear();
}

}  // namespace platform::ui
