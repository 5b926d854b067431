// Kxb59Window's connection object through the real host agent: torvel serves a kxsim process
// that holds the KXB59 pair, and the scan over TCP must give the model that a scan of the same
// pair over its maintenance port in this process gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/settings.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "tests/window/session/agent_over_emulator.h"

namespace {

class Kxb59ThroughTorvel : public kxtest::Kxb59Emulated {};

TEST_F(Kxb59ThroughTorvel, TheAgentsScanMatchesTheSerialScanOfTheSamePair) {
    const kxsim::Subsystem subsystem = kxsim::defaultKxb59Subsystem();
    std::unique_ptr<kxwin::CSubsystemModel> viaAgent;
    {
        kxtest::AgentOverEmulator run;
        ASSERT_NO_FATAL_FAILURE(run.start(subsystem, "kxsim-kxb59"));
        kxb59::CSubsystemSession s(kxb59::kxb59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
        ASSERT_NO_FATAL_FAILURE(run.scan(viaAgent, &s));
        run.stop();
    }
    const kxwin::CControllerRecord& self = *viaAgent->ThisController();
    EXPECT_EQ(viaAgent->controllerCount, 2);
    EXPECT_EQ(self.Get("Controller_QL_Node2"), "6");
    EXPECT_EQ(self.Get("Controller_Cluster"), "enable");
    EXPECT_EQ(viaAgent->units.size(), subsystem.units.size());
    EXPECT_EQ(viaAgent->units[1].Get("Port2_Unit_Access"), "READ");

    // The serial scan on the test clock: the reader starts without its pause (a pause there
    // would wait for someone else to move the clock).
    platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    kxtest::ManualClockScope clock;
    makePair();
    auto serial = session(0);
    ASSERT_NE(serial->Scan(), nullptr) << serial->GetErrorTextRaw();
    EXPECT_TRUE(serial->GetModel() == *viaAgent) << "the agent's scan differs from the serial scan";
}

}  // namespace
