// A scan through the real host agent: torvel runs as a process serving an emulated
// controller pair (kxsim in a process of its own), and the window session reaches it over
// TCP like the programs do. The model must match a direct serial scan of the same pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "window/kxr59/kxr59_profile.h"
#include "platform/base/settings.h"
#include "platform/serial/virtual_serial_line.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/large_subsystem.h"
#include "sim/controller/serial_front.h"
#include "sim/controller/state_file.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"
#include "tests/window/session/agent_over_emulator.h"
#include "tests/window/session/session_user.h"
#include "tests/window/session/whole_model.h"
#include "window/session/subsystem_session.h"


using kxtest::AgentOverEmulator;

TEST(RealAgentScan, TheAgentsScanMatchesTheSerialScanOfTheSamePair) {
    const kxsim::Subsystem subsystem = kxsim::defaultKxr59Subsystem();
    AgentOverEmulator run;
    ASSERT_NO_FATAL_FAILURE(run.start(subsystem, "kxsim"));
    std::unique_ptr<kxwin::CSubsystemModel> viaAgent;
    ASSERT_NO_FATAL_FAILURE(run.scan(viaAgent));
    EXPECT_EQ(viaAgent->controllerCount, 2);
    EXPECT_FALSE(viaAgent->devices.empty());
    EXPECT_FALSE(viaAgent->units.empty());
    EXPECT_FALSE(viaAgent->remoteCopySets.empty());

    run.stop();

    // The same pair over its maintenance port, on a line of this process and the test clock.
    auto pair = std::make_shared<kxsim::ControllerPair>(subsystem);
    kxsim::SerialFront serial(pair, 0);
    ASSERT_TRUE(platform::attachVirtualSerialLine("COM9", serial.startVirtual()));
    platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    {
        kxtest::ManualClockScope clock;
        kxwin::CSubsystemSession s(kxwin::kxr59Profile(), kxwin::ConnectionType::Serial, "COM9", "9600");
        kxwin::CSubsystemModel* model = s.Scan();
        ASSERT_NE(model, nullptr) << s.GetErrorTextRaw();
        EXPECT_TRUE(*model == *viaAgent) << "the agent's scan differs from the serial scan";
    }
    serial.stop();
    platform::detachVirtualSerialLine("COM9");
}

// The benchmark's subsystem and one with twice its units, through the real agent: its
// streamed replies (far past the room the client's reply starts with) reach the model whole.
TEST(RealAgentScan, LargeSubsystemsScanWholeThroughTheAgent) {
    for (int units : {kxsim::kLargeSubsystemUnitStep, 2 * kxsim::kLargeSubsystemUnitStep}) {
        SCOPED_TRACE(std::to_string(units) + " units");
        const kxsim::Subsystem subsystem = kxsim::largeSubsystem(units);
        AgentOverEmulator run;
        ASSERT_NO_FATAL_FAILURE(run.start(subsystem, "kxsim" + std::to_string(units)));
        std::unique_ptr<kxwin::CSubsystemModel> model;
        ASSERT_NO_FATAL_FAILURE(run.scan(model));
        EXPECT_EQ(model->units.size(), static_cast<size_t>(units));
        kxtest::expectWholeModel(*model, subsystem);
        run.stop();
    }
}
