// Page 5 of the Add Virtual Disk wizard: what will be created, and at Finish the wizard's
// result in the look-up object.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/ids/avd_confirm_ids.h"
#include "window/ui/ids/avd_options_ids.h"
#include "window/ui/main_frame.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;

namespace {

// Least number of member rows written at Finish. With 5 devices chosen the set gets 48 rows: 5
// with names and 43 blank.
constexpr int kMemberRows = 48;

}  // namespace

// The level itself is the index, so the order of the strings must follow the level constants from
// kRaid0 to kJbod. The range check keeps other values from reading outside the array and gives
// them the same empty string as JBOD, which NameNewAvdSet takes to mean that no numbered name is
// built.
const char* AvdGroupPrefix(int level) {
    static const char* const kPrefixes[] = {"DvGrpS", "DvGrpM", "DvGrpSM", "DvGrpR", ""};
    return level >= kRaid0 && level <= kJbod ? kPrefixes[level] : "";
}

// Fills the helper's pending set in place. memberRows is a minimum and not a limit: the loop runs
// to the larger of it and the number of chosen devices, so 0 writes just the chosen ones and no
// chosen device is cut off.
void WriteAvdSet(CSubsystemHelper& helper, const std::string& type, const AvdSetOptions& options,
                 const CAvdSelectDevices& devices, int memberRows) {
    CStorageSetRecord& set = helper.PendingStorageSet();
    const int n = devices.SelectedCount();
    set.Set("Set_Type", type);
    set.Set("Set_Policy", options.policy);
    set.Set("Set_Reconstruct", options.reconstruct);
    set.Set("Set_Chunksize", options.strip);
    set.Set("Set_ReadSource", options.readSource);
    set.Set("Set_Copy", options.copy);
    set.Set("Set_Member_Num", std::to_string(n));
    const int members = set.GroupOf("Set_Member_Num");
    // Rows are only appended below, so the old ones must go first. Otherwise a second call would
    // put its members behind those of the first.
    set.ClearRows(members);
    for (int i = 0; i < std::max(n, memberRows); ++i)
        set.AppendRow(members, {i < n ? devices.SelectedRow(i).name : std::string(), ""});
}

// Gives the pending set and the pending unit the same name. JBOD takes the name of its first
// device; the other levels take their prefix with the lowest number not in use. If DvGrpS0 and
// DvGrpS1 exist, the result is DvGrpS2. An available group, or a level without a prefix, leaves
// both fields as they are, and so does a run in which all numbers from 0 to 999 are taken.
void NameNewAvdSet(CSubsystemHelper& helper, int level, const CAvdSelectDevices& devices) {
    const AvdRow first = devices.SelectedRow(0);
    CStorageSetRecord& set = helper.PendingStorageSet();
    CUnitRecord& unit = helper.PendingUnit();
    const std::string_view setName = helper.Profile().fields.setName;
    if (level == kJbod) {
        set.Set(setName, first.name);
        unit.Set("Unit_Name_Start", first.name);
        return;
    }
    const char* prefix = AvdGroupPrefix(level);
    if (!*prefix || first.IsAvailableGroup()) return;
    char name[64];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(name, sizeof name, "%s%i", prefix, i);
        if (helper.FindSet(name) < 0) {
            set.Set(setName, name);
            unit.Set("Unit_Name_Start", name);
            return;
        }
    }
}

CAvdReferenceConfirm::CAvdReferenceConfirm() : CAvdSummaryPage(IDD_AVD_CONFIRM) {}

// Runs at set-up and again at later exchanges, because the user can go back and choose another
// level. A level outside the known range leaves the option fields as they were.
void CAvdReferenceConfirm::ShowOptionFields() {
    if (FirmwareAfterV85()) setItemText(avd_confirm_ids::IDC_MAX_CACHED_LABEL, "Max R/W cached transfer");
    // Strip size, replacement policy, copy speed, read source, reconstruction rate: value and
    // caption.
    static constexpr int kValues[][2] = {
        {avd_confirm_ids::IDC_STRIP_SIZE, avd_confirm_ids::IDC_STRIP_SIZE_LABEL},
        {avd_confirm_ids::IDC_REPLACEMENT_POLICY, avd_confirm_ids::IDC_REPLACEMENT_POLICY_LABEL},
        {avd_confirm_ids::IDC_COPY_SPEED, avd_confirm_ids::IDC_COPY_SPEED_LABEL},
        {avd_confirm_ids::IDC_READ_SOURCE, avd_confirm_ids::IDC_READ_SOURCE_LABEL},
        {avd_confirm_ids::IDC_RECONSTRUCTION_RATE, avd_confirm_ids::IDC_RECONSTRUCTION_RATE_LABEL}};
    // One row for each level in the order of the constants, one column for each pair in kValues.
    // The fourth row, RAID 3/5, shows strip size, replacement policy and reconstruction rate, and
    // hides copy speed and read source. A new pair needs a new column here and a new bound in the
    // loop.
    static constexpr bool kShown[5][5] = {
        {true, false, false, false, false}, {true, true, true, true, false}, {true, true, true, true, false},
        {true, true, false, false, true},   {false, false, false, false, false},
    };
    const int level = Level();
    if (level >= kRaid0 && level <= kJbod)
        for (int c = 0; c < 5; ++c)
            for (int id : kValues[c]) showItem(id, kShown[level][c]);
    const bool multibus = Multibus();
    showItem(avd_confirm_ids::IDC_PATH, multibus);
    showItem(avd_confirm_ids::IDC_PATH_LABEL, multibus);
}

// With atTop each row goes in at index 0, so devices A, B, C end up as C, B, A. A null page leaves
// the list empty.
void FillAvdMembers(ui::ListView& members, const CAvdSelectDevices* devices, bool atTop) {
    members.deleteAllItems();
    if (!devices) return;
    for (int r = 0; r < devices->SelectedCount(); ++r) {
        const AvdRow row = devices->SelectedRow(r);
        const int at = members.insertItem(atTop ? 0 : members.itemCount(), row.name);
        // The index returned by the insertion is used and not r, since the two differ when rows go
        // in at the top.
        members.setItemText(at, 1, row.channel);
        members.setItemText(at, 2, row.target);
        members.setItemText(at, 3, row.capacity);
    }
}

void CAvdReferenceConfirm::FillMembers(bool reversed) {
    CAddVirtualDiskSheet* s = Sheet();
    FillAvdMembers(listView(avd_confirm_ids::IDC_MEMBER_LIST), s ? s->DevicesPage() : nullptr, reversed);
}

bool CAvdReferenceConfirm::OnInitDialog() {
    CAvdPage::OnInitDialog();
    ShowOptionFields();
    ui::ListView& members = listView(avd_confirm_ids::IDC_MEMBER_LIST);
    const std::pair<const char*, int> columns[] = {{"Name", 90}, {"Channel", 56}, {"Target ID", 56}, {"Capacity", 182}};
    // The columns must exist before FillMembers writes texts into columns 1 to 3. m_initialized is
    // set last, so an exchange that runs before then handles the texts alone and leaves the list
    // untouched.
    for (int c = 0; c < 4; ++c) members.insertColumn(c, columns[c].first, columns[c].second);
    members.setMode(ui::ListView::Mode::Report);
    FillMembers(false);
    m_initialized = true;
    return true;
}

void CAvdReferenceConfirm::DoDataExchange(ui::DataExchange& dx) {
    const std::pair<int, std::string*> texts[] = {
        {avd_confirm_ids::IDC_RAID_LEVEL, &m_level},
        {avd_confirm_ids::IDC_CAPACITY, &m_capacity},
        {avd_confirm_ids::IDC_SAVE_CONFIGURATION, &m_save},
        {avd_confirm_ids::IDC_MEMBER_COUNT, &m_members},
        {avd_confirm_ids::IDC_MAX_CACHED, &m_maxTransfer},
        {avd_confirm_ids::IDC_NAME, &m_name},
        {avd_confirm_ids::IDC_WRITEBACK, &m_writeback},
        {avd_confirm_ids::IDC_READAHEAD, &m_readahead},
        {avd_confirm_ids::IDC_READ_CACHE, &m_readCache},
        {avd_confirm_ids::IDC_WRITE_PROTECT, &m_writeProtect},
        {avd_confirm_ids::IDC_REPLACEMENT_POLICY, &m_policy},
        {avd_confirm_ids::IDC_READ_SOURCE, &m_readSource},
        {avd_confirm_ids::IDC_STRIP_SIZE, &m_stripSize},
        {avd_confirm_ids::IDC_COPY_SPEED, &m_copySpeed},
        {avd_confirm_ids::IDC_RECONSTRUCTION_RATE, &m_reconstruct},
    };
    for (const auto& [id, text] : texts) dx.text(id, *text);
    if (!m_initialized) return;
    ShowOptionFields();
    // Every later exchange inserts each row as the first.
    FillMembers(true);
}

void CAvdReferenceConfirm::ShowHostAccess() {
    ui::ListBox& access = listBox(avd_confirm_ids::IDC_ACCESS_LIST);
    access.resetContent();
    auto* hosts = m_options ? m_options->itemAs<ui::ListBox>(avd_options_ids::IDC_ACCESS_LIST) : nullptr;
    // This test must come before the one for ALL: an empty host list has 0 selected of 0, which
    // would otherwise read as all hosts. A missing options page or list also counts as no access.
    if (!hosts || hosts->selCount() == 0) {
        access.addString("None");
    } else if (hosts->selCount() == hosts->count()) {
        access.addString("ALL");
    } else {
        for (int i = 0; i < hosts->count(); ++i)
            if (hosts->isSelected(i)) access.addString(hosts->itemText(i));
    }
}

void CAvdReferenceConfirm::ShowPreferredPath() {
    if (!Multibus()) return;
    if (!m_options) return;
    // The third button is not asked: if neither of the first two is checked, the path is the
    // bottom controller. OnWizardFinish reads this text back from the control and compares it, so
    // a change of wording has to be made there too.
    const char* path = m_options->isDlgButtonChecked(avd_options_ids::IDC_PATH_NONE)   ? "none"
                       : m_options->isDlgButtonChecked(avd_options_ids::IDC_PATH_THIS) ? "Top Controller"
                                                                                       : "Bottom Controller";
    setItemText(avd_confirm_ids::IDC_PATH, path);
}

// Access and path are copied from the options page at each activation, so going back and changing
// them there is reflected here.
bool CAvdReferenceConfirm::OnSetActive() {
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    ShowHostAccess();
    ShowPreferredPath();
    return CAvdPage::OnSetActive();
}

// Reads this page's own list, so it depends on ShowHostAccess having filled it. Two rows A and B
// become "(A,B)", and the single row ALL becomes "(ALL)".
void CAvdReferenceConfirm::WriteHostAccess() {
    CSubsystemHelper* helper = Helper();
    if (!helper) return;
    ui::ListBox& access = listBox(avd_confirm_ids::IDC_ACCESS_LIST);
    std::string text;
    for (int i = 0; i < access.count(); ++i) text += (i ? "," : "") + access.itemText(i);
    helper->PendingUnit().Set("Host_Access", access.count() == 0 ? std::string("None") : "(" + text + ")");
}

// Without the sheet, the helper or the options page it still returns true, but the pending records
// stay untouched. The earlier choice is read into locals first, because the steps below overwrite
// the cells and fields it comes from.
bool CAvdReferenceConfirm::OnWizardFinish() {
    CAddVirtualDiskSheet* s = Sheet();
    CSubsystemHelper* helper = Helper();
    if (!s || !helper || !m_options) return true;
    CAvdSelectDevices& devices = *s->DevicesPage();
    CAvdCapacity& capacity = *s->CapacityPage();
    const CAvdReferenceOptions& options = *m_options;
    const int level = Level();
    const AvdRow first = devices.SelectedRow(0);
    CStorageSetRecord& set = helper->PendingStorageSet();
    CUnitRecord& unit = helper->PendingUnit();
    const int usedBy = set.GroupOf("Set_UsedBy_Num");
    // Row 0 must exist before its cells are read and set below.
    if (set.Rows(usedBy) == 0) set.AppendRow(usedBy, {"", "", ""});

    const std::string keyword = AvdSetKeyword(level);
    const std::string chosenPartition = set.Cell(usedBy, 0, 1);
    // The disk is partitioned if it uses less than the maximum, or if RecordChoice noted a
    // partition number. Choosing 1000 of 4000 blocks is partitioned; 4000 of 4000 without a number
    // is not. Text without a leading number counts as 0.
    const bool partitioned =
        platform::parseLeadingNumber<Blocks>(capacity.m_chosenBlocks).value_or(0) < platform::parseLeadingNumber<Blocks>(capacity.m_maximumBlocks).value_or(0) ||
        !chosenPartition.empty();
    // Has to be read before NameNewAvdSet runs, since that call fills this very field.
    const bool newStorage = unit.Get("Unit_Name_Start").empty();

    // Cleared first, so that an unpartitioned disk carries no size.
    set.SetCell(usedBy, 0, 2, "");
    if (partitioned) {
        set.SetCell(usedBy, 0, 2, capacity.m_chosenBlocks);
        // Free space takes "-n" so that the composer does not take its number for new storage;
        // an existing unassigned partition is named by its own number.
        const bool unassigned = unit.Get("Unit_Partition") == "(Unassigned)";
        set.SetCell(usedBy, 0, 1, newStorage ? "1" : unassigned ? chosenPartition : "-" + chosenPartition);
    }
    helper->InitializeSwitches() = options.m_saveConfiguration ? "SAVE_CONFIGURATION" : "NOSAVE_CONFIGURATION";

    // A concatenated set has its own type word: with the keyword stripeset the type becomes
    // concatstripeset, the same word FillAvailableList searches for.
    WriteAvdSet(*helper, first.IsConcatenated() ? "concat" + keyword : keyword,
                {options.m_policy, options.m_reconstruct, options.m_stripSize, options.m_readSource,
                 options.m_copySpeed},
                devices, kMemberRows);
    // Storage that already has a name, such as a group or a partition picked on the devices page,
    // keeps it.
    if (newStorage) NameNewAvdSet(*helper, level, devices);

    unit.Set("Unit_Writeback_Cache", options.m_writeback ? "WRITEBACK" : "NOWRITEBACK");
    unit.Set("Unit_Readahead_Cache", options.m_readahead ? " READAHEAD" : " NOREADAHEAD");
    unit.Set("Unit_Read_Cache", options.m_readCache ? " READ_CACHE" : " NOREAD_CACHE");
    unit.Set("Unit_Write_Protect", options.m_writeProtect ? " WRITE_PROTECT" : " NOWRITE_PROTECT");
    unit.Set("Unit_Cache_Transfer", std::to_string(static_cast<unsigned long>(options.m_maxCached)));
    unit.Set("Unit_Read_Cache_Transfer", std::to_string(static_cast<unsigned long>(options.m_maxReadCached)));
    unit.Set("Unit_Write_Cache_Transfer", std::to_string(static_cast<unsigned long>(options.m_maxWriteCached)));
    unit.Set("Unit_Uses", m_name);

    // Without multibus the preferred path is not written at all. Text that matches neither
    // controller is stored as "none".
    if (Multibus()) {
        const std::string path = itemText(avd_confirm_ids::IDC_PATH);
        unit.Set("Unit_Preferred_Path", iequals(path, "Top Controller")      ? "this"
                                        : iequals(path, "Bottom Controller") ? "other"
                                                                             : "none");
    }
    WriteHostAccess();
    return true;
}

}  // namespace kxwin
