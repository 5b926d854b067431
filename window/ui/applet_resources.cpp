/*
 * Describes the program's dialogs, the main view's form, its context menu and the string table in
 * code, and hands them to the resource store under their ids. Each dialog builder fills a local
 * template and moves it into the store; registerSharedResources runs the builders and then lets
 * the dialog classes that lay out their own templates add theirs. The profile supplies the texts
 * and styles that differ between programs. Nothing is shown here: lists and many labels start
 * empty, for the code that opens the dialog to fill.
 */
#include "window/ui/applet_resources.h"

#include "platform/ui/frame.h"
#include "platform/ui/resources.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/profile/program_profile.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/association_dialogs.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/ids/change_view_ids.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/ids/delete_virtual_disk_ids.h"
#include "window/ui/ids/legend_ids.h"
#include "window/ui/ids/pd_general_ids.h"
#include "window/ui/ids/pd_member_ids.h"
#include "window/ui/ids/pd_support_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/unit_storage_dialogs.h"
#include "window/ui/code_load_dlg.h"
#include "window/ui/controller_sheet.h"
#include "window/ui/load_config_dlg.h"
#include "window/ui/virtual_disk_sheet.h"

namespace kxwin {

using platform::ui::DialogTemplate;
using platform::ui::Menu;
using platform::ui::Rect;
using platform::ui::Resources;
using platform::ui::IDCANCEL;
using platform::ui::IDOK;
namespace ui = platform::ui;

namespace {

// The last two numbers are width and height, not the right and bottom edges; every position in the
// templates below is written this way.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// The program's name line and the caption come from the profile. The icon and labels share
// IDC_STATIC, so code that must change one of them at run time needs to give it an id of its own
// first.
void aboutBox(const ProgramProfile& p) {
    DialogTemplate t(IDD_ABOUTBOX, p.aboutCaption, r(0, 0, 310, 122));
    t.icon(IDC_STATIC, r(11, 17, 20, 20));
    t.label(IDC_STATIC, p.aboutLine, r(40, 10, 250, 8));
    t.label(IDC_STATIC, "", r(40, 24, 260, 1));
    t.label(IDC_STATIC,
            "This program is protected by copyright law. Unauthorized reproduction or "
            "distribution of it, or of any part of it, is not permitted.",
            r(40, 30, 260, 60));
    t.defaultButton(IDOK, "OK", r(253, 100, 50, 14), ui::kGroup);
    Resources::addDialog(std::move(t));
}

// The id names are pulled in per function because names such as IDC_PHYSICAL_VIEW or
// IDC_DEFAULT_GRID recur in several dialogs; keep the directive inside the function so that each
// dialog uses its own set.
void connectionSelection() {
    using namespace connection_selection_ids;
    DialogTemplate t(IDD_CONNECTION_SELECTION, "Connection Selection", r(0, 0, 186, 95));
    t.groupBox(IDC_STATIC, "Communication type", r(7, 7, 110, 70));
    // kGroup opens a group that runs to the next control carrying it, here the OK button. The
    // three radios thus exclude one another; a fourth must be added before OK to belong to them.
    t.radio(IDC_SERIAL, "S&erial", r(17, 20, 80, 10), ui::kGroup);
    t.radio(IDC_SCSI, "&SCSI", r(17, 38, 80, 10));
    t.radio(IDC_NETWORK, "&Network (TCP/IP)", r(17, 56, 90, 10));
    t.defaultButton(IDOK, "OK", r(129, 7, 50, 14), ui::kGroup);
    t.button(IDCANCEL, "Cancel", r(129, 24, 50, 14));
    Resources::addDialog(std::move(t));
}

void connectNetwork(const ProgramProfile& p) {
    using namespace connect_network_ids;
    DialogTemplate t(IDD_CONNECT_NETWORK, "Connect Network (TCP/IP)", r(0, 0, 250, 170));
    t.label(IDC_STATIC, "Host &IP name or address:", r(7, 7, 120, 8));
    t.edit(IDC_HOST, r(7, 18, 150, 12));
    t.button(IDC_DETECT, "&Detect Subsystems", r(165, 17, 78, 14));
    t.label(IDC_STATIC, "Subsystem &name:", r(7, 38, 120, 8));
    // With the profile's flag set, the box gets the kDropDown style, so that a name can be typed
    // as well as picked; otherwise it has no extra style.
    t.combo(IDC_SUBSYSTEM, r(7, 49, 236, 60), p.connectNetworkSubsystemTyped ? ui::kDropDown : 0u);
    t.label(IDC_STATIC, "Subsystem &Physical view:", r(7, 70, 120, 8));
    t.combo(IDC_PHYSICAL_VIEW, r(7, 81, 180, 60));
    t.label(IDC_STATIC, "Subsystem &Grid view", r(7, 100, 120, 8));
    t.combo(IDC_GRID_VIEW, r(7, 111, 180, 60));
    t.label(IDC_STATIC, "Default", r(195, 70, 40, 8));
    // The two radios stand to the right of the combo boxes they refer to (82 beside 81, 112 beside
    // 111) and form one group, so one view at most is the default. Moving a combo box means moving
    // its radio too.
    t.radio(IDC_DEFAULT_PHYSICAL, p.connectNetworkDefaultRadio, r(200, 82, 10, 10), ui::kGroup);
    t.radio(IDC_DEFAULT_GRID, "", r(200, 112, 10, 10));
    // Starts disabled, so the dialog's code has to enable it before the user can connect; the SCSI
    // and serial dialogs start with theirs enabled.
    t.defaultButton(IDOK, "&Connect", r(65, 149, 55, 14), ui::kGroup | ui::kDisabled);
    t.button(IDCANCEL, "Cancel", r(130, 149, 55, 14));
    Resources::addDialog(std::move(t));
}

void securityCheck() {
    using namespace security_check_ids;
    DialogTemplate t(IDD_SECURITY_CHECK, "Security Check", r(0, 0, 220, 90));
    // The prompt has its own id, unlike the caption below it, so the dialog's code can reach it
    // and replace this default text.
    t.label(IDC_PROMPT,
            "Please enter an authorization password below.  If verified, Brindell will use the  "
            "password for the current configuration.",
            r(7, 7, 206, 30));
    t.label(IDC_STATIC, "&Enter password: ", r(7, 45, 60, 8));
    t.edit(IDC_PASSWORD, r(70, 43, 143, 12), ui::kPassword);
    t.defaultButton(IDOK, "OK", r(55, 69, 50, 14), ui::kGroup);
    t.button(IDCANCEL, "Cancel", r(115, 69, 50, 14));
    Resources::addDialog(std::move(t));
}

// Repeats the view combo boxes and default radios of the network dialog under its own id set; a
// change to how views are chosen has to be made in the network, SCSI, serial and change-view
// templates alike.
void scsiSetup() {
    using namespace scsi_setup_ids;
    DialogTemplate t(IDD_SCSI_SETUP, "SCSI Setup", r(0, 0, 280, 150));
    t.label(IDC_STATIC, "Select Device", r(7, 7, 120, 8));
    t.combo(IDC_DEVICE, r(7, 18, 266, 60));
    t.label(IDC_STATIC, "Subsystem &Physical View", r(7, 40, 120, 8));
    t.combo(IDC_PHYSICAL_VIEW, r(7, 51, 200, 60));
    t.label(IDC_STATIC, "Subsystem &Grid View", r(7, 70, 120, 8));
    t.combo(IDC_GRID_VIEW, r(7, 81, 200, 60));
    t.label(IDC_STATIC, "Default", r(220, 40, 40, 8));
    t.radio(IDC_DEFAULT_PHYSICAL, "", r(225, 52, 10, 10), ui::kGroup);
    t.radio(IDC_DEFAULT_GRID, "", r(225, 82, 10, 10));
    t.defaultButton(IDOK, "Connect", r(85, 129, 50, 14), ui::kGroup);
    t.button(IDCANCEL, "Cancel", r(145, 129, 50, 14));
    Resources::addDialog(std::move(t));
}

// The view choice without any connection fields. The caption of the first radio comes from the
// profile, as in the network dialog, but from a separate field, so the two can differ.
void changeView(const ProgramProfile& p) {
    using namespace change_view_ids;
    DialogTemplate t(IDD_CHANGE_VIEW, "Change View Selection", r(0, 0, 156, 98));
    t.label(IDC_STATIC, "Subsystem &Physical view:", r(7, 7, 100, 8));
    t.combo(IDC_PHYSICAL_VIEW, r(7, 18, 110, 60));
    t.label(IDC_STATIC, "Subsystem &Grid view", r(7, 38, 100, 8));
    t.combo(IDC_GRID_VIEW, r(7, 49, 110, 60));
    t.label(IDC_STATIC, "Default", r(122, 7, 30, 8));
    t.radio(IDC_DEFAULT_PHYSICAL, p.changeViewDefaultRadio, r(128, 20, 10, 10), ui::kGroup);
    t.radio(IDC_DEFAULT_GRID, "", r(128, 51, 10, 10));
    t.defaultButton(IDOK, "OK", r(20, 77, 50, 14), ui::kGroup);
    t.button(IDCANCEL, "Cancel", r(85, 77, 50, 14));
    Resources::addDialog(std::move(t));
}

void legend() {
    using namespace legend_ids;
    DialogTemplate t(IDD_LEGEND, "Legend", r(0, 0, 278, 236));
    // An entry given with two values keeps IDC_STATIC for its text; a third value gives the label
    // an id by which the dialog can change it.
    struct Entry {
        int id;
        const char* caption;
        int textId = IDC_STATIC;
    };
    // Draws a titled box with one icon and caption per row and sizes it from the number of
    // entries. Five entries at y 7 give a height of 16 + 14 * 5 = 86, so the box ends at 93, with
    // rows starting at 19, 33, 47, 61 and 75.
    auto group = [&](const char* title, int x, int y, int w, std::initializer_list<Entry> entries,
                     int groupId = IDC_STATIC) {
        t.groupBox(groupId, title, r(x, y, w, 16 + 14 * static_cast<int>(entries.size())));
        int row = y + 12;
        for (const Entry& e : entries) {
            t.icon(e.id, r(x + 6, row, 20, 12));
            t.label(e.textId, e.caption, r(x + 30, row + 2, 60, 8));
            row += 14;
        }
    };
    group("Virtual disks", 7, 7, 85,
          {{IDC_DISK_GOOD, "Good"},
           {IDC_DISK_FAILED, "Failed"},
           {IDC_DISK_RECONSTRUCTING, "Reconstructing"},
           {IDC_DISK_REDUCED, "Reduced"},
           {IDC_DISK_INITIALIZING, "Initializing"}});
    // Five rows are the limit for this top line of boxes: a sixth would end at 7 + 100 = 107, past
    // the monitoring box that starts at 100.
    group("Devices", 97, 7, 85,
          {{IDC_DEVICE_GOOD, "Good"},
           {IDC_DEVICE_FAILED, "Failed"},
           {IDC_DEVICE_RECONSTRUCTING, "Reconstructing"},
           {IDC_DEVICE_AVAILABLE, "Available"},
           {IDC_DEVICE_SPARE, "Spare"}});
    group("Controllers", 187, 7, 85, {{IDC_CONTROLLER_GOOD, "Good"}, {IDC_CONTROLLER_FAILED, "Failed"}});
    // The outer box has a fixed height and ends at 160. The three groups inside start at 110 and,
    // with two entries, end at 154; a third entry would reach 168, so this box and the battery
    // group at 165 would have to move.
    t.groupBox(IDC_STATIC, "Environment Monitoring Unit", r(7, 100, 265, 60));
    group("Power Supply", 12, 110, 80, {{IDC_POWER_GOOD, "Good"}, {IDC_POWER_WARNING, "Warning"}});
    group("Fan", 97, 110, 80, {{IDC_FAN_GOOD, "Good"}, {IDC_FAN_WARNING, "Warning"}});
    // The one group whose title and texts carry ids, so the dialog can reword them at run time.
    group("Temperature", 182, 110, 80,
          {{IDC_TEMPERATURE_GOOD, "Good", IDC_TEMPERATURE_GOOD_TEXT},
           {IDC_TEMPERATURE_WARNING, "Warning", IDC_TEMPERATURE_WARNING_TEXT}},
          IDC_TEMPERATURE_CAPTION);
    group("Cache Battery", 7, 165, 120,
          {{IDC_BATTERY_GOOD, "Good"}, {IDC_BATTERY_WARNING, "Warning"}, {IDC_BATTERY_FAILED, "Failed"}});
    Resources::addDialog(std::move(t));
}

// Port and baud rate are combo boxes without entries here; the dialog's code must fill them, and
// the view lists too, before the user can choose.
void connectSerial() {
    using namespace connect_serial_ids;
    DialogTemplate t(IDD_CONNECT_SERIAL, "Connect Serial", r(0, 0, 230, 150));
    t.label(IDC_STATIC, "COM &port:", r(7, 7, 60, 8));
    t.combo(IDC_PORT, r(7, 18, 70, 60));
    t.label(IDC_STATIC, "&Baud rate:", r(90, 7, 60, 8));
    t.combo(IDC_BAUD, r(90, 18, 70, 60));
    t.label(IDC_STATIC, "Subsystem &Physical view:", r(7, 40, 120, 8));
    t.combo(IDC_PHYSICAL_VIEW, r(7, 51, 170, 60));
    t.label(IDC_STATIC, "Subsystem &Grid view:", r(7, 70, 120, 8));
    t.combo(IDC_GRID_VIEW, r(7, 81, 170, 60));
    t.label(IDC_STATIC, "Default", r(185, 40, 40, 8));
    t.radio(IDC_DEFAULT_PHYSICAL, "", r(190, 52, 10, 10), ui::kGroup);
    t.radio(IDC_DEFAULT_GRID, "", r(190, 82, 10, 10));
    t.defaultButton(IDOK, "&Connect", r(55, 129, 50, 14), ui::kGroup);
    t.button(IDCANCEL, "Cancel", r(120, 129, 50, 14));
    Resources::addDialog(std::move(t));
}

// The main view's form; the view adds what it hosts on it.
void appletForm() {
    using namespace applet_form_ids;
    DialogTemplate t(IDD_APPLET_FORM, "", r(0, 0, 400, 300));
    // The association caption and list start hidden but keep their room: they take y 2 to 72 and
    // the virtual disk part starts at 74 either way. Code that shows one should show the other as
    // well.
    t.label(IDC_ASSOCIATION_CAPTION, "", r(5, 2, 200, 8), ui::kHidden);
    t.listView(IDC_ASSOCIATION_LIST, r(5, 12, 390, 60), ui::kHidden);
    t.label(IDC_VIRTUAL_DISK_CAPTION, "", r(5, 74, 200, 8));
    t.listView(IDC_VIRTUAL_DISK_LIST, r(5, 84, 390, 90));
    t.label(IDC_PHYSICAL_CAPTION, "", r(5, 180, 200, 8));
    // The control is named by its window class, which must be registered before the form is
    // created; registerSharedResources does that first.
    t.custom(IDC_PHYSICAL_VIEW, platform::viewctl::classId(), r(5, 190, 390, 105));
    Resources::addDialog(std::move(t));
}

// Three of the answers have ids of their own and there is no IDOK, so the dialog's code must
// handle each and end the dialog with its own result. Enter takes the default button, which by its
// text removes the remote copy set and keeps the virtual disk.
void deleteVirtualDisk() {
    using namespace delete_virtual_disk_ids;
    DialogTemplate t(IDD_DELETE_VIRTUAL_DISK, "Delete Virtual Disk", r(0, 0, 260, 90));
    t.label(IDC_MESSAGE,
            "The virtual disk you have selected is a member of a remote copy set.  Do you wish to delete both "
            "the virtual disk and the remote copy set or do you want to delete only the remote copy set?",
            r(7, 7, 246, 40));
    t.defaultButton(IDC_DELETE_REMOTE_COPY_SET, "Delete Remote Copy Set", r(7, 60, 90, 14), ui::kGroup);
    t.button(IDC_DELETE_BOTH, "Delete both", r(102, 60, 50, 14));
    t.button(IDC_SKIP, "Skip", r(157, 60, 40, 14));
    t.button(IDCANCEL, "Cancel", r(202, 60, 50, 14));
    Resources::addDialog(std::move(t));
}

// The pages of the physical device sheet.
void deviceGeneralDialog() {
    using namespace pd_general_ids;
    DialogTemplate t(IDD_PD_GENERAL, "General", r(0, 0, 250, 180));
    t.icon(IDC_ICON, r(7, 7, 20, 20));
    t.label(IDC_STATIC, "Name:", r(35, 7, 50, 8));
    // Name, system, channel and target are read-only edits, whose text can still be selected and
    // copied; state and capacity are plain labels. On this page the user can change just the
    // transfer rate and the transportability box.
    t.edit(IDC_NAME, r(90, 5, 150, 12), ui::kReadOnly);
    t.label(IDC_STATIC, "System:", r(35, 22, 50, 8));
    t.edit(IDC_SYSTEM, r(90, 20, 150, 12), ui::kReadOnly);
    t.label(IDC_STATIC, "Channel:", r(35, 37, 50, 8));
    t.edit(IDC_CHANNEL, r(90, 35, 40, 12), ui::kReadOnly);
    t.label(IDC_STATIC, "Target ID:", r(140, 37, 50, 8));
    t.edit(IDC_TARGET, r(195, 35, 40, 12), ui::kReadOnly);
    t.label(IDC_STATIC, "State:", r(35, 52, 50, 8));
    t.label(IDC_STATE, "", r(90, 52, 150, 8));
    t.label(IDC_STATIC, "Total capacity:", r(35, 67, 50, 8));
    t.label(IDC_CAPACITY, "", r(90, 67, 150, 8));
    t.label(IDC_STATIC, "Transfer Rate:", r(35, 85, 50, 8));
    t.combo(IDC_TRANSFER_RATE, r(90, 83, 100, 60));
    t.checkBox(IDC_TRANSPORTABLE, "Transportability enabled", r(35, 105, 150, 10));
    Resources::addDialog(std::move(t));
}

void deviceMembership() {
    using namespace pd_member_ids;
    DialogTemplate t(IDD_PD_MEMBER, "Membership", r(0, 0, 250, 180));
    t.label(IDC_CAPTION, "Member of Virtual Disks:", r(7, 7, 236, 8));
    // The list sorts its rows itself, so a row's position can differ from the order of insertion;
    // use the index the insertion returns, not a running count.
    t.listView(IDC_LIST, r(7, 20, 236, 150), ui::kReport | ui::kSingleSel | ui::kSorted);
    Resources::addDialog(std::move(t));
}

void deviceSupport() {
    using namespace pd_support_ids;
    DialogTemplate t(IDD_PD_SUPPORT, "Support Information", r(0, 0, 250, 180));
    t.label(IDC_STATIC, "Vendor ID:", r(7, 7, 70, 8));
    t.edit(IDC_VENDOR, r(80, 5, 160, 12), ui::kReadOnly);
    t.label(IDC_STATIC, "Product ID:", r(7, 22, 70, 8));
    t.edit(IDC_PRODUCT, r(80, 20, 160, 12), ui::kReadOnly);
    t.label(IDC_STATIC, "Firmware revision:", r(7, 37, 70, 8));
    t.edit(IDC_REVISION, r(80, 35, 160, 12), ui::kReadOnly);
    // The serial number and hardware revision rows start hidden. Their captions share IDC_STATIC,
    // so showing an edit by its id does not bring up its caption.
    t.label(IDC_STATIC, "Serial number:", r(7, 52, 70, 8), ui::kHidden);
    t.edit(IDC_SERIAL_NUMBER, r(80, 50, 160, 12), ui::kReadOnly | ui::kHidden);
    t.label(IDC_STATIC, "Hardware revision:", r(7, 67, 70, 8), ui::kHidden);
    t.edit(IDC_HARDWARE_REVISION, r(80, 65, 160, 12), ui::kReadOnly | ui::kHidden);
    t.edit(IDC_HIDDEN, r(80, 80, 160, 12), ui::kReadOnly | ui::kHidden);
    Resources::addDialog(std::move(t));
}

// The main view's context menu; the view trims its first popup per display.
void viewContextMenu() {
    Menu bar;
    // A context menu is tracked as a popup, not as a menu bar, so the bar merely carries this one;
    // the items must stay in its first popup, where the view looks for them. The reference points
    // into the bar and must not be used after the move below.
    Menu& popup = bar.popup("_POPUP_");
    popup.item(ID_CONTEXT_MAKE_SPARE, "Make &Spare");
    popup.item(ID_CONTEXT_REMOVE_SPARE, "&Remove Spare");
    popup.separator();
    popup.item(ID_MOVE_INITIATOR, "&Move Initiator");
    popup.item(ID_CONTEXT_LOCATE, "&Locate");
    popup.separator();
    popup.item(ID_CONTEXT_PROPERTIES, "&Properties");
    popup.item(ID_CREATE_SNAPSHOT, "&Create Snapshot");
    popup.item(ID_EXPAND, "&Expand");
    Resources::addMenu(IDR_VIEW_CONTEXT, std::move(bar));
}

// The main view's command prompts: the message pane's text, and after the line break the
// tool tip where the command has one.
struct CommandPrompt {
    int command;
    const char* text;
};
// For "Rescan and refresh view of subsystem\nRefresh views" the message pane shows the first part
// and the tool tip the second; "Show legend" has no break and so no tip.
constexpr CommandPrompt kViewCommandPrompts[] = {
    {ID_CONTEXT_LOCATE, "Activate location indicators on devices"},
    {ID_CONTEXT_PROPERTIES, "Display current selected properties"},
    {ID_VIEW_LARGE_ICONS, "Large Icon\nLarge Icon"},
    {ID_VIEW_SMALL_ICONS, "Small Icon\nSmall Icon"},
    {ID_VIEW_LIST, "List\nList"},
    {ID_VIEW_DETAILS, "Details\nDetails"},
    {ID_VIEW_REFRESH, "Rescan and refresh view of subsystem\nRefresh views"},
    {ID_DEVICE_ADD, "Add Device\nAdd Device"},
    {ID_VIRTUAL_DISK_DELETE, "Delete Selected Devices\nDelete Device"},
    {ID_VIEW_GRID, "Set view to grid\nGrid View"},
    {ID_VIEW_CABINET, "Set view to cabinet\nCabinet View"},
    {ID_MAKE_SPARE, "Make a spare from an availabe device"},
    {ID_VIEW_LEGEND, "Show legend"},
    {ID_SECURITY_VIEW_ONLY, "Set to READ ONLY mode"},
    {ID_SECURITY_MAKE_CHANGES, "Set to MODIFY subsystem mode"},
    {ID_REMOVE_MEMBER, "Remove selected member device from a Virtual Disk"},
    {ID_REMOVE_SPARE, "Remove spare, make device available"},
    {ID_CHANGE_VIEW, "Select to change default views"},
};

void strings(const ProgramProfile& p) {
    // The command's id doubles as its string id, so a prompt is found without a separate table; a
    // new command needs just a row above.
    for (const CommandPrompt& c : kViewCommandPrompts) Resources::addString(c.command, c.text);
    Resources::addString(ui::kIdleMessageId, "Ready");
    Resources::addString(IDS_PROPERTIES_CAPTION, ApplicationTitle(p));
    Resources::addString(IDS_OLE_INIT_FAILED, "/");
    // Seven fields parted by line breaks, in the layout of an MFC document string: "Applet",
    // empty, "Applet", empty, empty, the ProgID and the type name. They are told apart by
    // position, so an empty field must keep its break, or the ProgID would be read as something
    // else.
    Resources::addString(IDR_MAINFRAME, "Applet\n\nApplet\n\n\n" + p.progId + "\n" + p.typeName);
    Resources::addString(ID_INDICATOR_CAPS, "CAP");
    Resources::addString(ID_INDICATOR_NUM, "NUM");
    Resources::addString(ID_INDICATOR_SCRL, "SCRL");
    Resources::addString(ID_INDICATOR_KANA, "MMMM");
}

}  // namespace

// Lets code elsewhere add the device sheet's General page alone, without the rest of the shared
// set.
void registerDeviceGeneralDialog() { deviceGeneralDialog(); }

// Has to run before a dialog, the form or the context menu is created from these ids. A new
// builder above has no effect until it is called here.
void registerSharedResources(const ProgramProfile& profile) {
    platform::viewctl::registerControlClass();
    aboutBox(profile);
    connectionSelection();
    connectNetwork(profile);
    securityCheck();
    scsiSetup();
    changeView(profile);
    legend();
    connectSerial();
    appletForm();
    deleteVirtualDisk();
    deviceGeneralDialog();
    deviceMembership();
    deviceSupport();
    viewContextMenu();
    strings(profile);
    CLoadConfigDlg::RegisterResources();
    CCodeLoadDlg::RegisterResources(profile);
    CAddVirtualDiskSheet::RegisterResources();
    CVirtualDisksheet::RegisterResources();
    registerControllerSheetResources();
    CAddAssociationDlg::RegisterResources();
    CExpandUnitDlg::RegisterResources();
}

// Adds a caption and an empty value label per row and returns the y below the last one, so that a
// caller can go on from there. Three rows from y 20 with a step of 12 land at 20, 32 and 44 and
// return 56; no rows return y unchanged. Labels are 8 high, so a smaller step makes rows overlap.
int AddValueRows(platform::ui::DialogTemplate& t, std::span<const ValueRow> rows, int y,
                 const ValueRowLayout& layout) {
    for (const ValueRow& row : rows) {
        t.label(row.caption, row.text, platform::ui::Rect::xywh(layout.x, y, layout.captionWidth, 8));
        t.label(row.value, "", platform::ui::Rect::xywh(layout.valueX, y, layout.valueWidth, 8));
        y += layout.step;
    }
    return y;
}

}  // namespace kxwin
