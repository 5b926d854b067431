// Kxb59Window's virtual-disk edits (per-port access, separate cached transfer sizes, the
// units of a chunk-size change) and the units and storage sets made again from records.
#include "window/command/text_compare.h"
#include "window/kxb59/kxb59_command.h"

namespace kxb59 {

using namespace kxwin::text;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;

// ---------------------------------------------------------------- the sheet's unit steps

int CCliCommand::SetUnitPortAccess(const std::string& unit, const std::string& port1, const std::string& port2) {
    // Having nothing to set gives 0, which callers can tell from the -1 of a failure.
    if (unit.empty() || (port1.empty() && port2.empty())) return 0;
    if (!Sendable({unit, port1, port2}, kTitleVirtualDiskSettings)) return -1;
    const bool dual = IsDual();
    // Up to four commands go out, one per port and controller. For unit D5 on a dual pair with
    // port 1 READ and port 2 empty, they are "set D5 THIS_PORT_1_ACCESS = READ" and "set D5
    // OTHER_PORT_1_ACCESS = READ".
    for (const auto& [port, value] : {std::pair{"1", &port1}, std::pair{"2", &port2}}) {
        if (value->empty()) continue;
        for (const char* side : {"THIS", "OTHER"}) {
            // THIS comes first in the list, so leaving the loop here drops only the other
            // controller's command.
            if (side[0] == 'O' && !dual) break;
            const std::string command =
                "set " + unit + " " + side + "_PORT_" + port + "_ACCESS = " + *value;
            // A failure ends both loops; access set by the earlier commands is not put back.
            if (SendStrict(command, kTitleVirtualDiskSettings, -1) != 1) return -1;
        }
    }
    return 1;
}

std::span<const CCliCommand::DiskSetting> CCliCommand::DiskSettings() const {
    using enum DiskSetting;
    // The array is static because the returned span only points at it; an automatic one would be
    // gone before the caller reads it.
    static constexpr DiskSetting kSettings[] = {Chunksize,      Reconstruct,         UnitCaches, ReadaheadCache,
                                                WriteProtect,   SetPolicies,         CachedTransfer, PortAccess,
                                                Reconstruct,    ReadCachedTransfer,  WriteCachedTransfer};
    return kSettings;
}

int CCliCommand::SendDiskSetting(DiskSetting setting, const CStorageSetRecord& set, const CUnitRecord& unit) {
    // Port access is the one setting handled here, and the others go on to the family's composer.
    if (setting == DiskSetting::PortAccess)
        return SetUnitPortAccess(unit.Get("Unit_Name_Start"), unit.Get("Port1_Unit_Access"),
                                 unit.Get("Port2_Unit_Access"));
    return kxm59::CCliCommand::SendDiskSetting(setting, set, unit);
}

// ---------------------------------------------------------------- units made again

int CCliCommand::RecreateUnit(const CUnitRecord& unit) {
    const std::string& name = unit.Get("Unit_Name_Start");
    const std::string& set = unit.Get("Unit_UsedBy");
    if (set.empty() || name.empty()) return 0;
    // Gives 0 where AddUnitFromRecord gives -1: here 0 covers every case in which the unit was not
    // added.
    if (!Sendable(unit, kTitleVirtualDiskSettings)) return 0;
    // No partition switch is sent, so this suits only a unit on a whole set; PutUnitBack takes
    // partitioned ones to AddUnitFromRecord.
    const std::string command = "add unit " + name + " " + set + WritebackAndMax(unit) +
                                OnOff(unit.Get("Unit_Readahead_Cache"), "readahead_cache") +
                                OnOff(unit.Get("Unit_Write_Protect"), "write_protect") +
                                OnOff(unit.Get("Unit_Read_Cache"), "read_cache") +
                                PortAccessSwitches(unit, IsDual());
    const std::optional<std::string> reply = Execute(command, kTitleVirtualDiskSettings);
    // No answer says nothing more; a refusal is shown and counts as not added: the unit was
    // just deleted for the chunk-size change, so a silent refusal would take the virtual
    // disk from the host without a word.
    if (!reply || reply->empty() || JudgeReply(reply, kTitleVirtualDiskSettings) != 1) return 0;
    // The answer is not judged, so the result stays 1 whatever the show command brings.
    SendUnjudged("show " + name);
    return 1;
}

int CCliCommand::AddUnitFromRecord(const CUnitRecord& unit) {
    if (!Sendable(unit, kTitleVirtualDiskSettings)) return -1;
    const std::string& name = unit.Get("Unit_Name_Start");
    std::string command = "add unit " + name + " " + unit.Get("Unit_UsedBy");
    // An enabled partition with number 3 adds " partition=3"; otherwise the number in the record
    // is ignored.
    if (iequals(unit.Get("Unit_Partition"), "enable")) command += " partition=" + unit.Get("Unit_Partition_Number");
    // The false at the end leaves out the other controller's port access, even on a dual pair.
    command += WritebackAndMax(unit) + OnOff(unit.Get("Unit_Readahead_Cache"), "readahead_cache") +
               OnOff(unit.Get("Unit_Read_Cache"), "read_cache") +
               OnOff(unit.Get("Unit_Write_Protect"), "write_protect") + PortAccessSwitches(unit, false);
    if (SendStrict(command, kTitleVirtualDiskSettings, -1) != 1) return -1;
    SendUnjudged("show " + name);
    return 1;
}

int CCliCommand::AddUnitFromFileRecord(const CUnitRecord& unit, const std::string&) { return AddUnitFromRecord(unit); }

// The container type is not needed, because the record itself says whether the unit is a partition
// and which one.
int CCliCommand::ReAddPartitionUnit(const CUnitRecord& unit, const std::string&) { return AddUnitFromRecord(unit); }

// The record's partition flag makes the choice, not the container type. Both results are dropped,
// so the caller is not told whether the unit came back.
void CCliCommand::PutUnitBack(const CUnitRecord& unit, const std::string&) {
    if (iequals(unit.Get("Unit_Partition"), "enable")) AddUnitFromRecord(unit);
    else RecreateUnit(unit);
}

// ---------------------------------------------------------------- storage sets made again

int CCliCommand::PrepareRestoredSet(const CStorageSetRecord& set, const std::string& saveConfiguration,
                                    int initialize) {
    // Without the initialize choice the set is left as it is and counts as prepared.
    if (!initialize) return 1;
    // Initialising comes before partitioning, and a failure here means that no partition is
    // created.
    if (InitStorageSet(set.Get("Set_Name_Start"), saveConfiguration) == -1) return -1;
    // Any result but -1 counts as prepared, 0 included.
    return CreateSetPartitions(set) == -1 ? -1 : 1;
}

}  // namespace kxb59
