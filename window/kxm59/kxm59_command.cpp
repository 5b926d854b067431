// Kxm59Window's composer: how it judges replies, and the Add Virtual Disk run's set, unit and
// partition steps and the judged steps of a deletion.
#include "window/kxm59/kxm59_command.h"

#include "window/command/text_compare.h"

namespace kxm59 {

using namespace kxwin::text;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;

int CCliCommand::SendStrict(const std::string& command, std::string_view title, int failure) {
    return SendAnswered(command, title) == 1 ? 1 : failure;
}

std::string CCliCommand::Family() const {
    const kxwin::CControllerRecord* c = Model().ThisController();
    return c ? c->Get("Controller_Family") : std::string();
}

// ---------------------------------------------------------------- the Add Virtual Disk run

std::string CCliCommand::WizardPolicyPart(const std::string& policy) const {
    return policy == "NOPOLICY" ? " NOPOLICY" : " policy=" + policy;
}

std::string CCliCommand::BuildWizardSetCommand(const CStorageSetRecord& set) const {
    const std::string& type = set.Get("Set_Type");
    if (!contains(type, "mirrorset") || contains(type, "stripeset"))
        return kxwin::CCliCommand::BuildWizardSetCommand(set);
    const std::string& policy = set.Get("Set_Policy");
    return "add " + type + " " + set.Get("Set_Name_Start") + " " + MembersText(set) +
           (policy == "NOPOLICY" ? policy : " policy=" + policy) + " copy=" + set.Get("Set_Copy") +
           " read_source=" + set.Get("Set_ReadSource");
}

int CCliCommand::AddStorageSet(CStorageSetRecord& set, const std::string& initializeSwitches, int initialize) {
    m_partitionCreated = 0;
    return kxwin::CCliCommand::AddStorageSet(set, initializeSwitches, initialize);
}

bool CCliCommand::SendSetCommand(SetCreation&, const std::string& command) {
    std::optional<std::string> reply = Execute(command, kTitleAddVirtualDisk);
    if (reply && contains(*reply, "Error 9520:")) {
        // The controller made nothing: the run ends here, with no initialize and no unit.
        ShowWarning("No REMOTE disks may be present in STRIPESETS.", kTitleCreateVirtualDisk);
        return false;
    }
    return JudgeReply(reply, kTitleAddVirtualDisk) == 1;
}

bool CCliCommand::InitializeNewSet(SetCreation& run) {
    std::optional<std::string> reply = Execute(InitializeCommand(run), kTitleAddVirtualDisk);
    if (!reply) return false;
    if (contains(*reply, "Error 1020:")) {
        ShowWarning("Chunksize initialization error, reset to default.", kTitleCreateVirtualDisk);
        reply = Execute("initialize " + run.name + " chunksize=default", kTitleAddVirtualDisk);
        if (!reply) return false;
    }
    if (JudgeReply(reply, kTitleAddVirtualDisk) == 1) return true;
    // The set just made goes again, so no half-made virtual disk stays behind.
    if (run.striped) SendAnswered("delete " + run.name, "delete set");
    return false;
}

bool CCliCommand::CreatePartition(SetCreation& run) {
    m_partitionCreated = 1;
    return kxwin::CCliCommand::CreatePartition(run);
}

std::string CCliCommand::BuildWizardUnitCommand(const CUnitRecord& unit, const std::string& setType) const {
    const kxwin::CSubsystemModel& model = Model();
    auto remote = [&](const std::string& device) {
        const int d = Helper().FindDevice(model, device);
        return d >= 0 && iequals(model.devices[static_cast<std::size_t>(d)].Get("Device_Local_Remote"), "REMOTE");
    };
    std::string command = "add unit " + unit.Get(Fields().unitUses) + " " + unit.Get("Unit_Name_Start") + " ";
    if (iequals(unit.Get("Unit_Writeback_Cache"), "WRITEBACK")) {
        command += " writeback_cache";
    } else if (contains(setType, "mirrorset")) {
        // A mirrorset that reaches the remote site keeps the controller's own choice.
        bool anyRemote = false;
        const CStorageSetRecord& set = Helper().PendingStorageSet();
        const std::size_t n = usableCount(set, "Set_Member_Num");
        for (std::size_t k = 0; k < n; ++k) anyRemote = anyRemote || remote(set.Entry("Set_Member", k));
        if (!anyRemote) command += " nowriteback_cache";
    } else if (iequals(setType, "jbod")) {
        // A new partition's suffix is no part of the device's name.
        std::string device = unit.Get("Unit_Name_Start");
        if (const std::size_t at = device.find(" partition="); at != std::string::npos) device.erase(at);
        const int d = Helper().FindDevice(model, device);
        if (d >= 0 && iequals(model.devices[static_cast<std::size_t>(d)].Get("Device_Local_Remote"), "LOCAL"))
            command += " nowriteback_cache";
    } else {
        command += " nowriteback_cache";
    }
    command += iequals(unit.Get("Unit_Readahead_Cache"), "READAHEAD") ? " readahead_cache" : " noreadahead_cache";
    command += iequals(unit.Get("Unit_Read_Cache"), "READCACHE") ? " read_cache" : " noread_cache";
    command += iequals(unit.Get("Unit_Write_Protect"), "WRITEPROTECT") ? " write_protect" : " nowrite_protect";
    command += " max=" + MappedValue(unit, Fields().unitCacheTransfer);
    command += " DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=" + unit.Get("Unit_Access_Id");
    if (!unit.Get("Error_Mode").empty()) command += " ERROR_MODE=" + unit.Get("Error_Mode");
    return command;
}

int CCliCommand::AddUnit(CUnitRecord& unit, const std::string& setType) {
    if (!Sendable(unit, kTitleAddVirtualDisk) || !Sendable({setType}, kTitleAddVirtualDisk)) return 0;
    if (SendStrict(BuildWizardUnitCommand(unit, setType), kTitleAddVirtualDisk) != 1) return 0;
    if (!m_partitionCreated) {
        // A unit on a whole container is started once by hand.
        const std::string& name = unit.Get(Fields().unitUses);
        SendUnjudged("set " + name + " norun");
        SendUnjudged("set " + name + " run");
    }
    return 1;
}

// ---------------------------------------------------------------- deletion

bool CCliCommand::SendDeleteStep(const std::string& command) {
    // A deletion goes on past a refusal so that as much as possible is removed.
    SendAnswered(command, kTitleDeleteVirtualDisk);
    return true;
}

}  // namespace kxm59
