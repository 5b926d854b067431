// Pages 2, 4 and 5 of the older generation's Add Virtual Disk wizard and its modal run.
#include "window/classic/classic_wizard.h"

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "window/command/subsystem_helper.h"
#include "window/kxb59/kxb59_wizard.h"

namespace classic {

namespace ui = platform::ui;
using platform::iequals;

namespace {

// Only the exact family "48" passes, not the families above it, unlike the temperature test of the
// main view.
bool family48(const std::string& family) { return iequals(family, "48"); }

}  // namespace

// ---------------------------------------------------------------- page 2

CAvdSelectDevices::PartitionRules CAvdSelectDevices::Rules() const {
    // The family is read from the controller at each call, so the number of free space entries
    // follows the subsystem in use.
    PartitionRules rules;
    rules.freeSpaceTakesItsNumber = true;
    rules.freeSpaceSlots = family48(ThisControllerField("Controller_Family")) ? 8 : 4;
    // Free space ahead of every numbered partition of its container is the container's
    // first; a number carried over from another container would not be.
    rules.numberPerContainer = true;
    rules.emptyCapacity = "0.00 Bytes";
    return rules;
}

kxwin::CAvdSelectDevices::Maximum CAvdSelectDevices::MaximumSelection(int level) const {
    switch (level) {
    case kxwin::kRaid0:
    case kxwin::kRaid35: return {14, "Your selections must be 14 or less devices."};
    case kxwin::kRaid10: return {28, "Your selections must be 28 or less devices."};
    // The remaining levels keep the KXM59 family's own limits and messages.
    default: return kxm59::CAvdSelectDevices::MaximumSelection(level);
    }
}

void CAvdSelectDevices::ClearChoice() {
    // Without the helper there is no pending result to empty.
    kxwin::CSubsystemHelper* helper = Helper();
    if (!helper) return;
    kxwin::CUnitRecord& unit = helper->PendingUnit();
    kxwin::CStorageSetRecord& set = helper->PendingStorageSet();
    unit.Set("Unit_Name_Start", "");
    unit.Set("Unit_Partition", "");
    set.Set("Set_Type", "");
    set.Set("Set_State", "");
    const int usedBy = set.GroupOf("Set_UsedBy_Num");
    // The host target is a cell of a repeating group, so it is blanked only if the group has a
    // first row; no row is added just to hold an empty text.
    if (set.Rows(usedBy) > 0) set.SetCell(usedBy, 0, 1, "");
}

void CAvdSelectDevices::FillAvailableList(const std::string& keyword) {
    // The chosen rows of an earlier fill are gone: neither their cells nor their fields stay.
    ClearHighlighting();
    ClearChoice();
    kxm59::CAvdSelectDevices::FillAvailableList(keyword);
}

int CAvdSelectDevices::OnWizardNext() {
    // The inherited checks come first. If they keep the user on the page, the pending result is
    // left untouched.
    const int r = kxm59::CAvdSelectDevices::OnWizardNext();
    if (r == ui::kWizardStay) return r;
    // Clearing before recording matters because the new choice need not fill every field: a
    // partition left from an earlier pass would otherwise stay beside the new devices. With
    // nothing selected the fields remain empty.
    ClearChoice();
    // More than one row are devices only (the checks refused anything else).
    if (SelectedCount() > 0) RecordChoice(SelectedRow(0));
    return r;
}

// ---------------------------------------------------------------- page 4

namespace {

kxm59::CAvdFamilyOptions::Profile optionsProfile() {
    // The template has no readahead, read cache, write protect or error mode.
    auto p = kxm59::CAvdFamilyOptions::ProfileOf<CAvdKXNOptions>(
        IDD_AVD_KXN_OPTIONS, kxm59::CAvdFamilyOptions::LevelDefaults::EveryExchange);
    p.accessId = CAvdKXNOptions::kAccessId;
    // Write-back has to stand alone here, since the page has no read cache box it could depend on.
    p.writebackNeedsReadCache = false;
    p.unitTakesAccessId = true;
    p.unitTakesErrorMode = false;
    return p;
}

}  // namespace

CAvdKXNOptions::CAvdKXNOptions() : CAvdFamilyOptions(optionsProfile()) {
    // The member follows every edit of the field, so HandOnOwn has the current name without
    // reading the control.
    onNotify(kUnitName, ui::EN_CHANGE, [this](ui::Notification&) { m_unitName = itemText(kUnitName); });
}

bool CAvdKXNOptions::OffersHostAccess() const { return family48(ThisControllerField("Controller_Family")); }

void CAvdKXNOptions::TakeStartValues() {
    // Set again for each run, because OnWizardBack clears it.
    m_refreshOwnControls = 1;
    m_maxTransfer = "32";
    m_unitName.clear();
    m_writeback = 1;
    m_saveConfiguration = 0;
    // Where no host access is offered the ID stays empty, and that empty text is what HandOnOwn
    // passes on.
    m_accessId = OffersHostAccess() ? "ALL" : "";
}

void CAvdKXNOptions::EnableOwnControls() { enableItem(kAccessId, OffersHostAccess()); }

void CAvdKXNOptions::ExchangeOwn(ui::DataExchange& dx) {
    dx.text(kUnitName, m_unitName);
    // Five characters are just enough for the longest name, "D4094".
    dx.maxChars(m_unitName, 5);
}

int CAvdKXNOptions::OnWizardBack() {
    // Cleared before the inherited step, so that step already sees the new value.
    m_refreshOwnControls = 0;
    return CAvdFamilyOptions::OnWizardBack();
}

kxm59::CAvdFamilyOptions::Refusal CAvdKXNOptions::AddressRefusal() {
    const std::string name = itemText(kUnitName);
    // UnitName serves only as a test here: an empty result means the text is no valid name. What
    // goes on to the refusal check is the typed text, not that result.
    const bool valid = !kxb59::CAvdKXBOptions::UnitName(name).empty();
    return {kxm59::AvdUnitNameRefusal(valid, name, Model())};
}

void CAvdKXNOptions::HandOnOwn(kxm59::AvdFamilyTexts& texts) {
    texts.accessId = m_accessId;
    texts.unitName = m_unitName;
}

// ---------------------------------------------------------------- page 5

namespace {

// The values are matched to the struct's members by position, so their order must follow its
// declaration. A 0 marks a control this page does not have, and each pair at the end is a value
// field with its caption.
constexpr kxm59::AvdConfirmControls kConfirmControls = [] {
    using namespace avd_kxn_confirm_ids;
    // The template shows no write-protect, read-cache or read-ahead switch.
    return kxm59::AvdConfirmControls{IDC_RAID_LEVEL,
                                     IDC_CAPACITY,
                                     IDC_MEMBER_COUNT,
                                     IDC_MEMBER_LIST,
                                     IDC_SAVE_CONFIGURATION,
                                     0,
                                     IDC_WRITEBACK,
                                     IDC_MAX_CACHED,
                                     0,
                                     0,
                                     {{IDC_STRIP_SIZE, IDC_STRIP_SIZE_LABEL},
                                      {IDC_RECONSTRUCTION_RATE, IDC_RECONSTRUCTION_RATE_LABEL},
                                      {IDC_REPLACEMENT_POLICY, IDC_REPLACEMENT_POLICY_LABEL},
                                      {IDC_COPY_SPEED, IDC_COPY_SPEED_LABEL},
                                      {IDC_READ_SOURCE, IDC_READ_SOURCE_LABEL}}};
}();

}  // namespace

CAvdKXNConfirm::CAvdKXNConfirm() : CAvdFamilyConfirm(IDD_AVD_KXN_CONFIRM, kConfirmControls) {}

void CAvdKXNConfirm::ExchangeOwnTexts(ui::DataExchange& dx) {
    dx.text(avd_kxn_confirm_ids::IDC_ACCESS_ID, m_familyTexts.accessId);
    dx.text(avd_kxn_confirm_ids::IDC_UNIT_NAME, m_familyTexts.unitName);
}

// With members of 1000 blocks, four give 4000 for RAID 0, 3000 for RAID 3/5 and 2000 for RAID 0+1.
// RAID 0+1 multiplies before it halves, so three members give 1500 rather than losing the odd one;
// two entries give 2000. RAID 3/5 needs n to be at least 1.
kxwin::Blocks CAvdKXNConfirm::FullCapacity(int level, int n, kxwin::Blocks m, bool) const {
    switch (level) {
    case kxwin::kRaid0: return n * m;
    case kxwin::kRaid10: return n == 2 ? n * m : n * m / 2;
    case kxwin::kRaid35: return (n - 1) * m;
    default: return m;
    }
}

std::string CAvdKXNConfirm::UnitName() const { return m_familyTexts.unitName; }

// ---------------------------------------------------------------- the run

bool RunAddVirtualDiskWizard() {
    // The templates of pages 4 and 5 must have been registered with RegisterWizardResources before
    // this runs.
    return kxm59::RunAvdWizardOf<CAvdSelectDevices, CAvdKXNOptions, CAvdKXNConfirm>();
}

}  // namespace classic
