// Controller, host-connection and device settings, and the controller restarts.
#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "window/command/cli_command.h"
#include "window/command/text_compare.h"

namespace kxwin {

using namespace text;

namespace {

// A missing record reads as one whose field is empty, so callers need no null test. The static
// empty string outlives the call, which is what makes it valid to return by reference.
const std::string& field(const CFieldRecord* record, std::string_view key) {
    static const std::string none;
    return record ? record->Get(key) : none;
}

}  // namespace

// The steps run in a fixed order: check every text, send the plain parameters, apply the two
// settings that restart the controller by themselves, and then offer a restart if one is still
// needed. The value returned is m_overallResult, which the steps fill in as they go. Only a text
// that fails Sendable returns -1 directly.
int CCliCommand::ApplyControllerSettings(const ControllerRecords& records,
                                         const std::string& autospare,
                                         ConnectionChanges* changes) {
    // Both members are state for one apply. They are cleared here so that a restart request or a
    // result left by an earlier apply cannot carry over into this one.
    m_restartNeeded = 0;
    m_overallResult = 0;
    // Every record is checked before the first command goes out, so a bad text in a later record
    // cannot leave the controllers half configured. Null entries are allowed and skipped.
    for (const CControllerRecord* r : records)
        if (r && !Sendable(*r, kTitleConfigureController)) return -1;
    if (changes)
        for (const CHostConnectionRecord& h : *changes)
            if (!Sendable(h, kTitleConfigureController)) return -1;
    if (!Sendable({autospare}, kTitleConfigureController)) return -1;

    const int parameters = SetControllerParameters(records, autospare, changes);
    // This goes before the restart question because these steps restart the controller themselves
    // and then clear m_restartNeeded, which saves the user a second restart. A parameter step that
    // returned -1 skips it.
    if (parameters != -1 && records[0]) ApplyMirroredCacheAndRemoteCopy(*records[0]);
    if (m_restartNeeded == 1 && records[0]) AskRestartControllers(*records[0]);
    return m_overallResult;
}

// Builds one command from the fields that are filled in. A timer of 10 and an identifier of "none"
// add " cache_flush_timer= 10 " and " noidentifier " to "set this". With no field filled in, the
// bare prefix comes back, and the caller recognises that by its length. Building also has a side
// effect: a UPS part raises m_restartNeeded.
std::string CCliCommand::BuildSetThisCommand(const CControllerRecord& c) {
    std::string command = "set this";
    const std::string& ups = c.Get("Controller_Cache_Ups");
    if (!ups.empty()) {
        std::string part;
        if (contains(ups, "NOUPS")) part = " NOUPS ";
        else if (contains(ups, "DATACENTER_WIDE")) part = " UPS = DATACENTER_WIDE ";
        else if (contains(ups, "NODE_ONLY")) part = " UPS = NODE_ONLY ";
        // A UPS text that matches none of the three words adds nothing to the command and asks for
        // no restart.
        if (!part.empty()) {
            command += part;
            // Raised before the command is sent. SetControllerParameters takes it back if the
            // controller refuses.
            m_restartNeeded = 1;
        }
    }
    const std::string& allocation = c.Get("Controller_Allocation_Class");
    if (!allocation.empty()) command += " allocation_class= " + allocation + " ";
    const std::string& time = c.Get("Controller_Time");
    if (!time.empty() && !contains(time, "NOT SET")) command += " time=" + time + " ";
    const std::string& timer = c.Get("Controller_Cache_Timer");
    if (!timer.empty()) command += " cache_flush_timer= " + timer + " ";
    const std::string& identifier = c.Get("Controller_Identifier");
    // "none" has to become the noidentifier switch; sent as a value, it would be stored as an
    // identifier spelled "none".
    if (!identifier.empty())
        command += iequals(identifier, "none") ? " noidentifier " : " identifier = " + identifier + " ";
    return command;
}

// Sends autospare, connection changes, "set this" and "set other", in that order, and a -1 from
// one step keeps the later ones from being sent. Slots 0 and 1 of the records must exist, though
// either may hold null.
int CCliCommand::SetControllerParameters(const ControllerRecords& records,
                                         const std::string& autospare,
                                         ConnectionChanges* changes) {
    if (SetAutospare(autospare) == -1) return -1;
    // This result is also the return value when neither "set" command has anything to say: 1 if a
    // connection command was sent, 0 if not.
    int result = ApplyConnectionChanges(changes);
    if (result == -1) return -1;

    const std::string setThis = records[0] ? BuildSetThisCommand(*records[0]) : "set this";
    std::string setOther = "set other";
    // The cache flush timer is the one setting sent to the other controller here; its remaining
    // fields are not read.
    const std::string& otherTimer = field(records[1], "Controller_Cache_Timer");
    if (!otherTimer.empty()) setOther += " cache_flush_timer= " + otherTimer + " ";

    // A command longer than its bare prefix has gained at least one setting. An unchanged one
    // would ask the controller for nothing, so it is not sent.
    if (setThis.size() > std::string_view("set this").size()) {
        result = RunControllerCommand(setThis);
        // A refused "set this" made no UPS change.
        if (result == -1) m_restartNeeded = 0;
    }
    if (setOther.size() > std::string_view("set other").size() && result != -1)
        result = RunControllerCommand(setOther);
    return result;
}

// Sends a command and also records its outcome for the whole apply. The first nonzero result is
// the one kept in m_overallResult; later ones go to the caller alone.
int CCliCommand::RunControllerCommand(const std::string& command) {
    const int result = SendStrict(command, ControllerCommandTitle(), -1);
    if (m_overallResult == 0) m_overallResult = result;
    return result;
}

// Empty means "leave as it is" and sends nothing. A value other than "enable", whatever it says,
// turns autospare off.
int CCliCommand::SetAutospare(const std::string& value) {
    if (value.empty()) return 0;
    return RunControllerCommand(iequals(value, "enable") ? "set failedset autospare"
                                                         : "set failedset noautospare");
}

// Without both names there is nothing to rename. The 0 returned then is no failure, so
// ApplyConnectionChanges goes on to the other settings of the entry.
int CCliCommand::RenameConnection(const std::string& oldName, const std::string& newName) {
    if (oldName.empty() || newName.empty()) return 0;
    return RunControllerCommand("rename " + oldName + " " + newName);
}

int CCliCommand::DeleteConnection(const std::string& oldName) {
    if (oldName.empty()) return 0;
    return RunControllerCommand("delete " + oldName);
}

int CCliCommand::SetConnectionOperatingSystem(const std::string& name, const std::string& os) {
    if (name.empty() || os.empty()) return 0;
    return RunControllerCommand("set " + name + " operating_system = " + os);
}

int CCliCommand::SetConnectionUnitOffset(const std::string& name, const std::string& offset) {
    if (name.empty() || offset.empty()) return 0;
    return RunControllerCommand("set " + name + " unit_offset = " + offset);
}

// A refusal ends the work on its own entry only, and the remaining entries are still sent. With
// three entries and one refused rename, the other two are applied and the result is -1, which then
// stops SetControllerParameters before "set this". Without a failure the result is 1 if anything
// was sent and 0 otherwise.
int CCliCommand::ApplyConnectionChanges(ConnectionChanges* changes) {
    if (!changes) return 0;
    bool failed = false, sent = false;
    // Hands its argument back unchanged, so a call can be recorded and tested in the same
    // expression.
    auto note = [&](int r) {
        if (r == -1) failed = true;
        if (r != 0) sent = true;
        return r;
    };
    for (const CHostConnectionRecord& entry : *changes) {
        if (!Sendable(entry, kTitleConfigureController)) {
            failed = true;
            continue;
        }
        const std::string& name = entry.Get("Host_Name");
        const std::string& old = entry.Get("Old_Host_Name");
        // "delete" in the new name is a marker, not a name: the connection to remove is the one in
        // Old_Host_Name.
        if (iequals(name, "delete")) {
            note(DeleteConnection(old));
            continue;
        }
        // The rename must come first because the two commands after it address the connection by
        // its new name. If it is refused, that name does not exist and they are skipped.
        if (note(RenameConnection(old, name)) == -1) continue;
        if (note(SetConnectionOperatingSystem(name, entry.Get("Host_Operating_System"))) == -1) continue;
        note(SetConnectionUnitOffset(name, entry.Get("Unit_Offset")));
    }
    return failed ? -1 : sent ? 1 : 0;
}

// Applies the mirrored cache and remote copy settings, each after its own question, since each
// restarts the controller. Returns 1 if at least one was applied, 0 if none was, and -1 for an
// unsendable text or a refused mirrored cache command.
int CCliCommand::ApplyMirroredCacheAndRemoteCopy(CControllerRecord& c) {
    // Taken as copies because the record is written to further down.
    const std::string mirror = c.Get("Controller_Mirror_Cache");
    const std::string remote = c.Get("Controller_Remote_Copy_Node");
    if (mirror.empty() && remote.empty()) return 0;
    if (!Sendable(c, kTitleConfigureController)) return -1;
    static constexpr std::string_view kQuestion =
        "WARNING: Automatic controller restart will take place. Are you sure you wish to restart "
        "your controller?";

    int step = 0;
    if (!mirror.empty()) {
        if (!AskYesNo(std::string(kQuestion), kTitleControllerSettings)) {
            // A declined change is blanked in the caller's record, so the record does not carry a
            // setting the controller never got. Remote copy is still asked about afterwards.
            c.Set("Controller_Mirror_Cache", "");
            step = 0;
        } else {
            const std::string command =
                iequals(mirror, "enable") ? "set this mirrored_cache" : "set this nomirrored_cache";
            std::optional<std::string> reply = SendRestartCommand(command);
            // A missing reply is no refusal: the controller restarts. An error on any line
            // counts, as for every other command: a serial line's reply begins with the
            // command echoed, so a test of its first word alone would pass every refusal.
            if (Frame().GetConnectionType() != ConnectionType::Scsi && reply && HasErrorText(*reply)) {
                // A refusal ends the whole function: there is no restart to wait for, and remote
                // copy is not attempted. On a Scsi connection the reply text is not tested.
                ShowWarning("CLI command: " + command + " error: " + *reply, kTitleSetMirroredCache);
                if (m_overallResult == 0) m_overallResult = -1;
                return -1;
            }
            Countdown(MirroredCacheRestartSeconds(), "Restarting CONTROLLER: changing Mirrored Cache setting");
            // The restart just waited for also puts an earlier UPS change into effect, so the
            // final restart question is no longer needed.
            m_restartNeeded = 0;
            SendRestartCommand("clear_errors cli");
            step = 1;
        }
    }
    // On other firmware the remote copy value is passed over without a question or a message.
    if (!remote.empty() && Helper().IsFirmwareTypeP() == 1) {
        if (!AskYesNo(std::string(kQuestion), kTitleControllerSettings)) {
            c.Set("Controller_Remote_Copy_Node", "");
        } else {
            SendRestartCommand(iequals(remote, "none") ? "set this NOREMOTE_COPY"
                                                       : "set this REMOTE_COPY = " + remote);
            Countdown(kRemoteCopyRestartSeconds, "Restarting CONTROLLER: changing remote copy setting");
            m_restartNeeded = 0;
            SendRestartCommand("clear_errors cli");
            step = 1;
        }
    }
    // A 1 from an earlier command survives. If the timer was set and the user then declines the
    // mirrored cache, step is 0 but the apply still reports 1.
    if (m_overallResult != 1) m_overallResult = step;
    return step;
}

void CCliCommand::AskRestartControllers(const CControllerRecord& c) {
    if (!AskYesNo("WARNING: Controller restart is needed for all your changes to take effect.  "
                  "Are you sure you wish to restart your controller?",
                  kTitleControllerSettings))
        return;
    // In the dual and multibus modes both controllers take part, so both restart; otherwise only
    // the one being talked to.
    const std::string& redundancy = c.Get("Controller_Redundancy");
    if (iequals(redundancy, "dual") || iequals(redundancy, "multibus")) RestartBoth();
    else RestartThis();
}

// Returns 1 once the countdown is over and -1 if the controller refused.
int CCliCommand::RestartOther() {
    // A refusal is reported: the other controller did not restart, so nothing is waited for.
    const std::optional<std::string> reply = SendRestartCommand("restart other");
    if (const std::optional<std::string> refusal = RestartOtherRefusal(reply)) {
        ShowWarning("CLI command: restart other error: " + *refusal, "Controller Restart");
        return -1;
    }
    Countdown(RestartSeconds(), "Restarting Other CONTROLLER");
    SendRestartCommand("clear_errors cli");
    return 1;
}

// Returns the reply only when it is a refusal. A missing reply counts as a restart under way, and
// on a Scsi connection no reply is taken as a refusal.
std::optional<std::string> CCliCommand::RestartOtherRefusal(const std::optional<std::string>& reply) const {
    if (Frame().GetConnectionType() != ConnectionType::Scsi && reply && HasErrorText(*reply)) return reply;
    return std::nullopt;
}

int CCliCommand::RestartThis() {
    SendRestartCommand("restart this");
    Countdown(RestartSeconds(), "Restarting This CONTROLLER");
    SendRestartCommand("clear_errors cli");
    return 1;
}

// The other controller goes first: after "restart this" the one that takes the commands is going
// down itself and could not pass the second one on. One countdown covers both.
int CCliCommand::RestartBoth() {
    SendRestartCommand("restart other");
    SendRestartCommand("restart this");
    Countdown(RestartSeconds(), "Restarting Both controllers");
    SendRestartCommand("clear_errors cli");
    return 1;
}

// ---------------------------------------------------------------- setters the chains share

int CCliCommand::SendSetting(const std::string& command) {
    return SendStrict(command, kTitleControllerSettings, -1);
}

// Must run before the setters below that take controller records or a time. They do not check
// their texts themselves, and they raise m_restartNeeded without ever clearing it. The autospare
// text is only checked here, not sent.
bool CCliCommand::BeginControllerApply(const ControllerRecords& records, const std::string& autospare) {
    m_restartNeeded = 0;
    m_overallResult = 0;
    for (const CControllerRecord* r : records)
        if (r && !Sendable(*r, kTitleControllerSettings)) return false;
    return Sendable({autospare}, kTitleControllerSettings);
}

// An empty value for this controller means no UPS change at all, even if the other record holds
// one. With "enable" here and "disable" there, it sends "set this cache_ups" and then "set other
// nocache_ups".
int CCliCommand::SetCacheUps(const CControllerRecord& self, const CControllerRecord* other) {
    if (self.Get("Controller_Cache_Ups").empty()) return 0;
    for (const auto& [side, record] : {std::pair{"this", &self}, std::pair{"other", other}}) {
        if (!record) continue;
        const std::string& ups = record->Get("Controller_Cache_Ups");
        if (ups.empty()) continue;
        if (SendSetting(std::string("set ") + side + (iequals(ups, "enable") ? " cache_ups" : " nocache_ups")) == -1)
            return -1;
        // Raised after each accepted command, so a change made on this controller still asks for
        // its restart when the other one refuses.
        m_restartNeeded = 1;
    }
    return 1;
}

int CCliCommand::SetControllerTime(const std::string& time) {
    if (time.empty() || contains(time, "NOT SET")) return 0;
    return SendSetting("set this time=" + time);
}

int CCliCommand::SetCachePolicy(const CControllerRecord& self) {
    const std::string& value = self.Get("Controller_Cache_Policy");
    if (value.empty()) return 0;
    if (SendStrict("set this cache_policy=" + value, kTitleVirtualDiskSettings, -1) == -1) return -1;
    m_restartNeeded = 1;
    return 1;
}

// Each side is sent only if it has a value. A refusal for this controller returns -1 before the
// other one is touched.
int CCliCommand::SetCacheFlushTimer(const CControllerRecord& self, const CControllerRecord* other) {
    const std::string& mine = self.Get("Controller_Cache_Timer");
    const std::string theirs = other ? other->Get("Controller_Cache_Timer") : std::string();
    if (mine.empty() && theirs.empty()) return 0;
    if (!mine.empty() && SendSetting("set this cache_flush_timer=" + mine) == -1) return -1;
    if (!theirs.empty() && SendSetting("set other cache_flush_timer=" + theirs) == -1) return -1;
    return 1;
}

void CCliCommand::PreferredIdPause() { platform::sleepMs(platform::waitSetting("PreferredIdPause", 5000)); }


int CCliCommand::SetDeviceTransferRate(const std::string& device, const std::string& rate) {
    if (device.empty() || rate.empty()) return 0;
    if (!Sendable({device, rate}, DeviceSettingsTitle())) return -1;
    return SendStrict("Set " + device + " transfer_rate_requested=" + rate, DeviceSettingsTitle(), -1);
}

int CCliCommand::SetDeviceTransportable(const std::string& device, const std::string& value) {
    if (device.empty() || value.empty()) return 0;
    if (!Sendable({device, value}, DeviceSettingsTitle())) return -1;
    return SendStrict(iequals(value, "enable") ? "Set " + device + " transportable"
                                               : "Set " + device + " notransportable",
                      DeviceSettingsTitle(), -1);
}

// Returns 1 if either setting was sent and accepted. With a new rate and an empty transportable
// field the calls give 1 and 0, so the result is 1. A refused transportable command returns -1,
// although the new rate is already in place.
int CCliCommand::ApplyDeviceSettings(const CDeviceRecord& device) {
    if (!Sendable(device, DeviceSettingsTitle())) return -1;
    const std::string& name = device.Get("Device_Name_Start");
    const int rate = SetDeviceTransferRate(name, device.Get("Device_Transfer"));
    if (rate == -1) return -1;
    const int transportable = SetDeviceTransportable(name, device.Get("Device_Transportable"));
    if (transportable == -1) return -1;
    if (transportable == 1) return 1;
    return rate == 1 ? 1 : 0;
}

}  // namespace kxwin
