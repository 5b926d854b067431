// The dialog templates of the virtual disk sheet's pages and of the remote-copy dialogs.
#include "platform/ui/resources.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/add_remote_copy_set_ids.h"
#include "window/ui/ids/move_initiator_ids.h"
#include "window/ui/ids/vd_general_ids.h"
#include "window/ui/ids/vd_member_ids.h"
#include "window/ui/ids/vd_remote_copy_ids.h"
#include "window/ui/ids/vd_settings_ids.h"
#include "window/ui/remote_copy_dialogs.h"
#include "window/ui/virtual_disk_sheet.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::ui::DialogTemplate;
using platform::ui::Rect;
using platform::ui::Resources;

namespace {

// Builds six dialog templates in code, one function each, and registers them under the dialog IDs
// by which the pages and dialogs name their layout. Every builder takes the same path: create the
// template with its ID, title and size, add the controls in order, and move it into
// Resources::addDialog. RegisterResources runs all six. The control IDs are the contract with the
// page code, which fills, hides and reads the controls through them; fixed text and frames that
// need no such access share IDC_STATIC.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// The ID namespaces are opened inside each function because they repeat names, such as IDC_LUN
// here and on the remote copy page, which would clash at file level.
void general() {
    using namespace vd_general_ids;
    DialogTemplate t(IDD_VD_GENERAL, "General", r(0, 0, 250, 230));
    t.icon(IDC_ICON, r(7, 7, 20, 20));
    struct Row {
        const char* label;
        int id;
    };
    // Each entry makes a fixed caption and an empty value label beside it. Only the value has an
    // ID of its own, so only it can be given text later.
    const Row rows[] = {{"Name:", IDC_NAME},
                        {"State:", IDC_STATE},
                        {"World Wide LUN ID:", IDC_WWID},
                        {"RAID level:", IDC_RAID_LEVEL},
                        {"Capacity:", IDC_CAPACITY},
                        {"Device group:", IDC_DEVICE_GROUP},
                        {"System:", IDC_SYSTEM},
                        {"Host port:", IDC_HOST_PORT},
                        {"Configuration:", IDC_CONFIGURATION}};
    int y = 7;
    for (const Row& row : rows) {
        t.label(IDC_STATIC, row.label, r(35, y, 70, 8));
        t.label(row.id, "", r(110, y, 130, 8));
        y += 11;
    }
    // The loop leaves y at 7 + 9 * 11 = 106. Controller and LUN share this row, and their captions
    // have their own IDs, so that code can address them.
    t.label(IDC_CONTROLLER_LABEL, "Controller:", r(35, y, 70, 8));
    t.label(IDC_CONTROLLER, "", r(110, y, 40, 8));
    t.label(IDC_LUN_LABEL, "LUN:", r(160, y, 30, 8));
    t.label(IDC_LUN, "", r(195, y, 40, 8));
    y += 11;
    t.label(IDC_USED_BY_LABEL, "Used by: ", r(35, y, 70, 8));
    t.label(IDC_USED_BY, "", r(110, y, 130, 8));
    y += 11;
    t.label(IDC_NOTE, "", r(35, y, 205, 8));
    y += 14;
    // y is now 142, so the frame ends at 212 in a dialog 230 high. The controls inside are placed
    // from y and move with it when a row is added above.
    t.groupBox(IDC_STATIC, "Host Access: (Highlighted Host Names have Virtual Disk Access) ", r(7, y, 236, 70));
    t.listBox(IDC_ACCESS_LIST, r(12, y + 12, 150, 52), ui::kMultiSel);
    // kGroup opens a group at the first radio button; the next two, without the flag, belong to
    // it.
    t.radio(IDC_ACCESS_ALL, "All", r(170, y + 12, 60, 10), ui::kGroup);
    t.radio(IDC_ACCESS_NONE, "None", r(170, y + 26, 60, 10));
    t.radio(IDC_ACCESS_SELECTIVE, "Selective", r(170, y + 40, 60, 10));
    Resources::addDialog(std::move(t));
}

void membership() {
    using namespace vd_member_ids;
    DialogTemplate t(IDD_VD_MEMBER, "Membership", r(0, 0, 250, 180));
    t.label(IDC_CAPTION, "Member devices (n):", r(7, 7, 236, 8));
    t.listView(IDC_LIST, r(7, 20, 236, 150), ui::kReport);
    Resources::addDialog(std::move(t));
}

void settings() {
    using namespace vd_settings_ids;
    DialogTemplate t(IDD_VD_SETTINGS, "Settings", r(0, 0, 260, 250));
    // Rows are 14 units apart. An edit box is 12 high against the label's 8 and starts 2 units
    // higher, so both centre on one line: 7 + 4 = 5 + 6 = 11. A label stands right before its
    // control, because its & key moves the focus to the next control in order. The settings page
    // shows either this row or the two below it.
    t.label(IDC_MAX_CACHED_LABEL, "&Maximum cached transfer blocks:", r(7, 7, 130, 8));
    t.edit(IDC_MAX_CACHED, r(140, 5, 50, 12));
    t.label(IDC_MAX_READ_CACHED_LABEL, "Maximum &Read cached transfer blocks:", r(7, 21, 130, 8));
    t.edit(IDC_MAX_READ_CACHED, r(140, 19, 50, 12));
    t.label(IDC_MAX_WRITE_CACHED_LABEL, "Maximum &Write cached transfer blocks:", r(7, 35, 130, 8));
    t.edit(IDC_MAX_WRITE_CACHED, r(140, 33, 50, 12));
    t.label(IDC_CHUNK_SIZE_LABEL, "Chunk size (blocks):", r(7, 49, 130, 8));
    t.edit(IDC_CHUNK_SIZE, r(140, 47, 50, 12));
    t.checkBox(IDC_WRITEBACK, "Enable writeback cache", r(7, 63, 110, 10), ui::kGroup);
    t.checkBox(IDC_READAHEAD, "Enable readahead cache", r(7, 75, 110, 10));
    t.checkBox(IDC_READ_CACHE, "Enable read cache", r(125, 63, 110, 10));
    t.checkBox(IDC_WRITE_PROTECT, "Enable writeprotect ", r(125, 75, 110, 10));
    t.checkBox(IDC_IDENTIFIER_ENABLE, "Identifier:", r(7, 89, 60, 10));
    t.edit(IDC_IDENTIFIER, r(70, 88, 50, 12));
    t.label(IDC_RECONSTRUCTION_RATE_LABEL, "Recons&truction rate:", r(7, 105, 80, 8));
    // The height of 60 takes in the dropped-down list; closed, the box fits the row spacing of 14.
    t.combo(IDC_RECONSTRUCTION_RATE, r(90, 103, 80, 60));
    t.label(IDC_REPLACEMENT_POLICY_LABEL, "&Replacement &policy:", r(7, 119, 80, 8));
    t.combo(IDC_REPLACEMENT_POLICY, r(90, 117, 80, 60));
    t.label(IDC_COPY_POLICY_LABEL, "&Copy Policy:", r(7, 133, 80, 8));
    t.combo(IDC_COPY_POLICY, r(90, 131, 80, 60));
    t.label(IDC_READ_SOURCE_LABEL, "Read  &Source:", r(7, 147, 80, 8));
    t.combo(IDC_READ_SOURCE, r(90, 145, 80, 60));
    t.label(IDC_ACCESS_ID_LABEL, "Host initiator access id:", r(7, 161, 80, 8), ui::kHidden);
    t.combo(IDC_ACCESS_ID, r(90, 159, 80, 60), ui::kHidden | ui::kDisabled);
    // The frame has its own ID because the settings page hides it along with the three radio
    // buttons when the controllers are not multibus.
    t.groupBox(IDC_PATH_GROUP, "Preferred Path", r(180, 100, 75, 56));
    t.radio(IDC_PATH_NONE, "None", r(185, 112, 65, 10), ui::kGroup);
    t.radio(IDC_PATH_THIS, "This Controller", r(185, 124, 65, 10));
    t.radio(IDC_PATH_OTHER, "Other Controller", r(185, 136, 65, 10));
    t.groupBox(IDC_STATIC, "Virtual Disk Geometry", r(7, 177, 246, 60));
    t.label(IDC_STATIC, "Number of heads:", r(12, 189, 80, 8));
    t.label(IDC_HEADS, "", r(100, 189, 60, 8));
    t.label(IDC_STATIC, "Number of cylinders:", r(12, 201, 80, 8));
    t.label(IDC_CYLINDERS, "", r(100, 201, 60, 8));
    t.label(IDC_STATIC, "Sectors per track:", r(12, 213, 80, 8));
    t.label(IDC_SECTORS, "", r(100, 213, 60, 8));
    Resources::addDialog(std::move(t));
}

void remoteCopy() {
    using namespace vd_remote_copy_ids;
    DialogTemplate t(IDD_VD_REMOTE_COPY, "Remote Copy", r(0, 0, 260, 250));
    // Four sets of radio buttons share this page, and the first button of each carries kGroup;
    // without it a click in one set could clear the choice in another.
    t.radio(IDC_MODIFY_SETTINGS, "Modify Settings", r(7, 7, 70, 10), ui::kGroup);
    t.radio(IDC_ADD_TARGETS, "Add Targets", r(85, 7, 70, 10));
    t.radio(IDC_DELETE_TARGETS, "Delete Targets", r(165, 7, 70, 10));
    t.label(IDC_STATIC, "Remote copy set:", r(7, 22, 70, 8));
    t.label(IDC_SET_NAME, "", r(80, 22, 80, 8));
    t.label(IDC_STATIC, "Initiator:", r(7, 33, 70, 8));
    t.label(IDC_INITIATOR, "", r(80, 33, 160, 8));
    t.label(IDC_STATIC, "Association:", r(7, 44, 70, 8));
    t.label(IDC_ASSOCIATION, "None", r(80, 44, 80, 8));
    t.label(IDC_STATIC, "Outstand I/O", r(7, 57, 60, 8));
    t.edit(IDC_OUTSTANDING_IO, r(70, 55, 30, 12), ui::kReadOnly);
    // The spin control names the edit box as its partner and sits against its right edge, 70 + 30
    // = 100. As the box is read-only, its number is changed with the arrows and not by typing.
    t.spin(IDC_OUTSTANDING_IO_SPIN, IDC_OUTSTANDING_IO, r(100, 55, 10, 12));
    t.groupBox(IDC_STATIC, "Error mode", r(7, 72, 80, 40));
    t.radio(IDC_ERROR_NORMAL, "Normal", r(12, 84, 70, 10), ui::kGroup);
    t.radio(IDC_ERROR_FAILSAFE, "Failsafe", r(12, 96, 70, 10));
    t.groupBox(IDC_STATIC, "Operation mode", r(92, 72, 90, 52));
    t.radio(IDC_SYNCHRONOUS, "Synchronous", r(97, 84, 80, 10), ui::kGroup);
    t.radio(IDC_ASYNCHRONOUS, "Asynchronous", r(97, 96, 80, 10));
    t.radio(IDC_RECOVERY_SYNCHRONOUS, "Recovery Synchronous", r(97, 108, 80, 10), ui::kHidden | ui::kDisabled);
    t.groupBox(IDC_STATIC, "Failover mode", r(187, 72, 66, 40));
    t.radio(IDC_FAILOVER_MANUAL, "Manual", r(192, 84, 55, 10), ui::kGroup);
    t.radio(IDC_FAILOVER_AUTOMATIC, "Automatic", r(192, 96, 55, 10), ui::kHidden | ui::kDisabled);
    t.groupBox(IDC_STATIC, "Targets", r(7, 128, 246, 115));
    t.label(IDC_STATIC, "Node:", r(12, 140, 30, 8));
    t.edit(IDC_NODE, r(45, 138, 60, 12));
    t.label(IDC_STATIC, "LUN:", r(110, 140, 20, 8));
    t.edit(IDC_LUN, r(132, 138, 35, 12));
    // kGroup here ends the failover group, which would otherwise run on over the controls that
    // follow it.
    t.button(IDC_ADD, ">>", r(175, 138, 30, 14), ui::kGroup);
    t.button(IDC_REMOVE, "<<", r(210, 138, 30, 14));
    t.label(IDC_STATIC, "Node\\LUN\t\tStatus", r(12, 156, 150, 8));
    t.listBox(IDC_TARGET_LIST, r(12, 166, 160, 70));
    t.button(IDC_RESET, "Reset", r(180, 166, 60, 14));
    t.button(IDC_SUSPEND, "Suspend", r(180, 184, 60, 14));
    Resources::addDialog(std::move(t));
}

// This dialog stands alone, so unlike the page templates it brings its own OK and Cancel buttons.
void addRemoteCopySet() {
    using namespace add_remote_copy_set_ids;
    DialogTemplate t(IDD_ADD_REMOTE_COPY_SET, "Add Remote Copy Set", r(0, 0, 280, 230));
    t.label(IDC_STATIC, "Remote copy set name:", r(7, 7, 90, 8));
    t.edit(IDC_NAME, r(100, 5, 60, 12));
    t.label(IDC_STATIC, "Local initiator LUN", r(7, 22, 90, 8));
    t.listBox(IDC_INITIATOR_LIST, r(7, 32, 90, 60));
    t.groupBox(IDC_STATIC, "Targets", r(105, 22, 168, 88));
    t.label(IDC_STATIC, "Target node", r(110, 34, 50, 8));
    t.edit(IDC_TARGET_NODE, r(110, 44, 50, 12));
    t.label(IDC_STATIC, "Target LUN", r(165, 34, 40, 8));
    t.edit(IDC_TARGET_LUN, r(165, 44, 30, 12));
    t.button(IDC_ADD, ">>", r(200, 34, 30, 14), ui::kGroup);
    t.button(IDC_REMOVE, "<<", r(200, 52, 30, 14));
    t.label(IDC_STATIC, "Target node/Target LUN", r(110, 62, 100, 8));
    t.listBox(IDC_TARGET_LIST, r(110, 72, 158, 34));
    t.groupBox(IDC_STATIC, "Operation mode", r(7, 115, 130, 52));
    t.radio(IDC_SYNCHRONOUS, "Synchronous", r(12, 127, 100, 10), ui::kGroup);
    t.radio(IDC_ASYNCHRONOUS, "Asynchronous", r(12, 139, 100, 10));
    // Greyed but in view, whereas the Remote Copy page starts with this choice hidden as well.
    t.radio(IDC_RECOVERY_SYNCHRONOUS, "Recovery Synchronous", r(12, 151, 100, 10), ui::kDisabled);
    t.groupBox(IDC_STATIC, "Failover mode", r(143, 115, 130, 40));
    t.radio(IDC_FAILOVER_MANUAL, "Manual", r(148, 127, 100, 10), ui::kGroup);
    t.radio(IDC_FAILOVER_AUTOMATIC, "Automatic", r(148, 139, 100, 10), ui::kDisabled);
    t.label(IDC_STATIC, "Outstand I/O", r(7, 175, 60, 8));
    t.edit(IDC_OUTSTANDING_IO, r(70, 173, 30, 12), ui::kReadOnly);
    t.spin(IDC_OUTSTANDING_IO_SPIN, IDC_OUTSTANDING_IO, r(100, 173, 10, 12));
    t.defaultButton(ui::IDOK, "OK", r(60, 205, 50, 14), ui::kGroup);
    t.button(ui::IDCANCEL, "Cancel", r(115, 205, 50, 14));
    t.button(IDC_CLEAR, "Clear", r(170, 205, 50, 14));
    Resources::addDialog(std::move(t));
}

void moveInitiator() {
    using namespace move_initiator_ids;
    DialogTemplate t(IDD_MOVE_INITIATOR, "Move Initiator", r(0, 0, 220, 120));
    t.label(IDC_STATIC, "Select the target that you wish to be the new initiator of this Remote Copy Set",
            r(7, 7, 206, 16));
    // Without kMultiSel the list takes one selection, which suits the single new initiator.
    t.listBox(IDC_TARGET_LIST, r(7, 28, 206, 60));
    t.defaultButton(ui::IDOK, "OK", r(50, 98, 50, 14), ui::kGroup);
    t.button(ui::IDCANCEL, "Cancel", r(115, 98, 50, 14));
    Resources::addDialog(std::move(t));
}

}  // namespace

// The builders are private to this source file, so a new template needs a call here too, or it is
// never registered.
void CVirtualDisksheet::RegisterResources() {
    general();
    membership();
    settings();
    remoteCopy();
    addRemoteCopySet();
    moveInitiator();
}

}  // namespace kxwin
