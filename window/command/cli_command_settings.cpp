// Virtual disk settings: the single-setting commands, host access, and the chunk-size change
// that deletes the units, re-initialises the set and adds the units again.
#include <vector>

#include "window/command/cli_command.h"
#include "window/command/text_compare.h"

namespace kxwin {

using namespace text;

namespace {


// Whole names, letter case ignored as the controller takes them: with a plain text search a
// host named A would pass for present in "AB", and keep its access or never be given it.
bool holdsName(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names)
        if (iequals(n, name)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- single settings

int CCliCommand::SetCopySpeed(const std::string& set, const std::string& value) {
    // The setters in this group share one contract. An empty target or value returns 0 and sends
    // nothing, so a record that carries only the changed fields can be passed through all of them.
    // A text that cannot be sent returns -1, as does a refusal.
    if (set.empty() || value.empty()) return 0;
    if (!Sendable({set, value}, kTitleDeviceSettings)) return -1;
    return SendStrict("set " + set + " copy=" + value, kTitleDeviceSettings, -1);
}

int CCliCommand::SetPolicy(const std::string& set, const std::string& value) {
    if (set.empty() || value.empty()) return 0;
    if (!Sendable({set, value}, kTitleDeviceSettings)) return -1;
    // "nopolicy" is a switch of its own in this command and takes no "policy=" in front.
    return SendStrict(iequals(value, "nopolicy") ? "set " + set + " nopolicy "
                                                 : "set " + set + " policy=" + value,
                      kTitleDeviceSettings, -1);
}

int CCliCommand::SetReconstruct(const std::string& set, const std::string& value) {
    if (set.empty() || value.empty()) return 0;
    if (!Sendable({set, value}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("set " + set + " reconstruct=" + value, kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetReadSource(const std::string& set, const std::string& value) {
    if (set.empty() || value.empty()) return 0;
    if (!Sendable({set, value}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("set " + set + " read_source=" + value, kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetMaximumCachedTransfer(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("set " + unit + " maximum_cached_transfer=" + value, kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetMaxReadCachedTransferSize(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("set " + unit + " max_read_cached_transfer_size=" + value,
                      kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetMaxWriteCachedTransferSize(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("set " + unit + " max_write_cached_transfer_size=" + value,
                      kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetAccessId(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    return SendAnswered("set " + unit + " access_id=" + value, kTitleVirtualDiskSettings);
}

// Every non-empty value other than "enable" removes the write protection, so a caller that wants
// no change must pass an empty string.
int CCliCommand::SetWriteProtect(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleWriteProtect)) return -1;
    return SendStrict(iequals(value, "enable") ? "set " + unit + " write_protect"
                                               : "set " + unit + " nowrite_protect",
                      kTitleWriteProtect, -1);
}

int CCliCommand::SetUnitIdentifier(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    // "none" clears the identifier through a switch; sent as a value it would become the
    // identifier itself.
    return SendStrict(iequals(value, "none") ? "set " + unit + " noidentifier"
                                             : "set " + unit + " identifier = " + value + " ",
                      kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetPreferredPath(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    std::string command;
    if (iequals(value, "this")) command = "set " + unit + " PREFERRED_PATH = this";
    else if (iequals(value, "other")) command = "set " + unit + " PREFERRED_PATH = other";
    else if (iequals(value, "none")) command = "set " + unit + " NOPREFERRED_PATH";
    else {
        // An unknown word is reported to the user but returns 0, so a chain of settings counts it
        // as no change and carries on.
        ShowWarning("Unknown preferred path param", kTitlePreferredPath);
        return 0;
    }
    return SendStrict(command, kTitleVirtualDiskSettings, -1);
}

// Puts up to three cache switches into one command. An empty argument leaves its switch
// unmentioned, and so unchanged on the controller: with only readCache set to "enable", the
// command is "set", the unit and "read_cache".
int CCliCommand::SetUnitCaches(const std::string& unit, const std::string& writeback,
                               const std::string& readCache, const std::string& readahead) {
    if (unit.empty() || (writeback.empty() && readCache.empty() && readahead.empty())) return 0;
    if (!Sendable({unit, writeback, readCache, readahead}, kTitleCaches)) return -1;
    std::string command = "set " + unit;
    if (!writeback.empty())
        command += iequals(writeback, "enable") ? " writeback_cache " : " nowriteback_cache ";
    if (!readCache.empty())
        command += iequals(readCache, "enable") ? " read_cache " : " noread_cache ";
    if (!readahead.empty())
        command += iequals(readahead, "enable") ? " readahead_cache " : " noreadahead_cache ";
    return SendStrict(command, kTitleCaches, -1);
}

// Tries the requested size and, if that is not accepted for whatever reason, the default size. A
// result of 1 therefore means that the set was initialised, not that it has the requested chunk
// size.
int CCliCommand::InitializeChunksize(const std::string& set, const std::string& chunksize) {
    if (set.empty() || chunksize.empty()) return 0;
    if (!Sendable({set, chunksize}, kTitleVirtualDiskSettings)) return -1;
    if (SendStrict("initialize " + set + " chunksize=" + chunksize, kTitleVirtualDiskSettings, -1) == 1)
        return 1;
    return SendStrict("initialize " + set + " chunksize=default", kTitleVirtualDiskSettings, -1);
}

// Stricter than InitializeChunksize: it falls back to the default size for one particular error
// only, and tells the user so first. Other errors are reported and return -1 with no second
// attempt. The resend argument picks how the reply to the fallback is judged.
int CCliCommand::InitializeChunksizeOrDefault(const std::string& set, const std::string& chunksize,
                                              ResendJudged resend) {
    if (set.empty() || chunksize.empty()) return 0;
    if (!Sendable({set, chunksize}, kTitleModifyVirtualDisk)) return -1;
    const std::optional<std::string> reply =
        Execute("initialize " + set + " chunksize=" + chunksize, kTitleModifyVirtualDisk);
    if (Accepted(reply)) return 1;
    std::string error = reply && !reply->empty() ? *reply : std::string();
    // With no text in the reply, the link is asked for its last error, because the choice below
    // depends on the error text. Without a link the text stays empty and no fallback is tried.
    if (error.empty() && Link()) Link()->GetErrorText(error);
    // Here JudgeReply is called for its reporting; the outcome is already known to be a failure,
    // so its result is dropped.
    if (!contains(error, "Error 1020:")) {
        (void)JudgeReply(reply, kTitleModifyVirtualDisk);
        return -1;
    }
    ShowWarning(std::string(kChunksizeReset), kTitleModifyVirtualDisk);
    const std::string fallback = "initialize " + set + " chunksize=default";
    return resend == ResendJudged::Strictly ? SendStrict(fallback, kTitleModifyVirtualDisk, -1)
                                            : SendAnswered(fallback, kTitleModifyVirtualDisk);
}

// The unit is shown before it is deleted, and that reply has no influence on the result.
int CCliCommand::DeleteUnit(const std::string& unit) {
    if (unit.empty()) return 0;
    if (!Sendable({unit}, kTitleVirtualDiskSettings)) return -1;
    SendUnjudged("show " + unit);
    return SendAnswered("delete " + unit, kTitleVirtualDiskSettings);
}

// Names both transfer limits whatever the firmware, and has no words for partition, preferred path
// or host access. Units that need those go through BuildUnitCommandFromFileRecord.
std::string CCliCommand::BuildUnitCommandFromRecord(const CUnitRecord& unit) const {
    const ProfileFieldNames& f = Fields();
    return "add unit " + unit.Get("Unit_Name_Start") + " " + unit.Get(f.unitUses) +
           (iequals(unit.Get("Unit_Writeback_Cache"), "enable")
                ? " writeback_cache max_read_cached_transfer_size="
                : " nowriteback_cache max_read_cached_transfer_size=") +
           MappedValue(unit, f.unitReadCacheTransfer) + " max_write_cached_transfer_size=" +
           MappedValue(unit, f.unitWriteCacheTransfer) +
           (iequals(unit.Get("Unit_Readahead_Cache"), "enable") ? " readahead_cache"
                                                                : " noreadahead_cache");
}

// Returns 1 for an added unit and 0 in every other case, a refusal included. Callers cannot test
// for -1 as they do with the setters around it.
int CCliCommand::AddUnitFromRecord(const CUnitRecord& unit) {
    const std::string& name = unit.Get("Unit_Name_Start");
    if (unit.Get(Fields().unitUses).empty() || name.empty()) return 0;
    if (!Sendable(unit, kTitleAddUnit)) return 0;
    if (SendStrict(BuildUnitCommandFromRecord(unit), kTitleAddUnit) != 1) return 0;
    SendUnjudged("show " + name);
    return 1;
}

// "run" is sent only after "norun" was accepted. If "run" then fails, the result is -1 and the
// object has been left stopped.
int CCliCommand::CycleRunState(const std::string& name) {
    if (name.empty()) return 0;
    if (!Sendable({name}, kTitleVirtualDiskSettings)) return -1;
    if (SendAnswered("set " + name + " norun", kTitleVirtualDiskSettings) != 1) return -1;
    return SendAnswered("set " + name + " run", kTitleVirtualDiskSettings) == 1 ? 1 : -1;
}

// Sends only the difference between the access the model shows and the access wanted. With "A B C"
// now and "B D" wanted, "A,C" is disabled, "D" is enabled, and B is never touched.
int CCliCommand::SetHostAccess(const std::string& newAccess, const std::string& unit) {
    if (newAccess.empty() || unit.empty()) return 0;
    if (!Sendable({newAccess, unit}, kTitleHostAccess)) return -1;
    const CSubsystemModel& model = Model();
    std::string current;
    const int u = Helper().FindUnit(unit);
    // A unit the model does not hold keeps an empty current list: nothing is disabled and every
    // wanted host is enabled.
    if (u >= 0) current = model.units[static_cast<std::size_t>(u)].Get("Host_Access");
    // "ALL" is written out as the known host names, so that those not wanted can be disabled by
    // name. If no connections are known, it stays "ALL" and is disabled as a whole when a list
    // replaces it.
    if (iequals(current, "ALL") && !model.hostConnections.empty()) {
        current.clear();
        for (const CHostConnectionRecord& h : model.hostConnections)
            if (!h.Get("Host_Name").empty()) current += h.Get("Host_Name") + " ";
    }
    // "None" becomes an empty list: every current name then counts as removed and none as added.
    const std::string wanted = newAccess == "None" ? std::string() : newAccess;
    const std::vector<std::string> currentNames = wordsOf(current);
    const std::vector<std::string> wantedNames = wordsOf(wanted);

    auto collect = [](const std::vector<std::string>& from, const std::vector<std::string>& other) {
        std::string list;
        for (const std::string& w : from)
            if (!holdsName(other, w)) list += w + ",";
        // Each name brings its own comma, so the last one is cut off: "A,C," becomes "A,C". An
        // empty list has no comma and stays empty.
        if (const std::size_t comma = list.rfind(','); comma != std::string::npos) list.erase(comma);
        return list;
    };
    const std::string removed = collect(currentNames, wantedNames);
    const std::string added = collect(wantedNames, currentNames);

    // A unit whose access is already "None" has nothing to disable. If the disable command is not
    // accepted, no new host is let in either.
    if (!removed.empty() && removed != "None" &&
        SendStrict("set " + unit + " disable_access = " + removed, kTitleHostAccess, -1) != 1)
        return -1;
    if (added.empty()) return 1;
    return SendStrict("set " + unit + " enable_access = " + added, kTitleHostAccess, -1);
}

// ---------------------------------------------------------------- chunk size

// A unit put back as it was: its container, partition, caches, transfer sizes, preferred
// path and host access, then the switches the add command does not carry.
void CCliCommand::PutUnitBack(const CUnitRecord& unit, const std::string& containerType) {
    // The commands below address the unit by name, so they make sense only once it exists again.
    if (AddUnitFromFileRecord(unit, containerType) != 1) return;
    const std::string& name = unit.Get("Unit_Name_Start");
    // Only the read cache is passed on, because the add command has its own switches for writeback
    // and readahead.
    SetUnitCaches(name, std::string(), unit.Get("Unit_Read_Cache"), std::string());
    SetWriteProtect(name, unit.Get("Unit_Write_Protect"));
    if (!iequals(unit.Get("Identifier"), "none")) SetUnitIdentifier(name, unit.Get("Identifier"));
    SetAccessId(name, unit.Get("Unit_Access_Id"));
}

int CCliCommand::ReAddPartitionUnit(const CUnitRecord& unit, const std::string& containerType) {
    return AddUnitFromFileRecord(unit, containerType);
}

// Chunk size can change only while the set is initialised again, and that requires its units to be
// gone. A whole unit is deleted, the set initialised and the unit added back; for a partitioned
// set the same is done for all its units. Returns 1 when done, 0 when there is nothing to change
// or the case does not apply, and -1 after a refusal, when whatever had been deleted is put back.
int CCliCommand::ChangeChunksize(const CStorageSetRecord& set, const CUnitRecord& unit) {
    const std::string& setName = set.Get("Set_Name_Start");
    const std::string& chunk = set.Get("Set_Chunksize");
    if (setName.empty() || chunk.empty()) return 0;
    CSubsystemHelper& helper = Helper();
    const CSubsystemModel& model = Model();
    const int u = helper.FindUnit(unit.Get("Unit_Name_Start"));
    if (u < 0) return 0;
    // Copies: the records of the model may be replaced by what the commands trigger.
    const CUnitRecord modelUnit = model.units[static_cast<std::size_t>(u)];
    int type = kSetNone, state = kStateGood;
    // A negative index means that the unit sits on no storage set; it is then treated as a jbod.
    const int s = helper.GetUnitSet(model, u, type, state);
    const std::string setType =
        s >= 0 ? model.storageSets[static_cast<std::size_t>(s)].Get("Set_Type") : std::string("jbod");

    if (iequals(modelUnit.Get("Unit_Partition"), "disable")) {
        if (DeleteUnit(modelUnit.Get("Unit_Name_Start")) == -1) return -1;
        // InitializeChunksize has already tried the default size by itself, so -1 means that both
        // attempts failed.
        if (InitializeChunksize(setName, chunk) == -1) {
            // The set was not re-initialised: the unit goes back as it was.
            PutUnitBack(modelUnit, setType);
            return -1;
        }
        ReAddWholeUnit(modelUnit);
        return 1;
    }

    // From here on the unit is a partition, and partitions are handled only on a storage set.
    if (s < 0) return 0;
    const CStorageSetRecord modelSet = model.storageSets[static_cast<std::size_t>(s)];
    if (modelSet.Get("Set_Type") == "concatJBOD") return 0;

    // A refusal part-way puts back what was deleted: the set is not re-initialised then, so
    // the units would be lost for nothing.
    std::vector<CUnitRecord> deleted;
    auto putBack = [&] {
        for (const CUnitRecord& r : deleted) PutUnitBack(r, setType);
    };
    // Decides how a refused delete is treated. If it is false, the first refusal stops the work,
    // and users the model does not know are skipped. If it is true, every user is tried and only
    // the final delete counts: results of -1 and then 1 go on, while 1 and then -1 put the units
    // back.
    const bool lastDeleteDecides = Traits().lastPartitionDeleteDecides;
    const std::size_t rows = usableCount(modelSet, "Set_UsedBy_Num");
    // Starting at 0 lets a set whose partitions are all free pass the test after the loop.
    int lastDelete = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string user = modelSet.Entry("Set_UsedBy", i);
        // These words mark a partition that no unit uses, so there is nothing to delete.
        if (iequals(user, "free") || iequals(user, "unassigned")) continue;
        const int uu = helper.FindUnit(user);
        if (uu < 0 && !lastDeleteDecides) continue;
        std::optional<CUnitRecord> record;
        if (uu >= 0) {
            // The record must be copied before the delete, after which the model may no longer
            // hold it. The partition number is taken from the set's row, because the add command
            // needs it to put the unit back in the same place.
            record = Model().units[static_cast<std::size_t>(uu)];
            record->Set("Unit_Partition_Number", modelSet.Entry("Set_Partition_Num", i));
        }
        lastDelete = DeleteUnit(user);
        if (lastDelete == -1 && !lastDeleteDecides) {
            putBack();
            return -1;
        }
        // Only units that were really deleted and whose record is known can be put back later.
        if (lastDelete != -1 && record) deleted.push_back(std::move(*record));
    }
    // Reached with -1 only where the last delete decides; in the other mode the loop has already
    // returned.
    if (lastDelete == -1) {
        putBack();
        return -1;
    }
    // The controller initialises only a container without partitions: where the family says
    // so they go now (last first, so that a refusal leaves the first ones in place) and are
    // made again below.
    std::vector<std::size_t> numbered;
    // Holds row indexes in ascending order, not partition numbers. Where the family does not need
    // this step the list stays empty, and both the destroy loop and remakePartitions do nothing.
    if (Traits().destroysPartitionsForChunkChange)
        for (std::size_t i = 0; i < rows; ++i)
            if (!modelSet.Entry("Set_Partition_Num", i).empty()) numbered.push_back(i);
    std::size_t destroyed = 0;
    bool refused = false;
    for (auto it = numbered.rbegin(); it != numbered.rend(); ++it) {
        if (SendStrict("destroy_partition " + setName + " partition=" +
                           modelSet.Entry("Set_Partition_Num", *it),
                       kTitleVirtualDiskSettings, -1) != 1) {
            refused = true;
            break;
        }
        // Counts accepted commands only, so remakePartitions knows exactly how many to restore.
        ++destroyed;
    }
    auto remakePartitions = [&](std::size_t count) {
        // Partitions were destroyed from the end, so the missing ones are the last count entries.
        // With four partitions and two destroyed, k runs over 2 and 3, which creates them again in
        // their original order.
        for (std::size_t k = numbered.size() - count; k < numbered.size(); ++k)
            SendStrict("create_partition " + setName + " blocks=" +
                           modelSet.Entry("Set_Partition_Size", numbered[k]),
                       kTitleVirtualDiskSettings, -1);
    };
    // After a refused destroy the initialise command is not sent at all. Partitions are remade
    // before the units, because each unit is added to a partition by number.
    if (refused || InitializeChunksize(setName, chunk) == -1) {
        remakePartitions(destroyed);
        putBack();
        return -1;
    }
    // The partitions have to exist before the loop below adds the units on them.
    CreateSetPartitions(modelSet);
    for (const CUnitRecord& r : deleted) ReAddPartitionUnit(r, modelSet.Get("Set_Type"));
    return 1;
}

// ---------------------------------------------------------------- the sheet's apply

int CCliCommand::ApplySetPolicies(const CStorageSetRecord& set, bool& changed) {
    // The caller must start changed at false: this only ever raises it. A successful return is 0
    // whether or not anything was sent, so the flag is the one sign of a change.
    auto note = [&](int r) {
        if (r == 1) changed = true;
        return r;
    };
    // The edit record may carry only what changed: the set's type and members come from
    // the model when it does not name them.
    const std::string setName = set.Get("Set_Name_Start");
    const CSubsystemModel& model = Model();
    const int modelSetIndex = setName.empty() ? -1 : Helper().FindSet(setName);
    const CStorageSetRecord* modelSet =
        modelSetIndex >= 0 ? &model.storageSets[static_cast<std::size_t>(modelSetIndex)] : nullptr;
    std::string setType = set.Get("Set_Type");
    if (setType.empty() && modelSet) setType = modelSet->Get("Set_Type");
    const std::string& policy = set.Get("Set_Policy");
    const std::string& copy = set.Get("Set_Copy");
    const std::string& readSource = set.Get("Set_ReadSource");
    // Sets other than raid10 take the three settings directly, and the first refusal ends the
    // work.
    if (!iequals(setType, "raid10")) {
        if (note(SetPolicy(setName, policy)) == -1) return -1;
        if (note(SetCopySpeed(setName, copy)) == -1) return -1;
        if (note(SetReadSource(setName, readSource)) == -1) return -1;
    } else if (Traits().cyclesRaid10MembersOnEveryApply || !policy.empty() || !copy.empty() || !readSource.empty()) {
        // The settings belong to the member mirrorsets, each cycled through norun and run.
        std::vector<std::string> members;
        // The edit record's own member list wins if it has one; otherwise the model's list is
        // used, provided the set was found there.
        const CStorageSetRecord& source = usableCount(set, "Set_Member_Num") || !modelSet ? set : *modelSet;
        const std::size_t n = usableCount(source, "Set_Member_Num");
        // The names are copied out first, because the commands in the loop below may replace the
        // model records that source can point to.
        for (std::size_t k = 0; k < n; ++k) members.push_back(source.Entry("Set_Member", k));
        int last = 0;
        for (const std::string& member : members) {
            const int m = Helper().FindSet(member);
            // A member the model does not hold is passed over, and the others are still handled.
            if (m < 0) continue;
            const std::string name = Model().storageSets[static_cast<std::size_t>(m)].Get("Set_Name_Start");
            CycleRunState(name);
            last = note(SetPolicy(name, policy));
            // After a refusal the remaining settings of this member are skipped, but the loop goes
            // on to the next member.
            if (last != -1) last = note(SetCopySpeed(name, copy));
            if (last != -1) last = note(SetReadSource(name, readSource));
        }
        if (last == -1) return -1;
    }
    return 0;
}


// Both records are checked before any setting is sent. The settings then go out one at a time, and
// a refusal ends the apply with -1 while those already accepted stay in force. A failed chunk size
// change is the exception: unless the family says otherwise, the remaining settings are still
// sent.
int CCliCommand::ApplyVirtualDiskSettings(const CStorageSetRecord& set, const CUnitRecord& unit) {
    if (!Sendable(set, kTitleVirtualDiskSettings) || !Sendable(unit, kTitleVirtualDiskSettings))
        return -1;
    bool changed = false;
    for (const DiskSetting setting : DiskSettings()) {
        const int result = SendDiskSetting(setting, set, unit);
        if (result == 1) changed = true;
        if (result == -1 && (setting != DiskSetting::Chunksize || Traits().chunksizeFailureEndsApply)) return -1;
    }
    return changed ? 1 : 0;
}

// The order is part of the behaviour. Chunk size comes first because it deletes units and adds
// them again from the model's older values, which would undo settings sent before it. The array is
// static, so the span returned stays valid.
std::span<const CCliCommand::DiskSetting> CCliCommand::DiskSettings() const {
    using enum DiskSetting;
    static constexpr DiskSetting kSettings[] = {
        Chunksize,      Reconstruct,        UnitCaches,          PreferredPath, WriteProtect, UnitIdentifier,
        SetPolicies,    CachedTransfer,     ReadCachedTransfer, WriteCachedTransfer, AccessId, Reconstruct,
        HostAccess};
    return kSettings;
}

// Picks the fields that belong to each setting and calls its setter. Fields that are empty in the
// records make the setters return 0, so going through the whole list sends commands only for what
// was filled in.
int CCliCommand::SendDiskSetting(DiskSetting setting, const CStorageSetRecord& set, const CUnitRecord& unit) {
    const std::string& unitName = unit.Get("Unit_Name_Start");
    const ProfileFieldNames& f = Fields();
    switch (setting) {
    case DiskSetting::Chunksize: return ChangeChunksize(set, unit);
    case DiskSetting::Reconstruct: return SetReconstruct(set.Get("Set_Name_Start"), set.Get("Set_Reconstruct"));
    case DiskSetting::SetPolicies: {
        bool changed = false;
        // ApplySetPolicies returns 0 even after a change, so the flag is turned into the 1 that
        // the caller counts as changed.
        return ApplySetPolicies(set, changed) == -1 ? -1 : changed ? 1 : 0;
    }
    case DiskSetting::UnitCaches:
        return SetUnitCaches(unitName, unit.Get("Unit_Writeback_Cache"), unit.Get("Unit_Read_Cache"),
                             unit.Get("Unit_Readahead_Cache"));
    case DiskSetting::PreferredPath: return SetPreferredPath(unitName, unit.Get("Unit_Preferred_Path"));
    case DiskSetting::WriteProtect: return SetWriteProtect(unitName, unit.Get("Unit_Write_Protect"));
    case DiskSetting::UnitIdentifier: return SetUnitIdentifier(unitName, unit.Get("Identifier"));
    // The three transfer sizes go through MappedValue under field names taken from the profile, as
    // they do when a unit is added.
    case DiskSetting::CachedTransfer: return SetMaximumCachedTransfer(unitName, MappedValue(unit, f.unitCacheTransfer));
    case DiskSetting::ReadCachedTransfer:
        return SetMaxReadCachedTransferSize(unitName, MappedValue(unit, f.unitReadCacheTransfer));
    case DiskSetting::WriteCachedTransfer:
        return SetMaxWriteCachedTransferSize(unitName, MappedValue(unit, f.unitWriteCacheTransfer));
    case DiskSetting::AccessId: return SetAccessId(unitName, unit.Get("Unit_Access_Id"));
    case DiskSetting::HostAccess: return SetHostAccess(unit.Get("Host_Access"), unitName);
    default: return 0;
    }
}

}  // namespace kxwin
