// KxnWindow's scan through the real host agent: torvel serves a kxsim process that holds the
// KXN37 pair; the scan sends the five show commands once each (as kxsim's command log shows)
// and gives the model a serial scan of the same pair gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "tests/window/kxn/kxn_fixture.h"
#include "tests/window/session/agent_over_emulator.h"

namespace {

class KxnThroughTorvel : public kxtest::KxnEmulated {};

TEST_F(KxnThroughTorvel, TheAgentsScanSendsTheFiveCommandsAndMatchesTheSerialScan) {
    const kxsim::Subsystem subsystem = kxsim::defaultKxn37Subsystem();
    const std::string log = platform::joinPath(kxtest::scratchFolder("kxn37"), "commands.log");
    std::unique_ptr<kxwin::CSubsystemModel> viaAgent;
    {
        kxtest::AgentOverEmulator run;
        ASSERT_NO_FATAL_FAILURE(run.start(subsystem, "kxsim-kxn37", {"--log", log}));
        // torvel's monitor polls the pair once as it starts; the scan's commands come after.
        const std::size_t before = kxtest::AgentOverEmulator::linesAfterFirstPoll(log);
        ASSERT_GT(before, 0u) << "torvel's first poll never reached the pair";
        auto s = makeSession(kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
        ASSERT_NO_FATAL_FAILURE(run.scan(viaAgent, s.get()));
        EXPECT_EQ(kxtest::AgentOverEmulator::loggedCommands(log, before),
                  (std::vector<std::string>{"sho this", "sho other", "sho device full", "sho stor full",
                                            "sho unit full"}));
        run.stop();
    }
    ASSERT_EQ(viaAgent->controllerCount, 2);
    EXPECT_EQ(viaAgent->ThisController()->Get(kxwin::keys::kNodeNameWord5), "1");
    EXPECT_EQ(viaAgent->OtherController()->Get(kxwin::keys::kHostPath), "disable");

    // The agent's run slowed the serial reader's start; the test clock needs it at once.
    platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    kxtest::ManualClockScope clock;
    makePair();
    auto serial = session(0);
    ASSERT_NE(serial->Scan(), nullptr) << serial->GetErrorTextRaw();
    EXPECT_TRUE(serial->GetModel() == *viaAgent) << "the agent's scan differs from the serial scan";
}

}  // namespace
