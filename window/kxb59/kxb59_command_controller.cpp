// Kxb59Window's controller chain, multi-cluster and the 200-second restarts.
#include "window/command/text_compare.h"
#include "window/kxb59/kxb59_command.h"

namespace kxb59 {

using namespace kxwin::text;
using kxwin::CControllerRecord;

// The steps run in a fixed order up to the first -1. Settings sent before a failure are not taken
// back.
int CCliCommand::ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                         ConnectionChanges*) {
    if (!BeginControllerApply(records, autospare)) return m_overallResult = -1;
    CControllerRecord* self = records[0];
    // Without a record for this controller only autospare is sent, and its success still gives 0.
    if (!self) return m_overallResult = SetAutospare(autospare) == -1 ? -1 : 0;

    bool changed = false;
    // A 1 notes a change, a 0 just passes on, and a -1 returns false, which makes the chain below
    // skip its remaining steps.
    auto run = [&](int result) {
        if (result == 1) changed = true;
        return result != -1;
    };
    const CControllerRecord* other = records[1];
    const bool done = run(SetAutospare(autospare)) && run(SetCacheUps(*self, other)) &&
                      run(SetControllerTime(self->Get("Controller_Time"))) && run(SetMultiCluster(*self)) &&
                      run(SetCacheFlushTimer(*self, other)) && run(SetNodeId(*self)) &&
                      run(SetPortTransferRate(*self)) && run(SetMirroredCache(*self));
    if (!done) return m_overallResult = -1;
    // Both conditions are needed: a setting that was sent but calls for no restart gives 0.
    return m_overallResult = changed && m_restartNeeded ? 1 : 0;
}

// An empty value means no change and sends nothing; any text other than "enable" switches
// multi-cluster off.
int CCliCommand::SetMultiCluster(const CControllerRecord& self) {
    const std::string& value = self.Get("Controller_Cluster");
    if (value.empty()) return 0;
    m_restartNeeded = 1;
    return SendSetting(iequals(value, "enable") ? "set this multi_cluster" : "set this nomulti_cluster");
}

int CCliCommand::Restart(std::string_view side, const std::string& status) {
    // A refused rundown says so; any other controller error is a failure shown as it came.
    auto refused = [&](const std::optional<std::string>& reply) {
        // Tested before the general check, so that a refused rundown gets its own text instead of
        // the raw reply.
        if (contains(*reply, "Error 4150:")) {
            ShowWarning(std::string(kShutdownError), kTitleRestartController);
            return true;
        }
        if (HasErrorText(*reply)) {
            JudgeReply(reply, kTitleRestartController);
            return true;
        }
        return false;
    };
    std::optional<std::string> reply = Execute("restart " + std::string(side), kTitleRestartController);
    // The order matters: refused dereferences the reply, so a missing one has to be ruled out
    // first.
    if (!reply || reply->empty() || refused(reply)) return -1;
    Countdown(RestartSeconds(), status);
    reply = Execute("clear_errors cli", kTitleRestartController);
    // A -1 from here comes after the restart was accepted and waited for, so it does not mean that
    // the controller kept running.
    if (!reply || reply->empty() || refused(reply)) return -1;
    return 1;
}

int CCliCommand::RestartOther() { return Restart("other", "Restarting Other CONTROLLER"); }

int CCliCommand::RestartThis() { return Restart("this", "Restarting This CONTROLLER"); }

}  // namespace kxb59
