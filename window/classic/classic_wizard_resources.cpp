// The dialog templates of the last two pages of the older generation's Add Virtual Disk wizard,
// and of its mode page, which the wizard never shows.
#include "platform/ui/resources.h"
#include "window/classic/classic_wizard.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/avd_wiz_mode_ids.h"

namespace classic {

namespace ui = platform::ui;
using kxwin::IDC_STATIC;
using ui::DialogTemplate;
using ui::Rect;

namespace {

// Takes position and size, not the far corner, so every rectangle below reads x, y, width, height.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// Takes the control numbers from the page class itself, so the template and the code that reads it
// cannot drift apart.
void optionsPage(bool accessIdEnabled) {
    using O = CAvdKXNOptions;
    DialogTemplate t(IDD_AVD_KXN_OPTIONS, "Add Virtual Disk Wizard - Step 4 of 5", r(0, 0, 317, 200));
    t.label(IDC_STATIC, "Set the options to be used when creating this new virtual disk.", r(7, 7, 300, 8));
    t.groupBox(IDC_STATIC, "BRTP Unit Name", r(7, 18, 150, 28));
    t.label(IDC_STATIC, "Name ( i.e..D0 - D4094 ) :", r(12, 30, 90, 8));
    // The template sets no length; the page limits the name to five characters in its data
    // exchange.
    t.edit(O::kUnitName, r(105, 28, 40, 12));
    t.checkBox(O::kWriteback, "Enable writeback cache", r(7, 52, 140, 10));
    t.label(IDC_STATIC, "Maximum cached transfer:", r(7, 66, 90, 8));
    t.edit(O::kMaxTransfer, r(100, 64, 35, 12));
    t.label(IDC_STATIC, "blocks", r(138, 66, 30, 8));
    // The same style goes to the caption and the list. The page later switches only the list,
    // through EnableOwnControls, while the caption keeps the look chosen here.
    const unsigned access = accessIdEnabled ? 0u : unsigned{ui::kDisabled};
    t.label(IDC_STATIC, "Host access ID:", r(175, 30, 55, 8), access);
    // Left unsorted, unlike the lists below: sorted as text, "10" would come before "2".
    t.combo(O::kAccessId, r(232, 28, 78, 90), ui::kDropDown | access);
    // The line break in the caption is why this box is 20 high, twice the height of the write-back
    // box.
    t.checkBox(O::kSaveConfiguration, "Save controller configuration\nto virtual disk", r(175, 50, 135, 20));
    t.label(IDC_STATIC, "Replacement policy:", r(7, 100, 80, 8));
    // A sorted list places entries by their text, so an entry's position need not be the order in
    // which it was added. Code that works with this list should go by text, not by a fixed index.
    t.combo(O::kPolicy, r(90, 98, 80, 60), ui::kDropDown | ui::kSorted);
    t.label(IDC_STATIC, "Read source:", r(7, 116, 80, 8));
    t.combo(O::kReadSource, r(90, 114, 80, 60), ui::kDropDown | ui::kSorted);
    t.label(IDC_STATIC, "Strip size (in blocks):", r(175, 100, 75, 8));
    t.edit(O::kStripSize, r(252, 98, 58, 12));
    t.label(IDC_STATIC, "Copy speed:", r(175, 116, 75, 8));
    t.combo(O::kCopySpeed, r(252, 114, 58, 60), ui::kDropDown | ui::kSorted);
    t.label(IDC_STATIC, "Reconstruction rate:", r(175, 132, 75, 8));
    t.combo(O::kReconstruct, r(252, 130, 58, 60), ui::kDropDown | ui::kSorted);
    ui::Resources::addDialog(std::move(t));
}

void confirmPage() {
    using namespace avd_kxn_confirm_ids;
    // The control numbers used here are those that kConfirmControls and ExchangeOwnTexts address;
    // a field dropped from the template has to be dropped there too.
    DialogTemplate t(IDD_AVD_KXN_CONFIRM, "Add Virtual Disk Wizard - Step 5 of 5", r(0, 0, 317, 220));
    t.label(IDC_STATIC, "A virtual disk with the following characteristics will be created on the subsystem:",
            r(7, 7, 300, 8));
    t.groupBox(IDC_STATIC, "Characteristics", r(7, 18, 303, 180));
    // Rows that always apply share the static number for their captions. The last five have
    // captions with their own numbers, paired with the same value fields as in kConfirmControls,
    // so a row can be handled as a whole.
    const kxwin::ValueRow values[] = {
        {IDC_STATIC, "BRTP Unit Name:", IDC_UNIT_NAME},
        {IDC_STATIC, "RAID level:", IDC_RAID_LEVEL},
        {IDC_STATIC, "Capacity:", IDC_CAPACITY},
        {IDC_STATIC, "Member devices:", IDC_MEMBER_COUNT},
        {IDC_STATIC, "Save configuration:", IDC_SAVE_CONFIGURATION},
        {IDC_STATIC, "Write-back cache:", IDC_WRITEBACK},
        {IDC_STATIC, "Max cached transfer:", IDC_MAX_CACHED},
        {IDC_STATIC, "Host access ID:", IDC_ACCESS_ID},
        {IDC_STRIP_SIZE_LABEL, "Strip size:", IDC_STRIP_SIZE},
        {IDC_COPY_SPEED_LABEL, "Copy speed:", IDC_COPY_SPEED},
        {IDC_READ_SOURCE_LABEL, "Read source:", IDC_READ_SOURCE},
        {IDC_REPLACEMENT_POLICY_LABEL, "Replacement policy:", IDC_REPLACEMENT_POLICY},
        {IDC_RECONSTRUCTION_RATE_LABEL, "Reconstruction rate:", IDC_RECONSTRUCTION_RATE},
    };
    // Thirteen rows, 12 apart from 30 on, put the last at 174, inside the box that ends at 198.
    // Two more rows would still start within it, a third would not.
    kxwin::AddValueRows(t, values, 30, {.x = 12, .captionWidth = 85, .step = 12});
    // The list starts at 185, so captions and values share the space from 12 up to there.
    t.listView(IDC_MEMBER_LIST, r(185, 30, 120, 160), ui::kReport);
    t.label(IDC_STATIC, "If you are satisfied with these characteristics, select Finish to create the virtual disk.",
            r(7, 204, 300, 8));
    ui::Resources::addDialog(std::move(t));
}

void wizModePage() {
    using namespace kxwin::avd_wiz_mode_ids;
    DialogTemplate t(kxwin::IDD_AVD_WIZ_MODE, "Add Virtual Disk Wizard", r(0, 0, 317, 193));
    t.label(IDC_STATIC, "This wizard assists you in adding a new virtual disk on this controller.", r(7, 7, 300, 8));
    t.label(IDC_STATIC, "Subsystem:", r(17, 22, 45, 8));
    t.label(IDC_SUBSYSTEM, "", r(65, 22, 150, 8));
    // Hidden, but still created, so its number stays valid for code that addresses it.
    t.label(IDC_SYSTEM, "", r(65, 32, 150, 8), ui::kHidden);
    // The group style stands on the first button only, which makes the two buttons one group where
    // choosing one clears the other.
    t.radio(IDC_ADVANCED, "Allows advanced users to select more details and devices for the new virtual disk.",
            r(17, 48, 290, 10), ui::kGroup);
    t.radio(IDC_BASIC, "Basic mode", r(17, 64, 200, 10), ui::kDisabled);
    ui::Resources::addDialog(std::move(t));
}

}  // namespace

// The flag reaches the options page alone. Each helper builds and registers its own template, so
// none depends on another having run.
void RegisterWizardResources(bool accessIdEnabled) {
    optionsPage(accessIdEnabled);
    confirmPage();
    wizModePage();
}

}  // namespace classic
