// The older generation's host-port chain: the QL host ports of both controllers, the
// allocation classes and maximum hosts, then the restart question.
#include "window/classic/classic_command.h"
#include "window/command/text_compare.h"

namespace classic {

using namespace kxwin::text;
using kxwin::CControllerRecord;
namespace shared = kxwin::keys;

// Sends the changed settings one command at a time and offers a restart at the end if one of them
// needs it. The answer is 1 for a change, 0 for none and -1 for a failure, and m_overallResult
// keeps the same value.
int CHostPortCommands::ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                               ConnectionChanges*) {
    if (!BeginControllerApply(records, autospare)) return m_overallResult = -1;
    CControllerRecord* self = records[0];
    // Autospare is the one setting that needs no controller record.
    if (!self) return m_overallResult = SetAutospare(autospare);
    ChainRun run;
    if (!RunSetters(records, autospare, run)) return m_overallResult = -1;
    bool changed = run.changed;
    // No leaves the changes applied, to take effect at the next restart.
    if (changed && m_restartNeeded && AskRestart(kAllChangesQuestion) &&
        RestartControllers(IsDual(self), changed) == -1)
        return m_overallResult = -1;
    return m_overallResult = changed ? 1 : 0;
}

// The && chain stops at the first failure: later settings are not sent, and earlier ones are not
// taken back. The caller must have checked records[0], while records[1] may be null.
bool CHostPortCommands::RunSetters(const ControllerRecords& records, const std::string& autospare, ChainRun& run) {
    CControllerRecord& self = *records[0];
    const CControllerRecord* other = records[1];
    return run(SetAutospare(autospare)) && run(SetCacheUps(self, other)) &&
           run(SetControllerTime(self.Get("Controller_Time"))) && run(SetMaximumHosts(self)) &&
           run(SetBrtpAllocationClass(self)) && run(SetQvtpAllocationClass(self)) && run(SetPathA(records)) &&
           run(SetPathB(records)) && run(SetScsNodeName(records)) && run(SetCachePolicy(self)) &&
           run(SetCacheFlushTimer(self, other)) && run(SetArbitration(records)) &&
           run(Set4kPacketCapability(records)) && run(SetMaxNodes(records)) && run(SetControllerId(records));
}

// Sends this controller's value to both sides, so a value of 4 for maximum hosts gives "set this
// maximum_hosts=4" and then "set other maximum_hosts=4". An empty value means nothing to send and
// answers 0.
int CHostPortCommands::SetBoth(const CControllerRecord& self, std::string_view key, std::string_view keyword) {
    const std::string& value = self.Get(key);
    if (value.empty()) return 0;
    // A single controller has no other to take it: "set other" would be refused and end
    // every apply there.
    for (const char* side : {"this", "other"}) {
        if (side[0] == 'o' && !IsDual(&self)) break;
        if (SendSetting(std::string("set ") + side + " " + std::string(keyword) + value) == -1) return -1;
        // Raised after each accepted command, so it is already set if the other side then fails.
        m_restartNeeded = 1;
    }
    return 1;
}

// The keyword carries its own equal sign, because SetBoth appends the value directly.
int CHostPortCommands::SetMaximumHosts(const CControllerRecord& self) {
    return SetBoth(self, shared::kMaximumHosts, "maximum_hosts=");
}

int CHostPortCommands::SetBrtpAllocationClass(const CControllerRecord& self) {
    return SetBoth(self, shared::kBrtpAllocationClass, "brtp_allocation_class=");
}

int CHostPortCommands::SetQvtpAllocationClass(const CControllerRecord& self) {
    return SetBoth(self, shared::kQvtpAllocationClass, "qvtp_allocation_class=");
}

// Unlike SetBoth, sends each controller the value from its own record and skips a side whose value
// is empty. It answers 0 only when both are empty.
int CHostPortCommands::SetPair(const ControllerRecords& records, const PairSetting& setting) {
    // Stands in for the value of a missing record. The pointers in the loop may refer to it, so it
    // must outlive the loop.
    const std::string none;
    const std::string& mine = records[0] ? records[0]->Get(setting.key) : none;
    const std::string& theirs = records[1] ? records[1]->Get(setting.key) : none;
    if (mine.empty() && theirs.empty()) return 0;
    for (const auto& [side, value] : {std::pair{"this", &mine}, std::pair{"other", &theirs}}) {
        if (value->empty()) continue;
        const std::string_view on = side[0] == 'o' && !setting.otherOn.empty() ? setting.otherOn : setting.on;
        // A valued setting appends its text to the keyword. A switch sends the on word for
        // "enable" in any case, and the off word for any other text that is not empty.
        const std::string word = setting.valued ? std::string(on) + *value
                                                : std::string(iequals(*value, "enable") ? on : setting.off);
        if (SendSetting(std::string("set ") + side + " " + word) == -1) return -1;
        if (setting.restart) m_restartNeeded = 1;
    }
    return 1;
}

// The off word is left empty because a valued setting does not use it.
int CHostPortCommands::SetScsNodeName(const ControllerRecords& records) {
    return SetPair(records, {shared::kNodeNameWord1, "scs_nodename=", {}, true, true});
}

// The other side has its own keyword form: 5 gives "set this id=5" but "set other id =5".
int CHostPortCommands::SetControllerId(const ControllerRecords& records) {
    return SetPair(records, {shared::kNodeNameWord5Again, "id=", {}, true, true, "id ="});
}

int CHostPortCommands::SetMaxNodes(const ControllerRecords& records) {
    return SetPair(records, {shared::kNodeNameWord6, "max_nodes=", {}, true, true});
}

// A path switch leaves m_restartNeeded alone, so changing only the paths asks for no restart.
int CHostPortCommands::SetPathA(const ControllerRecords& records) {
    return SetPair(records, {keys::kPathA, "path_A", "nopath_A", false, false});
}

int CHostPortCommands::SetPathB(const ControllerRecords& records) {
    return SetPair(records, {keys::kPathB, "path_B", "nopath_B", false, false});
}

int CHostPortCommands::Set4kPacketCapability(const ControllerRecords& records) {
    return SetPair(records, {keys::kQl4kPacket, "ql_4k_packet_capability", "noql_4k_packet_capability", false, true});
}

// Handled as a switch although the words contain an equal sign: "enable" picks asynchronous, and
// other text picks synchronous.
int CHostPortCommands::SetArbitration(const ControllerRecords& records) {
    return SetPair(records, {keys::kQlArbitration, "ql_arbitration = asynchronous", "ql_arbitration = synchronous",
                             false, true});
}

}  // namespace classic
