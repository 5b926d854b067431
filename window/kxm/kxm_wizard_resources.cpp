// The dialog templates of the last two pages of KxmWindow's Add Virtual Disk wizard.
#include "platform/ui/resources.h"
#include "window/kxm/ids/kxm_avd_options_ids.h"
#include "window/kxm/kxm_wizard.h"
#include "window/kxm59/ids/kxm_avd_confirm_ids.h"
#include "window/ui/applet_resources.h"

namespace kxm {

namespace ui = platform::ui;
using kxwin::IDC_STATIC;
using ui::DialogTemplate;
using ui::Rect;

namespace {

// Takes a width and a height, not a right and bottom edge.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// Builds step 4 under Kxm59Window's dialog number, so the inherited page code finds this layout.
// The control numbers must stay those that the assertions in kxm_wizard.cpp compare.
void optionsPage() {
    using namespace kxm_avd_options_ids;
    DialogTemplate t(kxm59::IDD_AVD_OPTIONS, "Add Virtual Disk Wizard - Step 4 of 5", r(0, 0, 317, 200));
    t.label(IDC_STATIC, "Set the options to be used when creating this new virtual disk.", r(7, 7, 300, 8));
    t.checkBox(IDC_WRITEBACK, "Enable writeback cache", r(7, 20, 140, 10));
    t.checkBox(IDC_SAVE_CONFIGURATION, "Save controller configuration to virtual disk", r(7, 32, 180, 10));
    t.label(IDC_STATIC, "Maximum cached transfer:", r(7, 46, 90, 8));
    // An edit or combo box starts 2 units above its label, here 44 against 46, so that the two
    // texts line up; keep the offset when moving a row.
    t.edit(IDC_MAX_TRANSFER, r(100, 44, 35, 12));
    t.label(IDC_STATIC, "blocks", r(138, 46, 30, 8));
    t.label(IDC_STATIC, "Strip size (in blocks):", r(7, 62, 80, 8));
    t.edit(IDC_STRIP_SIZE, r(90, 60, 60, 12));
    t.label(IDC_STATIC, "Replacement policy:", r(7, 78, 80, 8));
    // The height of 60 covers the opened list as well, as is usual in Windows dialog templates.
    // That is why it may reach past the next combo box, which starts only 16 units lower.
    t.combo(IDC_POLICY, r(90, 76, 80, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Reconstruction rate:", r(7, 94, 80, 8));
    t.combo(IDC_RECONSTRUCT, r(90, 92, 80, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Copy speed:", r(175, 62, 55, 8));
    t.combo(IDC_COPY_SPEED, r(232, 60, 78, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Read source:", r(175, 78, 55, 8));
    t.combo(IDC_READ_SOURCE, r(232, 76, 78, 60), ui::kDropDown);
    t.label(IDC_STATIC, "Host access ID:", r(175, 94, 55, 8));
    t.combo(IDC_ACCESS_ID, r(232, 92, 78, 90), ui::kDropDown);
    t.groupBox(IDC_STATIC, "Host target ID and logical unit number (LUN)", r(7, 112, 303, 80));
    t.label(IDC_STATIC, "Target ID:", r(12, 124, 60, 8));
    // Button k must have the number IDC_TARGET_0 + k, as the page reaches the row from its first
    // number. The captions stay empty here because they depend on the controller's target list.
    // With a step of 36 the eighth button starts at 12 + 7 * 36 = 264 and ends at 298, inside the
    // group box's right edge at 310.
    for (int k = 0; k < CAvdOptions::kTargets; ++k)
        t.radio(IDC_TARGET_0 + k, "", r(12 + k * 36, 134, 34, 10), k == 0 ? unsigned{ui::kGroup} : 0u);
    // The group flag ends the run of target buttons, so choosing a LUN doesn't clear the chosen
    // target.
    t.label(IDC_STATIC, "LUN:", r(12, 150, 60, 8), ui::kGroup);
    // Numbered and placed like the targets, but with fixed captions: LUN 3 stands at 12 + 3 * 36 =
    // 120. Only the first button opens a group, which makes the row one exclusive choice.
    for (int l = 0; l < CAvdOptions::kLuns; ++l)
        t.radio(IDC_LUN_0 + l, std::to_string(l), r(12 + l * 36, 160, 34, 10), l == 0 ? unsigned{ui::kGroup} : 0u);
    // An empty label whose group flag closes the run of LUN buttons.
    t.label(IDC_STATIC, "", r(12, 176, 10, 8), ui::kGroup);
    ui::Resources::addDialog(std::move(t));
}

// Builds step 5, also under Kxm59Window's dialog number, with no rows for read cache, read-ahead
// or write protection, matching the numbers cleared in confirmControls.
void confirmPage() {
    using namespace kxm59::kxm_avd_confirm_ids;
    DialogTemplate t(kxm59::IDD_AVD_CONFIRM, "Add Virtual Disk Wizard - Step 5 of 5", r(0, 0, 317, 200));
    t.label(IDC_STATIC, "A virtual disk with the following characteristics will be created on the subsystem:",
            r(7, 7, 300, 8));
    // Each row gives the caption's number, its text and the value's number. Five captions have
    // numbers of their own, so code can address them separately; the others share IDC_STATIC and
    // can't be told apart by number.
    const kxwin::ValueRow values[] = {
        {IDC_STATIC, "RAID level:", IDC_RAID_LEVEL},
        {IDC_STATIC, "Host SCSI target ID:", IDC_TARGET_ID},
        {IDC_STATIC, "Logical unit number:", IDC_LUN},
        {IDC_STATIC, "Capacity:", IDC_CAPACITY},
        {IDC_STATIC, "Save configuration:", IDC_SAVE_CONFIGURATION},
        {IDC_STATIC, "Host access ID:", IDC_ACCESS_ID},
        {IDC_STATIC, "Write-back cache:", IDC_WRITEBACK},
        {IDC_STATIC, "Max cached transfer:", IDC_MAX_CACHED},
        {IDC_REPLACEMENT_POLICY_LABEL, "Replacement policy:", IDC_REPLACEMENT_POLICY},
        {IDC_READ_SOURCE_LABEL, "Read source:", IDC_READ_SOURCE},
        {IDC_STRIP_SIZE_LABEL, "Strip size:", IDC_STRIP_SIZE},
        {IDC_COPY_SPEED_LABEL, "Copy speed:", IDC_COPY_SPEED},
        {IDC_RECONSTRUCTION_RATE_LABEL, "Reconstruction rate:", IDC_RECONSTRUCTION_RATE},
        {IDC_STATIC, "Member devices:", IDC_MEMBER_COUNT},
    };
    kxwin::AddValueRows(t, values, 20);
    // Starts at 190, to the right of the value rows, and ends at 160, above the closing sentence
    // at 185.
    t.listView(IDC_MEMBER_LIST, r(190, 20, 120, 140), ui::kReport);
    t.label(IDC_STATIC, "If you are satisfied with these characteristics, select Finish to create the virtual disk.",
            r(7, 185, 300, 8));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace

// Must run before the wizard opens, and after any registration of Kxm59Window's templates, because
// both use the same dialog numbers.
void RegisterWizardResources() {
    optionsPage();
    confirmPage();
}

}  // namespace kxm
