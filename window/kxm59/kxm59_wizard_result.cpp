// What the confirmation pages of the KXM59 and KXB59 families share: the set options shown by
// level, and the result their Finish writes into the look-up object.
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
    kxwin::WriteAvdSet(helper, kxwin::AvdSetKeyword(level), choices, devices, memberEntries);
    if (newSet) kxwin::NameNewAvdSet(helper, level, devices);
    unit.Set("Unit_Writeback_Cache", choices.writeback ? "WRITEBACK" : "NOWRITEBACK");
    unit.Set("Unit_Readahead_Cache", choices.readahead ? "READAHEAD" : "NOREADAHEAD");
    unit.Set("Unit_Read_Cache", choices.readCache ? "READCACHE" : "NOREADCACHE");
    unit.Set("Unit_Write_Protect", choices.writeProtect ? "WRITEPROTECT" : "NOWRITEPROTECT");
    unit.Set("Unit_UsedBy", choices.unitName);
}

}  // namespace kxm59
