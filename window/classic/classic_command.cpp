// The older generation's composer on storage: the Add Virtual Disk run's set, initialize,
// partition and unit steps, deletions, the virtual-disk apply and its setters, and the units
// made again from records.
#include "window/classic/classic_command.h"

#include "window/command/text_compare.h"

namespace classic {

using namespace kxwin::text;
using kxwin::CControllerRecord;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;

// The family is read from the live model on each call. With no controller there it comes back
// empty, so the "48" tests below fail and ACCESS_ID is left off.
std::string CCliCommand::Family() const {
    const CControllerRecord* c = Model().ThisController();
    return c ? c->Get("Controller_Family") : std::string();
}

// ---------------------------------------------------------------- refusals

int CCliCommand::JudgeStrictReply(const std::optional<std::string>& reply, std::string_view, std::string_view title) {
    // Callers get two outcomes only: a reply judged 1 stays 1, and every other judgement becomes
    // 0.
    return JudgeReply(reply, title) == 1 ? 1 : 0;
}

std::string_view CCliCommand::InitNoDestroyTitle() const { return kxwin::ApplicationTitle(Frame().Profile()); }

// ---------------------------------------------------------------- the Add Virtual Disk run

int CCliCommand::AddStorageSet(CStorageSetRecord& set, const std::string& initializeSwitches, int initialize) {
    // The flag outlives a single call: CreatePartition raises it and AddUnit reads it later. Left
    // over from an earlier run, it would make AddUnit skip the norun/run cycle for a unit on a
    // whole container.
    m_partitionCreated = 0;
    return CReplayCommand::AddStorageSet(set, initializeSwitches, initialize);
}

std::string CCliCommand::WizardPolicyPart(const std::string& policy) const {
    // The bare keyword carries no leading blank and relies on the one MirrorsetMembers leaves
    // after a name. The match is exact, so only the upper-case form takes this branch.
    return policy == "NOPOLICY" ? policy : " policy=" + policy;
}

std::string CCliCommand::MirrorsetMembers(const CStorageSetRecord& set, std::size_t k, std::size_t n) const {
    // Every member is followed by a blank, so a policy keyword never runs into a name.
    if (n <= 2) return set.Entry("Set_Member", k) + " ";
    return CReplayCommand::MirrorsetMembers(set, k, n);
}

std::string CCliCommand::BuildWizardSetCommand(const CStorageSetRecord& set) const {
    const std::string& type = set.Get("Set_Type");
    // The type itself serves as the command word, so a plain "stripeset" named S1 gives "add
    // stripeset S1 " followed by the members.
    if (contains(type, "stripeset")) return "add " + type + " " + set.Get("Set_Name_Start") + " " + MembersText(set);
    return CReplayCommand::BuildWizardSetCommand(set);
}

bool CCliCommand::InitializeNewSet(SetCreation& run) {
    const std::optional<std::string> reply = Execute(InitializeCommand(run), kTitleAddVirtualDisk);
    // No answer at all: the connection keeps its error, nothing is shown.
    if (!reply) return false;
    if (JudgeReply(reply, kTitleAddVirtualDisk) == 1) return true;
    // The set just made goes again, so no uninitialized set stays behind.
    if (run.striped) (void)SendAnswered("delete " + run.name, kTitleDeleteSet);
    return false;
}

bool CCliCommand::CreatePartition(SetCreation& run) {
    // Raised before the command is sent, so it stays 1 even when the partition fails, until the
    // next AddStorageSet clears it.
    m_partitionCreated = 1;
    // A copy, not a reference: the base step receives the run as modifiable, and NewPartitionFound
    // needs the name as it was before. The search runs only once the base step has succeeded.
    const std::string before = run.pending.Get("Unit_Name_Start");
    return CReplayCommand::CreatePartition(run) && NewPartitionFound(run, before);
}

std::string CCliCommand::BuildAddUnitCommand(const CUnitRecord& unit, const std::string&, bool& hostListFollows) const {
    hostListFollows = false;
    // Unit_UsedBy comes first and Unit_Name_Start second, the reverse of
    // BuildUnitCommandFromRecord, so a record filled for one builder does not suit the other.
    // Unit_Writeback_Cache is written as it stands and must already be a command keyword;
    // SetWritebackCache, by contrast, translates "enable".
    std::string command = "add unit " + unit.Get("Unit_UsedBy") + " " + unit.Get("Unit_Name_Start") + " " +
                          unit.Get("Unit_Writeback_Cache") + " max=" + unit.Get("Unit_Cache_Transfer");
    if (iequals(Family(), "48")) command += " ACCESS_ID=" + unit.Get("Unit_Access_Id");
    return command;
}

int CCliCommand::AddUnit(CUnitRecord& unit, const std::string& setType) {
    // The record and the set type are both checked before any text is composed; a value that fails
    // means 0 with nothing sent.
    if (!Sendable(unit, kTitleAddVirtualDisk) || !Sendable({setType}, kTitleAddVirtualDisk)) return 0;
    bool hostList = false;
    if (SendAnswered(BuildAddUnitCommand(unit, setType, hostList), kTitleAddVirtualDisk) != 1) return 0;
    if (!m_partitionCreated) {
        // A unit on a whole container comes up only after a cycle of its run state.
        const std::string& name = unit.Get("Unit_UsedBy");
        // The name is the one the add command put first. The order matters, as the unit must be
        // left in the run state, and neither answer changes the result: the unit already counts as
        // added.
        SendUnjudged("set " + name + " norun");
        SendUnjudged("set " + name + " run");
    }
    return 1;
}

// ---------------------------------------------------------------- deletion

bool CCliCommand::SendDeleteStep(const std::string& command) {
    // Each refusal is shown and the deletion goes on.
    (void)JudgeReply(Execute(command, kTitleDeleteVirtualDisk), kTitleDeleteVirtualDisk);
    return true;
}

// ---------------------------------------------------------------- units made again

std::string CCliCommand::BuildUnitCommandFromRecord(const CUnitRecord& unit) const {
    // No blank is added before the write-back part, so WritebackAndMax has to bring its own.
    std::string command = "add unit " + unit.Get("Unit_Name_Start") + " " + unit.Get("Unit_UsedBy") + WritebackAndMax(unit);
    if (iequals(Family(), "48")) command += " ACCESS_ID=" + unit.Get("Unit_Access_Id");
    return command;
}

int CCliCommand::AddUnitFromRecord(const CUnitRecord& unit) {
    const std::string& name = unit.Get("Unit_Name_Start");
    // Without either name the command would lack an operand, so such a record is skipped with 0
    // before anything is checked or sent.
    if (unit.Get("Unit_UsedBy").empty() || name.empty()) return 0;
    if (!Sendable(unit, kTitleAddUnit)) return 0;
    const std::optional<std::string> reply = Execute(BuildUnitCommandFromRecord(unit), kTitleAddUnit);
    if (!Accepted(reply)) return 0;
    SendUnjudged("show " + name);
    return 1;
}

void CCliCommand::PutUnitBack(const CUnitRecord& unit, const std::string&) {
    (void)AddUnitFromFileRecord(unit, Family());
}

int CCliCommand::ReAddPartitionUnit(const CUnitRecord& unit, const std::string&) {
    return AddUnitFromFileRecord(unit, Family());
}

// ---------------------------------------------------------------- the virtual disk sheet

std::span<const CCliCommand::DiskSetting> CCliCommand::DiskSettings() const {
    using enum DiskSetting;
    // Static storage keeps the returned span valid after the call. The sequence of the entries is
    // the order of the settings, so moving one changes the order of the apply.
    static constexpr DiskSetting kSettings[] = {Chunksize,      Reconstruct, WritebackCache, SetPolicies,
                                                CachedTransfer, AccessId};
    return kSettings;
}

int CCliCommand::SendDiskSetting(DiskSetting setting, const CStorageSetRecord& set, const CUnitRecord& unit) {
    if (setting == DiskSetting::WritebackCache)
        return SetWritebackCache(unit.Get("Unit_Name_Start"), unit.Get("Unit_Writeback_Cache"));
    return CReplayCommand::SendDiskSetting(setting, set, unit);
}

int CCliCommand::SetCopySpeed(const std::string& set, const std::string& value) {
    // The three setters here share these results: 0 when a name or value is empty and nothing is
    // to be done, -1 when a value may not be sent, otherwise what SendAnswered gives.
    if (set.empty() || value.empty()) return 0;
    if (!Sendable({set, value}, kTitleVirtualDiskSettings)) return -1;
    return SendAnswered("set " + set + " copy=" + value, kTitleVirtualDiskSettings);
}

int CCliCommand::SetPolicy(const std::string& set, const std::string& value) {
    if (set.empty() || value.empty()) return 0;
    if (!Sendable({set, value}, kTitleVirtualDiskSettings)) return -1;
    // "nopolicy" in any case is a keyword of its own, while other values follow "policy=". For set
    // S1, "NoPolicy" gives "set S1 nopolicy".
    return SendAnswered(iequals(value, "nopolicy") ? "set " + set + " nopolicy" : "set " + set + " policy=" + value,
                        kTitleVirtualDiskSettings);
}

int CCliCommand::SetWritebackCache(const std::string& unit, const std::string& value) {
    if (unit.empty() || value.empty()) return 0;
    if (!Sendable({unit, value}, kTitleVirtualDiskSettings)) return -1;
    // Anything but "enable", compared without regard to case, turns the cache off; an empty value
    // has already returned and changes nothing.
    return SendAnswered("set " + unit + (iequals(value, "enable") ? " writeback_cache" : " nowriteback_cache"),
                        kTitleVirtualDiskSettings);
}

}  // namespace classic
