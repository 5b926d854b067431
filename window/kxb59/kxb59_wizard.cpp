// Pages 2, 4 and 5 of Kxb59Window's Add Virtual Disk wizard and its modal run.
#include "window/kxb59/kxb59_wizard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "platform/ui/list_view.h"
#include "window/command/subsystem_helper.h"
#include "window/kxb59/ids/kxb_avd_confirm_ids.h"
#include "window/kxb59/kxb59_command.h"

namespace kxb59 {

namespace ui = platform::ui;
using kxwin::Blocks;
using platform::iequals;

namespace {


// Read and write sizes stand in for the single one from this firmware on.
bool separateTransfers(const std::string& firmware) {
    // Compares as text without regard to case, not as a number. The named firmware itself already
    // counts as separate, and an empty firmware text sorts before it and so gets the single size.
    return platform::icompare(firmware, CCliCommand::kSeparateTransferFirmware) >= 0;
}

}  // namespace

// ---------------------------------------------------------------- page 2

CAvdSelectDevices::CAvdSelectDevices() {
    // Return in the list of available devices does what a click there does. The result is set to 0
    // for every key.
    onNotify(kAvailableList, ui::LVN_KEYDOWN, [this](ui::Notification& n) {
        if (n.key == ui::VK_RETURN) OnClickAvailableList();
        n.result = 0;
    });
}

bool CAvdSelectDevices::OffersDevice(const kxwin::CDeviceRecord& device) const {
    // The name must begin with a capital D, as the comparison respects case. Only then is the
    // KXM59 page's own test asked.
    return device.Get("Device_Name_Start").rfind('D', 0) == 0 && kxm59::CAvdSelectDevices::OffersDevice(device);
}

// ---------------------------------------------------------------- page 4

namespace {

// A free function, because its result is needed for the base class's constructor, before any
// member of the page exists.
kxm59::CAvdFamilyOptions::Profile optionsProfile() {
    using O = CAvdKXBOptions;
    // The template has no error mode or host access ID.
    auto p = kxm59::CAvdFamilyOptions::ProfileOf<O>(IDD_AVD_KXB_OPTIONS,
                                                    kxm59::CAvdFamilyOptions::LevelDefaults::EveryExchange);
    p.readahead = O::kReadahead;
    p.readCache = O::kReadCache;
    p.writeProtect = O::kWriteProtect;
    p.writebackNeedsReadCache = true;
    p.unitTakesAccessId = p.unitTakesErrorMode = false;
    return p;
}

}  // namespace

CAvdKXBOptions::CAvdKXBOptions() : CAvdFamilyOptions(optionsProfile()) {
    const std::pair<int, std::string*> edits[] = {
        {kUnitName, &m_unitName}, {kMaxReadTransfer, &m_maxReadTransfer}, {kMaxWriteTransfer, &m_maxWriteTransfer}};
    // The handler takes copies of the id and the member pointer, since the array and the loop's
    // bindings are gone when the event comes. Each change of the text goes straight into its
    // member, so the members are current between exchanges.
    for (const auto& [id, member] : edits)
        onNotify(id, ui::EN_CHANGE, [this, id = id, member = member](ui::Notification&) { *member = itemText(id); });
}

bool CAvdKXBOptions::Cluster() const { return iequals(ThisControllerField("Controller_Cluster"), "enable"); }

void CAvdKXBOptions::TakeStartValues() {
    m_maxTransfer = m_maxReadTransfer = m_maxWriteTransfer = "32";
    m_unitName.clear();
    m_writeback = m_readahead = m_readCache = 1;
    m_writeProtect = m_saveConfiguration = 0;
    // Without a cluster both texts stay as they are, and EnableOwnControls hides their lists.
    if (Cluster()) m_port1Access = m_port2Access = "READ";
}

void CAvdKXBOptions::FillOwnLists() {
    for (int id : {kPort1Access, kPort2Access})
        for (const char* item : {"None", "Read", "Full"}) combo(id).addString(item);
    // Five characters are enough for the longest name UnitName accepts, "D4094".
    edit(kUnitName).limitText(5);
}

// Shows either the read and write sizes or the single size, never both, by the same firmware test
// that TransferText uses. The port access controls depend on the cluster setting alone.
void CAvdKXBOptions::EnableOwnControls() {
    const bool separate = separateTransfers(ThisControllerField("Controller_Firmware"));
    for (int id : {kReadLabel, kMaxReadTransfer, kWriteLabel, kMaxWriteTransfer}) showItem(id, separate);
    for (int id : {kMaxTransferLabel, kMaxTransfer}) showItem(id, !separate);
    for (int id : {kPort1Access, kPort2Access, kPort1Label, kPort2Label}) showItem(id, Cluster());
}

void CAvdKXBOptions::EnableLevelControls(int) {
    if (TransportableJbodDevice()) {
        // Member and check box are cleared together, so that an exchange in either direction finds
        // write-back off.
        m_writeback = 0;
        checkDlgButton(kWriteback, 0);
        enableItem(kSaveConfiguration, false);
        showItem(kWriteback, false);
    }
}

void CAvdKXBOptions::ExchangeOwn(ui::DataExchange& dx) {
    const std::pair<int, std::string*> texts[] = {
        {kMaxReadTransfer, &m_maxReadTransfer}, {kMaxWriteTransfer, &m_maxWriteTransfer}, {kUnitName, &m_unitName}};
    for (const auto& [id, value] : texts) dx.text(id, *value);
    dx.comboText(kPort1Access, m_port1Access);
    dx.comboText(kPort2Access, m_port2Access);
}

// Turns the typed text into the unit's name, or into an empty string if it is not valid. It reads
// up to four digits after a d of either case and writes the number back behind a capital D: "d12"
// gives "D12", while "D4095" is above the range and "x12" lacks the letter, so both give an empty
// string.
std::string CAvdKXBOptions::UnitName(const std::string& text) {
    if (text.empty() || std::tolower(static_cast<unsigned char>(text[0])) != 'd') return {};
    std::size_t end = 1;
    while (end < text.size() && end < 5 && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    const std::optional<int> unit = platform::parseNumber<int>(text.substr(1, end - 1));
    if (!unit) return {};
    if (*unit >= 1 && *unit <= 4094) return "D" + std::to_string(*unit);
    // Zero is accepted only when written as a single digit: "d0" gives "D0", but "D00" is refused.
    if (*unit == 0 && iequals(text, "d0")) return "D0";
    return {};
}

kxm59::CAvdFamilyOptions::Refusal CAvdKXBOptions::AddressRefusal() {
    // Reads the control itself, so the check applies to what is on the screen. An empty name is
    // passed on as not valid.
    const std::string name = UnitName(itemText(kUnitName));
    return {kxm59::AvdUnitNameRefusal(!name.empty(), name, Model())};
}

kxm59::CAvdFamilyOptions::Refusal CAvdKXBOptions::TransferRefusal() {
    // Read is tested before write, and the first size out of range is reported with its control's
    // id: 2048 passes, 2049 does not. The firmware is not asked here, but the start value of 32
    // passes for fields that are hidden.
    for (const auto& [id, what] : {std::pair{kMaxReadTransfer, "Read"}, {kMaxWriteTransfer, "Write"}})
        if (!platform::numberWithin(itemText(id), 0, 2048))
            return {std::string("The Maximum ") + what + " Cached Transfer Size must be between 0 and 2048 inclusive.",
                    id, true};
    return {};
}

void CAvdKXBOptions::HandOnOwn(kxm59::AvdFamilyTexts& texts) {
    // m_unitName holds the text as typed, so it is normalized again here, and the last page gets
    // "D12" for "d12".
    texts.unitName = UnitName(m_unitName);
    texts.port1Access = m_port1Access;
    texts.port2Access = m_port2Access;
}

// Sets all four pairs whatever the firmware and cluster setting are. m_maxTransfer is not among
// them.
void CAvdKXBOptions::SetOwnUnitOptions(kxwin::CUnitRecord& unit) const {
    unit.Set("Port1_Unit_Access", m_port1Access);
    unit.Set("Port2_Unit_Access", m_port2Access);
    unit.Set("Unit_Cache_Read_Transfer", m_maxReadTransfer);
    unit.Set("Unit_Cache_Write_Transfer", m_maxWriteTransfer);
}

std::string CAvdKXBOptions::TransferText() {
    // With the start values this is "32/32" on newer firmware and "32" on older. The last page
    // picks its label by the same test, so the two must change together.
    return separateTransfers(ThisControllerField("Controller_Firmware")) ? m_maxReadTransfer + "/" + m_maxWriteTransfer
                                                                         : m_maxTransfer;
}

// ---------------------------------------------------------------- page 5

namespace {

// The ids are matched to the members of AvdConfirmControls by position, so their order must follow
// that type. In the nested pairs the value comes first and its label second. The lambda keeps the
// using directive from spreading the ids through the namespace.
constexpr kxm59::AvdConfirmControls kConfirmControls = [] {
    using namespace kxb_avd_confirm_ids;
    return kxm59::AvdConfirmControls{IDC_RAID_LEVEL,
                                     IDC_CAPACITY,
                                     IDC_MEMBER_COUNT,
                                     IDC_MEMBERS,
                                     IDC_SAVE_CONFIGURATION,
                                     IDC_WRITE_PROTECT,
                                     IDC_WRITEBACK,
                                     IDC_MAX_CACHED,
                                     IDC_READ_CACHE,
                                     IDC_READAHEAD,
                                     {{IDC_STRIP_SIZE, IDC_STRIP_SIZE_LABEL},
                                      {IDC_RECONSTRUCTION_RATE, IDC_RECONSTRUCTION_RATE_LABEL},
                                      {IDC_REPLACEMENT_POLICY, IDC_REPLACEMENT_POLICY_LABEL},
                                      {IDC_COPY_SPEED, IDC_COPY_SPEED_LABEL},
                                      {IDC_READ_SOURCE, IDC_READ_SOURCE_LABEL}}};
}();

}  // namespace

CAvdKXBConfirm::CAvdKXBConfirm() : CAvdFamilyConfirm(IDD_AVD_KXB_CONFIRM, kConfirmControls) {}

void CAvdKXBConfirm::ShowOwnFields() {
    const bool separate = separateTransfers(ThisControllerField("Controller_Firmware"));
    setItemText(kxb_avd_confirm_ids::IDC_MAX_CACHED_LABEL, separate ? "Max R/W cached transfer" : "Max cached transfer");
    const bool cluster = iequals(ThisControllerField("Controller_Cluster"), "enable");
    showItem(kxb_avd_confirm_ids::IDC_PORT1_ACCESS_LABEL, cluster);
    showItem(kxb_avd_confirm_ids::IDC_PORT2_ACCESS_LABEL, cluster);
}

// Shows the three texts that HandOnOwn of the options page fills in.
void CAvdKXBConfirm::ExchangeOwnTexts(ui::DataExchange& dx) {
    dx.text(kxb_avd_confirm_ids::IDC_NAME, m_familyTexts.unitName);
    dx.text(kxb_avd_confirm_ids::IDC_PORT1_ACCESS, m_familyTexts.port1Access);
    dx.text(kxb_avd_confirm_ids::IDC_PORT2_ACCESS, m_familyTexts.port2Access);
}

std::string CAvdKXBConfirm::UnitName() const { return m_familyTexts.unitName; }

// ---------------------------------------------------------------- the run

bool RunAddVirtualDiskWizard() {
    // Names only the pages this family replaces, in the order in which they appear; the run itself
    // is the KXM59 family's.
    return kxm59::RunAvdWizardOf<CAvdSelectDevices, CAvdKXBOptions, CAvdKXBConfirm>();
}

}  // namespace kxb59
