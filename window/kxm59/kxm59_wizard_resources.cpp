// The dialog templates of the last two pages of Kxm59Window's Add Virtual Disk wizard.
#include "platform/ui/resources.h"
#include "window/kxm59/ids/kxm_avd_confirm_ids.h"
#include "window/kxm59/ids/kxm_avd_options_ids.h"
#include "window/kxm59/kxm59_wizard.h"
#include "window/ui/applet_resources.h"

namespace kxm59 {

namespace ui = platform::ui;
using kxwin::IDC_STATIC;
using ui::DialogTemplate;
using ui::Rect;

namespace {

// Builds the wizard's last two pages as dialog templates and registers them with ui::Resources.
// RegisterWizardResources is the entry point: it runs one builder per page, and each fills a local
// DialogTemplate control by control, then moves it into the registry. Only layout, fixed captions
// and control ids are set here; the combo boxes get no entries and the value fields no data.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// The id namespace is opened inside the function because both pages use names such as
// IDC_WRITEBACK and IDC_STRIP_SIZE; opening both at file scope would make those names ambiguous.
void optionsPage() {
    using namespace kxm_avd_options_ids;
    using O = CAvdOptions;
    DialogTemplate t(IDD_AVD_OPTIONS, "Add Virtual Disk Wizard - Step 4 of 5", r(0, 0, 317, 240));
    t.label(IDC_STATIC, "Set the options to be used when creating this new virtual disk.", r(7, 7, 300, 8));
    t.checkBox(IDC_WRITEBACK, "Enable writeback cache", r(7, 20, 140, 10));
    t.checkBox(IDC_READAHEAD, "Enable readahead cache", r(7, 32, 140, 10));
    t.checkBox(IDC_READ_CACHE, "Enable read cache", r(7, 44, 140, 10));
    t.checkBox(IDC_WRITE_PROTECT, "Enable write protect", r(7, 56, 140, 10));
    t.label(IDC_STATIC, "Maximum cached transfer:", r(7, 70, 90, 8));
    t.edit(IDC_MAX_TRANSFER, r(100, 68, 35, 12));
    t.label(IDC_STATIC, "blocks", r(138, 70, 30, 8));
    t.checkBox(IDC_SAVE_CONFIGURATION, "Save controller configuration to virtual disk", r(7, 84, 180, 10));
    t.label(IDC_STATIC, "Strip size (in blocks):", r(7, 100, 80, 8));
    t.edit(IDC_STRIP_SIZE, r(90, 98, 60, 12));
    t.label(IDC_STATIC, "Replacement policy:", r(7, 116, 80, 8));
    // The height of 60 includes the opened list, which is why it can exceed the 16-unit step to
    // the next row.
    t.combo(IDC_POLICY, r(90, 114, 80, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Reconstruction rate:", r(7, 132, 80, 8));
    t.combo(IDC_RECONSTRUCT, r(90, 130, 80, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Copy speed:", r(175, 100, 55, 8));
    t.combo(IDC_COPY_SPEED, r(232, 98, 78, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Read source:", r(175, 116, 55, 8));
    t.combo(IDC_READ_SOURCE, r(232, 114, 78, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Host access ID:", r(175, 132, 55, 8));
    t.combo(IDC_ACCESS_ID, r(232, 130, 78, 90), ui::kDropDown);
    // Placed at the top right but added after Host access ID, so it follows that combo in control
    // order.
    t.label(IDC_STATIC, "Error Mode:", r(175, 20, 55, 8));
    t.combo(IDC_ERROR_MODE, r(232, 18, 78, 60), ui::kDropDown);
    t.groupBox(IDC_STATIC, "Host target ID and logical unit number (LUN)", r(7, 148, 303, 86));
    t.label(IDC_STATIC, "Target ID:", r(12, 160, 60, 8));
    // Eight radios per row: k = 9 gives column 1, row 1, so x = 48 and y = 182. Ids must run
    // consecutively from IDC_TARGET_0. A third row would start at 194 and run into the LUN label
    // at 198.
    for (int k = 0; k < O::kTargets; ++k)
        t.radio(IDC_TARGET_0 + k, "", r(12 + (k % 8) * 36, 170 + (k / 8) * 12, 34, 10), k == 0 ? unsigned{ui::kGroup} : 0u);
    // kGroup here ends the target radios' group, keeping the target and LUN choices independent.
    t.label(IDC_STATIC, "LUN:", r(12, 198, 60, 8), ui::kGroup);
    // A single row: l = 7 ends at x = 298, inside the group box, while a ninth radio would pass
    // the page's width of 317.
    for (int l = 0; l < O::kLuns; ++l)
        t.radio(IDC_LUN_0 + l, std::to_string(l), r(12 + l * 36, 208, 34, 10), l == 0 ? unsigned{ui::kGroup} : 0u);
    // Has no text; it is there for its kGroup flag, which closes the LUN group.
    t.label(IDC_STATIC, "", r(12, 222, 10, 8), ui::kGroup);
    ui::Resources::addDialog(std::move(t));
}

void confirmPage() {
    using namespace kxm_avd_confirm_ids;
    DialogTemplate t(IDD_AVD_CONFIRM, "Add Virtual Disk Wizard - Step 5 of 5", r(0, 0, 317, 240));
    t.label(IDC_STATIC, "A virtual disk with the following characteristics will be created on the subsystem:",
            r(7, 7, 300, 8));
    // Each row holds caption id, caption text and value id. The last five captions have their own
    // ids so that caption and value can be hidden together, as ShowAvdSetOptionFields does with id
    // pairs.
    const kxwin::ValueRow values[] = {
        {IDC_STATIC, "RAID level:", IDC_RAID_LEVEL},
        {IDC_STATIC, "Capacity:", IDC_CAPACITY},
        {IDC_STATIC, "Host access ID:", IDC_ACCESS_ID},
        {IDC_STATIC, "Save configuration:", IDC_SAVE_CONFIGURATION},
        {IDC_STATIC, "Write protect:", IDC_WRITE_PROTECT},
        {IDC_STATIC, "Member devices:", IDC_MEMBER_COUNT},
        {IDC_STATIC, "Host SCSI target ID:", IDC_TARGET_ID},
        {IDC_STATIC, "Logical unit number:", IDC_LUN},
        {IDC_STATIC, "Write-back cache:", IDC_WRITEBACK},
        {IDC_STATIC, "Max cached transfer:", IDC_MAX_CACHED},
        {IDC_STATIC, "Read cache:", IDC_READ_CACHE},
        {IDC_STATIC, "Readahead cache:", IDC_READAHEAD},
        {IDC_REPLACEMENT_POLICY_LABEL, "Replacement policy:", IDC_REPLACEMENT_POLICY},
        {IDC_STRIP_SIZE_LABEL, "Strip size:", IDC_STRIP_SIZE},
        {IDC_RECONSTRUCTION_RATE_LABEL, "Reconstruction rate:", IDC_RECONSTRUCTION_RATE},
        {IDC_READ_SOURCE_LABEL, "Read source:", IDC_READ_SOURCE},
        {IDC_COPY_SPEED_LABEL, "Copy speed:", IDC_COPY_SPEED},
    };
    kxwin::AddValueRows(t, values, 20);
    t.listView(IDC_MEMBER_LIST, r(190, 20, 120, 160), ui::kReport);
    t.label(IDC_STATIC, "If you are satisfied with these characteristics, select Finish to create the virtual disk.",
            r(7, 225, 300, 8));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace

void RegisterWizardResources() {
    optionsPage();
    confirmPage();
}

}  // namespace kxm59
