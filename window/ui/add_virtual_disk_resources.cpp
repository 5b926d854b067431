// The dialog templates of the Add Virtual Disk wizard's pages.
#include "platform/ui/resources.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/ids/avd_confirm_ids.h"
#include "window/ui/ids/avd_options_ids.h"
#include "window/ui/ids/avd_raid_level_ids.h"
#include "window/ui/ids/avd_select_devices_ids.h"
#include "window/ui/ids/avd_wiz_mode_ids.h"

namespace kxwin {

namespace ui = platform::ui;
using ui::DialogTemplate;
using ui::Rect;
using ui::Resources;

namespace {

// Builds the wizard's dialog templates in code, one function per page. Each function creates a
// template under its page's dialog id, adds the controls in order and moves the finished template
// into the shared resource table. RegisterResources runs them all, and has to do so before a page
// can be built from its template. Page classes reach controls through the ids given here, so ids
// and control kinds must match what those classes expect. Rectangles are given as position and
// size, not as two corners.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// The id namespace is opened inside each function because pages reuse names: IDC_CAPACITY, for
// example, exists for both the capacity and the confirmation page, and opening both for the whole
// file would make it ambiguous.
void raidLevelPage() {
    using namespace avd_raid_level_ids;
    // The step number and the total are fixed text in five titles, so adding or removing a step
    // means changing all of them.
    DialogTemplate t(IDD_AVD_RAID_LEVEL, "Add Virtual Disk Wizard - Step 1 of 5", r(0, 0, 317, 193));
    // IDC_STATIC is shared by many controls and can't single one out. It suits text that never
    // changes; a label that code updates needs its own id.
    t.label(IDC_STATIC, "Select the RAID level for the new virtual disk.", r(7, 7, 300, 8));
    t.groupBox(IDC_STATIC, "RAID level", r(7, 22, 300, 100));
    // kGroup on the first button opens the group, and the next four join it by lacking the flag.
    // The five captions use different access keys: S, M, T, R and I.
    t.radio(IDC_STRIPED, "&Striped device group (RAID 0)", r(17, 36, 200, 10), ui::kGroup);
    t.radio(IDC_MIRRORED, "&Mirrored device group (RAID 1)", r(17, 52, 200, 10));
    t.radio(IDC_STRIPED_MIRRORED, "S&triped mirrored device group (RAID 0+1)", r(17, 68, 200, 10));
    t.radio(IDC_STRIPED_PARITY, "Striped pa&rity device group (RAID 3/5)", r(17, 84, 200, 10));
    t.radio(IDC_INDIVIDUAL, "&Individual device (JBOD)", r(17, 100, 200, 10));
    // Starts empty, and its kGroup ends the radio group above.
    t.label(IDC_DESCRIPTION, "", r(7, 132, 300, 30), ui::kGroup);
    // The template is moved away here, so every control must have been added before this call.
    Resources::addDialog(std::move(t));
}

// Two report lists, one above the other, each with a caption and a counter that starts at "0".
void selectDevicesPage() {
    using namespace avd_select_devices_ids;
    DialogTemplate t(IDD_AVD_SELECT_DEVICES, "Add Virtual Disk Wizard - Step 2 of 5", r(0, 0, 317, 203));
    t.label(IDC_STATIC, "Select the available storage for creation of the new virtual disk.", r(7, 7, 300, 8));
    // An access key on a label goes to the next control that can take the focus. The counter in
    // between can't, so the key reaches the list; another input control placed here would take it
    // instead.
    t.label(IDC_STATIC, "&Selected devices:", r(7, 17, 80, 8));
    t.label(IDC_SELECTED_COUNT, "0", r(90, 17, 20, 8));
    t.listView(IDC_SELECTED_LIST, r(7, 28, 300, 60), ui::kReport);
    // At 16 units this label has room for two lines of text, where the one-line labels are 8 high.
    t.label(IDC_RULE, "", r(7, 92, 300, 16));
    t.label(IDC_STATIC, "&Available storage:", r(7, 112, 80, 8));
    t.label(IDC_AVAILABLE_COUNT, "0", r(90, 112, 20, 8));
    t.listView(IDC_AVAILABLE_LIST, r(7, 123, 300, 70), ui::kReport);
    Resources::addDialog(std::move(t));
}

// The template for CAvdCapacity, whose data exchange fills the level and maximum labels left empty
// here.
void capacityPage() {
    using namespace avd_capacity_ids;
    DialogTemplate t(IDD_AVD_CAPACITY, "Add Virtual Disk Wizard - Step 3 of 5", r(0, 0, 317, 193));
    t.label(IDC_STATIC, "Set the capacity for the new virtual disk.", r(7, 7, 300, 8));
    t.label(IDC_STATIC,
            "Based on the RAID level and devices you have selected, the capacity available for the new virtual "
            "disk is displayed below.",
            r(7, 20, 300, 16));
    t.label(IDC_STATIC, "Selected RAID level:", r(7, 42, 80, 8));
    t.label(IDC_RAID_LEVEL, "", r(90, 42, 200, 8));
    t.groupBox(IDC_STATIC, "Set virtual disk capacity", r(7, 58, 300, 100));
    t.label(IDC_STATIC, "Specify a capacity within this range:", r(17, 72, 200, 8));
    t.label(IDC_STATIC, "Minimum capacity:", r(17, 86, 80, 8));
    // Fixed text that has to agree with kMinimumBlocks, the limit the page enforces on Next.
    t.label(IDC_STATIC, "1 MB", r(100, 86, 60, 8));
    t.label(IDC_STATIC, "Maximum capacity:", r(17, 100, 80, 8));
    t.label(IDC_MAXIMUM, "", r(100, 100, 60, 8));
    // The unit is a separate label because the number beside it comes from Megabytes, which writes
    // none.
    t.label(IDC_STATIC, "MB", r(162, 100, 20, 8));
    t.label(IDC_STATIC, "&Capacity for virtual disk:", r(17, 120, 90, 8));
    // Follows its caption directly, so the caption's access key leads to this edit.
    t.edit(IDC_CAPACITY, r(110, 118, 60, 12));
    t.label(IDC_STATIC, "MB", r(172, 120, 20, 8));
    Resources::addDialog(std::move(t));
}

// The template for CAvdReferenceOptions. It holds the controls for both kinds of firmware and for
// multibus as well as other subsystems; the page hides what doesn't apply.
void optionsPage() {
    using namespace avd_options_ids;
    DialogTemplate t(IDD_AVD_OPTIONS, "Add Virtual Disk Wizard - Step 4 of 5", r(0, 0, 317, 230));
    t.label(IDC_STATIC, "Set the options to be used when creating this new virtual disk.", r(7, 7, 300, 8));
    t.groupBox(IDC_STATIC, "Virtual Disk Name", r(7, 18, 150, 28));
    t.label(IDC_STATIC, "Name ( i.e..D0 - D199 ) :", r(12, 30, 90, 8));
    t.edit(IDC_NAME, r(105, 28, 40, 12));
    t.checkBox(IDC_WRITEBACK, "Enable writeback cache", r(7, 52, 140, 10));
    t.checkBox(IDC_READAHEAD, "Enable readahead cache", r(7, 64, 140, 10));
    t.checkBox(IDC_READ_CACHE, "Enable read cache", r(7, 76, 140, 10));
    t.checkBox(IDC_WRITE_PROTECT, "Enable writeprotect", r(7, 88, 140, 10));
    t.label(IDC_MAX_CACHED_LABEL, "Maximum cached transfer blocks:", r(7, 102, 110, 8));
    t.edit(IDC_MAX_CACHED, r(120, 100, 35, 12));
    // Placed exactly over the single limit above, since EnableOptionControls shows one or the
    // other. Moving one pair means moving the other with it.
    t.label(IDC_MAX_READ_CACHED_LABEL, "Maximum Read cached transfer blocks:", r(7, 102, 110, 8));
    t.edit(IDC_MAX_READ_CACHED, r(120, 100, 35, 12));
    t.label(IDC_MAX_WRITE_CACHED_LABEL, "Maximum Write cached transfer blocks:", r(7, 116, 110, 8));
    t.edit(IDC_MAX_WRITE_CACHED, r(120, 114, 35, 12));
    t.groupBox(IDC_STATIC, "Host access ", r(165, 18, 145, 90));
    t.radio(IDC_ACCESS_ALL, "All", r(170, 30, 40, 10), ui::kGroup);
    t.radio(IDC_ACCESS_NONE, "None", r(215, 30, 40, 10));
    t.radio(IDC_ACCESS_SELECTIVE, "Selective", r(260, 30, 45, 10));
    // Must allow multiple selection: several hosts can have access, and OnAccess selects or
    // deselects all entries at once, which a single-selection list box doesn't support.
    t.listBox(IDC_ACCESS_LIST, r(170, 44, 135, 60), ui::kMultiSel);
    // kGroup here closes the access button group, which the list box between them did not end.
    t.checkBox(IDC_SAVE_CONFIGURATION, "Save controller configuration to virtual disk", r(7, 134, 200, 10), ui::kGroup);
    t.label(IDC_STATIC, "Replacement policy:", r(7, 150, 80, 8));
    // The height of 60 includes the opened list. Sorting makes the order in which OnInitDialog
    // adds items irrelevant: BEST_FIT, BEST_PERFORMANCE, NOPOLICY.
    t.combo(IDC_REPLACEMENT_POLICY, r(90, 148, 80, 60), ui::kDropDown | ui::kSorted);
    t.label(IDC_STATIC, "Strip size (in blocks):", r(7, 166, 80, 8));
    t.edit(IDC_STRIP_SIZE, r(90, 164, 60, 12));
    t.label(IDC_STATIC, "Reconstruction rate:", r(7, 182, 80, 8));
    t.combo(IDC_RECONSTRUCTION_RATE, r(90, 180, 80, 60), ui::kDropDown | ui::kSorted);
    t.label(IDC_STATIC, "Read source:", r(175, 150, 60, 8));
    t.combo(IDC_READ_SOURCE, r(235, 148, 75, 60), ui::kDropDown | ui::kSorted);
    t.label(IDC_COPY_SPEED_LABEL, "Copy speed:", r(175, 166, 60, 8));
    t.combo(IDC_COPY_SPEED, r(235, 164, 75, 60), ui::kDropDown | ui::kSorted);
    // Has its own id, unlike the other boxes, so that InitPreferredPath can hide it along with its
    // buttons.
    t.groupBox(IDC_PATH_GROUP, "Preferred Path", r(175, 180, 135, 44));
    t.radio(IDC_PATH_NONE, "None", r(180, 192, 60, 10), ui::kGroup);
    t.radio(IDC_PATH_THIS, "This Controller", r(180, 202, 80, 10));
    t.radio(IDC_PATH_OTHER, "Other Controller", r(180, 212, 80, 10));
    Resources::addDialog(std::move(t));
}

// Shows the collected values read-only: a column of captions and values on the left, and path,
// hosts and member devices from x 190 on the right.
void confirmPage() {
    using namespace avd_confirm_ids;
    DialogTemplate t(IDD_AVD_CONFIRM, "Add Virtual Disk Wizard - Step 5 of 5", r(0, 0, 317, 230));
    t.label(IDC_STATIC, "A virtual disk with the following characteristics will be created on the subsystem:",
            r(7, 7, 300, 8));
    // Each row gives the caption's id, its text and the value's id. Captions with an id of their
    // own can be addressed separately at run time; those with IDC_STATIC can't.
    const ValueRow values[] = {
        {IDC_STATIC, "RAID level:", IDC_RAID_LEVEL},
        {IDC_STATIC, "Capacity:", IDC_CAPACITY},
        {IDC_STATIC, "Save configuration:", IDC_SAVE_CONFIGURATION},
        {IDC_STATIC, "Member devices:", IDC_MEMBER_COUNT},
        {IDC_MAX_CACHED_LABEL, "Max cached transfer:", IDC_MAX_CACHED},
        {IDC_STATIC, "Virtual Disk Name:", IDC_NAME},
        {IDC_STATIC, "Write-back cache:", IDC_WRITEBACK},
        {IDC_STATIC, "Readahead cache:", IDC_READAHEAD},
        {IDC_STATIC, "Read cache:", IDC_READ_CACHE},
        {IDC_STATIC, "Write protect", IDC_WRITE_PROTECT},
        {IDC_REPLACEMENT_POLICY_LABEL, "Replacement policy:", IDC_REPLACEMENT_POLICY},
        {IDC_READ_SOURCE_LABEL, "Read source:", IDC_READ_SOURCE},
        {IDC_STRIP_SIZE_LABEL, "Strip size:", IDC_STRIP_SIZE},
        {IDC_COPY_SPEED_LABEL, "Copy speed:", IDC_COPY_SPEED},
        {IDC_RECONSTRUCTION_RATE_LABEL, "Reconstruction rate:", IDC_RECONSTRUCTION_RATE},
    };
    // The returned position is where the next line goes, so the alias line moves along when rows
    // are added or removed.
    const int y = AddValueRows(t, values, 20);
    t.label(IDC_STATIC, "Lun ID Alias", r(7, y, 90, 8));
    t.label(IDC_HOST_ACCESS, "NONE", r(100, y, 80, 8));
    t.label(IDC_PATH_LABEL, "Preferred Path", r(190, 20, 60, 8));
    t.label(IDC_PATH, "", r(250, 20, 60, 8));
    t.label(IDC_STATIC, "Host access:", r(190, 34, 60, 8));
    t.listBox(IDC_ACCESS_LIST, r(190, 44, 120, 40));
    t.listView(IDC_MEMBER_LIST, r(190, 90, 120, 80), ui::kReport);
    t.label(IDC_STATIC, "If you are satisfied with these characteristics, select Finish to create the virtual disk.",
            r(7, 215, 300, 8));
    Resources::addDialog(std::move(t));
}

// The mode choice stands outside the numbered steps, so its title has no step count.
void wizModePage() {
    using namespace avd_wiz_mode_ids;
    DialogTemplate t(IDD_AVD_WIZ_MODE, "Add Virtual Disk Wizard", r(0, 0, 317, 193));
    t.radio(IDC_ADVANCED, "Advanced mode", r(17, 40, 200, 10), ui::kGroup);
    t.radio(IDC_BASIC, "Basic mode", r(17, 56, 200, 10));
    // Shown above the buttons but added after them, so that its kGroup closes their group.
    t.label(IDC_SUBSYSTEM, "", r(17, 20, 200, 8), ui::kGroup);
    Resources::addDialog(std::move(t));
}

}  // namespace

// The page functions are local to this source file, so their templates are registered through this
// method. A new page function has to be called here as well, or its dialog id has no template.
void CAddVirtualDiskSheet::RegisterResources() {
    raidLevelPage();
    selectDevicesPage();
    capacityPage();
    optionsPage();
    confirmPage();
    wizModePage();
}

}  // namespace kxwin
