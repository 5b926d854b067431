// The QL host-port settings of both controllers and the controller sheet's one apply step.
#include <memory>

#include "window/command/text_compare.h"
#include "window/kxb59/kxb59_command.h"
#include "window/kxb59/kxb59_tables.h"

namespace kxb59 {

using namespace kxwin::text;
using kxwin::CControllerRecord;

namespace {

// Returns a reference, so the empty string must be static to outlive the call. A missing record
// thus reads as a record without changes, and the setters skip its values.
const std::string& valueOf(const CControllerRecord* record, std::string_view key) {
    static const std::string none;
    return record ? record->Get(key) : none;
}

}  // namespace

// Gives 1 for an accepted command, 2 when the reply holds the limit's error text, and -1 for
// anything else, a missing reply included. An empty limitError turns the limit test off.
int CHostPortCommands::SendPortCommand(const std::string& command, std::string_view limitError,
                                       std::string_view limitText) {
    std::optional<std::string> reply = Execute(command, kTitleControllerSettings);
    // The limit is looked for before JudgeReply, so the user gets the text that explains it, and
    // the caller gets 2 instead of a failure.
    if (reply && !limitError.empty() && contains(*reply, limitError)) {
        ShowWarning(std::string(limitText), kTitleControllerSettings);
        return 2;
    }
    return JudgeReply(reply, kTitleControllerSettings) == 1 ? 1 : -1;
}

// Sends one setting for up to four targets, two ports on each of two controllers. An empty value
// means no change and is skipped. The result is 0 when there was nothing to send, 1 when the
// commands went through and -1 at the first failure; commands sent before a failure are not taken
// back. With "32" as the other controller's port 2 value, SetMaxNodes sends "set other
// port_2_max_nodes=32".
int CHostPortCommands::SetPortValues(const ControllerRecords& records, const PortSetting& setting) {
    // The value is held by reference, which is valid because valueOf returns either a record's own
    // string or its static empty one.
    struct Slot {
        const char* side;
        const char* port;
        const std::string& value;
    };
    const CControllerRecord* self = records[0];
    const CControllerRecord* other = records[1];
    const Slot this1{"this", "1", valueOf(self, setting.port1Key)}, this2{"this", "2", valueOf(self, setting.port2Key)};
    const Slot other1{"other", "1", valueOf(other, setting.port1Key)},
        other2{"other", "2", valueOf(other, setting.port2Key)};
    // By default both ports of this controller come before those of the other. With portMajor the
    // order becomes this 1, other 1, this 2, other 2, so a port is set on both controllers before
    // the next port is begun.
    const Slot* order[4] = {&this1, &this2, &other1, &other2};
    if (setting.portMajor) {
        order[1] = &other1;
        order[2] = &this2;
    }
    bool any = false;
    for (const Slot* s : order) {
        if (s->value.empty()) continue;
        any = true;
        // The sides are "this" and "other", so the first letter tells them apart. The other
        // keyword makes SetPortId send "set this port_1_id=5" but "set other port_1_id =5".
        const bool otherSide = s->side[0] == 'o';
        const std::string_view keyword =
            otherSide && !setting.otherKeyword.empty() ? setting.otherKeyword : setting.keyword;
        std::string command = std::string("set ") + s->side;
        // A switch carries its state in the prefix instead of a value: "enable" gives "set this
        // port_1_path_A", and any other non-empty text gives "set this noport_1_path_A".
        if (setting.isSwitch)
            command += (iequals(s->value, "enable") ? " port_" : " noport_") + std::string(s->port) + "_" +
                       std::string(keyword);
        else
            command += " port_" + std::string(s->port) + "_" + std::string(keyword) + s->value;
        // The setting is recognised by its keyword text, so this literal and the one in
        // SetMaxNodes must stay the same. A limit reply (2) does not stop the loop: the next
        // target is still tried.
        const bool maxNodes = setting.keyword == "max_nodes=";
        if (SendPortCommand(command, maxNodes ? "Error 4240:" : "", kMaxNodesError) == -1) return -1;
        // Raised after each command that did not fail, so the flag stays up even if a later
        // command ends the setter with -1.
        if (setting.restart) m_restartNeeded = 1;
    }
    return any ? 1 : 0;
}

int CHostPortCommands::SetScsNodeName(const ControllerRecords& records) {
    return SetPortValues(records, {keys::kPort1ScsNodeName, keys::kPort2ScsNodeName, "scs_nodename=", false, false,
                                   true, {}});
}

int CHostPortCommands::SetQvtpAllocationClass(const ControllerRecords& records) {
    return SetPortValues(records, {"Controller_QVTP_Allo_Class", "Controller_QVTP_Allo_Class2",
                                   "qvtp_allocation_class=", false, false, true, {}});
}

int CHostPortCommands::SetBrtpAllocationClass(const ControllerRecords& records) {
    return SetPortValues(records, {"Controller_BRTP_Allo_Class", "Controller_BRTP_Allo_Class2",
                                   "brtp_allocation_class=", false, false, true, {}});
}

int CHostPortCommands::SetPortId(const ControllerRecords& records) {
    // The other controller's command has a blank before its equals sign.
    return SetPortValues(records, {"Controller_QL_Node", "Controller_QL_Node2", "id=", true, false, true, "id ="});
}

int CHostPortCommands::SetMaxNodes(const ControllerRecords& records) {
    return SetPortValues(records, {"Controller_Max_Nodes", "Controller_Max_Nodes2", "max_nodes=", true, false, true, {}});
}

int CHostPortCommands::SetPathA(const ControllerRecords& records) {
    return SetPortValues(records, {"Controller_Path_A", "Controller_Path_A2", "path_A", false, true, false, {}});
}

int CHostPortCommands::SetPathB(const ControllerRecords& records) {
    return SetPortValues(records, {"Controller_Path_B", "Controller_Path_B2", "path_B", false, true, false, {}});
}

int CHostPortCommands::SetQl4kPacketCapability(const ControllerRecords& records) {
    return SetPortValues(records, {keys::kPort1Ql4kPacket, keys::kPort2Ql4kPacket, "ql_4k_packet_capability", false,
                                   true, true, {}});
}

int CHostPortCommands::SetRemoteDiskCopyData(const ControllerRecords& records) {
    return SetPortValues(records, {"Controller_Remote_Disk_Copy", "Controller_Remote_Disk_Copy2",
                                   "remote_disk_copy_data", false, true, true, {}});
}

// Sends each port's value to this controller and then to the other. A port 1 value of "8" gives
// "set this port_1_maximum_hosts=8", then "set other port_1_maximum_hosts=8".
int CHostPortCommands::SetMaximumHosts(const CControllerRecord& self) {
    // One setting for both controllers: the this-controller record gives it for both.
    const std::string& port1 = self.Get("Controller_Max_Hosts");
    const std::string& port2 = self.Get("Controller_Max_Hosts2");
    if (port1.empty() && port2.empty()) return 0;
    const bool dual = IsDual(&self);
    for (const auto& [port, value] : {std::pair{"1", &port1}, std::pair{"2", &port2}}) {
        if (value->empty()) continue;
        for (const char* side : {"this", "other"}) {
            const std::string command = std::string("set ") + side + " port_" + port + "_maximum_hosts=" + *value;
            if (side[0] == 'o' && !dual) {
                // Sent as to every pair; a single controller's refusal of it is no failure.
                SendUnjudged(command);
                continue;
            }
            const int r = SendPortCommand(command, "Error 4400:", kMaxHostsError);
            if (r == -1) return -1;
            // The other controller's port-2 command ends the setter after the limit's message,
            // whether port 1 was set before it or not.
            if (r == 2 && side[0] == 'o' && port[0] == '2') return -1;
            m_restartNeeded = 1;
        }
    }
    return 1;
}

// Sends the port settings first, then the inherited controller settings, and asks about a restart
// once for both. The result, also kept in m_overallResult, is -1 for a failure, 1 when a port
// setting was sent or the restart went through, and 0 otherwise.
int CHostPortCommands::ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                               ConnectionChanges*) {
    if (!BeginControllerApply(records, autospare)) return m_overallResult = -1;
    const CControllerRecord* self = records[0];
    bool changed = false;
    // Without a record for this controller the port settings are skipped altogether, those of the
    // other controller included.
    if (self) {
        auto run = [&](int result) {
            if (result == 1) changed = true;
            return result != -1;
        };
        // The && chain stops at the first setter that gives -1, and the later ones are not called.
        // A 0 lets the chain go on without marking a change.
        const bool done = run(SetMaximumHosts(*self)) && run(SetBrtpAllocationClass(records)) &&
                          run(SetQvtpAllocationClass(records)) && run(SetPathA(records)) && run(SetPathB(records)) &&
                          run(SetScsNodeName(records)) && run(SetRemoteDiskCopyData(records)) &&
                          run(SetQl4kPacketCapability(records)) && run(SetMaxNodes(records)) &&
                          run(SetPortId(records));
        if (!done) return m_overallResult = -1;
    }

    // The controller chain keeps its own restart flag.
    CCliCommand controller(Frame());
    const int c = controller.ApplyControllerSettings(records, autospare, nullptr);
    // A failed chain has shown its own box and still asks about the restart (the settings
    // sent before the failure may need one); the result says what was sent and restarted.
    const int sent = changed ? 1 : 0;
    // A port change leads to the question only if it also raised the restart flag, while any
    // result but 0 from the controller chain leads to it alone.
    if (!((changed && m_restartNeeded) || c != 0)) return m_overallResult = sent;
    if (!AskYesNo(std::string(kRestartQuestion), kTitleControllerSettings)) return m_overallResult = sent;
    // In a pair the other controller is restarted first; if that fails, this one is not restarted.
    if (IsDual(self) && RestartOther() == -1) return m_overallResult = -1;
    return m_overallResult = RestartThis() == 1 ? 1 : -1;
}

}  // namespace kxb59
