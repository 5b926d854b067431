// Page 5 of the Add Virtual Disk wizard: what will be created, and at Finish the wizard's
// result in the look-up object.
#include <cstdio>
#include <cstdlib>

#include "platform/base/ascii_text.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/main_frame.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;

namespace {

// The sets a new virtual disk gets are named after their level.
const char* groupPrefix(int level) {
    switch (level) {
    case kRaid0: return "DvGrpS";
    case kRaid1: return "DvGrpM";
    case kRaid10: return "DvGrpSM";
    case kRaid35: return "DvGrpR";
    default: return "";
    }
}

constexpr std::size_t kMemberRows = 48;

}  // namespace

CAvdKXNConfirm::CAvdKXNConfirm() : CAvdSummaryPage(IDD_AVD_CONFIRM) {}

void CAvdKXNConfirm::ShowOptionFields() {
    if (FirmwareAfterV85()) setItemText(1385, "Max R/W cached transfer");
    // Strip size, replacement policy, copy speed, read source, reconstruction rate: value and
    // caption.
    static constexpr int kValues[][2] = {{1307, 1318}, {1313, 1320}, {1309, 1321}, {1312, 1322}, {1314, 1319}};
    static constexpr bool kShown[5][5] = {
        {true, false, false, false, false}, {true, true, true, true, false}, {true, true, true, true, false},
        {true, true, false, false, true},   {false, false, false, false, false},
    };
    const int level = Level();
    if (level >= kRaid0 && level <= kJbod)
        for (int c = 0; c < 5; ++c)
            for (int id : kValues[c]) showItem(id, kShown[level][c]);
    const bool multibus = Multibus();
    showItem(1328, multibus);
    showItem(1327, multibus);
}

void CAvdKXNConfirm::FillMembers(bool reversed) {
    ui::ListView& members = listView(1303);
    members.deleteAllItems();
    CAddVirtualDiskSheet* s = Sheet();
    CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    if (!devices) return;
    for (int r = 0; r < devices->SelectedCount(); ++r) {
        const AvdRow row = devices->SelectedRow(r);
        const int at = members.insertItem(reversed ? 0 : members.itemCount(), row.name);
        members.setItemText(at, 1, row.channel);
        members.setItemText(at, 2, row.target);
        members.setItemText(at, 3, row.capacity);
    }
}

bool CAvdKXNConfirm::OnInitDialog() {
    CAvdPage::OnInitDialog();
    ShowOptionFields();
    ui::ListView& members = listView(1303);
    const std::pair<const char*, int> columns[] = {{"Name", 90}, {"Channel", 56}, {"Target ID", 56}, {"Capacity", 182}};
    for (int c = 0; c < 4; ++c) members.insertColumn(c, columns[c].first, columns[c].second);
    members.setMode(ui::ListView::Mode::Report);
    FillMembers(false);
    m_initialized = true;
    return true;
}

void CAvdKXNConfirm::DoDataExchange(ui::DataExchange& dx) {
    const std::pair<int, std::string*> texts[] = {
        {1311, &m_level},    {1306, &m_capacity},     {1308, &m_save},        {1317, &m_members},
        {1310, &m_maxTransfer}, {1305, &m_name},      {1315, &m_writeback},   {1323, &m_readahead},
        {1324, &m_readCache}, {1325, &m_writeProtect}, {1313, &m_policy},     {1312, &m_readSource},
        {1307, &m_stripSize}, {1309, &m_copySpeed},   {1314, &m_reconstruct},
    };
    for (const auto& [id, text] : texts) dx.text(id, *text);
    if (!m_initialized) return;
    ShowOptionFields();
    // Every later exchange inserts each row as the first.
    FillMembers(true);
}

void CAvdKXNConfirm::ShowHostAccess() {
    ui::ListBox& access = listBox(1284);
    access.resetContent();
    CAddVirtualDiskSheet* s = Sheet();
    CAvdKXNOptions* options = s ? s->OptionsPage() : nullptr;
    auto* hosts = options ? options->itemAs<ui::ListBox>(1283) : nullptr;
    if (!hosts || hosts->selCount() == 0) {
        access.addString("None");
    } else if (hosts->selCount() == hosts->count()) {
        access.addString("ALL");
    } else {
        for (int i = 0; i < hosts->count(); ++i)
            if (hosts->isSelected(i)) access.addString(hosts->itemText(i));
    }
}

void CAvdKXNConfirm::ShowPreferredPath() {
    if (!Multibus()) return;
    CAddVirtualDiskSheet* s = Sheet();
    CAvdKXNOptions* options = s ? s->OptionsPage() : nullptr;
    if (!options) return;
    const char* path = options->isDlgButtonChecked(1320) ? "none"
                       : options->isDlgButtonChecked(1321) ? "Top Controller"
                                                           : "Bottom Controller";
    setItemText(1328, path);
}

bool CAvdKXNConfirm::OnSetActive() {
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    ShowHostAccess();
    ShowPreferredPath();
    return CAvdPage::OnSetActive();
}

void CAvdKXNConfirm::WriteHostAccess() {
    CSubsystemHelper* helper = Helper();
    if (!helper) return;
    ui::ListBox& access = listBox(1284);
    std::string text;
    for (int i = 0; i < access.count(); ++i) text += (i ? "," : "") + access.itemText(i);
    helper->PendingUnit().Set("Host_Access", access.count() == 0 ? std::string("None") : "(" + text + ")");
}

bool CAvdKXNConfirm::OnWizardFinish() {
    CAddVirtualDiskSheet* s = Sheet();
    CSubsystemHelper* helper = Helper();
    if (!s || !helper) return true;
    CAvdSelectDevices& devices = *s->DevicesPage();
    CAvdCapacity& capacity = *s->CapacityPage();
    CAvdKXNOptions& options = *s->OptionsPage();
    const int level = Level();
    const int n = devices.SelectedCount();
    const AvdRow first = devices.SelectedRow(0);
    CStorageSetRecord& set = helper->PendingStorageSet();
    CUnitRecord& unit = helper->PendingUnit();
    const int usedBy = set.GroupOf("Set_UsedBy_Num");
    if (set.Rows(usedBy) == 0) set.AppendRow(usedBy, {"", "", ""});

    const std::string keyword = AvdSetKeyword(level);
    const std::string prefix = groupPrefix(level);
    const std::string chosenPartition = set.Cell(usedBy, 0, 1);
    const bool partitioned =
        std::strtoll(capacity.m_chosenBlocks.c_str(), nullptr, 10) < std::strtoll(capacity.m_maximumBlocks.c_str(), nullptr, 10) ||
        !chosenPartition.empty();
    const bool newStorage = unit.Get("Unit_Name_Start").empty();

    set.SetCell(usedBy, 0, 2, "");
    if (partitioned) {
        set.SetCell(usedBy, 0, 2, capacity.m_chosenBlocks);
        // Free space takes "-n" so that the composer does not take its number for new storage;
        // an existing unassigned partition is named by its own number.
        const bool unassigned = unit.Get("Unit_Partition") == "(Unassigned)";
        set.SetCell(usedBy, 0, 1, newStorage ? "1" : unassigned ? chosenPartition : "-" + chosenPartition);
    }
    helper->InitializeSwitches() = options.m_saveConfiguration ? "SAVE_CONFIGURATION" : "NOSAVE_CONFIGURATION";

    set.Set("Set_Type", first.IsConcatenated() ? "concat" + keyword : keyword);
    set.Set("Set_Policy", options.m_policy);
    set.Set("Set_Reconstruct", options.m_reconstruct);
    set.Set("Set_Chunksize", options.m_stripSize);
    set.Set("Set_ReadSource", options.m_readSource);
    set.Set("Set_Copy", options.m_copySpeed);

    set.Set("Set_Member_Num", std::to_string(n));
    const int members = set.GroupOf("Set_Member_Num");
    set.ClearRows(members);
    for (std::size_t i = 0; i < kMemberRows; ++i)
        set.AppendRow(members, {static_cast<int>(i) < n ? devices.SelectedRow(static_cast<int>(i)).name : std::string(), ""});

    const ProfileFieldNames& f = programProfile().fields;
    if (newStorage) {
        if (level == kJbod) {
            set.Set(f.setName, first.name);
            unit.Set("Unit_Name_Start", first.name);
        } else if (!first.IsAvailableGroup()) {
            char name[64];
            for (int i = 0; i < 1000; ++i) {
                std::snprintf(name, sizeof name, "%s%i", prefix.c_str(), i);
                if (helper->FindSet(name) < 0) {
                    set.Set(f.setName, name);
                    unit.Set("Unit_Name_Start", name);
                    break;
                }
            }
        }
    }

    unit.Set("Unit_Writeback_Cache", options.m_writeback ? "WRITEBACK" : "NOWRITEBACK");
    unit.Set("Unit_Readahead_Cache", options.m_readahead ? " READAHEAD" : " NOREADAHEAD");
    unit.Set("Unit_Read_Cache", options.m_readCache ? " READ_CACHE" : " NOREAD_CACHE");
    unit.Set("Unit_Write_Protect", options.m_writeProtect ? " WRITE_PROTECT" : " NOWRITE_PROTECT");
    unit.Set("Unit_Cache_Transfer", std::to_string(static_cast<unsigned long>(options.m_maxCached)));
    unit.Set("Unit_Read_Cache_Transfer", std::to_string(static_cast<unsigned long>(options.m_maxReadCached)));
    unit.Set("Unit_Write_Cache_Transfer", std::to_string(static_cast<unsigned long>(options.m_maxWriteCached)));
    unit.Set("Unit_Uses", m_name);

    if (Multibus()) {
        const std::string path = itemText(1328);
        unit.Set("Unit_Preferred_Path", iequals(path, "Top Controller")      ? "this"
                                        : iequals(path, "Bottom Controller") ? "other"
                                                                             : "none");
    }
    WriteHostAccess();
    return true;
}

}  // namespace kxwin
