// Kxm59Window's virtual-disk settings (the sheet's apply, the unit setters, the chunk-size
// change's units) and the re-creation of storage sets and units from a saved configuration.
#include "platform/ui/effects.h"
#include "window/command/reply_judge.h"
#include "window/command/text_compare.h"
#include "window/kxm59/kxm59_command.h"

namespace kxm59 {

using namespace kxwin::text;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;

std::string CCliCommand::OnOff(const std::string& value, const char* name) {
    // The result starts with a blank so that it can be appended directly to a command. Whatever is
    // not "enable" switches off, an empty value included: OnOff("", "read_cache") gives "
    // noread_cache". The single setters therefore return before calling it with an empty value.
    return iequals(value, "enable") ? std::string(" ") + name : std::string(" no") + name;
}

// ---------------------------------------------------------------- single settings

int CCliCommand::SetCopySpeed(const std::string& set, const std::string& value) {
    // The single setters share one contract: 0 when the name or value is empty and nothing is
    // sent, -1 when the text may not be sent or the controller refuses, 1 when the command was
    // accepted.
    if (set.empty() || value.empty()) return 0;
    if (!Sendable({set, value}, kTitleVirtualDiskSettings)) return -1;
    // The failure value must be given: SendStrict's default of 0 would make a refusal look like a
    // setting that had nothing to do.
    return SendStrict("set " + set + " copy=" + value, kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetPolicy(const std::string& set, const std::string& value) {
    if (set.empty() || value.empty()) return 0;
    if (!Sendable({set, value}, kTitleVirtualDiskSettings)) return -1;
    // "nopolicy" is a switch word of its own and not a value of policy=, so it needs a separate
    // command form.
    return SendStrict(iequals(value, "nopolicy") ? "set " + set + " nopolicy" : "set " + set + " policy=" + value,
                      kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetWriteProtect(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("set " + unit + OnOff(value, "write_protect"), kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetReadaheadCache(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("set " + unit + OnOff(value, "readahead_cache"), kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetAccessPath(const std::string& unit, const std::string& accessIds) {
    if (unit.empty() || accessIds.empty()) return 0;
    if (!Sendable({unit, accessIds}, kTitleVirtualDiskSettings)) return -1;
    // All paths are disabled before the listed ones are enabled, so the list replaces the unit's
    // access instead of adding to it. With "A,B", a path C that was open before is closed.
    return SendStrict("set " + unit + " DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=" + accessIds,
                      kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetErrorMode(const std::string& unit, const std::string& mode) {
    if (unit.empty() || mode.empty()) return 0;
    if (!Sendable({unit, mode}, kTitleVirtualDiskSettings)) return -1;
    return SendStrict("set " + unit + " ERROR_MODE=" + mode, kTitleVirtualDiskSettings, -1);
}

int CCliCommand::SetUnitCaches(const std::string& unit, const std::string& writeback, const std::string& readCache,
                               const std::string&) {
    // One of the two values is enough. The empty one is left out of the command, so that cache
    // keeps its present state.
    if (unit.empty() || (writeback.empty() && readCache.empty())) return 0;
    if (!Sendable({unit, writeback, readCache}, kTitleVirtualDiskSettings)) return -1;
    std::string command = "set " + unit;
    // Each switch brings its own leading blank, so either can follow the unit name directly when
    // the other is absent.
    if (!writeback.empty()) command += iequals(writeback, "enable") ? " writeback_cache " : " nowriteback_cache ";
    if (!readCache.empty()) command += iequals(readCache, "enable") ? " read_cache " : " noread_cache";
    const std::optional<std::string> reply = Execute(command, kTitleVirtualDiskSettings);
    // The cache setter takes "Error" or "ERROR" anywhere for a refusal, shown under the
    // program's title.
    static constexpr kxwin::ReplyErrorRule kCacheRefused{{"Error", "ERROR"}, false};
    if (kxwin::JudgeCommandReply(reply, kCacheRefused) == kxwin::ReplyVerdict::kAccepted) return 1;
    // The reply without its prompt: cut before the character ahead of its last "<".
    std::string message = reply.value_or(std::string());
    // For "Bad value\n<" the last "<" is at 10, so the text is cut from 9 and "Bad value" remains.
    // A "<" at position 0 leaves an empty message, and without a "<" the reply is shown whole.
    if (const std::size_t lt = message.rfind('<'); lt != std::string::npos) message.erase(lt == 0 ? 0 : lt - 1);
    platform::ui::messageBox(nullptr, message, Frame().Profile().appTitle, platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
    return -1;
}

// ---------------------------------------------------------------- the sheet's apply

std::span<const CCliCommand::DiskSetting> CCliCommand::DiskSettings() const {
    using enum DiskSetting;
    // Reconstruct stands in the list twice on purpose, once after the chunk size and once before
    // the error mode. The array is static because the returned span only points to it and must
    // outlive the call.
    static constexpr DiskSetting kSettings[] = {Chunksize,   Reconstruct,    UnitCaches, ReadaheadCache,
                                                WriteProtect, SetPolicies,   CachedTransfer, AccessPath,
                                                Reconstruct, ErrorMode};
    return kSettings;
}

int CCliCommand::SendDiskSetting(DiskSetting setting, const CStorageSetRecord& set, const CUnitRecord& unit) {
    const std::string& unitName = unit.Get("Unit_Name_Start");
    // The cases here are the settings whose setters this class introduces; the rest go to the
    // shared composer. A further setting of this family needs both a case here and a place in
    // DiskSettings.
    switch (setting) {
    case DiskSetting::ReadaheadCache: return SetReadaheadCache(unitName, unit.Get("Unit_Readahead_Cache"));
    case DiskSetting::AccessPath: return SetAccessPath(unitName, unit.Get("Unit_Access_Id"));
    case DiskSetting::ErrorMode: return SetErrorMode(unitName, unit.Get("Error_Mode"));
    default: return kxwin::CCliCommand::SendDiskSetting(setting, set, unit);
    }
}

// ---------------------------------------------------------------- units made again

std::string CCliCommand::WithErrorMode(std::string command, const CUnitRecord& unit) {
    // One command carries the mode: a second "add unit" would only be refused.
    if (!unit.Get("Error_Mode").empty()) command += " ERROR_MODE=" + unit.Get("Error_Mode");
    return command;
}

// Failure is 0 here and not -1, the same value as for a record without a name or container, so a
// caller cannot tell the two apart. AddUnitFromFileRecord reports failure as -1.
int CCliCommand::AddUnitFromRecord(const CUnitRecord& unit) {
    const std::string& name = unit.Get("Unit_Name_Start");
    const std::string& uses = unit.Get(Fields().unitUses);
    if (uses.empty() || name.empty()) return 0;
    if (!Sendable(unit, kTitleAddUnit)) return 0;
    // The switches come from the record without a check for empty fields, so a cache or protection
    // field that is empty sends the "no" form and does not leave the controller's default.
    const std::string command =
        WithErrorMode("add unit " + name + " " + uses +
                          (iequals(unit.Get("Unit_Writeback_Cache"), "enable") ? " writeback_cache max="
                                                                               : " nowriteback_cache max=") +
                          MappedValue(unit, Fields().unitCacheTransfer) + OnOff(unit.Get("Unit_Readahead_Cache"), "readahead_cache") +
                          OnOff(unit.Get("Unit_Write_Protect"), "write_protect") +
                          OnOff(unit.Get("Unit_Read_Cache"), "read_cache") +
                          " DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=" + unit.Get("Unit_Access_Id"),
                      unit);
    if (!Accepted(Execute(command, kTitleAddUnit))) return 0;
    // The unit exists by now, so the answer to this command is not judged and cannot change the
    // result.
    SendUnjudged("show " + name);
    return 1;
}

// Builds the unit from a saved record. ReAddPartitionUnit and PutUnitBack also use it, with the
// present subsystem's family. Failure is -1, whether the text may not be sent or the controller
// refuses the command.
int CCliCommand::AddUnitFromFileRecord(const CUnitRecord& unit, const std::string& family) {
    if (!Sendable(unit, kTitleVirtualDiskSettings) || !Sendable({family}, kTitleVirtualDiskSettings)) return -1;
    const std::string& name = unit.Get("Unit_Name_Start");
    std::string command = "add unit " + name + " " + unit.Get(Fields().unitUses);
    // The partition belongs to the container, so it must directly follow the container's name:
    // "add unit D1 R1 partition=2".
    if (iequals(unit.Get("Unit_Partition"), "enable")) command += " partition=" + unit.Get("Unit_Partition_Number");
    command += (iequals(unit.Get("Unit_Writeback_Cache"), "enable") ? " writeback_cache max=" : " nowriteback_cache max=") +
               MappedValue(unit, Fields().unitCacheTransfer);
    command += OnOff(unit.Get("Unit_Readahead_Cache"), "readahead_cache") +
               OnOff(unit.Get("Unit_Read_Cache"), "read_cache") + OnOff(unit.Get("Unit_Write_Protect"), "write_protect");
    // The access path is sent only for a configuration of family "59"; for another family the unit
    // is added without the switch.
    if (iequals(family, "59"))
        command += " DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=" + unit.Get("Unit_Access_Id");
    // The error mode is appended last, after the optional access path, so that a single command
    // carries the complete unit.
    if (SendStrict(WithErrorMode(command, unit), kTitleVirtualDiskSettings, -1) != 1) return -1;
    SendUnjudged("show " + name);
    return 1;
}

int CCliCommand::ReAddPartitionUnit(const CUnitRecord& unit, const std::string&) {
    // The container type is not needed: the record itself says whether the unit sits on a
    // partition and which one.
    return AddUnitFromFileRecord(unit, Family());
}

void CCliCommand::PutUnitBack(const CUnitRecord& unit, const std::string&) {
    // The family's unit command carries every setting the unit had.
    AddUnitFromFileRecord(unit, Family());
}

std::string CCliCommand::RecreatedUnitArgument(const kxwin::CSubsystemModel& fileModel, const std::string&) const {
    const kxwin::CControllerRecord* c = fileModel.ThisController();
    // This becomes the family argument of AddUnitFromFileRecord. A file without a controller gives
    // an empty family, and its units are then added without an access path.
    return c ? c->Get("Controller_Family") : std::string();
}

// ---------------------------------------------------------------- storage sets made again

int CCliCommand::PrepareRestoredSet(const CStorageSetRecord& set, const std::string& saveConfiguration, int initialize) {
    const std::string& name = set.Get("Set_Name_Start");
    // The set must be initialised before its partitions are created, and a failure of either step
    // gives -1. With initialize at 0 no partitions are created here, since the set keeps what it
    // has.
    if (initialize) {
        if (InitStorageSet(name, saveConfiguration) == -1) return -1;
        return CreateSetPartitions(set) == -1 ? -1 : 1;
    }
    // The length is checked first because the list may have no row to read. A first entry of "0"
    // does not count as partitioned, "1" or more does.
    const bool partitioned = set.ListLength("Set_Partition_Num") > 0 && toInt(set.Entry("Set_Partition_Num", 0)) >= 1;
    // The result is not used: a refusal here still lets the restore of the set continue with 1.
    if (iequals(set.Get("Set_Type"), "raid10") || partitioned) InitStorageSetNoDestroy(name, saveConfiguration);
    return 1;
}

// A type that also contains "mirrorset" or "raidset" goes to the shared composer, so the short
// form serves plain stripesets alone: "add stripeset S1" followed by the members, with no policy
// or copy switches.
std::string CCliCommand::BuildSetCommandFromRecord(const CStorageSetRecord& set) const {
    const std::string& type = set.Get("Set_Type");
    // A saved stripeset is added under its own type word.
    if (contains(type, "stripeset") && !contains(type, "mirrorset") && !contains(type, "raidset"))
        return "add " + type + " " + set.Get("Set_Name_Start") + " " + MembersText(set);
    return kxwin::CCliCommand::BuildSetCommandFromRecord(set);
}

int CCliCommand::AddStorageSetFromRecord(const CStorageSetRecord& set) {
    if (!Sendable(set, kTitleVirtualDiskSettings)) return -1;
    const std::string command = BuildSetCommandFromRecord(set);
    // An empty command means this set has nothing to add. It counts as success so that the caller
    // does not take it for a refusal.
    if (command.empty()) return 1;
    return SendStrict(command, kTitleVirtualDiskSettings, -1);
}

int CCliCommand::InitStorageSetNoDestroy(const std::string& set, const std::string& saveConfiguration) {
    if (!Sendable({set, saveConfiguration}, Frame().Profile().appTitle)) return -1;
    // For a set R1 and "enable" this sends "init R1 nodestroy SAVE_CONFIGURATION". Other values,
    // an empty one included, send NOSAVE_CONFIGURATION, so one of the two words is always stated.
    return SendStrict("init " + set + " nodestroy" +
                          (iequals(saveConfiguration, "enable") ? " SAVE_CONFIGURATION" : " NOSAVE_CONFIGURATION"),
                      Frame().Profile().appTitle, -1);
}

}  // namespace kxm59
