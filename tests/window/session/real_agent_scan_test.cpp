// A scan through the real host agent: torvel runs as a process serving an emulated
// controller pair (kxsim in a process of its own), and the window session reaches it over
// TCP like the programs do. The model must match a direct serial scan of the same pair.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "window/kxr59/kxr59_profile.h"
#include "platform/base/settings.h"
#include "platform/serial/serial_map.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/serial_front.h"
#include "sim/controller/state_file.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"
#include "tests/window/session/session_user.h"
#include "window/session/subsystem_session.h"

TEST(RealAgentScan, TheAgentsScanMatchesTheSerialScanOfTheSamePair) {
    platform::overrideSetting("KX_SCSI_SG", "off");
    setenv("KX_SCSI_SG", "off", 1);
    platform::overrideSetting("KX_WAIT_SerialNextText", "300");
    platform::overrideSetting("KX_WAIT_SerialReaderStart", "20");
    platform::overrideSetting("KX_WAIT_AgentRequestPause", "5");
    platform::overrideSetting("KX_WAIT_AgentClosePause", "5");
    kxtest::SessionUser user;

    const kxsim::Subsystem subsystem = kxsim::defaultKxr59Subsystem();
    const std::string state = platform::joinPath(kxtest::scratchFolder("kxsim"), "pair.state");
    ASSERT_TRUE(kxsim::saveStateFile(subsystem, state));

    auto install = kxtest::makeAgentInstall();
    platform::writeFileAtomic(install.etc("client.ini"), "localhost|0|1\n");
    kxtest::Emulator emulator({"--state", state});
    ASSERT_TRUE(emulator.ready) << emulator.child->output();
    ASSERT_EQ(emulator.commandLuns.size(), 2u);
    std::string row = "lab|300|30|10|0|ZG80900183|ZG80900190|V86P|" + emulator.commandLuns[0] + "|" +
                      emulator.commandLuns[0] + "|" + std::to_string(1 + emulator.drives.size()) +
                      "|" + emulator.commandLuns[1] + "|";
    for (const auto& d : emulator.drives) row += d + "|";
    platform::writeFileAtomic(install.etc("storage.ini"), row + "\n");
    kxtest::Child agent("agent/torvel/torvel", {});
    ASSERT_TRUE(kxtest::eventually([&] { return kxtest::listening(install.port); })) << agent.output();

    std::unique_ptr<kxwin::CSubsystemModel> viaAgent;
    {
        CSubsystemSession s(kxwin::kxr59Profile(), ConnectionType::Agent, "127.0.0.1", "lab");
        ASSERT_EQ(s.ValidatePassword("", 1), 1) << s.GetErrorTextRaw();
        kxwin::CSubsystemModel* model = s.Scan();
        ASSERT_NE(model, nullptr) << s.GetErrorTextRaw() << agent.output();
        viaAgent = std::make_unique<kxwin::CSubsystemModel>(*model);
    }
    EXPECT_EQ(viaAgent->controllerCount, 2);
    EXPECT_FALSE(viaAgent->devices.empty());
    EXPECT_FALSE(viaAgent->units.empty());
    EXPECT_FALSE(viaAgent->remoteCopySets.empty());

    auto pair = std::make_shared<kxsim::ControllerPair>(subsystem);
    kxsim::SerialFront serial(pair, 0);
    ASSERT_EQ(serial.start(), 0);
    ASSERT_TRUE(platform::registerSerialDevice("COM9", serial.devicePath()));
    {
        CSubsystemSession s(kxwin::kxr59Profile(), ConnectionType::Serial, "COM9", "9600");
        kxwin::CSubsystemModel* model = s.Scan();
        ASSERT_NE(model, nullptr) << s.GetErrorTextRaw();
        EXPECT_TRUE(*model == *viaAgent) << "the agent's scan differs from the serial scan";
    }
    serial.stop();
    EXPECT_EQ(agent.stop(), 0);
    EXPECT_EQ(emulator.child->stop(), 0);
}
