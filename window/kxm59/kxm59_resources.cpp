// Kxm59Window's menus, tool bars and accelerators, on top of the shared dialog templates and
// strings: the reference program's without associations, remote copy, snapshots and
// expansion.
#include "platform/ui/resources.h"
#include "window/kxm59/kxm59_app.h"
#include "window/kxm59/kxm59_device_sheet.h"
#include "window/kxm59/kxm59_virtual_disk_sheet.h"
#include "window/kxm59/kxm59_wizard.h"
#include "window/kxm59/kxm59_code_load.h"
#include "window/kxm59/kxm59_controller_sheet.h"
#include "window/ui/applet_resources.h"

namespace kxm59 {

using namespace kxwin;
using platform::ui::Menu;
using platform::ui::Resources;
namespace ui = platform::ui;

namespace {

// The View, Storage, Options and Help menus; `frameMenu` is the stand-alone menu 128, the
// others are the embedded (5) and in-place (4) menus.
void addCommonMenus(Menu& bar, const ProgramProfile& p, bool frameMenu, const MenuStyle& style) {
    // The older layout counts for the two server menus alone; the stand-alone menu ignores the
    // flag.
    const bool olderServer = !frameMenu && style.olderServerMenus;
    Menu& view = bar.popup("&View");
    view.item(ID_VIEW_REFRESH, "&Refresh");
    view.separator();
    // The server menus show the tool bar item marked whatever the style says; the stand-alone menu
    // asks the style.
    view.item(ui::ID_VIEW_TOOLBAR, "&Toolbar", !frameMenu || style.frameToolbarMarked);
    view.item(ID_VIEW_LEGEND, "&Legend");
    view.separator();
    Menu& vd = view.popup("&Virtual Disk");
    vd.item(ID_VIEW_LARGE_ICONS, "&Large Icons", true);
    vd.item(ID_VIEW_SMALL_ICONS, "&Small Icons");
    vd.item(ID_VIEW_LIST, "L&ist");
    vd.item(ID_VIEW_DETAILS, "&Details");
    Menu& dev = view.popup("&Device");
    // The separator goes together with its item, or the older popup would open with a bare
    // separator.
    if (!olderServer) {
        dev.item(ID_CHANGE_VIEW, "Change View...");
        dev.separator();
    }
    dev.item(ID_VIEW_GRID, "&Grid", true);
    dev.item(ID_VIEW_CABINET, "&Cabinet");

    // The older server menus take T as the access key instead of S.
    Menu& storage = bar.popup(olderServer ? "S&torage" : "&Storage");
    storage.item(ID_ADD_VIRTUAL_DISK, "&Add Virtual Disk...");
    if (style.softwareUpdateItem) storage.item(ID_CONTROLLER_SOFTWARE, "&Update Controller Software...");
    storage.separator();
    Menu& config = storage.popup("&Controller Configuration");
    config.item(ID_CONFIG_OPEN, "&Open");
    // Save and Load choose their commands by different tests: Save changes to the in-place command
    // for the older server layout, Load for both server menus. A server menu in the newer layout
    // therefore pairs the ordinary Save with the in-place Load.
    config.item(olderServer ? ID_CONFIG_SAVE_INPLACE : ID_CONFIG_SAVE, "&Save");
    config.item(frameMenu ? ID_CONFIG_LOAD : ID_CONFIG_LOAD_INPLACE, frameMenu ? "&Load " : "&Load");
    config.separator();
    config.item(ID_RESTART, "&Restart ");
    config.item(ID_RESTART_BOTH, "Restart &Both");
    Menu& disk = storage.popup("&Virtual Disk");
    disk.item(ID_VIRTUAL_DISK_DELETE, "&Delete");
    disk.item(ID_REMOVE_MEMBER, "&Remove Member");
    disk.item(ID_LOCATE, "&Locate");
    Menu& device = storage.popup("&Device");
    device.item(ID_DEVICE_ADD, "&Add");
    // In the server menus this item sends the same command as Delete under Virtual Disk, so a
    // change to that command's handler reaches devices there too.
    device.item(frameMenu ? ID_DEVICE_DELETE : ID_VIRTUAL_DISK_DELETE, "&Delete");
    device.separator();
    device.item(ID_MAKE_SPARE, "Make &Spare");
    device.item(ID_REMOVE_SPARE, "&Remove Spare");
    device.separator();
    // The same command as Locate under Virtual Disk; its handler cannot tell from the ID which
    // popup it came from.
    device.item(ID_LOCATE, "&Locate");

    // Options has no items of its own and serves to hold the Security popup.
    Menu& security = bar.popup("&Options").popup("&Security");
    security.item(ID_SECURITY_VIEW_ONLY, "&View Only");
    security.item(ID_SECURITY_MAKE_CHANGES, "&Make Changes");

    Menu& help = bar.popup("&Help");
    help.item(ui::ID_HELP_FINDER, "&Help Topics");
    help.item(ID_HELP_GLOSSARY, "&Glossary");
    help.separator();
    help.item(ui::ID_APP_ABOUT, p.aboutMenuText);
}

// File is added before the common popups so that it stands first in the bar. withNew has an effect
// only together with withFile.
Menu menuOf(const ProgramProfile& p, bool withFile, bool withNew, bool frameMenu, const MenuStyle& style) {
    Menu bar;
    if (withFile) {
        Menu& file = bar.popup("&File");
        if (withNew) {
            file.item(ui::ID_FILE_NEW, "&New");
            file.separator();
        }
        file.item(ui::ID_APP_EXIT, "&Close");
    }
    addCommonMenus(bar, p, frameMenu, style);
    return bar;
}

}  // namespace

// Stands outside the unnamed namespace, so code elsewhere can register the same three menus with a
// style of its own.
void RegisterMenus(const ProgramProfile& p, const MenuStyle& style) {
    Resources::addMenu(IDR_MAINFRAME, menuOf(p, true, true, true, style));
    // The in-place bar has no File popup, as an in-place server leaves File to its container.
    Resources::addMenu(IDR_SRVR_INPLACE, menuOf(p, false, false, false, style));
    // The embedded bar has File with Close but no New.
    Resources::addMenu(IDR_SRVR_EMBEDDED, menuOf(p, true, false, false, style));
}

void CKxm59App::RegisterResources() {
    const ProgramProfile& p = Profile();
    registerSharedResources(p);
    RegisterWizardResources();
    RegisterDeviceSheetResources();
    registerControllerSheetResources();
    RegisterVirtualDiskSheetResources();
    CCodeLoadDlg::RegisterResources(p);
    // The empty braces take MenuStyle's own defaults, so a changed default there changes this
    // program's menus.
    RegisterMenus(p, {});
    // A 0 is a separator: New stands alone, then Add Virtual Disk with the Cabinet and Grid
    // buttons, then the four list views.
    Resources::addToolBar(IDR_MAINFRAME, {ui::ID_FILE_NEW, 0, ID_ADD_VIRTUAL_DISK, ID_VIEW_CABINET, ID_VIEW_GRID, 0,
                                          ID_VIEW_LARGE_ICONS, ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS});
    // The frame's bar without New and the separator after it, in line with the in-place menu,
    // which offers no New either.
    Resources::addToolBar(IDR_SRVR_INPLACE, {ID_ADD_VIRTUAL_DISK, ID_VIEW_CABINET, ID_VIEW_GRID, 0, ID_VIEW_LARGE_ICONS,
                                             ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS});
    // Ctrl+N is registered for the frame alone, the one menu with a New item.
    Resources::addAccelerators(IDR_MAINFRAME, {{"Ctrl+N", ui::ID_FILE_NEW},
                                               {"F5", ID_VIEW_REFRESH},
                                               {"F1", ui::ID_HELP},
                                               {"Shift+F1", ui::ID_CONTEXT_HELP}});
    // Esc belongs to in-place editing and cancels it, so the other two tables leave it out.
    Resources::addAccelerators(IDR_SRVR_INPLACE, {{"Esc", ID_CANCEL_EDIT_SRVR},
                                                  {"F5", ID_VIEW_REFRESH},
                                                  {"F1", ui::ID_HELP},
                                                  {"Shift+F1", ui::ID_CONTEXT_HELP}});
    // The three keys common to all the tables; no tool bar is registered here for the embedded
    // menu.
    Resources::addAccelerators(IDR_SRVR_EMBEDDED,
                               {{"F5", ID_VIEW_REFRESH}, {"F1", ui::ID_HELP}, {"Shift+F1", ui::ID_CONTEXT_HELP}});
}

}  // namespace kxm59
