// Pages 2, 4 and 5 of the older generation's Add Virtual Disk wizard and its modal run.
#include "window/classic/classic_wizard.h"

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "window/command/subsystem_helper.h"
#include "window/kxb59/kxb59_wizard.h"

namespace classic {

namespace ui = platform::ui;
using kxwin::AvdRow;
using platform::iequals;

namespace {

bool family48(const std::string& family) { return iequals(family, "48"); }

// A partition or an available group chosen first keeps its storage set.
bool keepsStorage(const AvdRow& first) {
    return iequals(first.channel, "(Partition)") || iequals(first.target, "(Available)");
}

}  // namespace

// ---------------------------------------------------------------- page 2

CAvdSelectDevices::PartitionRules CAvdSelectDevices::Rules() const {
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
    default: return kxm59::CAvdSelectDevices::MaximumSelection(level);
    }
}

void CAvdSelectDevices::ClearChoice() {
    kxwin::CSubsystemHelper* helper = Helper();
    if (!helper) return;
    kxwin::CUnitRecord& unit = helper->PendingUnit();
    kxwin::CStorageSetRecord& set = helper->PendingStorageSet();
    unit.Set("Unit_Name_Start", "");
    unit.Set("Unit_Partition", "");
    set.Set("Set_Type", "");
    set.Set("Set_State", "");
    const int usedBy = set.GroupOf("Set_UsedBy_Num");
    if (set.Rows(usedBy) > 0) set.SetCell(usedBy, 0, 1, "");
}

void CAvdSelectDevices::FillAvailableList(const std::string& keyword) {
    // The chosen rows of an earlier fill are gone: neither their cells nor their fields stay.
    ClearHighlighting();
    ClearChoice();
    kxm59::CAvdSelectDevices::FillAvailableList(keyword);
}

int CAvdSelectDevices::OnWizardNext() {
    const int r = kxm59::CAvdSelectDevices::OnWizardNext();
    if (r == ui::kWizardStay) return r;
    ClearChoice();
    // More than one row are devices only (the checks refused anything else).
    if (SelectedCount() > 0) RecordChoice(SelectedRow(0));
    return r;
}

// ---------------------------------------------------------------- page 4

CAvdKXNOptions::CAvdKXNOptions() : CAvdPage(IDD_AVD_KXN_OPTIONS) {
    onNotify(kMaxTransfer, ui::EN_CHANGE, [this](ui::Notification&) { m_maxTransfer = itemText(kMaxTransfer); });
    onNotify(kUnitName, ui::EN_CHANGE, [this](ui::Notification&) { m_unitName = itemText(kUnitName); });
    onNotify(kStripSize, ui::EN_CHANGE,
             [this](ui::Notification&) { kxm59::TakeStripSizeEntry(*this, kStripSize, m_stripSize); });
}

bool CAvdKXNOptions::OffersHostAccess() const { return family48(ThisControllerField("Controller_Family")); }

bool CAvdKXNOptions::NewStorageSet() const {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    return !devices || devices->SelectedCount() == 0 || !keepsStorage(devices->SelectedRow(0));
}

void CAvdKXNOptions::AssignLevelDefaults(bool keepCopySpeed) {
    const kxm59::AvdLevelOptions* o = kxm59::AvdOptionsOf(Level());
    if (o) kxm59::AssignAvdLevelDefaults(*this, *o, keepCopySpeed);
}

int CAvdKXNOptions::OnCreate() {
    if (CAvdPage::OnCreate() == -1) return -1;
    m_exchangeToggle = 1;
    m_maxTransfer = "32";
    m_unitName.clear();
    m_writeback = 1;
    m_saveConfiguration = 0;
    m_accessId = OffersHostAccess() ? "ALL" : "";
    if (NewStorageSet()) AssignLevelDefaults(false);
    return 0;
}

bool CAvdKXNOptions::OnInitDialog() {
    kxm59::FillAvdOptionLists(*this, kCopySpeed, kReadSource, kReconstruct, kPolicy);
    combo(kAccessId).addString("ALL");
    for (int id = 0; id <= 15; ++id) combo(kAccessId).addString(std::to_string(id));
    CAvdPage::OnInitDialog();
    EnableOptionControls();
    return true;
}

void CAvdKXNOptions::EnableOptionControls() {
    enableItem(kAccessId, OffersHostAccess());
    if (!NewStorageSet()) {
        for (int id : {kCopySpeed, kReadSource, kReconstruct, kPolicy, kStripSize, kSaveConfiguration})
            enableItem(id, false);
        return;
    }
    enableItem(kSaveConfiguration, true);
    const int level = Level();
    const kxm59::AvdLevelOptions* o = kxm59::AvdOptionsOf(level);
    if (!o) return;
    AssignLevelDefaults(level == kxwin::kRaid35);
    // The controls show the defaults of the level chosen now.
    kxm59::ShowAvdLevelOptions(*this, *o);
}

bool CAvdKXNOptions::OnSetActive() {
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return CAvdPage::OnSetActive();
}

void CAvdKXNOptions::DoDataExchange(ui::DataExchange& dx) {
    dx.text(kStripSize, m_stripSize);
    dx.text(kMaxTransfer, m_maxTransfer);
    dx.check(kWriteback, m_writeback);
    dx.comboText(kCopySpeed, m_copySpeed);
    dx.comboText(kReadSource, m_readSource);
    dx.comboText(kReconstruct, m_reconstruct);
    dx.comboText(kPolicy, m_policy);
    dx.check(kSaveConfiguration, m_saveConfiguration);
    dx.comboText(kAccessId, m_accessId);
    dx.text(kUnitName, m_unitName);
    dx.maxChars(m_unitName, 5);
    if (dx.failed()) return;
    if (m_nextPressed) {
        HandOn();
        m_nextPressed = 0;
    } else {
        EnableOptionControls();
    }
    m_exchangeToggle = !m_exchangeToggle;
}

int CAvdKXNOptions::OnWizardBack() {
    m_exchangeToggle = 0;
    return CAvdPage::OnWizardBack();
}

int CAvdKXNOptions::Refuse(const std::string& text) {
    ui::messageBox(this, text, kCaption, ui::MB_OK | ui::MB_ICONWARNING);
    return ui::kWizardStay;
}

int CAvdKXNOptions::OnWizardNext() {
    // The name is compared as it was typed.
    const std::string name = itemText(kUnitName);
    const bool valid = !kxb59::CAvdKXBOptions::UnitName(name).empty();
    if (const std::string refusal = kxm59::AvdUnitNameRefusal(valid, name, Model()); !refusal.empty())
        return Refuse(refusal);
    if (const std::string refusal = kxm59::AvdMaxTransferRefusal(itemText(kMaxTransfer)); !refusal.empty())
        return Refuse(refusal);
    if (NewStorageSet()) {
        m_copySpeed = itemText(kCopySpeed);
        m_readSource = itemText(kReadSource);
        m_policy = itemText(kPolicy);
        m_reconstruct = itemText(kReconstruct);
        m_stripSize = itemText(kStripSize);
        const std::string refusal =
            kxm59::AvdSetOptionsRefusal(Level(), m_copySpeed, m_readSource, m_policy, m_reconstruct, m_stripSize);
        if (!refusal.empty()) return Refuse(refusal);
    }
    m_nextPressed = 1;
    m_exchangeToggle = 1;
    return ui::kWizardDefault;
}

void CAvdKXNOptions::HandOn() {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    auto* confirm = s ? dynamic_cast<CAvdKXNConfirm*>(s->SummaryPage()) : nullptr;
    if (!confirm) return;
    const auto onOff = [](int flag) { return std::string(flag ? "ON" : "OFF"); };
    confirm->m_stripSize = m_stripSize;
    confirm->m_save = NewStorageSet() ? onOff(m_saveConfiguration) : "";
    confirm->m_copySpeed = m_copySpeed;
    confirm->m_maxTransfer = m_maxTransfer;
    confirm->m_readSource = m_readSource;
    confirm->m_policy = m_policy;
    confirm->m_reconstruct = m_reconstruct;
    confirm->m_writeback = onOff(m_writeback);
    confirm->m_accessId = m_accessId;
    confirm->m_unitName = m_unitName;
}

// ---------------------------------------------------------------- page 5

namespace {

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

CAvdKXNOptions* CAvdKXNConfirm::Options() const {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    return s ? dynamic_cast<CAvdKXNOptions*>(s->page(kxwin::kPageOptions)) : nullptr;
}

void CAvdKXNConfirm::ExchangeOwnTexts(ui::DataExchange& dx) {
    dx.text(avd_kxn_confirm_ids::IDC_ACCESS_ID, m_accessId);
    dx.text(avd_kxn_confirm_ids::IDC_UNIT_NAME, m_unitName);
}

std::optional<kxm59::AvdSetChoices> CAvdKXNConfirm::Choices() const {
    const CAvdKXNOptions* o = Options();
    if (!o) return std::nullopt;
    kxm59::AvdSetChoices choices;
    choices.policy = o->m_policy;
    choices.reconstruct = o->m_reconstruct;
    choices.strip = o->m_stripSize;
    choices.readSource = o->m_readSource;
    choices.copy = o->m_copySpeed;
    choices.unitName = o->m_unitName;
    choices.saveConfiguration = o->m_saveConfiguration;
    choices.writeback = o->m_writeback;
    return choices;
}

void CAvdKXNConfirm::SetUnitOptions(kxwin::CUnitRecord& unit) const {
    const CAvdKXNOptions* o = Options();
    if (!o) return;
    unit.Set("Unit_Cache_Transfer", o->m_maxTransfer);
    unit.Set("Unit_Access_Id", o->m_accessId);
}

// ---------------------------------------------------------------- the run

bool RunAddVirtualDiskWizard() {
    CAvdSelectDevices devices;
    CAvdKXNOptions options;
    CAvdKXNConfirm confirm;
    return kxm59::RunAvdWizard(devices, options, confirm);
}

}  // namespace classic
