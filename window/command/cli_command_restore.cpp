// Re-creating a saved configuration: storage sets in two passes (raid10 last), partitions,
// spares and units of a file model.
#include "window/command/cli_command.h"
#include "window/command/text_compare.h"

namespace kxwin {

using namespace text;

// All the sets are checked before the first command, so one unsendable text stops the restore
// while nothing has been changed. After that each set stands alone: a refused one does not keep
// the rest from being made.
void CCliCommand::RestoreStorageSets(CSubsystemModel& fileModel, int initialize) {
    for (const CStorageSetRecord& set : fileModel.storageSets)
        if (!Sendable(set, kTitleAddSet)) return;
    for (const CStorageSetRecord& set : fileModel.storageSets) {
        const std::string& type = set.Get("Set_Type");
        // A spareset has no add command of its own; its members are made spares one by one. A
        // failedset is not restored, and a raid10 waits for the second pass, wherever it stands in
        // the list.
        if (iequals(type, "spareset")) AddSparesFromSet(set);
        else if (iequals(type, "failedset") || iequals(type, "raid10")) continue;
        else RestoreStorageSet(set, std::string(), initialize);
    }
    // A raid10's member mirrorsets were made in the first pass.
    for (const CStorageSetRecord& set : fileModel.storageSets)
        if (iequals(set.Get("Set_Type"), "raid10")) RestoreStorageSet(set, std::string(), initialize);
}

// Returns 1 when the set was added and prepared, 0 when its type is not one to add, and -1 when a
// text or a command was refused.
int CCliCommand::RestoreStorageSet(const CStorageSetRecord& set,
                                   const std::string& saveConfiguration, int initialize) {
    const std::string_view title = RestoreSetTitle();
    if (!Sendable(set, title) || !Sendable({saveConfiguration}, title)) return -1;
    // A set that was refused, or that no add command makes, is not initialised: "init" would
    // wipe whatever set of that name the controller already holds.
    const int added = AddStorageSetFromRecord(set);
    if (added != 1) return added;
    return PrepareRestoredSet(set, saveConfiguration, initialize);
}

// Expects a set that has just been added. The order matters: the set is initialised first, its
// partitions are created on it next, and the nodestroy init comes last so that it keeps them.
int CCliCommand::PrepareRestoredSet(const CStorageSetRecord& set, const std::string& saveConfiguration,
                                    int initialize) {
    // Without initialisation the set is only added: no partitions are created either.
    if (!initialize) return 1;
    const std::string& name = set.Get("Set_Name_Start");
    if (InitStorageSet(name, saveConfiguration) == -1) return -1;
    if (CreateSetPartitions(set) == -1) return -1;
    // The length is tested first so that entry 0 is read only if it exists. A first partition
    // number of 1 or more marks the set as partitioned.
    const bool partitioned = set.ListLength("Set_Partition_Num") > 0 &&
                             toInt(set.Entry("Set_Partition_Num", 0)) >= 1;
    // A raid10 gets this second init even when it has no partitions.
    if (iequals(set.Get("Set_Type"), "raid10") || partitioned)
        InitStorageSetNoDestroy(name, saveConfiguration);
    return 1;
}

// The type is matched as a substring, so "concatstripeset" would pass for a stripeset and
// "concatraidset" for a raidset. AddStorageSetFromRecord filters those out before it calls this,
// and any other caller has to do the same. An empty string means that no add command fits the
// type.
std::string CCliCommand::BuildSetCommandFromRecord(const CStorageSetRecord& set) const {
    const std::string& type = set.Get("Set_Type");
    const std::string& name = set.Get("Set_Name_Start");
    // Unlike the wizard's command, a saved set carries its policy as a value, NOPOLICY too.
    const std::string policyPart = "policy=" + set.Get("Set_Policy");
    if (contains(type, "stripeset")) return "add st " + name + " " + MembersText(set);
    // The policy is joined straight onto the members, so MembersText has to end with a blank.
    if (contains(type, "mirrorset"))
        return "add " + type + " " + name + " " + MembersText(set) + policyPart +
               " copy=" + set.Get("Set_Copy") + " read_source=" + set.Get("Set_ReadSource");
    // The controller is given a raid10 as a stripeset whose members are the mirrorsets made
    // earlier.
    if (contains(type, "raid10")) return "add stripeset " + name + " " + MembersText(set);
    if (contains(type, "raidset"))
        return "add " + type + " " + name + " " + MembersText(set) + policyPart +
               " reconstruct=" + set.Get("Set_Reconstruct");
    return {};
}

// A result of 0 means skipped, not failed. RestoreStorageSet relies on the difference, as it
// initialises a set only after a 1.
int CCliCommand::AddStorageSetFromRecord(const CStorageSetRecord& set) {
    const std::string& type = set.Get("Set_Type");
    if (contains(type, "concatstripeset") || contains(type, "concatraidset") ||
        contains(type, "concatJBOD"))
        return 0;
    if (!Sendable(set, RestoreSetTitle())) return -1;
    const std::string command = BuildSetCommandFromRecord(set);
    // A set of no type the controller can be given again (a concatenation left as the
    // controller reported it) is skipped: it is made by expanding a unit, not by adding.
    if (command.empty()) return 0;
    return SendStrict(command, RestoreSetTitle(), -1);
}

// Any value but "enable", an empty one included, is sent as NOSAVE_CONFIGURATION.
int CCliCommand::InitStorageSet(const std::string& set, const std::string& saveConfiguration) {
    if (!Sendable({set, saveConfiguration}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("init " + set +
                          (iequals(saveConfiguration, "enable") ? " SAVE_CONFIGURATION"
                                                                : " NOSAVE_CONFIGURATION"),
                      kTitleVirtualDiskSettings, -1);
}

int CCliCommand::InitStorageSetNoDestroy(const std::string& set,
                                         const std::string& saveConfiguration) {
    if (!Sendable({set, saveConfiguration}, InitNoDestroyTitle())) return -1;
    return SendStrict("init " + set + " nodestroy" +
                          (iequals(saveConfiguration, "enable") ? " SAVE_CONFIGURATION"
                                                                : " NOSAVE_CONFIGURATION"),
                      InitNoDestroyTitle(), -1);
}

int CCliCommand::CreateSetPartitions(const CStorageSetRecord& set) { return CreatePartitionsOf(set, "Set"); }

int CCliCommand::CreateDevicePartitions(const CDeviceRecord& device) { return CreatePartitionsOf(device, "Device"); }

// Sets and devices keep their partitions in fields that differ only by prefix: with kind "Set"
// this reads Set_UsedBy_Num, Set_Partition_Num, Set_Partition_Size and Set_Name_Start. A record
// without partitions sends nothing and still returns 1.
int CCliCommand::CreatePartitionsOf(const CFieldRecord& record, std::string_view kind) {
    if (!Sendable(record, kTitleVirtualDiskSettings)) return -1;
    const std::string key(kind);
    const std::size_t n = usableCount(record, key + "_UsedBy_Num");
    for (std::size_t i = 0; i < n; ++i) {
        // A row without a partition number describes no partition, so there is nothing to create
        // for it.
        if (record.Entry(key + "_Partition_Num", i).empty()) continue;
        // Only the size is sent, never the number, so the rows must go out in their own order. The
        // first command that is not accepted ends the loop, and partitions already created stay.
        if (SendStrict("create_partition " + record.Get(key + "_Name_Start") +
                           " blocks=" + record.Entry(key + "_Partition_Size", i),
                       kTitleVirtualDiskSettings, -1) != 1)
            return -1;
    }
    return 1;
}

// Stops at the first member that is refused; the members before it remain spares. A set without a
// member count returns 0.
int CCliCommand::AddSparesFromSet(const CStorageSetRecord& spareSet) {
    if (spareSet.Get("Set_Member_Num").empty()) return 0;
    if (!Sendable(spareSet, kTitleMakeSpare)) return -1;
    const std::size_t n = usableCount(spareSet, "Set_Member_Num");
    for (std::size_t k = 0; k < n; ++k)
        if (MakeSpare(spareSet.Entry("Set_Member", k)) == -1) return -1;
    return 1;
}

// Needs the storage sets to be on the controller already, since each unit is added on top of its
// container. The container is looked up by name, among the sets first and then among the devices,
// and its kind decides which switches the add command gets.
void CCliCommand::RestoreUnits(CSubsystemModel& fileModel) {
    for (const CUnitRecord& unit : fileModel.units)
        if (!Sendable(unit, kTitleVirtualDiskSettings)) return;
    CSubsystemHelper& helper = Helper();
    for (CUnitRecord& unit : fileModel.units) {
        const std::string& uses = unit.Get(Fields().unitUses);
        const std::string& name = unit.Get("Unit_Name_Start");
        const bool onPartition = iequals(unit.Get("Unit_Partition"), "enable");
        const CStorageSetRecord* set = nullptr;
        for (const CStorageSetRecord& s : fileModel.storageSets)
            if (iequals(s.Get("Set_Name_Start"), uses)) {
                set = &s;
                break;
            }
        if (set) {
            // The helper gives a position in the partition list, not a partition number. With the
            // numbers 1, 2 and 4, position 2 stands for partition 4, and that is what the add
            // command has to name. If nothing is found, the number saved in the file stays.
            const int position = helper.FindSetPartitionInModel(fileModel, name);
            if (position >= 0 && onPartition)
                unit.Set("Unit_Partition_Number",
                         set->Entry("Set_Partition_Num", static_cast<std::size_t>(position)));
            AddUnitFromFileRecord(unit, RecreatedUnitArgument(fileModel, set->Get("Set_Type")));
            continue;
        }
        const CDeviceRecord* device = nullptr;
        for (const CDeviceRecord& d : fileModel.devices)
            if (iequals(d.Get("Device_Name_Start"), uses)) {
                device = &d;
                break;
            }
        if (device && onPartition) {
            const int position = helper.FindDevicePartitionInModel(fileModel, name);
            if (position >= 0)
                unit.Set("Unit_Partition_Number",
                         device->Entry("Device_Partition_Num", static_cast<std::size_t>(position)));
        }
        // A unit whose container is found neither among the sets nor among the devices is also
        // sent, as a jbod.
        AddUnitFromFileRecord(unit, RecreatedUnitArgument(fileModel, "jbod"));
    }
}

// Uses two sources: the unit comes from the file, but whether a preferred path is allowed comes
// from the controller connected now.
std::string CCliCommand::BuildUnitCommandFromFileRecord(const CUnitRecord& unit,
                                                        const std::string& containerType) const {
    const ProfileFieldNames& f = Fields();
    std::string command = "add unit " + unit.Get("Unit_Name_Start") + " " + unit.Get(f.unitUses);
    if (iequals(unit.Get("Unit_Partition"), "enable"))
        command += " partition=" + unit.Get("Unit_Partition_Number");
    // The cache switches are left out in one case only: a jbod for which IsDeviceTransportable
    // gives a nonzero answer.
    if (!(iequals(containerType, "jbod") && Helper().IsDeviceTransportable(unit) != 0))
        command += FileUnitCacheSwitches(unit);
    command += iequals(unit.Get("Unit_Readahead_Cache"), "enable") ? " readahead_cache"
                                                                   : " noreadahead_cache";
    // A preferred path is sent only in multibus mode. If the current controller is not known, the
    // switch is left out.
    const CControllerRecord* c = Model().ThisController();
    if (c && iequals(c->Get("Controller_Redundancy"), "multibus")) {
        const std::string& path = unit.Get("Unit_Preferred_Path");
        command += iequals(path, "none") ? " nopreferred_path " : " preferred_path = " + path + " ";
    }
    // "None" closes the unit to all hosts, and "ALL" opens it to all. For a list such as "H1,H2"
    // everything is disabled first and the two are then enabled, within the same command.
    const std::string& access = unit.Get("Host_Access");
    if (contains(access, "None"))
        command += " disable_access_path=ALL ";
    else if (iequals(trim(access), "ALL"))
        command += " enable_access_path=" + access + " ";
    else
        // A new unit is open to every host: without the disable, a list would add to that
        // instead of being the only access the restored unit keeps.
        command += " disable_access_path=ALL enable_access_path=" + access + " ";
    return command;
}

// The firmware decides the wording: either separate limits for read and write transfers, or a
// single "max=" for both.
std::string CCliCommand::FileUnitCacheSwitches(const CUnitRecord& unit) const {
    const ProfileFieldNames& f = Fields();
    std::string switches =
        iequals(unit.Get("Unit_Writeback_Cache"), "enable") ? " writeback_cache" : " nowriteback_cache";
    if (FirmwareAfterV85())
        switches += " max_read_cached_transfer_size=" + MappedValue(unit, f.unitReadCacheTransfer) +
                    " max_write_cached_transfer_size=" + MappedValue(unit, f.unitWriteCacheTransfer);
    else
        switches += " max=" + MappedValue(unit, f.unitCacheTransfer);
    return switches;
}

// Takes the size from Unit_Cache_Transfer as it stands, without the MappedValue step that
// FileUnitCacheSwitches uses.
std::string CCliCommand::WritebackAndMax(const CUnitRecord& unit) {
    return (iequals(unit.Get("Unit_Writeback_Cache"), "enable") ? " writeback_cache max=" : " nowriteback_cache max=") +
           unit.Get("Unit_Cache_Transfer");
}

// Anything but an accepted add becomes -1, so callers see only 1 or -1.
int CCliCommand::AddUnitFromFileRecord(const CUnitRecord& unit, const std::string& containerType) {
    if (!Sendable(unit, kTitleVirtualDiskSettings) || !Sendable({containerType}, kTitleVirtualDiskSettings))
        return -1;
    if (SendStrict(BuildUnitCommandFromFileRecord(unit, containerType), kTitleVirtualDiskSettings, -1) != 1)
        return -1;
    // Sent after the add for its effect alone; the reply cannot change the result.
    SendUnjudged("show " + unit.Get("Unit_Name_Start"));
    return 1;
}

}  // namespace kxwin
