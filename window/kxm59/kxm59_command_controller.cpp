// Kxm59Window's controller apply: its setters of two SCSI host ports, cache and identity in
// their fixed order, the restart question and restarts, the mirrored-cache change, and the
// device apply.
#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/ui/effects.h"
#include "window/command/text_compare.h"
#include "window/kxm59/kxm59_command.h"

namespace kxm59 {

using namespace kxwin::text;
using kxwin::CControllerRecord;

namespace {

// One host port's keys in the controller record.
struct PortKeys {
    const char* number;  // "1" or "2"
    // The count fields name keys whose value is a number held as text. An empty target count means
    // that the port takes no part in the apply.
    const char* targetNum;
    const char* targets;
    const char* prefNum;
    const char* prefs;
    // A count of "1" here means one function for the whole port; other values lead to one function
    // per target ID, see SetHostFunction.
    const char* functionNum;
    const char* functions;
    const char* rate;
};
// The setters read kPorts[0] and kPorts[1] directly to see whether there is work at all, so the
// table must keep two rows, first port first.
constexpr PortKeys kPorts[] = {
    {"1", "Controller_Scsi_Target_Num", "Controller_Scsi_Target", "Controller_Pref_Target_Num",
     "Controller_Pref_Target", "Controller_Host_Functionality_Num", "Controller_Host_Functionality",
     "Controller_Transfer_Rate"},
    {"2", "Controller_Scsi_Target_Num2", "Controller_Scsi_Target2", "Controller_Pref_Target_Num2",
     "Controller_Pref_Target2", "Controller_Host_Functionality_Num2", "Controller_Host_Functionality2",
     "Controller_Transfer_Rate2"},
};

// Entry i of a list, empty past the rows the record holds.
std::string entry(const CControllerRecord& c, std::string_view list, std::size_t i) {
    // The count and the list are separate fields of the record, so a count may exceed the rows
    // present. The length check keeps Entry from being asked for a missing row.
    return i < c.ListLength(list) ? c.Entry(list, i) : std::string();
}

// The non-empty entries below the count, each followed by ",".
std::string idList(const CControllerRecord& c, const char* list, const char* count) {
    // A count of "3" over the entries "4", "" and "6" gives "4,6,". The last comma stays on
    // purpose: callers overwrite it with ")" to close the command's list. The result is empty when
    // the count is zero or all the entries are, and then there is no last character to overwrite.
    std::string out;
    const int n = toInt(c.Get(count));
    for (int i = 0; i < n; ++i)
        if (std::string v = entry(c, list, static_cast<std::size_t>(i)); !v.empty()) out += v + ",";
    return out;
}

// The identity setters' texts end with a line feed of their own; the connection adds the
// line end, so the text goes without it.
std::string withoutTrailingLineFeed(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

// Runs the setters in a fixed order and leaves the restart to the end, so that one restart can
// serve several changes. A setter answers 1 for a change, 0 for nothing to do and -1 for a
// failure. What was sent before a failure is not taken back.
int CCliCommand::ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                         ConnectionChanges*) {
    if (!BeginControllerApply(records, autospare)) return m_overallResult = -1;
    CControllerRecord* self = records[0];
    // Without a record for this controller the spare setting is the one thing applied, and its
    // result is returned as it is, with no restart question.
    if (!self) return SetAutospare(autospare);
    // This check comes before the first setter, because its message tells the user that nothing
    // was changed.
    if (RefusesEmptyTargetPort(*self)) return m_overallResult = -1;

    bool changed = false;
    // Returns false on -1 alone, so the && chain below stops at the first failure, while a 0 lets
    // it go on without counting as a change.
    auto run = [&](int result) {
        if (result == 1) changed = true;
        return result != -1;
    };
    const CControllerRecord* other = records[1];
    // ApplyMirroredCache must stay last: it restarts the controller itself and then clears
    // m_restartNeeded, which also covers the requests made by the setters before it.
    const bool done = run(SetAutospare(autospare)) && run(SetPortTargetIds(*self)) && run(SetHostFunction(*self)) &&
                      run(SetCacheUps(*self, other)) && run(SetPreferredIds(*self)) &&
                      run(SetControllerTime(self->Get("Controller_Time"))) && run(SetAllocationClass(*self)) &&
                      run(SetCacheFlushTimer(*self, other)) && run(SetCachePolicy(*self)) && run(SetNodeId(*self)) &&
                      run(SetPortTransferRate(*self)) && run(ApplyMirroredCache(*self));
    if (!done) return m_overallResult = -1;
    if (!changed) return m_overallResult = 0;
    if (!m_restartNeeded) return m_overallResult = 1;
    // Answering No gives -1 although the settings have already been sent; they are not undone.
    if (!AskYesNo(std::string(kRestartQuestion), kTitleControllerSettings)) return m_overallResult = -1;
    // In a dual pair the partner restarts first, through this controller's CLI. If that fails,
    // this controller is not restarted.
    if (iequals(self->Get("Controller_Redundancy"), "dual") && RestartOther() == -1) return m_overallResult = -1;
    return m_overallResult = RestartThis() == -1 ? -1 : 1;
}

bool CCliCommand::RefusesEmptyTargetPort(const CControllerRecord& self) const {
    for (const PortKeys& port : kPorts) {
        // A port with an empty count is passed over. A count of "2" over two empty entries is
        // refused, since idList then has nothing to return.
        if (self.Get(port.targetNum).empty() || !idList(self, port.targets, port.targetNum).empty()) continue;
        // The rule of the command would send "set this PORT_n_ID=)", which the controller
        // cannot take: the user gets a clear word instead and nothing is sent.
        ShowWarning(std::string("Host port ") + port.number +
                        " has no target ID. Choose at least one target ID for the port; nothing was changed.",
                    kTitleControllerSettings);
        return true;
    }
    return false;
}

int CCliCommand::SetAutospare(const std::string& value) {
    if (value.empty()) return 0;
    return SendSetting(iequals(value, "enable") ? "set failedset autospare" : "set failedset noautospare");
}

int CCliCommand::SetPortTargetIds(const CControllerRecord& self) {
    if (self.Get(kPorts[0].targetNum).empty() && self.Get(kPorts[1].targetNum).empty()) return 0;
    // Repeated here for a call from outside the full apply. It also guarantees that idList returns
    // at least one ID and its comma, which the ids.back() below depends on.
    if (RefusesEmptyTargetPort(self)) return -1;
    for (const PortKeys& port : kPorts) {
        if (self.Get(port.targetNum).empty()) continue;
        std::string ids = idList(self, port.targets, port.targetNum);
        // Turns "4,6," into "4,6)", so that port 1 gets "set this PORT_1_ID=(4,6)".
        ids.back() = ')';
        m_restartNeeded = 1;
        if (SendSetting(std::string("set this PORT_") + port.number + "_ID=(" + ids) == -1) return -1;
    }
    return 1;
}

int CCliCommand::SetHostFunction(const CControllerRecord& self) {
    if (self.Get(kPorts[0].targetNum).empty() && self.Get(kPorts[1].targetNum).empty()) return 0;
    for (const PortKeys& port : kPorts) {
        const std::string first = entry(self, port.functions, 0);
        if (self.Get(port.targetNum).empty() || first.empty()) continue;
        // With a single function the command names no target. Otherwise each target is paired with
        // the function in the same row: targets 0 and 1 with functions A and B send "(0,A)" and
        // then "(1,B)".
        if (iequals(self.Get(port.functionNum), "1")) {
            m_restartNeeded = 1;
            if (SendSetting("set this host_function=" + first) == -1) return -1;
            continue;
        }
        const int n = toInt(self.Get(port.targetNum));
        for (int i = 0; i < n; ++i) {
            const std::string target = entry(self, port.targets, static_cast<std::size_t>(i));
            const std::string function = entry(self, port.functions, static_cast<std::size_t>(i));
            // The loop runs over the target count, so a shorter function list yields empty entries
            // here; a pair with either half missing is skipped.
            if (target.empty() || function.empty()) continue;
            m_restartNeeded = 1;
            if (SendSetting("set this host_function=(" + target + "," + function + ")") == -1) return -1;
        }
    }
    return 1;
}

int CCliCommand::SetPreferredIds(const CControllerRecord& self) {
    // Both an empty count and "0" mean that this port's preferred IDs are left alone. Clearing
    // them takes another form: a non-zero count whose first entry is empty, which sends the NOPORT
    // command below.
    auto present = [&](const PortKeys& port) {
        const std::string& n = self.Get(port.prefNum);
        return !n.empty() && n != "0";
    };
    if (!present(kPorts[0]) && !present(kPorts[1])) return 0;
    // Each port whose preferred IDs changed gets its command: the first port's alone would drop
    // a change of the second unseen while the apply reports it done.
    for (const PortKeys& port : kPorts) {
        if (!present(port)) continue;
        const std::string number = port.number;
        std::string command;
        if (entry(self, port.prefs, 0).empty()) {
            command = "set this NOPORT_" + number + "_PREFERRED_ID";
        } else {
            std::string ids = idList(self, port.prefs, port.prefNum);
            ids.back() = ')';
            command = "set this PORT_" + number + (number == "1" ? "_PREFERRED_ID = (" : "_PREFERRED_ID =(") + ids;
        }
        if (SendSetting(command) == -1) return -1;
        PreferredIdPause();
    }
    return 1;
}

int CCliCommand::SetAllocationClass(const CControllerRecord& self) {
    const std::string& value = self.Get("Controller_ALLOCATION_CLASS");
    if (value.empty()) return 0;
    // Unlike SetNodeId, this setter does not ask for a restart.
    return SendSetting(withoutTrailingLineFeed("set this allocation_class =" + value + "\n"));
}

int CCliCommand::SetNodeId(const CControllerRecord& self) {
    const std::string& value = self.Get("Controller_NODE_ID");
    if (value.empty()) return 0;
    m_restartNeeded = 1;
    return SendSetting(withoutTrailingLineFeed("set this node_id =" + value + "\n"));
}

int CCliCommand::SetPortTransferRate(const CControllerRecord& self) {
    if (self.Get(kPorts[0].rate).empty() && self.Get(kPorts[1].rate).empty()) return 0;
    // In a dual pair the same rate goes to both controllers, this one first. A refusal by the
    // partner ends the setter with this controller's rate already sent.
    const bool dual = iequals(self.Get("Controller_Redundancy"), "dual");
    for (const PortKeys& port : kPorts) {
        const std::string& rate = self.Get(port.rate);
        if (rate.empty()) continue;
        const std::string tail = std::string(" PORT_") + port.number + "_TRANSFER_RATE_REQUESTED =" + rate;
        m_restartNeeded = 1;
        if (SendSetting("set this" + tail) == -1) return -1;
        if (dual && SendSetting("set other" + tail) == -1) return -1;
    }
    return 1;
}

int CCliCommand::HasDtSupportSet() const {
    // Looks at the subsystem's current model, not at the records being applied.
    for (const kxwin::CStorageSetRecord& set : Model().storageSets)
        if (iequals(set.Get("Set_Support"), "DT_SUPPORT")) return 1;
    return 0;
}

int CCliCommand::ApplyMirroredCache(CControllerRecord& self) {
    if (self.Get("Controller_Family") != "59") return 0;
    const std::string mirror = self.Get("Controller_Mirror_Cache");
    if (mirror.empty()) return 0;
    // In this case the notice is all that happens: no command is sent, yet the result 1 counts as
    // a change in the apply.
    if (Traits().mirroredCacheElsewhereWithDtSets && HasDtSupportSet() == 1) {
        platform::ui::messageBox(nullptr, std::string(kDtNotice), std::string(kTitleControllerSettings),
                                 platform::ui::MB_OK);
        return 1;
    }
    if (!AskYesNo(std::string(kMirroredCacheQuestion), kTitleControllerSettings)) {
        // Emptying the field drops the declined change from the caller's record. The 0 lets the
        // apply go on to the restart question for the other settings.
        self.Set("Controller_Mirror_Cache", "");
        return 0;
    }
    // The controller restarts by itself on this command.
    (void)Execute(iequals(mirror, "enable") ? "set this mirrored_cache" : "set this nomirrored_cache",
                  kTitleControllerSettings);
    // The wait has to come before clear_errors, whose accepted reply is the proof that the
    // controller is back and answering.
    Countdown(MirroredCacheRestartSeconds(), "Restarting CONTROLLER: changing Mirrored Cache setting");
    m_restartNeeded = 0;
    return Accepted(Execute("clear_errors cli", kTitleControllerSettings)) ? 1 : -1;
}

int CCliCommand::RestartOther() {
    std::optional<std::string> reply = Execute("restart other", kTitleControllerSettings);
    // A missing or empty reply is the failure here; the text of the reply is not judged.
    if (!reply || reply->empty()) return -1;
    Countdown(RestartSeconds(), "Restarting CONTROLLER");
    // Through the connection on every transport: the agent's channel has no send that skips
    // the answer, and the partner's restart would stay reported on this controller's CLI.
    SendUnjudged("clear_errors cli");
    return 1;
}

int CCliCommand::RestartThis() {
    // The controller this connection goes through goes down: its reply says nothing.
    (void)Execute("restart this", kTitleControllerSettings);
    Countdown(RestartSeconds(), "Restarting CONTROLLER");
    // The reply to the restart is ignored, so success rests on this command being accepted after
    // the countdown.
    return Accepted(Execute("clear_errors cli", kTitleControllerSettings)) ? 1 : -1;
}

// ---------------------------------------------------------------- devices

int CCliCommand::SetDeviceLocalRemote(const std::string& device, const std::string& value) {
    // An empty device or value means there is nothing to set, which is 0 and not a failure.
    if (device.empty() || value.empty()) return 0;
    if (!Sendable({device, value}, kTitleControllerSettings)) return -1;
    return SendSetting("Set " + device + " " + value);
}

// Sends transfer rate, site and transportable state in that order. The first -1 ends the apply,
// leaving the earlier settings in place; otherwise one change among the three is enough for 1.
int CCliCommand::ApplyDeviceSettings(const kxwin::CDeviceRecord& device) {
    if (!Sendable(device, kTitleControllerSettings)) return -1;
    const std::string& name = device.Get("Device_Name_Start");
    const int rate = SetDeviceTransferRate(name, device.Get("Device_Transfer"));
    if (rate == -1) return -1;
    const int site = SetDeviceLocalRemote(name, device.Get("Device_Local_Remote"));
    if (site == -1) return -1;
    const int transportable = SetDeviceTransportable(name, device.Get("Device_Transportable"));
    if (transportable == -1) return -1;
    return rate == 1 || site == 1 || transportable == 1 ? 1 : 0;
}

}  // namespace kxm59
