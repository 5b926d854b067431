/*
 * Builds the CLI commands with which a configuration load makes a saved file's storage sets and
 * units again. Each builder reads named fields of one record and joins them into an "add" command.
 * RecreatedUnitArgument supplies the controller family, and the unit builder compares its family
 * argument with "48" to decide on the access ID.
 */
#include "window/classic/classic_replay.h"

#include "window/command/text_compare.h"

namespace classic {

using namespace kxwin::text;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;

std::string CReplayCommand::BuildSetCommandFromRecord(const CStorageSetRecord& set) const {
    const std::string& type = set.Get("Set_Type");
    const std::string& name = set.Get("Set_Name_Start");
    // The last word the type holds decides ("raidset" after "stripeset").
    if (contains(type, "raidset"))
        return "add " + type + " " + name + " " + MembersText(set) + "policy=" + set.Get("Set_Policy") +
               " reconstruct=" + set.Get("Set_Reconstruct");
    // Such a type is not itself a word of the command: the set goes back as a plain stripeset over
    // its members.
    if (contains(type, "raid10")) return "add stripeset " + name + " " + MembersText(set);
    if (contains(type, "mirrorset"))
        return "add " + type + " " + name + " " + MembersText(set) + "policy=" + set.Get("Set_Policy") +
               " copy=" + set.Get("Set_Copy") + " read_source=" + set.Get("Set_ReadSource");
    if (contains(type, "stripeset")) return "add " + type + " " + name + " " + MembersText(set);
    // No add command makes it: the set is not replayed.
    return {};
}

std::string CReplayCommand::BuildUnitCommandFromFileRecord(const CUnitRecord& unit,
                                                           const std::string& family) const {
    std::string command = "add unit " + unit.Get("Unit_Name_Start") + " " + unit.Get("Unit_UsedBy");
    if (iequals(unit.Get("Unit_Partition"), "enable"))
        command += " partition=" + unit.Get("Unit_Partition_Number");
    // Only "enable" turns write-back on; an empty or other value gives "nowriteback_cache", and
    // "max=" follows either way.
    command += iequals(unit.Get("Unit_Writeback_Cache"), "enable") ? " writeback_cache max=" : " nowriteback_cache max=";
    command += unit.Get("Unit_Cache_Transfer");
    if (iequals(family, "48")) command += " ACCESS_ID=" + unit.Get("Unit_Access_Id");
    return command;
}

std::string CReplayCommand::RecreatedUnitArgument(const kxwin::CSubsystemModel& fileModel,
                                                  const std::string&) const {
    // A file without a "this" controller gives an empty family, so no ACCESS_ID is added.
    const kxwin::CControllerRecord* c = fileModel.ThisController();
    return c ? c->Get("Controller_Family") : std::string();
}

}  // namespace classic
