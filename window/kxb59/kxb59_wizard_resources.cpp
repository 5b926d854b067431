// The dialog templates of the last two pages of Kxb59Window's Add Virtual Disk wizard.
#include "platform/ui/resources.h"
#include "window/kxb59/ids/kxb_avd_confirm_ids.h"
#include "window/kxb59/ids/kxb_avd_options_ids.h"
#include "window/kxb59/kxb59_wizard.h"
#include "window/ui/applet_resources.h"

namespace kxb59 {

namespace ui = platform::ui;
using kxwin::IDC_STATIC;
using ui::DialogTemplate;
using ui::Rect;

namespace {

// Takes the left and top corner and then a size, not a second corner: r(80, 20, 40, 12) covers x
// 80 to 120 and y 20 to 32.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// Lays out page 4. CAvdKXBOptions takes its control constants from the same id header, so a
// control the page is to reach needs its id there, not a number written here.
void optionsPage() {
    using namespace kxb_avd_options_ids;
    DialogTemplate t(IDD_AVD_KXB_OPTIONS, "Add Virtual Disk Wizard - Step 4 of 5", r(0, 0, 317, 200));
    t.label(IDC_STATIC, "Set the options to be used when creating this new virtual disk.", r(7, 7, 300, 8));
    t.label(IDC_STATIC, "Virtual disk name:", r(7, 22, 70, 8));
    t.edit(IDC_UNIT_NAME, r(80, 20, 40, 12));
    t.checkBox(IDC_WRITEBACK, "Enable writeback cache", r(7, 38, 140, 10));
    t.checkBox(IDC_READAHEAD, "Enable readahead cache", r(7, 50, 140, 10));
    t.checkBox(IDC_READ_CACHE, "Enable read cache", r(7, 62, 140, 10));
    t.checkBox(IDC_WRITE_PROTECT, "Enable write protect", r(7, 74, 140, 10));
    // The template holds both forms of the transfer size at once, and the page shows the one the
    // firmware takes. This row and the read row both have their label at y 90, and their fields
    // overlap (x 120 to 155 and x 140 to 175), so the two forms must not be visible together.
    t.label(IDC_MAX_TRANSFER_LABEL, "Maximum cached transfer blocks", r(7, 90, 110, 8));
    t.edit(IDC_MAX_TRANSFER, r(120, 88, 35, 12));
    t.label(IDC_MAX_READ_TRANSFER_LABEL, "Maximum read cached transfer blocks", r(7, 90, 130, 8));
    t.edit(IDC_MAX_READ_TRANSFER, r(140, 88, 35, 12));
    t.label(IDC_MAX_WRITE_TRANSFER_LABEL, "Maximum write cached transfer blocks", r(7, 104, 130, 8));
    t.edit(IDC_MAX_WRITE_TRANSFER, r(140, 102, 35, 12));
    t.checkBox(IDC_SAVE_CONFIGURATION, "Save controller configuration to virtual disk", r(7, 118, 180, 10));
    t.label(IDC_STATIC, "Strip size (in blocks):", r(7, 134, 80, 8));
    t.edit(IDC_STRIP_SIZE, r(90, 132, 60, 12));
    t.label(IDC_STATIC, "Replacement policy:", r(7, 150, 80, 8));
    // The height of 60 reaches past the next rows, which stand 16 units apart; as in Windows
    // dialog templates it is room for the opened list, not for the closed field.
    t.combo(IDC_POLICY, r(90, 148, 80, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Reconstruction rate:", r(7, 166, 80, 8));
    t.combo(IDC_RECONSTRUCT, r(90, 164, 80, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Copy speed:", r(175, 134, 55, 8));
    t.combo(IDC_COPY_SPEED, r(232, 132, 78, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Read source:", r(175, 150, 55, 8));
    t.combo(IDC_READ_SOURCE, r(232, 148, 78, 60), ui::kDropDown);
    // The port labels have ids of their own instead of IDC_STATIC, so that the page can show or
    // hide them together with their lists. These two lists take the default combo style, unlike
    // the four above.
    t.label(IDC_PORT1_ACCESS_LABEL, "Host Port 1 access:", r(175, 22, 70, 8));
    t.combo(IDC_PORT1_ACCESS, r(248, 20, 62, 60));
    t.label(IDC_PORT2_ACCESS_LABEL, "Host Port 2 access:", r(175, 38, 70, 8));
    t.combo(IDC_PORT2_ACCESS, r(248, 36, 62, 60));
    // The template is moved into the registry, so every control has to be added before this line.
    ui::Resources::addDialog(std::move(t));
}

void confirmPage() {
    using namespace kxb_avd_confirm_ids;
    DialogTemplate t(IDD_AVD_KXB_CONFIRM, "Add Virtual Disk Wizard - Step 5 of 5", r(0, 0, 317, 240));
    t.label(IDC_STATIC, "A virtual disk with the following characteristics will be created on the subsystem:",
            r(7, 7, 300, 8));
    // Each row gives the label's id, its text and the id of the field for the value. A label that
    // the page must reach, for instance to hide a row the level does not use, needs its own id;
    // the others share IDC_STATIC.
    const kxwin::ValueRow values[] = {
        {IDC_STATIC, "Virtual disk name:", IDC_NAME},
        {IDC_STATIC, "RAID level:", IDC_RAID_LEVEL},
        {IDC_STATIC, "Capacity:", IDC_CAPACITY},
        {IDC_STATIC, "Member devices:", IDC_MEMBER_COUNT},
        {IDC_STATIC, "Save configuration:", IDC_SAVE_CONFIGURATION},
        {IDC_STATIC, "Write protect:", IDC_WRITE_PROTECT},
        {IDC_STATIC, "Write-back cache:", IDC_WRITEBACK},
        {IDC_MAX_CACHED_LABEL, "Max cached transfer", IDC_MAX_CACHED},
        {IDC_STATIC, "Read cache:", IDC_READ_CACHE},
        {IDC_STATIC, "Readahead cache:", IDC_READAHEAD},
        {IDC_PORT1_ACCESS_LABEL, "Host Port 1 access", IDC_PORT1_ACCESS},
        {IDC_PORT2_ACCESS_LABEL, "Host Port 2 access", IDC_PORT2_ACCESS},
        {IDC_REPLACEMENT_POLICY_LABEL, "Replacement policy:", IDC_REPLACEMENT_POLICY},
        {IDC_STRIP_SIZE_LABEL, "Strip size:", IDC_STRIP_SIZE},
        {IDC_RECONSTRUCTION_RATE_LABEL, "Reconstruction rate:", IDC_RECONSTRUCTION_RATE},
        {IDC_READ_SOURCE_LABEL, "Read source:", IDC_READ_SOURCE},
        {IDC_COPY_SPEED_LABEL, "Copy speed:", IDC_COPY_SPEED},
    };
    // The seventeen rows have to end above the closing sentence at y 225 and stay left of the
    // member list at x 190, so a further row means checking those places and the page height of
    // 240.
    kxwin::AddValueRows(t, values, 20);
    t.listView(IDC_MEMBERS, r(190, 20, 120, 160), ui::kReport);
    t.label(IDC_STATIC, "If you are satisfied with these characteristics, select Finish to create the virtual disk.",
            r(7, 225, 300, 8));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace

// Has to run before the wizard opens, because pages 4 and 5 are built from the templates
// registered here.
void RegisterWizardResources() {
    optionsPage();
    confirmPage();
}

}  // namespace kxb59
