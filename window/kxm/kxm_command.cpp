/*
 * Builds the command lines that the one-port KXM controllers take differently and judges the
 * replies. SetAllocationClass and ReAddUnit check their values with Sendable before sending. The
 * text for a new unit depends on its container, looked up in the model, and on the controller
 * family. Result codes differ: text that cannot be sent gives -1 from SetAllocationClass but 0
 * from ReAddUnit.
 */
#include "window/kxm/kxm_command.h"

#include "window/command/text_compare.h"

namespace kxm {

using namespace kxwin::text;
using kxwin::CUnitRecord;

int CCliCommand::SetAllocationClass(const std::string& value) {
    if (value.empty()) return 0;
    if (!Sendable({value}, kTitleControllerSettings)) return -1;
    return SendSetting("set this allocation_class=" + value);
}

int CCliCommand::SetPortAllocationClass(const kxwin::CControllerRecord& self) {
    return SetAllocationClass(self.Get("Controller_Allocation_Class"));
}

// Calls the common composer by name, past the direct base classic::CCliCommand, so that a restart
// defined there does not apply here.
int CCliCommand::RestartOther() { return kxwin::CCliCommand::RestartOther(); }

int CCliCommand::RestartThis() { return kxwin::CCliCommand::RestartThis(); }

std::optional<std::string> CCliCommand::RestartOtherRefusal(const std::optional<std::string>& reply) const {
    if (auto refusal = kxwin::CCliCommand::RestartOtherRefusal(reply)) return refusal;
    if (Frame().GetConnectionType() != kxwin::ConnectionType::Agent || (reply && !reply->empty())) return std::nullopt;
    std::string error;
    if (kxwin::CCommandLink* link = Link()) link->GetErrorText(error);
    // Returned even when the link has no text: a filled optional means refused, and only nullopt
    // means accepted.
    return error;
}

int CCliCommand::SendMirroredCacheChange(const std::string& command) {
    // The pair restarts itself on this command: a missing answer is no refusal.
    const std::optional<std::string> reply = SendRestartCommand(command);
    if (reply && HasErrorText(*reply)) return JudgeReply(reply, kTitleControllerSettings);
    // The restart is waited out before the errors are cleared, as the controller cannot answer
    // while it restarts. The reply to that clearing does not change the result.
    Countdown(MirroredCacheRestartSeconds(), "Restarting CONTROLLER: changing Mirrored Cache setting");
    (void)SendRestartCommand("clear_errors cli");
    return 1;
}

bool CCliCommand::TakesWritebackSwitch(const std::string& container) const {
    // These name tests are case-sensitive. A container that matches none of them and is not a
    // known device gets no switch at all.
    if (contains(container, "DVGRP") || contains(container, "DvGrp") || contains(container, "partition")) return true;
    // A device that moves between subsystems keeps its own cache setting.
    const int device = Helper().FindDevice(container);
    return device >= 0 &&
           iequals(Model().devices[static_cast<std::size_t>(device)].Get("Device_Transportable"), "disable");
}

// With user D1, container DVGRP0, write-back on and a transfer of 32 the result is "add unit D1
// DVGRP0  writeback_cache max=32"; family "48" adds the access ID at the end. Any cache value
// other than WRITEBACK gives nowriteback_cache.
std::string CCliCommand::BuildAddUnitCommand(const CUnitRecord& unit, const std::string&, bool& hostListFollows) const {
    hostListFollows = false;
    const std::string& container = unit.Get("Unit_Name_Start");
    std::string command = "add unit " + unit.Get("Unit_UsedBy") + " " + container + " ";
    if (TakesWritebackSwitch(container))
        command += iequals(unit.Get("Unit_Writeback_Cache"), "WRITEBACK") ? " writeback_cache" : " nowriteback_cache";
    command += " max=" + unit.Get("Unit_Cache_Transfer");
    if (iequals(Family(), "48")) command += " ACCESS_ID=" + unit.Get("Unit_Access_Id");
    return command;
}

int CCliCommand::ReAddUnit(const CUnitRecord& unit) {
    const std::string& name = unit.Get("Unit_Name_Start");
    if (name.empty() || unit.Get("Unit_UsedBy").empty()) return 0;
    if (!Sendable(unit, kTitleVirtualDiskSettings)) return 0;
    if (!Accepted(Execute(BuildUnitCommandFromRecord(unit), kTitleVirtualDiskSettings))) return 0;
    // Sent only after the unit was accepted; its answer is not judged, so the result stays 1.
    SendUnjudged("show " + name);
    return 1;
}

}  // namespace kxm
