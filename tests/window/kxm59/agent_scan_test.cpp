// Kxm59Window's connection object through the real host agent: torvel serves a kxsim process
// that holds the KXM59 pair, and the scan over TCP must give the model that a direct-SCSI scan
// of the same pair in this process gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/window/kxm59/kxm59_frame.h"
#include "tests/window/session/agent_over_emulator.h"

namespace {

class Kxm59ThroughTorvel : public kxtest::Kxm59Emulated {};

TEST_F(Kxm59ThroughTorvel, TheAgentsScanMatchesTheDirectScanOfTheSamePair) {
    const kxsim::Subsystem subsystem = kxsim::defaultKxm59Subsystem();
    std::unique_ptr<kxwin::CSubsystemModel> viaAgent;
    {
        kxtest::AgentOverEmulator run;
        ASSERT_NO_FATAL_FAILURE(run.start(subsystem, "kxsim-kxm59"));
        kxm59::CSubsystemSession s(kxm59::kxm59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
        ASSERT_NO_FATAL_FAILURE(run.scan(viaAgent, &s));
        run.stop();
    }
    const kxwin::CControllerRecord& self = *viaAgent->ThisController();
    EXPECT_EQ(viaAgent->controllerCount, 2);
    EXPECT_EQ(self.Get("Controller_Scsi_Target_Num"), "16");
    EXPECT_EQ(self.Entry("Controller_Host_Functionality", 4), "B");
    EXPECT_EQ(viaAgent->OtherController()->Get("Controller_Pref_Target_Num2"), "2");
    EXPECT_EQ(viaAgent->devices.size(), subsystem.devices.size());
    EXPECT_EQ(viaAgent->units.size(), subsystem.units.size());

    makePair();
    auto direct = session(1);
    ASSERT_NE(direct->Scan(), nullptr) << direct->GetErrorTextRaw();
    EXPECT_TRUE(direct->GetModel() == *viaAgent) << "the agent's scan differs from the direct-SCSI scan";
}

}  // namespace
