// The programs' resources as data: dialog templates (the controls of a dialog or form view
// with their ids), menus, tool bars, strings and accelerators, registered by number when a
// program starts, and the classes of outside controls by class id.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Window;

enum class ControlKind {
    Label,     // static text
    Icon,      // static icon
    GroupBox,
    Button,    // push button
    DefaultButton,
    CheckBox,
    Radio,
    Edit,
    Combo,
    ListBox,
    ListView,
    TreeView,
    Progress,
    Spin,
    Custom,    // an outside control, made by its class's factory
};

// Style bits of a control in a template.
enum : unsigned {
    kGroup = 0x1,          // starts a group (radio buttons are grouped up to the next one)
    kHidden = 0x2,
    kDisabled = 0x4,
    kSorted = 0x8,         // list box, combo box
    kMultiSel = 0x10,      // list box: a click toggles an item
    kDropDown = 0x20,      // combo box with an edit field (else a drop-down list)
    kReadOnly = 0x40,      // edit
    kPassword = 0x80,      // edit
    kMultiLine = 0x100,    // edit
    kSingleSel = 0x200,    // list view
    kReport = 0x400,       // list view starts in report mode (else icon mode)
    kSmallIcon = 0x800,
    kListMode = 0x1000,
    kTriState = 0x2000,    // check box
    kBuddyInt = 0x4000,    // spin: keeps its buddy's text at its position
};

struct ControlEntry;
using ControlFactory = std::function<std::unique_ptr<Window>(const ControlEntry&)>;

struct ControlEntry {
    ControlKind kind = ControlKind::Label;
    int id = 0;
    std::string text;
    Rect rect;
    unsigned style = 0;
    int buddy = 0;            // spin: the id of its buddy edit
    std::string classId;      // custom: the registered class
    ControlFactory factory;   // custom: or made by this
};

class DialogTemplate {
public:
    DialogTemplate() = default;
    DialogTemplate(int id, std::string caption, Rect rect = {})
        : id_(id), caption_(std::move(caption)), rect_(rect) {}

    int id() const { return id_; }
    const std::string& caption() const { return caption_; }
    const Rect& rect() const { return rect_; }
    const std::vector<ControlEntry>& controls() const { return controls_; }

    DialogTemplate& label(int id, std::string text, Rect r = {}, unsigned style = 0);
    DialogTemplate& icon(int id, Rect r = {}, unsigned style = 0);
    DialogTemplate& groupBox(int id, std::string text, Rect r = {}, unsigned style = 0);
    DialogTemplate& button(int id, std::string text, Rect r = {}, unsigned style = 0);
    DialogTemplate& defaultButton(int id, std::string text, Rect r = {}, unsigned style = 0);
    DialogTemplate& checkBox(int id, std::string text, Rect r = {}, unsigned style = 0);
    DialogTemplate& radio(int id, std::string text, Rect r = {}, unsigned style = 0);
    DialogTemplate& edit(int id, Rect r = {}, unsigned style = 0);
    DialogTemplate& combo(int id, Rect r = {}, unsigned style = 0);
    DialogTemplate& listBox(int id, Rect r = {}, unsigned style = 0);
    DialogTemplate& listView(int id, Rect r = {}, unsigned style = 0);
    DialogTemplate& treeView(int id, Rect r = {}, unsigned style = 0);
    DialogTemplate& progress(int id, Rect r = {}, unsigned style = 0);
    DialogTemplate& spin(int id, int buddyId, Rect r = {}, unsigned style = kBuddyInt);
    DialogTemplate& custom(int id, std::string classId, Rect r = {}, unsigned style = 0);
    DialogTemplate& custom(int id, ControlFactory factory, Rect r = {}, unsigned style = 0);
    DialogTemplate& add(ControlEntry entry);

private:
    int id_ = 0;
    std::string caption_;
    Rect rect_;
    std::vector<ControlEntry> controls_;
};

// Process-wide resource table.
class Resources {
public:
    static void addDialog(DialogTemplate t);
    static const DialogTemplate* dialog(int id);

    static void addMenu(int id, Menu menu);
    // A copy of the menu, as loading a menu resource gives one.
    [[nodiscard]] static std::optional<Menu> menu(int id);

    // Tool-bar buttons by command id, 0 for a separator.
    static void addToolBar(int id, std::vector<int> buttons);
    [[nodiscard]] static std::optional<std::vector<int>> toolBar(int id);

    static void addString(int id, std::string text);
    static std::string string(int id);

    // Accelerators: key name ("F5", "Ctrl+N", "Shift+F1", "Esc") to command.
    static void addAccelerators(int id, std::map<std::string, int> keys);
    [[nodiscard]] static std::optional<std::map<std::string, int>> accelerators(int id);

    // Outside controls by class id.
    static void registerControlClass(const std::string& classId, ControlFactory factory);
    static ControlFactory controlClass(const std::string& classId);

    // Bitmaps exist unless a test says one is missing (to reach the programs' load errors).
    static void markBitmapMissing(int bitmapId, bool missing = true);
    [[nodiscard]] static bool bitmapExists(int bitmapId);

    static void clear();
};

}  // namespace platform::ui
