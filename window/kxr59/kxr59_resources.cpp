// Kxr59Window's own resources: its menus, tool bars and accelerators, on top of the shared
// dialog templates and strings.
#include "window/kxr59/kxr59_app.h"

#include "platform/ui/resources.h"
#include "window/ui/applet_resources.h"

namespace kxwin {

using platform::ui::Menu;
using platform::ui::Resources;
namespace ui = platform::ui;

namespace {

// Shared by all three menu bars, so a change here shows in the stand-alone, in-place and embedded
// windows alike.
void addHelpMenu(Menu& bar, const ProgramProfile& p) {
    Menu& help = bar.popup("&Help");
    help.item(ui::ID_HELP_FINDER, "&Help Topics");
    help.item(ID_HELP_GLOSSARY, "&Glossary");
    help.separator();
    // The About text comes from the profile. KXR38 does not set its own, so its menu shows the
    // text copied from the KXR59 profile.
    help.item(ui::ID_APP_ABOUT, p.aboutMenuText);
}

// Also shared by the three bars; Security is the one entry under Options.
void addSecurityMenu(Menu& bar) {
    Menu& options = bar.popup("&Options");
    Menu& security = options.popup("&Security");
    security.item(ID_SECURITY_VIEW_ONLY, "&View Only");
    security.item(ID_SECURITY_MAKE_CHANGES, "&Make Changes");
}

// Builds the stand-alone window's menu bar. Each popup() call returns a reference to the new
// submenu, which is filled before the next one beside it is begun. Items carry only a command ID,
// so the same ID in two places leads to the same command.
void mainMenu(const ProgramProfile& p) {
    Menu bar;
    Menu& file = bar.popup("&File");
    file.item(ui::ID_FILE_NEW, "&New");
    file.separator();
    file.item(ui::ID_APP_EXIT, "&Close");

    Menu& view = bar.popup("&View");
    view.item(ID_VIEW_REFRESH, "&Refresh ");
    view.separator();
    // The third argument marks the item from the start. Here Toolbar, Large Icons and Grid are
    // marked, matching the view a new window is expected to open with.
    view.item(ui::ID_VIEW_TOOLBAR, "&Toolbar", true);
    view.item(ID_VIEW_LEGEND, "&Legend");
    view.separator();
    Menu& vd = view.popup("&Virtual Disk");
    vd.item(ID_VIEW_LARGE_ICONS, "&Large Icons", true);
    vd.item(ID_VIEW_SMALL_ICONS, "&Small Icons");
    vd.item(ID_VIEW_LIST, "L&ist");
    vd.item(ID_VIEW_DETAILS, "&Details");
    Menu& dev = view.popup("&Device");
    dev.item(ID_CHANGE_VIEW, "Change View...");
    dev.separator();
    dev.item(ID_VIEW_GRID, "&Grid", true);
    dev.item(ID_VIEW_CABINET, "&Cabinet");

    Menu& storage = bar.popup("&Storage");
    storage.item(ID_ADD_VIRTUAL_DISK, "&Add Virtual Disk...");
    storage.item(ID_ADD_REMOTE_COPY_SET, "Add &Remote Copy Se&t...");
    storage.item(ID_ADD_ASSOCIATION, "Add Associatio&n...");
    storage.item(ID_CONTROLLER_SOFTWARE, "&Update Controller Software...");
    storage.separator();
    Menu& config = storage.popup("&Controller Configuration");
    config.item(ID_CONFIG_OPEN, "&Open");
    config.item(ID_CONFIG_SAVE, "&Save");
    config.item(ID_CONFIG_LOAD, "&Load ");
    config.separator();
    config.item(ID_RESTART, "&Restart ");
    config.item(ID_RESTART_BOTH, "Restart &Both");
    Menu& disk = storage.popup("&Virtual Disk");
    disk.item(ID_VIRTUAL_DISK_DELETE, "&Delete");
    disk.item(ID_REMOVE_MEMBER, "&Remove Member");
    // The Device submenu below uses this same ID, so the command alone does not tell whether the
    // user chose Locate for a virtual disk or for a device.
    disk.item(ID_LOCATE, "&Locate");
    Menu& device = storage.popup("&Device");
    device.item(ID_DEVICE_ADD, "&Add");
    device.item(ID_DEVICE_DELETE, "&Delete");
    device.separator();
    device.item(ID_MAKE_SPARE, "Make &Spare");
    device.item(ID_REMOVE_SPARE, "&Remove Spare");
    device.separator();
    device.item(ID_LOCATE, "&Locate");
    Menu& assoc = storage.popup("A&ssociation");
    assoc.item(ID_ASSOCIATION_DELETE, "&Delete");

    addSecurityMenu(bar);
    addHelpMenu(bar, p);
    // The bar is moved away here, so items have to be added before this line.
    Resources::addMenu(IDR_MAINFRAME, std::move(bar));
}

// Menus 4 (in place) and 5 (embedded, in its own window) differ in a few texts and items.
Menu serverMenu(bool embedded, const ProgramProfile& p) {
    Menu bar;
    // Only the embedded form has a window of its own to close. During in-place editing the
    // container keeps its own File menu, so none is added.
    if (embedded) bar.popup("&File").item(ui::ID_APP_EXIT, "&Close");

    Menu& view = bar.popup("&View");
    view.item(ID_VIEW_REFRESH, embedded ? "&Refresh" : "&Refresh\tCtrl+R");
    view.separator();
    view.item(ui::ID_VIEW_TOOLBAR, "&Toolbar", true);
    view.item(ID_VIEW_LEGEND, "&Legend");
    view.separator();
    Menu& vd = view.popup("&Virtual Disk");
    // Marked only in the embedded form; Grid below starts unmarked in both forms, unlike in the
    // stand-alone menu.
    vd.item(ID_VIEW_LARGE_ICONS, "&Large Icons", embedded);
    vd.item(ID_VIEW_SMALL_ICONS, "&Small Icons");
    vd.item(ID_VIEW_LIST, "L&ist");
    vd.item(ID_VIEW_DETAILS, "&Details");
    Menu& dev = view.popup("&Device");
    dev.item(ID_VIEW_GRID, "&Grid");
    dev.item(ID_VIEW_CABINET, "&Cabinet");

    Menu& storage = bar.popup("S&torage");
    storage.item(ID_ADD_VIRTUAL_DISK, "&Add Virtual Disk...");
    storage.item(ID_ADD_REMOTE_COPY_SET, embedded ? "Add Remote Copy Se&t" : "Add Remote Copy Set");
    storage.item(ID_ADD_ASSOCIATION, "Add Associatio&n");
    storage.item(ID_CONTROLLER_SOFTWARE, "&Update Controller Software...");
    storage.separator();
    Menu& config = storage.popup("&Controller Configuration");
    config.item(ID_CONFIG_OPEN, "&Open");
    // Save and Load have their own in-place IDs in both server menus, the embedded one included,
    // while Open shares its ID with the stand-alone menu. Work on saving or loading has to
    // consider both pairs of IDs.
    config.item(ID_CONFIG_SAVE_INPLACE, "&Save");
    config.item(ID_CONFIG_LOAD_INPLACE, "&Load");
    config.separator();
    config.item(ID_RESTART, "&Restart");
    config.item(ID_RESTART_BOTH, "Restart &Both");
    Menu& disk = storage.popup(embedded ? "&Virtual Disk" : "&Virtual disk");
    disk.item(ID_VIRTUAL_DISK_DELETE, "&Delete");
    disk.item(ID_REMOVE_MEMBER, "&Remove Member");
    disk.item(ID_LOCATE, "&Locate");
    Menu& device = storage.popup("&Device");
    device.item(ID_DEVICE_ADD, "&Add");
    device.item(ID_VIRTUAL_DISK_DELETE, "&Delete");
    device.separator();
    device.item(ID_MAKE_SPARE, "Make &Spare");
    device.item(ID_REMOVE_SPARE, "&Remove Spare");
    device.separator();
    device.item(ID_LOCATE, "&Locate");
    Menu& assoc = storage.popup("A&ssociation");
    // Here only the in-place form has an ID of its own; the embedded form sends the stand-alone
    // menu's command.
    assoc.item(embedded ? ID_ASSOCIATION_DELETE : ID_ASSOCIATION_DELETE_INPLACE, "&Delete");

    addSecurityMenu(bar);
    addHelpMenu(bar, p);
    return bar;
}

void toolBarsAndKeys() {
    // A 0 separates groups of buttons, so these ten entries make eight buttons. The in-place bar
    // below has seven, as it leaves out New. The embedded form gets no tool bar here, only a menu
    // and keys.
    Resources::addToolBar(IDR_MAINFRAME, {ui::ID_FILE_NEW, 0, ID_ADD_VIRTUAL_DISK, ID_VIEW_CABINET, ID_VIEW_GRID, 0,
                                          ID_VIEW_LARGE_ICONS, ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS});
    Resources::addToolBar(IDR_SRVR_INPLACE, {ID_ADD_VIRTUAL_DISK, ID_VIEW_CABINET, ID_VIEW_GRID, 0, ID_VIEW_LARGE_ICONS,
                                             ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS});
    Resources::addAccelerators(IDR_MAINFRAME, {{"Ctrl+N", ui::ID_FILE_NEW},
                                               {"F5", ID_VIEW_REFRESH},
                                               {"F1", ui::ID_HELP},
                                               {"Shift+F1", ui::ID_CONTEXT_HELP}});
    // Esc leaves in-place editing and is bound in this table only, just as Ctrl+N is bound only in
    // the stand-alone one. F5, F1 and Shift+F1 are the same in all three tables, so a change to
    // one of them has to be made three times.
    Resources::addAccelerators(IDR_SRVR_INPLACE, {{"Esc", ID_CANCEL_EDIT_SRVR},
                                                  {"F5", ID_VIEW_REFRESH},
                                                  {"F1", ui::ID_HELP},
                                                  {"Shift+F1", ui::ID_CONTEXT_HELP}});
    Resources::addAccelerators(IDR_SRVR_EMBEDDED,
                               {{"F5", ID_VIEW_REFRESH}, {"F1", ui::ID_HELP}, {"Shift+F1", ui::ID_CONTEXT_HELP}});
}

}  // namespace

// Runs while CKxr59App is being constructed, after its base has received the profile, so Profile()
// already gives the right program's texts. The shared dialogs and strings go in first and this
// program's own resources follow.
void CKxr59App::RegisterResources() {
    registerSharedResources(Profile());
    mainMenu(Profile());
    // The flag has to agree with the ID: false builds the in-place bar, true the embedded one.
    // Swapped, the in-place window would offer a File menu and the embedded one would lose its
    // Close item.
    Resources::addMenu(IDR_SRVR_INPLACE, serverMenu(false, Profile()));
    Resources::addMenu(IDR_SRVR_EMBEDDED, serverMenu(true, Profile()));
    toolBarsAndKeys();
}

}  // namespace kxwin
