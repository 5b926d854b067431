// The dialog templates of the virtual disk sheet's pages and of the remote-copy dialogs.
#include "platform/ui/resources.h"
#include "window/ui/applet_resources.h"
#include "window/ui/remote_copy_dialogs.h"
#include "window/ui/virtual_disk_sheet.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::ui::DialogTemplate;
using platform::ui::Rect;
using platform::ui::Resources;

namespace {

Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

void general() {
    DialogTemplate t(IDD_VD_GENERAL, "General", r(0, 0, 250, 230));
    t.icon(8627, r(7, 7, 20, 20));
    struct Row {
        const char* label;
        int id;
    };
    const Row rows[] = {{"Name:", 8613},          {"State:", 8604},        {"World Wide LUN ID:", 1214},
                        {"RAID level:", 8601},    {"Capacity:", 8597},     {"Device group:", 1153},
                        {"System:", 8611},        {"Host port:", 1242},    {"Configuration:", 1159}};
    int y = 7;
    for (const Row& row : rows) {
        t.label(IDC_STATIC, row.label, r(35, y, 70, 8));
        t.label(row.id, "", r(110, y, 130, 8));
        y += 11;
    }
    t.label(8652, "Controller:", r(35, y, 70, 8));
    t.label(8609, "", r(110, y, 40, 8));
    t.label(9498, "LUN:", r(160, y, 30, 8));
    t.label(9500, "", r(195, y, 40, 8));
    y += 11;
    t.label(1314, "Used by: ", r(35, y, 70, 8));
    t.label(1315, "", r(110, y, 130, 8));
    y += 11;
    t.label(1372, "", r(35, y, 205, 8));
    y += 14;
    t.groupBox(IDC_STATIC, "Host Access: (Highlighted Host Names have Virtual Disk Access) ", r(7, y, 236, 70));
    t.listBox(1267, r(12, y + 12, 150, 52), ui::kMultiSel);
    t.radio(1336, "All", r(170, y + 12, 60, 10), ui::kGroup);
    t.radio(1337, "None", r(170, y + 26, 60, 10));
    t.radio(1289, "Selective", r(170, y + 40, 60, 10));
    Resources::addDialog(std::move(t));
}

void membership() {
    DialogTemplate t(IDD_VD_MEMBER, "Membership", r(0, 0, 250, 180));
    t.label(8586, "Member devices (n):", r(7, 7, 236, 8));
    t.listView(8581, r(7, 20, 236, 150), ui::kReport);
    Resources::addDialog(std::move(t));
}

void settings() {
    DialogTemplate t(IDD_VD_SETTINGS, "Settings", r(0, 0, 260, 250));
    t.label(1026, "&Maximum cached transfer blocks:", r(7, 7, 130, 8));
    t.edit(1254, r(140, 5, 50, 12));
    t.label(1027, "Maximum &Read cached transfer blocks:", r(7, 21, 130, 8));
    t.edit(1257, r(140, 19, 50, 12));
    t.label(1028, "Maximum &Write cached transfer blocks:", r(7, 35, 130, 8));
    t.edit(1258, r(140, 33, 50, 12));
    t.label(8663, "Chunk size (blocks):", r(7, 49, 130, 8));
    t.edit(1255, r(140, 47, 50, 12));
    t.checkBox(9510, "Enable writeback cache", r(7, 63, 110, 10), ui::kGroup);
    t.checkBox(9512, "Enable readahead cache", r(7, 75, 110, 10));
    t.checkBox(9514, "Enable read cache", r(125, 63, 110, 10));
    t.checkBox(9515, "Enable writeprotect ", r(125, 75, 110, 10));
    t.checkBox(9513, "Identifier:", r(7, 89, 60, 10));
    t.edit(1256, r(70, 88, 50, 12));
    t.label(9505, "Recons&truction rate:", r(7, 105, 80, 8));
    t.combo(9502, r(90, 103, 80, 60));
    t.label(9506, "&Replacement &policy:", r(7, 119, 80, 8));
    t.combo(9503, r(90, 117, 80, 60));
    t.label(9507, "&Copy Policy:", r(7, 133, 80, 8));
    t.combo(9504, r(90, 131, 80, 60));
    t.label(9509, "Read  &Source:", r(7, 147, 80, 8));
    t.combo(9508, r(90, 145, 80, 60));
    t.label(8664, "Host initiator access id:", r(7, 161, 80, 8), ui::kHidden);
    t.combo(9511, r(90, 159, 80, 60), ui::kHidden | ui::kDisabled);
    t.groupBox(1322, "Preferred Path", r(180, 100, 75, 56));
    t.radio(1320, "None", r(185, 112, 65, 10), ui::kGroup);
    t.radio(1321, "This Controller", r(185, 124, 65, 10));
    t.radio(1289, "Other Controller", r(185, 136, 65, 10));
    t.groupBox(IDC_STATIC, "Virtual Disk Geometry", r(7, 177, 246, 60));
    t.label(IDC_STATIC, "Number of heads:", r(12, 189, 80, 8));
    t.label(1218, "", r(100, 189, 60, 8));
    t.label(IDC_STATIC, "Number of cylinders:", r(12, 201, 80, 8));
    t.label(1219, "", r(100, 201, 60, 8));
    t.label(IDC_STATIC, "Sectors per track:", r(12, 213, 80, 8));
    t.label(1220, "", r(100, 213, 60, 8));
    Resources::addDialog(std::move(t));
}

void remoteCopy() {
    DialogTemplate t(IDD_VD_REMOTE_COPY, "Remote Copy", r(0, 0, 260, 250));
    t.radio(1318, "Modify Settings", r(7, 7, 70, 10), ui::kGroup);
    t.radio(1311, "Add Targets", r(85, 7, 70, 10));
    t.radio(1312, "Delete Targets", r(165, 7, 70, 10));
    t.label(IDC_STATIC, "Remote copy set:", r(7, 22, 70, 8));
    t.label(1303, "", r(80, 22, 80, 8));
    t.label(IDC_STATIC, "Initiator:", r(7, 33, 70, 8));
    t.label(1305, "", r(80, 33, 160, 8));
    t.label(IDC_STATIC, "Association:", r(7, 44, 70, 8));
    t.label(1306, "None", r(80, 44, 80, 8));
    t.label(IDC_STATIC, "Outstand I/O", r(7, 57, 60, 8));
    t.edit(1342, r(70, 55, 30, 12), ui::kReadOnly);
    t.spin(1343, 1342, r(100, 55, 10, 12));
    t.groupBox(IDC_STATIC, "Error mode", r(7, 72, 80, 40));
    t.radio(1308, "Normal", r(12, 84, 70, 10), ui::kGroup);
    t.radio(1293, "Failsafe", r(12, 96, 70, 10));
    t.groupBox(IDC_STATIC, "Operation mode", r(92, 72, 90, 52));
    t.radio(1289, "Synchronous", r(97, 84, 80, 10), ui::kGroup);
    t.radio(1292, "Asynchronous", r(97, 96, 80, 10));
    t.radio(1309, "Recovery Synchronous", r(97, 108, 80, 10), ui::kHidden | ui::kDisabled);
    t.groupBox(IDC_STATIC, "Failover mode", r(187, 72, 66, 40));
    t.radio(1290, "Manual", r(192, 84, 55, 10), ui::kGroup);
    t.radio(1291, "Automatic", r(192, 96, 55, 10), ui::kHidden | ui::kDisabled);
    t.groupBox(IDC_STATIC, "Targets", r(7, 128, 246, 115));
    t.label(IDC_STATIC, "Node:", r(12, 140, 30, 8));
    t.edit(1255, r(45, 138, 60, 12));
    t.label(IDC_STATIC, "LUN:", r(110, 140, 20, 8));
    t.edit(1286, r(132, 138, 35, 12));
    t.button(1053, ">>", r(175, 138, 30, 14), ui::kGroup);
    t.button(1039, "<<", r(210, 138, 30, 14));
    t.label(IDC_STATIC, "Node\\LUN\t\tStatus", r(12, 156, 150, 8));
    t.listBox(1274, r(12, 166, 160, 70));
    t.button(1313, "Reset", r(180, 166, 60, 14));
    t.button(1344, "Suspend", r(180, 184, 60, 14));
    Resources::addDialog(std::move(t));
}

void addRemoteCopySet() {
    DialogTemplate t(IDD_ADD_REMOTE_COPY_SET, "Add Remote Copy Set", r(0, 0, 280, 230));
    t.label(IDC_STATIC, "Remote copy set name:", r(7, 7, 90, 8));
    t.edit(1287, r(100, 5, 60, 12));
    t.label(IDC_STATIC, "Local initiator LUN", r(7, 22, 90, 8));
    t.listBox(1273, r(7, 32, 90, 60));
    t.groupBox(IDC_STATIC, "Targets", r(105, 22, 168, 88));
    t.label(IDC_STATIC, "Target node", r(110, 34, 50, 8));
    t.edit(1285, r(110, 44, 50, 12));
    t.label(IDC_STATIC, "Target LUN", r(165, 34, 40, 8));
    t.edit(1293, r(165, 44, 30, 12));
    t.button(1294, ">>", r(200, 34, 30, 14), ui::kGroup);
    t.button(1295, "<<", r(200, 52, 30, 14));
    t.label(IDC_STATIC, "Target node/Target LUN", r(110, 62, 100, 8));
    t.listBox(1296, r(110, 72, 158, 34));
    t.groupBox(IDC_STATIC, "Operation mode", r(7, 115, 130, 52));
    t.radio(1300, "Synchronous", r(12, 127, 100, 10), ui::kGroup);
    t.radio(1301, "Asynchronous", r(12, 139, 100, 10));
    t.radio(1299, "Recovery Synchronous", r(12, 151, 100, 10), ui::kDisabled);
    t.groupBox(IDC_STATIC, "Failover mode", r(143, 115, 130, 40));
    t.radio(1297, "Manual", r(148, 127, 100, 10), ui::kGroup);
    t.radio(1298, "Automatic", r(148, 139, 100, 10), ui::kDisabled);
    t.label(IDC_STATIC, "Outstand I/O", r(7, 175, 60, 8));
    t.edit(1340, r(70, 173, 30, 12), ui::kReadOnly);
    t.spin(1339, 1340, r(100, 173, 10, 12));
    t.defaultButton(ui::IDOK, "OK", r(60, 205, 50, 14), ui::kGroup);
    t.button(ui::IDCANCEL, "Cancel", r(115, 205, 50, 14));
    t.button(1310, "Clear", r(170, 205, 50, 14));
    Resources::addDialog(std::move(t));
}

void moveInitiator() {
    DialogTemplate t(IDD_MOVE_INITIATOR, "Move Initiator", r(0, 0, 220, 120));
    t.label(IDC_STATIC, "Select the target that you wish to be the new initiator of this Remote Copy Set",
            r(7, 7, 206, 16));
    t.listBox(1317, r(7, 28, 206, 60));
    t.defaultButton(ui::IDOK, "OK", r(50, 98, 50, 14), ui::kGroup);
    t.button(ui::IDCANCEL, "Cancel", r(115, 98, 50, 14));
    Resources::addDialog(std::move(t));
}

}  // namespace

void CVirtualDisksheet::RegisterResources() {
    general();
    membership();
    settings();
    remoteCopy();
    addRemoteCopySet();
    moveInitiator();
}

}  // namespace kxwin
