// Pages 2, 4 and 5 of Kxb59Window's Add Virtual Disk wizard and its modal run.
#include "window/kxb59/kxb59_wizard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "platform/ui/list_view.h"
#include "window/command/subsystem_helper.h"
#include "window/kxb59/ids/kxb_avd_confirm_ids.h"
#include "window/kxb59/kxb59_command.h"

namespace kxb59 {

namespace ui = platform::ui;
using kxwin::AvdRow;
using kxwin::Blocks;
using platform::iequals;

namespace {

int number(const std::string& text) { return std::atoi(text.c_str()); }
const char* onOff(int flag) { return flag ? "ON" : "OFF"; }

// Read and write sizes stand in for the single one from this firmware on.
bool separateTransfers(const std::string& firmware) {
    return platform::icompare(firmware, CCliCommand::kSeparateTransferFirmware) >= 0;
}

// The member list of a new set holds at least this many entries.
constexpr int kMemberEntries = 32;

}  // namespace

// ---------------------------------------------------------------- page 2

bool CAvdSelectDevices::OffersDevice(const kxwin::CDeviceRecord& device) const {
    return device.Get("Device_Name_Start").rfind('D', 0) == 0 && kxm59::CAvdSelectDevices::OffersDevice(device);
}

// ---------------------------------------------------------------- page 4

CAvdKXBOptions::CAvdKXBOptions() : CAvdPage(IDD_AVD_KXB_OPTIONS) {
    const std::pair<int, std::string*> edits[] = {{kUnitName, &m_unitName},
                                                  {kMaxTransfer, &m_maxTransfer},
                                                  {kMaxReadTransfer, &m_maxReadTransfer},
                                                  {kMaxWriteTransfer, &m_maxWriteTransfer}};
    for (const auto& [id, member] : edits)
        onNotify(id, ui::EN_CHANGE, [this, id = id, member = member](ui::Notification&) { *member = itemText(id); });
    onNotify(kStripSize, ui::EN_CHANGE, [this](ui::Notification&) { OnStripSizeChange(); });
    onNotify(kWriteback, ui::BN_CLICKED, [this](ui::Notification&) { m_writeback = isDlgButtonChecked(kWriteback); });
    onNotify(kReadCache, ui::BN_CLICKED, [this](ui::Notification&) { m_readCache = isDlgButtonChecked(kReadCache); });
}

bool CAvdKXBOptions::SpecialFirstEntry() const {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    if (!devices || devices->SelectedCount() == 0) return false;
    const AvdRow first = devices->SelectedRow(0);
    return first.IsPartition() || first.IsAvailableGroup();
}

bool CAvdKXBOptions::Cluster() const { return iequals(ThisControllerField("Controller_Cluster"), "enable"); }

void CAvdKXBOptions::AssignLevelDefaults(bool keepCopySpeed) {
    const kxm59::AvdLevelOptions* o = kxm59::AvdOptionsOf(Level());
    if (!o) return;
    m_stripSize = o->strip;
    m_policy = o->policy;
    m_readSource = o->readSource;
    m_reconstruct = o->reconstruct;
    if (!keepCopySpeed) m_copySpeed = o->copy;
}

int CAvdKXBOptions::OnCreate() {
    if (CAvdPage::OnCreate() == -1) return -1;
    m_maxTransfer = m_maxReadTransfer = m_maxWriteTransfer = "32";
    m_unitName.clear();
    m_writeback = m_readahead = m_readCache = 1;
    m_writeProtect = m_saveConfiguration = 0;
    if (Cluster()) m_port1Access = m_port2Access = "READ";
    if (!SpecialFirstEntry()) AssignLevelDefaults(false);
    return 0;
}

bool CAvdKXBOptions::OnInitDialog() {
    const std::pair<int, std::vector<const char*>> lists[] = {
        {kCopySpeed, {"NORMAL", "FAST"}},
        {kReadSource, {"LEAST_BUSY", "ROUND_ROBIN"}},
        {kReconstruct, {"NORMAL", "FAST"}},
        {kPolicy, {"NOPOLICY", "BEST_FIT", "BEST_PERFORMANCE"}},
        {kPort1Access, {"None", "Read", "Full"}},
        {kPort2Access, {"None", "Read", "Full"}},
    };
    for (const auto& [id, items] : lists)
        for (const char* item : items) combo(id).addString(item);
    edit(kUnitName).limitText(5);
    CAvdPage::OnInitDialog();
    EnableOptionControls();
    return true;
}

void CAvdKXBOptions::EnableOptionControls() {
    const bool separate = separateTransfers(ThisControllerField("Controller_Firmware"));
    for (int id : {kReadLabel, kMaxReadTransfer, kWriteLabel, kMaxWriteTransfer}) showItem(id, separate);
    for (int id : {kMaxTransferLabel, kMaxTransfer}) showItem(id, !separate);
    for (int id : {kPort1Access, kPort2Access, kPort1Label, kPort2Label}) showItem(id, Cluster());

    if (SpecialFirstEntry()) {
        for (int id : {kCopySpeed, kReadSource, kReconstruct, kPolicy, kStripSize, kSaveConfiguration})
            enableItem(id, false);
        return;
    }
    enableItem(kSaveConfiguration, true);
    const int level = Level();
    const kxm59::AvdLevelOptions* o = kxm59::AvdOptionsOf(level);
    if (!o) return;
    AssignLevelDefaults(level == kxwin::kRaid35);
    for (const auto& [id, value] : {std::pair{kStripSize, &m_stripSize}, {kPolicy, &m_policy},
                                    {kReadSource, &m_readSource}, {kReconstruct, &m_reconstruct},
                                    {kCopySpeed, &m_copySpeed}})
        setItemText(id, *value);
    enableItem(kStripSize, o->stripOn);
    enableItem(kPolicy, o->policyOn);
    enableItem(kReadSource, o->readSourceOn);
    enableItem(kReconstruct, o->reconstructOn);
    enableItem(kCopySpeed, o->copyOn);

    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    kxwin::CSubsystemHelper* helper = Helper();
    kxwin::CSubsystemModel* model = Model();
    if (level != kxwin::kJbod || !devices || devices->SelectedCount() == 0 || !helper || !model) return;
    const int d = helper->FindDevice(*model, devices->SelectedRow(0).name);
    if (d >= 0 && iequals(model->devices[static_cast<std::size_t>(d)].Get("Device_Transportable"), "enable")) {
        // A transportable disk keeps the controller's cache choice and no configuration.
        m_writeback = 0;
        checkDlgButton(kWriteback, 0);
        enableItem(kSaveConfiguration, false);
        showItem(kWriteback, false);
    }
}

void CAvdKXBOptions::OnStripSizeChange() {
    const std::string text = itemText(kStripSize);
    m_stripSize = text;
    if (text.empty() || !std::ispunct(static_cast<unsigned char>(text.back()))) return;
    ui::messageBox(this, "Please enter INTEGER values or the word 'DEFAULT' only.",
                   "Add Virtual Disk Options - Strip Size", ui::MB_OK | ui::MB_ICONWARNING);
    m_stripSize.clear();
    setItemText(kStripSize, "");
}

bool CAvdKXBOptions::OnSetActive() {
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return CAvdPage::OnSetActive();
}

void CAvdKXBOptions::DoDataExchange(ui::DataExchange& dx) {
    const std::pair<int, std::string*> texts[] = {{kStripSize, &m_stripSize},
                                                  {kMaxTransfer, &m_maxTransfer},
                                                  {kMaxReadTransfer, &m_maxReadTransfer},
                                                  {kMaxWriteTransfer, &m_maxWriteTransfer},
                                                  {kUnitName, &m_unitName}};
    for (const auto& [id, value] : texts) dx.text(id, *value);
    const std::pair<int, std::string*> combos[] = {{kCopySpeed, &m_copySpeed},   {kReadSource, &m_readSource},
                                                   {kReconstruct, &m_reconstruct}, {kPolicy, &m_policy},
                                                   {kPort1Access, &m_port1Access}, {kPort2Access, &m_port2Access}};
    for (const auto& [id, value] : combos) dx.comboText(id, *value);
    const std::pair<int, int*> checks[] = {{kWriteback, &m_writeback},         {kReadCache, &m_readCache},
                                           {kReadahead, &m_readahead},         {kWriteProtect, &m_writeProtect},
                                           {kSaveConfiguration, &m_saveConfiguration}};
    for (const auto& [id, value] : checks) dx.check(id, *value);
    if (dx.failed()) return;
    if (m_commit) {
        HandOn();
        m_commit = false;
    } else {
        EnableOptionControls();
    }
}

std::string CAvdKXBOptions::UnitName(const std::string& text) {
    if (text.empty() || std::tolower(static_cast<unsigned char>(text[0])) != 'd') return {};
    std::size_t end = 1;
    while (end < text.size() && end < 5 && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    const std::string digits = text.substr(1, end - 1);
    const int unit = number(digits);
    if (unit >= 1 && unit <= 4094) return "D" + std::to_string(unit);
    if (unit == 0 && iequals(text, "d0")) return "D0";
    return {};
}

int CAvdKXBOptions::Refuse(const std::string& text, int focus) {
    ui::messageBox(this, text, kCaption, ui::MB_OK | ui::MB_ICONWARNING);
    if (focus) gotoDlgCtrl(focus);
    return ui::kWizardStay;
}

int CAvdKXBOptions::OnWizardNext() {
    const std::string name = UnitName(itemText(kUnitName));
    if (name.empty())
        return Refuse("Invalid Name has been entered for virtual disk.  Please enter a valid Name(i.e..D0-D4094.");
    if (kxwin::CSubsystemModel* model = Model())
        for (const kxwin::CUnitRecord& u : model->units)
            if (iequals(u.Get("Unit_Name_Start"), name))
                return Refuse("Conflicting Name has been entered for virtual disk.  Please enter a Name that does "
                              "not conflict with existing units.");
    const int transfer = number(itemText(kMaxTransfer));
    if (transfer < 1 || transfer > 1024)
        return Refuse("The Maximum Cached Transfer Size must be between 1 and 1024 inclusive.");
    for (const auto& [id, what] : {std::pair{kMaxReadTransfer, "Read"}, {kMaxWriteTransfer, "Write"}}) {
        const std::string text = itemText(id);
        const int size = number(text);
        if (text.empty() || size < 0 || size > 2048) {
            Refuse(std::string("The Maximum ") + what + " Cached Transfer Size must be between 0 and 2048 inclusive.",
                   id);
            edit(id).setSel(0, -1);
            return ui::kWizardStay;
        }
    }
    if (isDlgButtonChecked(kWriteback) && !isDlgButtonChecked(kReadCache))
        return Refuse("Writeback cache cannot be enabled when read cache is disabled.", kWriteback);
    if (!SpecialFirstEntry()) {
        const std::string refusal =
            kxm59::AvdSetOptionsRefusal(Level(), itemText(kCopySpeed), itemText(kReadSource), itemText(kPolicy),
                                        itemText(kReconstruct), itemText(kStripSize));
        if (!refusal.empty()) return Refuse(refusal);
    }
    m_commit = true;
    return ui::kWizardDefault;
}

void CAvdKXBOptions::HandOn() {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    auto* confirm = s ? dynamic_cast<CAvdKXBConfirm*>(s->SummaryPage()) : nullptr;
    if (!confirm) return;
    confirm->m_stripSize = m_stripSize;
    confirm->m_unitName = UnitName(m_unitName);
    confirm->m_policy = m_policy;
    confirm->m_readSource = m_readSource;
    confirm->m_reconstruct = m_reconstruct;
    confirm->m_copySpeed = m_copySpeed;
    confirm->m_port1Access = m_port1Access;
    confirm->m_port2Access = m_port2Access;
    confirm->m_maxTransfer = separateTransfers(ThisControllerField("Controller_Firmware"))
                                 ? m_maxReadTransfer + "/" + m_maxWriteTransfer
                                 : m_maxTransfer;
    confirm->m_save = SpecialFirstEntry() ? "" : onOff(m_saveConfiguration);
    confirm->m_writeback = onOff(m_writeback);
    confirm->m_readahead = onOff(m_readahead);
    confirm->m_readCache = onOff(m_readCache);
    confirm->m_writeProtect = onOff(m_writeProtect);
}

// ---------------------------------------------------------------- page 5

CAvdKXBConfirm::CAvdKXBConfirm() : CAvdSummaryPage(IDD_AVD_KXB_CONFIRM) {}

void CAvdKXBConfirm::FillMembers() {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxm59::FillAvdMembers(listView(kMembers), s ? s->DevicesPage() : nullptr);
}

void CAvdKXBConfirm::ShowOptionFields() {
    const bool separate = separateTransfers(ThisControllerField("Controller_Firmware"));
    setItemText(kTransferLabel, separate ? "Max R/W cached transfer" : "Max cached transfer");
    const bool cluster = iequals(ThisControllerField("Controller_Cluster"), "enable");
    showItem(kPort1Label, cluster);
    showItem(kPort2Label, cluster);
    static constexpr int kFields[5][2] = {
        {kxb_avd_confirm_ids::IDC_STRIP_SIZE, kxb_avd_confirm_ids::IDC_STRIP_SIZE_LABEL},
        {kxb_avd_confirm_ids::IDC_RECONSTRUCTION_RATE, kxb_avd_confirm_ids::IDC_RECONSTRUCTION_RATE_LABEL},
        {kxb_avd_confirm_ids::IDC_REPLACEMENT_POLICY, kxb_avd_confirm_ids::IDC_REPLACEMENT_POLICY_LABEL},
        {kxb_avd_confirm_ids::IDC_COPY_SPEED, kxb_avd_confirm_ids::IDC_COPY_SPEED_LABEL},
        {kxb_avd_confirm_ids::IDC_READ_SOURCE, kxb_avd_confirm_ids::IDC_READ_SOURCE_LABEL}};
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxm59::ShowAvdSetOptionFields(*this, kFields, Level(), s ? s->DevicesPage() : nullptr);
}

bool CAvdKXBConfirm::OnInitDialog() {
    CAvdSummaryPage::OnInitDialog();
    ui::ListView& members = listView(kMembers);
    const std::pair<const char*, int> columns[] = {{"Name", 90}, {"Channel", 76}, {"Target ID", 76}, {"Capacity", 182}};
    for (int c = 0; c < 4; ++c) members.insertColumn(c, columns[c].first, columns[c].second);
    members.setMode(ui::ListView::Mode::Report);
    FillMembers();
    ShowOptionFields();
    m_initialized = true;
    return true;
}

void CAvdKXBConfirm::DoDataExchange(ui::DataExchange& dx) {
    const std::pair<int, std::string*> texts[] = {
        {kxb_avd_confirm_ids::IDC_CAPACITY, &m_capacity},
        {kxb_avd_confirm_ids::IDC_STRIP_SIZE, &m_stripSize},
        {kxb_avd_confirm_ids::IDC_SAVE_CONFIGURATION, &m_save},
        {kxb_avd_confirm_ids::IDC_COPY_SPEED, &m_copySpeed},
        {kxb_avd_confirm_ids::IDC_MAX_CACHED, &m_maxTransfer},
        {kxb_avd_confirm_ids::IDC_RAID_LEVEL, &m_level},
        {kxb_avd_confirm_ids::IDC_READ_SOURCE, &m_readSource},
        {kxb_avd_confirm_ids::IDC_REPLACEMENT_POLICY, &m_policy},
        {kxb_avd_confirm_ids::IDC_RECONSTRUCTION_RATE, &m_reconstruct},
        {kxb_avd_confirm_ids::IDC_WRITEBACK, &m_writeback},
        {kxb_avd_confirm_ids::IDC_MEMBER_COUNT, &m_members},
        {kxb_avd_confirm_ids::IDC_NAME, &m_unitName},
        {kxb_avd_confirm_ids::IDC_PORT1_ACCESS, &m_port1Access},
        {kxb_avd_confirm_ids::IDC_PORT2_ACCESS, &m_port2Access},
        {kxb_avd_confirm_ids::IDC_READAHEAD, &m_readahead},
        {kxb_avd_confirm_ids::IDC_READ_CACHE, &m_readCache},
        {kxb_avd_confirm_ids::IDC_WRITE_PROTECT, &m_writeProtect},
    };
    for (const auto& [id, text] : texts) dx.text(id, *text);
    if (m_initialized) FillMembers();
    ShowOptionFields();
}

bool CAvdKXBConfirm::OnSetActive() {
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    return CAvdSummaryPage::OnSetActive();
}

bool CAvdKXBConfirm::OnWizardFinish() {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::CSubsystemHelper* helper = Helper();
    kxwin::CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    kxwin::CAvdCapacity* capacity = s ? s->CapacityPage() : nullptr;
    auto* options = s ? dynamic_cast<CAvdKXBOptions*>(s->page(kxwin::kPageOptions)) : nullptr;
    if (!helper || !devices || !capacity || !options) return true;
    const kxm59::AvdSetChoices choices = kxm59::AvdChoicesOf(*options, CAvdKXBOptions::UnitName(options->m_unitName));
    kxm59::WriteAvdResult(*helper, *devices, Level(), capacity->m_chosenBlocks, choices, kMemberEntries);
    kxwin::CUnitRecord& unit = helper->PendingUnit();
    unit.Set("Port1_Unit_Access", options->m_port1Access);
    unit.Set("Port2_Unit_Access", options->m_port2Access);
    unit.Set("Unit_Cache_Transfer", options->m_maxTransfer);
    unit.Set("Unit_Cache_Read_Transfer", options->m_maxReadTransfer);
    unit.Set("Unit_Cache_Write_Transfer", options->m_maxWriteTransfer);
    return true;
}

// ---------------------------------------------------------------- the run

bool RunAddVirtualDiskWizard() {
    CAvdSelectDevices devices;
    CAvdKXBOptions options;
    CAvdKXBConfirm confirm;
    return kxm59::RunAvdWizard(devices, options, confirm);
}

}  // namespace kxb59
