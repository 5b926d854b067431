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
#include "tests/window/session/session_user.h"
#include "tests/window/session/whole_model.h"
#include "window/session/subsystem_session.h"

namespace {

// torvel serving a kxsim process that holds the subsystem, as subsystem "lab".
class AgentOverEmulator {
public:
    void start(const kxsim::Subsystem& subsystem, const std::string& name) {
        platform::overrideSetting("KX_SCSI_SG", "off");
        setenv("KX_SCSI_SG", "off", 1);
        platform::overrideSetting("KX_WAIT_SerialNextText", "300");
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "20");
        platform::overrideSetting("KX_WAIT_AgentRequestPause", "5");
        platform::overrideSetting("KX_WAIT_AgentClosePause", "5");
        const std::string state = platform::joinPath(kxtest::scratchFolder(name), "pair.state");
        ASSERT_TRUE(kxsim::saveStateFile(subsystem, state));
        install = kxtest::makeAgentInstall();
        platform::writeFileAtomic(install.etc("client.ini"), "localhost|0|1\n");
        emulator = std::make_unique<kxtest::Emulator>(std::vector<std::string>{"--state", state});
        ASSERT_TRUE(emulator->ready) << emulator->child->output();
        ASSERT_EQ(emulator->commandLuns.size(), 2u);
        std::string row = "lab|300|30|10|0|ZG80900183|ZG80900190|V86P|" + emulator->commandLuns[0] + "|" +
                          emulator->commandLuns[0] + "|" + std::to_string(1 + emulator->drives.size()) +
                          "|" + emulator->commandLuns[1] + "|";
        for (const auto& d : emulator->drives) row += d + "|";
        platform::writeFileAtomic(install.etc("storage.ini"), row + "\n");
        agent = std::make_unique<kxtest::Child>("agent/torvel/torvel", std::vector<std::string>{});
        ASSERT_TRUE(kxtest::eventually([&] { return kxtest::listening(install.port); })) << agent->output();
    }
    // The scan of "lab" through the agent.
    void scan(std::unique_ptr<kxwin::CSubsystemModel>& out) {
        CSubsystemSession s(kxwin::kxr59Profile(), ConnectionType::Agent, "127.0.0.1", "lab");
        ASSERT_EQ(s.ValidatePassword("", 1), 1) << s.GetErrorTextRaw();
        kxwin::CSubsystemModel* model = s.Scan();
        ASSERT_NE(model, nullptr) << s.GetErrorTextRaw() << agent->output();
        out = std::make_unique<kxwin::CSubsystemModel>(*model);
    }
    void stop() {
        EXPECT_EQ(agent->stop(), 0);
        EXPECT_EQ(emulator->child->stop(), 0);
    }

    kxtest::SessionUser user;
    kxtest::AgentInstall install;
    std::unique_ptr<kxtest::Emulator> emulator;
    std::unique_ptr<kxtest::Child> agent;
};

}  // namespace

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
        CSubsystemSession s(kxwin::kxr59Profile(), ConnectionType::Serial, "COM9", "9600");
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
