// The older generation's controller chain, its setters and the 100-second restarts.
#include "window/classic/classic_command.h"
#include "window/command/text_compare.h"

namespace classic {

using namespace kxwin::text;
using kxwin::CControllerRecord;

// A non-empty redundancy in the record decides alone, even against the model. A null or silent
// record falls back to the model, and with no controller there the pair counts as single.
bool CCliCommand::IsDual(const CControllerRecord* self) const {
    if (self && !self->Get("Controller_Redundancy").empty()) return iequals(self->Get("Controller_Redundancy"), "dual");
    const CControllerRecord* c = Model().ThisController();
    return c && iequals(c->Get("Controller_Redundancy"), "dual");
}

bool CCliCommand::AskRestart(std::string_view first) const {
    return AskYesNo(std::string(first) + std::string(kRestartQuestionEnd), kTitleControllerSettings);
}

std::optional<std::string> CCliCommand::IdList(const CControllerRecord& self, std::string_view count,
                                               std::string_view list, std::string_view what) {
    std::string ids;
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number. The loop is also bounded by the list's length, so a count that is too high reads
    // nothing past the end.
    const std::size_t n = static_cast<std::size_t>(std::max(0, toInt(self.Get(count))));
    for (std::size_t i = 0; i < n && i < self.ListLength(list); ++i)
        if (const std::string& v = self.Entry(list, i); !v.empty()) ids += v + ",";
    if (ids.empty()) {
        // "id=)" would reach the controller: the user chooses one first.
        ShowWarning("Choose at least one " + std::string(what) + ". Nothing was changed.", kTitleControllerSettings);
        return std::nullopt;
    }
    // The last comma becomes the closing bracket. With count "3" and entries "0", "" and "2", the
    // text grows to "0,2," and comes back as "(0,2)".
    ids.back() = ')';
    return "(" + ids;
}

// ---------------------------------------------------------------- the chain

int CCliCommand::ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                         ConnectionChanges*) {
    if (!BeginControllerApply(records, autospare)) return m_overallResult = -1;
    CControllerRecord* self = records[0];
    // Without a record for this controller only the autospare is sent, and its result is the
    // result of the whole apply.
    if (!self) return m_overallResult = SetAutospare(autospare);
    const CControllerRecord* other = records[1];
    const bool dual = IsDual(self);

    bool changed = false;
    // A setter returns 1 for a change, 0 when it had nothing to do and -1 to end the chain. Only 1
    // marks a change.
    auto run = [&](int result) {
        if (result == 1) changed = true;
        return result != -1;
    };
    if (!run(SetAutospare(autospare)) || !run(SetScsiTargetIds(*self))) return m_overallResult = -1;
    // The new IDs take effect now, when the user wants; a failed restart does not end it.
    if (changed && m_restartNeeded && AskRestart(kScsiIdQuestion)) (void)RestartControllers(dual, changed);

    // The && chain fixes the order and stops at the first -1; commands sent before it are not
    // taken back. The mirrored cache must come last, because its acceptance clears the restart
    // flag for the settings before it too, and the final question is then skipped.
    const bool done = run(SetHostFunction(*self)) && run(SetCacheUps(*self, other)) && run(SetPreferredIds(*self)) &&
                      run(SetPortAllocationClass(*self)) &&
                      run(SetControllerTime(self->Get("Controller_Time"))) && run(SetCacheFlushTimer(*self, other)) &&
                      run(SetCachePolicy(*self)) && run(SetTransferRate(*self)) && run(SetMirroredCache(*self));
    if (!done) return m_overallResult = -1;
    if (changed && m_restartNeeded) {
        // No keeps every command applied; the caller keeps its records.
        if (!AskRestart(kAllChangesQuestion)) return m_overallResult = -1;
        if (RestartControllers(dual, changed) == -1) return m_overallResult = -1;
    }
    return m_overallResult = changed ? 1 : 0;
}

int CCliCommand::RestartControllers(bool dual, bool& changed) {
    // The other controller goes first, since this one has to be up to take the command. If that
    // fails, this one is not restarted.
    if (dual && RestartOther() == -1) return -1;
    if (!m_restartNeeded) return 1;
    const int result = RestartThis();
    // Cleared whatever the result, so a failed restart is not asked for again by the same need.
    m_restartNeeded = 0;
    if (result == 1) changed = true;
    return result;
}

// ---------------------------------------------------------------- setters

int CCliCommand::SetScsiTargetIds(const CControllerRecord& self) {
    // An empty count means the record holds no change of the IDs, which is different from a list
    // without entries: that one warns and gives -1.
    if (self.Get("Controller_Scsi_Target_Num").empty()) return 0;
    const std::optional<std::string> ids =
        IdList(self, "Controller_Scsi_Target_Num", "Controller_Scsi_Target", "target ID");
    if (!ids) return -1;
    m_restartNeeded = 1;
    return SendSetting("set this id=" + *ids);
}

int CCliCommand::SetHostFunction(const CControllerRecord& self) {
    if (self.Get("Controller_Scsi_Target_Num").empty()) return 0;
    // An index past the end reads as empty, so the target and function lists may differ in length.
    auto entry = [&](std::string_view list, std::size_t i) {
        return i < self.ListLength(list) ? self.Entry(list, i) : std::string();
    };
    const std::string first = entry("Controller_Host_Functionality", 0);
    if (first.empty()) return 1;
    // A single function is sent without a target. Otherwise targets and functions are paired by
    // index: targets 0 and 1 with functions A and B give "(0,A)" and then "(1,B)".
    if (iequals(self.Get("Controller_Host_Functionality_Num"), "1")) {
        m_restartNeeded = 1;
        return SendSetting("set this host_function=" + first);
    }
    const int n = toInt(self.Get("Controller_Scsi_Target_Num"));
    for (int i = 0; i < n; ++i) {
        const std::string target = entry("Controller_Scsi_Target", static_cast<std::size_t>(i));
        const std::string function = entry("Controller_Host_Functionality", static_cast<std::size_t>(i));
        // A pair with either half missing is skipped, and the later pairs are still sent.
        if (target.empty() || function.empty()) continue;
        m_restartNeeded = 1;
        if (SendSetting("set this host_function=(" + target + "," + function + ")") == -1) return -1;
    }
    return 1;
}

int CCliCommand::SetPreferredIds(const CControllerRecord& self) {
    const std::string& count = self.Get("Controller_Pref_Target_Num");
    if (count.empty() || count == "0") return 0;
    std::string command = "set this nopreferred_id";
    // The first entry decides: empty or absent, the preference is removed with nopreferred_id. If
    // it is filled, IdList fails only when the count is not a positive number.
    if (self.ListLength("Controller_Pref_Target") && !self.Entry("Controller_Pref_Target", 0).empty()) {
        const std::optional<std::string> ids =
            IdList(self, "Controller_Pref_Target_Num", "Controller_Pref_Target", "preferred ID");
        if (!ids) return -1;
        command = "set this preferred_id=" + *ids;
    }
    if (SendSetting(command) == -1) return -1;
    // The controllers settle the new preference between them before the next command.
    PreferredIdPause();
    return 1;
}

int CCliCommand::SetTransferRate(const CControllerRecord& self) {
    const std::string& rate = self.Get("Controller_Transfer_Rate");
    if (rate.empty()) return 0;
    m_restartNeeded = 1;
    if (SendSetting("set this transfer_rate_requested=" + rate) == -1) return -1;
    // Both controllers of a pair get the same rate. A failure here gives -1 although this
    // controller has already taken its command.
    if (IsDual(&self) && SendSetting("set other transfer_rate_requested=" + rate) == -1) return -1;
    return 1;
}

int CCliCommand::SetMirroredCache(CControllerRecord& self) {
    const std::string family = self.Get("Controller_Family").empty() ? Family() : self.Get("Controller_Family");
    const std::string& value = self.Get("Controller_Mirror_Cache");
    if (family != "48" || value.empty()) return 0;
    // Asked before the command, unlike the other settings, because accepting it already brings the
    // restart. After "No" the emptied field keeps the record from showing a change that was not
    // made.
    if (!AskRestart(kMirroredQuestion)) {
        self.Set("Controller_Mirror_Cache", "");
        return 0;
    }
    if (SendMirroredCacheChange(iequals(value, "enable") ? "set this mirrored_cache" : "set this nomirrored_cache") ==
        -1)
        return -1;
    // The controllers restart themselves for this change.
    m_restartNeeded = 0;
    return 1;
}

// ---------------------------------------------------------------- restarts

int CCliCommand::RestartOther() {
    const std::optional<std::string> reply = Execute("restart other", kTitleControllerSettings);
    if (!Accepted(reply)) {
        // Not shown: the chain's result tells.
        std::string error;
        if (kxwin::CCommandLink* link = Link()) link->GetErrorText(error);
        return -1;
    }
    Countdown(RestartSeconds(), "Restarting CONTROLLER");
    // This controller is up all along; what it says of the other's errors is not read.
    if (kxwin::CCommandLink* link = Link()) link->ExecuteNoWait("clear_errors cli");
    return 1;
}

int CCliCommand::RestartThis() {
    (void)Execute("restart this", kTitleControllerSettings);
    // The answer to "restart this" is ignored, since the controller giving it goes down. The
    // verdict comes from the command after the countdown: an accepted answer shows the controller
    // is back, so it must not be sent before the wait ends.
    Countdown(RestartSeconds(), "Restarting CONTROLLER");
    const std::optional<std::string> reply = Execute("clear_errors cli", kTitleControllerSettings);
    if (Accepted(reply)) return 1;
    std::string error;
    if (kxwin::CCommandLink* link = Link()) link->GetErrorText(error);
    return -1;
}

}  // namespace classic
