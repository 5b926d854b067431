// Kxm59Window's engine as its main frame holds it, for tests against the emulated KXM59 pair:
// the family's connection object over one of the transports, its look-up object, and a
// recorded "Subsystem Status" window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/window/command/family_frame.h"
#include "tests/window/command/status_record.h"
#include "tests/window/session/emulated_subsystem.h"
#include "window/command/session_link.h"
#include "window/kxm59/kxm59_command.h"
#include "window/kxm59/kxm59_helper.h"
#include "window/kxm59/kxm59_profile.h"
#include "window/kxm59/kxm59_session.h"

namespace kxtest {

using Kxm59Frame = FamilyFrame<kxm59::kxm59Profile, kxm59::CSubsystemHelper, kxm59::CCliCommand>;

// The commands the pair received besides the scans' show commands.
inline std::vector<std::string> changesSent(kxsim::ControllerPair& pair) {
    std::vector<std::string> out;
    for (const std::string& c : commandTexts(pair))
        if (c.rfind("sho ", 0) != 0) out.push_back(c);
    return out;
}

// A counted list of one column, its count set to match.
inline void setList(kxwin::CFieldRecord& r, const char* countKey, const std::vector<std::string>& values) {
    r.Set(countKey, std::to_string(values.size()));
    const int g = r.GroupOf(countKey);
    r.ClearRows(g);
    for (const std::string& v : values) r.AppendRow(g, {v});
}

// The pair without storage sets, units and partitions (its spare and failed sets stay).
inline void emptied(kxsim::Subsystem& s) {
    s.units.clear();
    std::erase_if(s.sets, [](const kxsim::StorageSet& set) { return set.type != "spareset" && set.type != "failedset"; });
    for (kxsim::Device& d : s.devices) d.partitions.clear();
}

// The Add Virtual Disk wizard's result as its Finish leaves it in the look-up object: the
// storage to make or take and the unit on it, with the switches every test shares; `more`
// fills what a family's unit has besides.
struct WizardResult {
    const char* type;
    std::vector<std::string> members;
    const char* container;  // the storage the unit is made on
    const char* partition = "";
    const char* state = "";
    const char* unitPartition = "";
    const char* writeback = "WRITEBACK";
    const char* errorMode = "";
    const char* chunk = "128";
    const char* size = "1000000";
};
inline void finishWizard(kxwin::CSubsystemHelper& helper, const kxwin::ModelLayouts& layouts, const WizardResult& w,
                         const std::function<void(kxwin::CUnitRecord&)>& more = {}) {
    kxwin::CStorageSetRecord set(*layouts.storageSet);
    set.Set("Set_Type", w.type);
    set.Set("Set_Name_Start", w.container);
    setList(set, "Set_Member_Num", w.members);
    if (*w.partition) {
        set.AppendRow(set.GroupOf("Set_UsedBy_Num"), {"", w.partition, w.size});
        set.Set("Set_UsedBy_Num", "1");
    }
    set.Set("Set_State", w.state);
    set.Set("Set_Policy", "NOPOLICY");
    set.Set("Set_Copy", "NORMAL");
    set.Set("Set_ReadSource", "LEAST_BUSY");
    set.Set("Set_Reconstruct", "NORMAL");
    set.Set("Set_Chunksize", w.chunk);
    helper.ReplacePendingStorageSet(set);
    kxwin::CUnitRecord unit(*layouts.unit);
    unit.Set("Unit_Name_Start", w.container);
    unit.Set("Unit_UsedBy", "D9");
    unit.Set("Unit_Partition", w.unitPartition);
    unit.Set("Unit_Writeback_Cache", w.writeback);
    unit.Set("Unit_Readahead_Cache", "READAHEAD");
    unit.Set("Unit_Read_Cache", "READCACHE");
    unit.Set("Unit_Write_Protect", "NOWRITEPROTECT");
    unit.Set("Unit_Cache_Transfer", "32");
    unit.Set("Unit_Access_Id", "ALL");
    // Only a family whose units have an error mode is given one.
    if (*w.errorMode) unit.Set("Error_Mode", w.errorMode);
    if (more) more(unit);
    helper.ReplacePendingUnit(unit);
}

// Each entry must start the command sent at its place (a unit command ends in the settings a
// scan read).
inline void expectStarts(const std::vector<std::string>& sent, const std::vector<std::string>& starts) {
    ASSERT_EQ(sent.size(), starts.size()) << ::testing::PrintToString(sent);
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].rfind(starts[i], 0), 0u) << sent[i];
}

// The emulated KXM59 pair (kxsim's built-in one unless a test changes it) and Kxm59Window's
// connection objects to it.
class Kxm59Emulated : public EmulatedSubsystem {
protected:
    kxsim::Subsystem baseSubsystem() override { return kxsim::defaultKxm59Subsystem(); }
    std::unique_ptr<kxwin::CSubsystemSession> makeSession(kxwin::ConnectionType type, const std::string& name,
                                                   const std::string& text) override {
        return std::make_unique<kxm59::CSubsystemSession>(kxm59::kxm59Profile(), type, name, text);
    }
    // A frame over the given transport (0 serial, 1 direct SCSI, 2 agent) with a scanned model.
    std::unique_ptr<Kxm59Frame> scannedFrame(int type = 1) {
        auto frame = std::make_unique<Kxm59Frame>(session(type));
        // Changes through the agent need its modify access.
        if (type == 2) {
            EXPECT_EQ(frame->session->ValidatePassword(agent.password, 2), 1);
        }
        EXPECT_TRUE(frame->link.Scan()) << frame->session->GetErrorTextRaw();
        pair->clearCommands();
        return frame;
    }
};

}  // namespace kxtest
