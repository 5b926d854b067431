// The dialog templates of the Add Virtual Disk wizard's pages.
#include "platform/ui/resources.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_resources.h"

namespace kxwin {

namespace ui = platform::ui;
using ui::DialogTemplate;
using ui::Rect;
using ui::Resources;

namespace {

Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

void raidLevelPage() {
    DialogTemplate t(IDD_AVD_RAID_LEVEL, "Add Virtual Disk Wizard - Step 1 of 5", r(0, 0, 317, 193));
    t.label(IDC_STATIC, "Select the RAID level for the new virtual disk.", r(7, 7, 300, 8));
    t.groupBox(IDC_STATIC, "RAID level", r(7, 22, 300, 100));
    t.radio(1009, "&Striped device group (RAID 0)", r(17, 36, 200, 10), ui::kGroup);
    t.radio(1010, "&Mirrored device group (RAID 1)", r(17, 52, 200, 10));
    t.radio(1008, "S&triped mirrored device group (RAID 0+1)", r(17, 68, 200, 10));
    t.radio(1005, "Striped pa&rity device group (RAID 3/5)", r(17, 84, 200, 10));
    t.radio(1006, "&Individual device (JBOD)", r(17, 100, 200, 10));
    t.label(1027, "", r(7, 132, 300, 30), ui::kGroup);
    Resources::addDialog(std::move(t));
}

void selectDevicesPage() {
    DialogTemplate t(IDD_AVD_SELECT_DEVICES, "Add Virtual Disk Wizard - Step 2 of 5", r(0, 0, 317, 193));
    t.label(IDC_STATIC, "&Selected devices:", r(7, 7, 80, 8));
    t.label(1164, "0", r(90, 7, 20, 8));
    t.listView(1272, r(7, 18, 300, 60), ui::kReport);
    t.label(1048, "", r(7, 82, 300, 16));
    t.label(IDC_STATIC, "&Available storage:", r(7, 102, 80, 8));
    t.label(1165, "0", r(90, 102, 20, 8));
    t.listView(1271, r(7, 113, 300, 70), ui::kReport);
    Resources::addDialog(std::move(t));
}

void capacityPage() {
    DialogTemplate t(IDD_AVD_CAPACITY, "Add Virtual Disk Wizard - Step 3 of 5", r(0, 0, 317, 193));
    t.label(IDC_STATIC, "Set the capacity for the new virtual disk.", r(7, 7, 300, 8));
    t.label(IDC_STATIC,
            "Based on the RAID level and devices you have selected, the capacity available for the new virtual "
            "disk is displayed below.",
            r(7, 20, 300, 16));
    t.label(IDC_STATIC, "Selected RAID level:", r(7, 42, 80, 8));
    t.label(1040, "", r(90, 42, 200, 8));
    t.groupBox(IDC_STATIC, "Set virtual disk capacity", r(7, 58, 300, 100));
    t.label(IDC_STATIC, "Specify a capacity within this range:", r(17, 72, 200, 8));
    t.label(IDC_STATIC, "Minimum capacity:", r(17, 86, 80, 8));
    t.label(IDC_STATIC, "1 MB", r(100, 86, 60, 8));
    t.label(IDC_STATIC, "Maximum capacity:", r(17, 100, 80, 8));
    t.label(1094, "", r(100, 100, 60, 8));
    t.label(IDC_STATIC, "MB", r(162, 100, 20, 8));
    t.label(IDC_STATIC, "&Capacity for virtual disk:", r(17, 120, 90, 8));
    t.edit(1027, r(110, 118, 60, 12));
    t.label(IDC_STATIC, "MB", r(172, 120, 20, 8));
    Resources::addDialog(std::move(t));
}

void optionsPage() {
    DialogTemplate t(IDD_AVD_OPTIONS, "Add Virtual Disk Wizard - Step 4 of 5", r(0, 0, 317, 230));
    t.label(IDC_STATIC, "Set the options to be used when creating this new virtual disk.", r(7, 7, 300, 8));
    t.groupBox(IDC_STATIC, "Virtual Disk Name", r(7, 18, 150, 28));
    t.label(IDC_STATIC, "Name ( i.e..D0 - D199 ) :", r(12, 30, 90, 8));
    t.edit(1342, r(105, 28, 40, 12));
    t.checkBox(1325, "Enable writeback cache", r(7, 52, 140, 10));
    t.checkBox(1332, "Enable readahead cache", r(7, 64, 140, 10));
    t.checkBox(1333, "Enable read cache", r(7, 76, 140, 10));
    t.checkBox(1334, "Enable writeprotect", r(7, 88, 140, 10));
    t.label(1382, "Maximum cached transfer blocks:", r(7, 102, 110, 8));
    t.edit(1323, r(120, 100, 35, 12));
    t.label(1383, "Maximum Read cached transfer blocks:", r(7, 102, 110, 8));
    t.edit(1336, r(120, 100, 35, 12));
    t.label(1384, "Maximum Write cached transfer blocks:", r(7, 116, 110, 8));
    t.edit(1337, r(120, 114, 35, 12));
    t.groupBox(IDC_STATIC, "Host access ", r(165, 18, 145, 90));
    t.radio(1331, "All", r(170, 30, 40, 10), ui::kGroup);
    t.radio(1335, "None", r(215, 30, 40, 10));
    t.radio(1290, "Selective", r(260, 30, 45, 10));
    t.listBox(1283, r(170, 44, 135, 60), ui::kMultiSel);
    t.checkBox(1330, "Save controller configuration to virtual disk", r(7, 134, 200, 10), ui::kGroup);
    t.label(IDC_STATIC, "Replacement policy:", r(7, 150, 80, 8));
    t.combo(1329, r(90, 148, 80, 60), ui::kDropDown | ui::kSorted);
    t.label(IDC_STATIC, "Strip size (in blocks):", r(7, 166, 80, 8));
    t.edit(1324, r(90, 164, 60, 12));
    t.label(IDC_STATIC, "Reconstruction rate:", r(7, 182, 80, 8));
    t.combo(1328, r(90, 180, 80, 60), ui::kDropDown | ui::kSorted);
    t.label(IDC_STATIC, "Read source:", r(175, 150, 60, 8));
    t.combo(1327, r(235, 148, 75, 60), ui::kDropDown | ui::kSorted);
    t.label(1041, "Copy speed:", r(175, 166, 60, 8));
    t.combo(1326, r(235, 164, 75, 60), ui::kDropDown | ui::kSorted);
    t.groupBox(1322, "Preferred Path", r(175, 180, 135, 44));
    t.radio(1320, "None", r(180, 192, 60, 10), ui::kGroup);
    t.radio(1321, "This Controller", r(180, 202, 80, 10));
    t.radio(1289, "Other Controller", r(180, 212, 80, 10));
    Resources::addDialog(std::move(t));
}

void confirmPage() {
    DialogTemplate t(IDD_AVD_CONFIRM, "Add Virtual Disk Wizard - Step 5 of 5", r(0, 0, 317, 230));
    t.label(IDC_STATIC, "A virtual disk with the following characteristics will be created on the subsystem:",
            r(7, 7, 300, 8));
    struct Value {
        int caption;
        const char* text;
        int value;
    };
    const Value values[] = {
        {IDC_STATIC, "RAID level:", 1311},       {IDC_STATIC, "Capacity:", 1306},
        {IDC_STATIC, "Save configuration:", 1308}, {IDC_STATIC, "Member devices:", 1317},
        {1385, "Max cached transfer:", 1310},    {IDC_STATIC, "Virtual Disk Name:", 1305},
        {IDC_STATIC, "Write-back cache:", 1315}, {IDC_STATIC, "Readahead cache:", 1323},
        {IDC_STATIC, "Read cache:", 1324},       {IDC_STATIC, "Write protect", 1325},
        {1320, "Replacement policy:", 1313},     {1322, "Read source:", 1312},
        {1318, "Strip size:", 1307},             {1321, "Copy speed:", 1309},
        {1319, "Reconstruction rate:", 1314},
    };
    int y = 20;
    for (const Value& v : values) {
        t.label(v.caption, v.text, r(7, y, 90, 8));
        t.label(v.value, "", r(100, y, 80, 8));
        y += 10;
    }
    t.label(IDC_STATIC, "Lun ID Alias", r(7, y, 90, 8));
    t.label(1326, "NONE", r(100, y, 80, 8));
    t.label(1327, "Preferred Path", r(190, 20, 60, 8));
    t.label(1328, "", r(250, 20, 60, 8));
    t.label(IDC_STATIC, "Host access:", r(190, 34, 60, 8));
    t.listBox(1284, r(190, 44, 120, 40));
    t.listView(1303, r(190, 90, 120, 80), ui::kReport);
    t.label(IDC_STATIC, "If you are satisfied with these characteristics, select Finish to create the virtual disk.",
            r(7, 215, 300, 8));
    Resources::addDialog(std::move(t));
}

void wizModePage() {
    DialogTemplate t(IDD_AVD_WIZ_MODE, "Add Virtual Disk Wizard", r(0, 0, 317, 193));
    t.radio(1055, "Advanced mode", r(17, 40, 200, 10), ui::kGroup);
    t.radio(1054, "Basic mode", r(17, 56, 200, 10));
    t.label(1120, "", r(17, 20, 200, 8), ui::kGroup);
    Resources::addDialog(std::move(t));
}

}  // namespace

void CAddVirtualDiskSheet::RegisterResources() {
    raidLevelPage();
    selectDevicesPage();
    capacityPage();
    optionsPage();
    confirmPage();
    wizModePage();
}

}  // namespace kxwin
