// What the confirmation pages of the KXM59 and KXB59 families share: the member list, the
// set options shown by level, and the result their Finish writes into the look-up object.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/base/number_text.h"
#include "platform/ui/list_view.h"
#include "window/command/subsystem_helper.h"
#include "window/kxm59/kxm59_wizard.h"

namespace kxm59 {

namespace ui = platform::ui;
using kxwin::AvdRow;
using kxwin::Blocks;

namespace {
Blocks blocks(const std::string& text) { return platform::parseLeadingNumber<Blocks>(text).value_or(0); }
}  // namespace

void FillAvdMembers(ui::ListView& members, const kxwin::CAvdSelectDevices* devices, bool atTop) {
    members.deleteAllItems();
    if (!devices) return;
    for (int r = 0; r < devices->SelectedCount(); ++r) {
        const AvdRow row = devices->SelectedRow(r);
        const int at = members.insertItem(atTop ? 0 : members.itemCount(), row.name);
        members.setItemText(at, 1, row.channel);
        members.setItemText(at, 2, row.target);
        members.setItemText(at, 3, row.capacity);
    }
}

void ShowAvdSetOptionFields(ui::Window& page, const int (&fields)[5][2], int level,
                            const kxwin::CAvdSelectDevices* devices) {
    // Strip size, reconstruction rate, replacement policy, copy speed, read source.
    static constexpr bool kShown[5][5] = {
        {true, false, false, false, false}, {false, false, true, true, true}, {true, false, true, true, true},
        {true, true, true, false, false},   {false, false, false, false, false},
    };
    const AvdRow first = devices && devices->SelectedCount() > 0 ? devices->SelectedRow(0) : AvdRow{};
    const bool special = first.IsPartition() || first.IsAvailableGroup();
    for (int f = 0; f < 5; ++f) {
        const bool on = !special && level >= kxwin::kRaid0 && level <= kxwin::kJbod && kShown[level][f];
        for (int id : fields[f]) page.showItem(id, on);
    }
}

void WriteAvdResult(kxwin::CSubsystemHelper& helper, const kxwin::CAvdSelectDevices& devices, int level,
                    const std::string& chosenBlocks, const AvdSetChoices& choices, int memberEntries,
                    const CAvdFamilyConfirm& confirm) {
    const int n = devices.SelectedCount();
    const AvdRow first = n > 0 ? devices.SelectedRow(0) : AvdRow{};
    Blocks m = 0;
    for (int r = 0; r < n; ++r) m = r == 0 ? blocks(devices.SelectedRow(r).blocks) : std::min(m, blocks(devices.SelectedRow(r).blocks));
    kxwin::CStorageSetRecord& set = helper.PendingStorageSet();
    kxwin::CUnitRecord& unit = helper.PendingUnit();
    const int usedBy = set.GroupOf("Set_UsedBy_Num");
    if (set.Rows(usedBy) == 0) set.AppendRow(usedBy, {"", "", ""});
    const std::string p = set.Cell(usedBy, 0, 1);

    // The full capacity of the selection: a partition is needed when less is asked for.
    const bool partition = confirm.FullCapacity(level, n, m, !p.empty()) > blocks(chosenBlocks) || !p.empty();
    const bool newSet = unit.Get("Unit_Name_Start").empty();
    set.SetCell(usedBy, 0, 2, chosenBlocks);
    if (partition && newSet) set.SetCell(usedBy, 0, 1, "1");
    // Free space of an existing container takes "-n": its number may be 1 (free space ahead
    // of the first partition), which the composer would take for a new container's and
    // initialize the container, partitions and all.
    else if (!newSet && !p.empty() && p[0] != '-' && unit.Get("Unit_Partition") == "(Free Space)")
        set.SetCell(usedBy, 0, 1, "-" + p);

    helper.InitializeSwitches() = choices.saveConfiguration ? "SAVE_CONFIGURATION" : "NOSAVE_CONFIGURATION";
    const bool validLevel = level >= kxwin::kRaid0 && level <= kxwin::kJbod;
    set.Set("Set_Type", kxwin::AvdSetKeyword(level));
    set.Set("Set_Policy", choices.policy);
    set.Set("Set_Reconstruct", choices.reconstruct);
    set.Set("Set_Chunksize", choices.strip);
    set.Set("Set_ReadSource", choices.readSource);
    set.Set("Set_Copy", choices.copy);
    set.Set("Set_Member_Num", std::to_string(n));
    // Every selected member is kept, also past the entries a list starts with.
    const int members = set.GroupOf("Set_Member_Num");
    set.ClearRows(members);
    for (int i = 0; i < std::max(n, memberEntries); ++i)
        set.AppendRow(members, {i < n ? devices.SelectedRow(i).name : std::string(), ""});

    if (newSet && level == kxwin::kJbod) {
        set.Set("Set_Name_Start", first.name);
        unit.Set("Unit_Name_Start", first.name);
    } else if (newSet && validLevel && !first.IsAvailableGroup()) {
        char name[64];
        for (int i = 0; i < 1000; ++i) {
            std::snprintf(name, sizeof name, "%s%i", AvdGroupPrefix(level), i);
            if (helper.FindSet(name) < 0) {
                set.Set("Set_Name_Start", name);
                unit.Set("Unit_Name_Start", name);
                break;
            }
        }
    }
    unit.Set("Unit_Writeback_Cache", choices.writeback ? "WRITEBACK" : "NOWRITEBACK");
    unit.Set("Unit_Readahead_Cache", choices.readahead ? "READAHEAD" : "NOREADAHEAD");
    unit.Set("Unit_Read_Cache", choices.readCache ? "READCACHE" : "NOREADCACHE");
    unit.Set("Unit_Write_Protect", choices.writeProtect ? "WRITEPROTECT" : "NOWRITEPROTECT");
    unit.Set("Unit_UsedBy", choices.unitName);
}

}  // namespace kxm59
