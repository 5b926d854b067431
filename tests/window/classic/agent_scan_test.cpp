// The older generation's connection object through the real host agent: torvel serves a kxsim
// process that holds the KXB37 pair; the scan sends the five show commands once each (as
// kxsim's command log shows) and gives the model a serial scan of the same pair gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "tests/window/classic/classic_fixture.h"
#include "tests/window/session/agent_over_emulator.h"

namespace {

// The commands kxsim logged from line `from` on, without the "clear_errors cli" the agent
// sends ahead of a client's command.
std::vector<std::string> loggedCommands(const std::string& log, std::size_t from) {
    std::string text;
    platform::readFile(log, text);
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string slot, front, line;
    while (in >> slot >> front && std::getline(in, line)) lines.push_back(line.substr(1));
    std::vector<std::string> sent;
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] != "clear_errors cli") sent.push_back(lines[i]);
    return sent;
}

class ClassicThroughTorvel : public kxtest::ClassicEmulated {};

TEST_F(ClassicThroughTorvel, TheAgentsScanSendsTheFiveCommandsAndMatchesTheSerialScan) {
    const kxsim::Subsystem subsystem = kxsim::defaultKxb37Subsystem();
    const std::string log = platform::joinPath(kxtest::scratchFolder("kxb37"), "commands.log");
    std::unique_ptr<kxwin::CSubsystemModel> viaAgent;
    {
        kxtest::AgentOverEmulator run;
        ASSERT_NO_FATAL_FAILURE(run.start(subsystem, "kxsim-kxb37", {"--log", log}));
        // torvel's monitor polls the pair once as it starts ("sho this", "sho other"); the
        // scan's commands are the ones after that poll.
        std::string text;
        ASSERT_TRUE(kxtest::eventually([&] {
            text.clear();
            platform::readFile(log, text);
            return text.find(" sho other\n") != std::string::npos;
        })) << "torvel's first poll never reached the pair";
        const std::size_t before = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        classic::CSubsystemSession s(classic::classicProfile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
        ASSERT_NO_FATAL_FAILURE(run.scan(viaAgent, &s));
        EXPECT_EQ(loggedCommands(log, before),
                  (std::vector<std::string>{"sho this", "sho other", "sho device full", "sho stor full",
                                            "sho unit full"}));
        run.stop();
    }
    EXPECT_EQ(viaAgent->controllerCount, 2);
    EXPECT_EQ(viaAgent->ThisController()->Get("Controller_Family"), "26");
    EXPECT_EQ(viaAgent->units.size(), subsystem.units.size());

    platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    kxtest::ManualClockScope clock;
    makePair();
    auto serial = session(0);
    ASSERT_NE(serial->Scan(), nullptr) << serial->GetErrorTextRaw();
    EXPECT_TRUE(serial->GetModel() == *viaAgent) << "the agent's scan differs from the serial scan";
}

}  // namespace
