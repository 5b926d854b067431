// The older generation's connection object through a small agent: the login levels, the
// reply read to its end marker, the judgement of refusals, the lost agent with the
// generation's socket texts, the sixty minutes of modify access, and replies longer than
// the profile's starting buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/serial/virtual_serial_line.h"
#include "tests/support/test_support.h"
#include "tests/window/session/fake_agent.h"
#include "tests/window/session/session_user.h"
#include "window/classic/classic_profile.h"
#include "window/classic/classic_session.h"

using kxtest::FakeAgent;
using kxtest::SessionUser;
namespace ui = platform::ui;

namespace {

class PasswordFrame : public kxwin::CSessionFrame {
public:
    std::optional<std::string> AskPassword() override {
        ++asked;
        return password;
    }
    void SessionEnded(const kxwin::SessionEnd& end) override { ends.push_back(end); }
    std::optional<std::string> password = "test";
    int asked = 0;
    std::vector<kxwin::SessionEnd> ends;
};

class ClassicAgent : public ::testing::Test {
protected:
    void SetUp() override {
        platform::overrideSetting("KX_WAIT_AgentRequestPause", "5");
        platform::overrideSetting("KX_WAIT_AgentClosePause", "5");
        agent.subsystems = {{"SUB1"}};
        agent.onCommand = [this](const std::string&, const std::string& command) { return replyTo(command); };
    }
    void TearDown() override { agent.stop(); }
    void start() {
        agent.start();
        session.SetFrame(&frame);
    }
    std::function<std::string(const std::string&)> replyTo = [](const std::string& c) { return "reply of " + c + "\r\n"; };

    kxtest::ManualClockScope clock;
    SessionUser user;
    FakeAgent agent;
    PasswordFrame frame;
    classic::CSubsystemSession session{classic::classicProfile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1"};
};

TEST_F(ClassicAgent, LevelOneLoginsSendNoPasswordAndALevelOneHostGetsNoMore) {
    agent.grantedLevel = 1;
    agent.splitReplies = true;  // "<EoM>" cut between two receives
    start();
    ASSERT_EQ(session.ValidatePassword("", 1), 1) << session.GetErrorTextRaw();
    EXPECT_EQ(agent.loginAnswers(), (std::vector<std::string>{"1     "}));
    EXPECT_EQ(session.ExecuteCommand("sho this").value_or("?").rfind("reply of sho this\r\n<EoM>", 0), 0u);

    EXPECT_EQ(session.ValidatePassword("test", 2), 0);
    for (const std::string& answer : agent.loginAnswers())  // nothing was sent for level 2
        EXPECT_EQ(answer.rfind("2", 0), std::string::npos) << answer;
    EXPECT_EQ(session.GetErrorTextRaw(), "Password Validation Error to Agent: 127.0.0.1 : [Incorrect access level]");
    EXPECT_EQ(session.GetAccessLevel(), 1);
}

// "Error", "Unauthorized" or "WARNING" refuse a command unless a high temperature is reported;
// a lock's or status reply has no such exception.
TEST_F(ClassicAgent, AHighTemperatureReportIsNoRefusalOfACommandOnly) {
    replyTo = [](const std::string& c) {
        if (c == "sho this") return std::string("Error: High temperature in cabinet 1\r\nController:\r\n");
        return "Error: command refused\r\n" + c + "\r\n";
    };
    agent.unlockReply = "Error: High temperature in cabinet 1";
    start();
    user.box(ui::IDOK, "High temperature");
    ASSERT_EQ(session.ValidatePassword("test", 2), 1);
    auto passed = session.ExecuteCommand("sho this");
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->rfind("Error: High temperature", 0), 0u);

    auto refused = session.ExecuteCommand("add spare DISK10000");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->empty());
    EXPECT_EQ(session.GetErrorTextRaw().rfind("Command Execution Error: [Error: command refused", 0), 0u)
        << session.GetErrorTextRaw();

    ASSERT_TRUE(kxwin::CSubsystemSession::LockGranted(session.ObtainAgentConfigLock()));
    auto released = session.ReleaseAgentConfigLock();
    ASSERT_TRUE(released);
    EXPECT_TRUE(released->empty());
    const auto boxes = SessionUser::boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Cannot Release Agent Configuraton Lock");
}

// An agent that closes the connection in order fails the command with code 0; the program
// goes on.
TEST_F(ClassicAgent, AnAgentClosingInOrderFailsTheCommandOnly) {
    agent.dropOnCommand = "sho unit full";
    start();
    ASSERT_EQ(session.ValidatePassword("", 1), 1);
    EXPECT_EQ(session.ExecuteCommand("sho unit full"), std::nullopt);
    EXPECT_EQ(session.GetErrorCode(), 0);
    EXPECT_EQ(session.GetErrorTextRaw(), "Socket receive error");
    EXPECT_TRUE(frame.ends.empty());
}

TEST_F(ClassicAgent, LosingTheAgentEndsTheProgramWithTheGenerationsText) {
    agent.dropOnCommand = "sho unit full";
    agent.resetOnDrop = true;
    start();
    ASSERT_EQ(session.ValidatePassword("", 1), 1);
    EXPECT_EQ(session.ExecuteCommand("sho unit full"), std::nullopt);
    EXPECT_EQ(session.GetErrorCode(), 10054);
    ASSERT_EQ(frame.ends.size(), 1u);
    EXPECT_EQ(frame.ends[0].kind, kxwin::SessionEnd::kLostAgent);
    EXPECT_EQ(frame.ends[0].title, "Lost Communication with Agent");
    EXPECT_EQ(frame.ends[0].text,
              "TCP Error: 10054 - WSAECONNRESET. Connection reset by peer. \n\nAn existing connection was forcibly "
              "closed by the remote host. \nThis normally results if the peer application on the remote host is "
              "suddenly stopped, \nthe host is rebooted, or the remote host used a 'hard close'.\n\n\nThe Tessaly "
              "for 127.0.0.1 / SUB1, WILL NOW TERMINATE!!!");
    EXPECT_EQ(kxwin::SocketErrorText(classic::classicSocketErrors(), 10093, "h"),
              "TCP Error: 10093 - WSANOTINITIALISED.  Successful WSAStartup not yet performed. \n\nEither the "
              "application hasn\x92t called WSAStartup or WSAStartup failed.");
}

// A connect that fails is shown at once; the last error stays as it was.
TEST_F(ClassicAgent, AFailedConnectIsShownAndLeavesTheLastError) {
    // No agent runs: the connect fails with a Windows Sockets error.
    user.box(ui::IDOK, "TCP Error: ");
    EXPECT_EQ(session.ValidatePassword("", 1), 0);
    EXPECT_EQ(session.GetErrorTextRaw(), "");
    const auto boxes = SessionUser::boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "An Error Occurred");
    EXPECT_EQ(boxes[0].text.rfind("TCP Error: 1", 0), 0u) << boxes[0].text;
    EXPECT_EQ(SessionUser::beeps().size(), 1u);
}

TEST_F(ClassicAgent, ModifyAccessIsAskedAgainAfterSixtyMinutes) {
    start();
    ASSERT_EQ(session.ValidatePassword("", 1), 1);
    EXPECT_EQ(session.EnsureModifyAccess(), 0);
    EXPECT_EQ(frame.asked, 1);
    const struct {
        int minutes;
        int asked;
    } cases[] = {{59, 1}, {1, 2}};
    for (const auto& c : cases) {
        clock.clock().advance(c.minutes * 60 * 1000);
        EXPECT_EQ(session.EnsureModifyAccess(), 0);
        EXPECT_EQ(frame.asked, c.asked) << "after " << c.minutes << " more minutes";
    }
}

// Replies longer than the profile's 30,000 bytes come whole up to the bound of replies;
// past it the command fails with the connection's text.
TEST_F(ClassicAgent, AgentRepliesAreNeverCut) {
    platform::overrideSetting(platform::kReplyBoundSetting, "100000");
    const std::string longText(60000, 'x');
    replyTo = [&](const std::string& c) { return c == "sho device full" ? longText : std::string(120000, 'y'); };
    start();
    ASSERT_EQ(session.ValidatePassword("", 1), 1);
    auto whole = session.ExecuteCommand("sho device full");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->substr(0, longText.size()), longText);
    EXPECT_EQ(whole->substr(longText.size()), "<EoM>\n");

    EXPECT_FALSE(session.ExecuteCommand("sho stor full"));
    EXPECT_EQ(session.GetErrorTextRaw(), "Socket receive error");
    EXPECT_EQ(session.GetErrorCode(), 0);
}

// A subsystem list whose count claims more subsystems than it lists gives the ones it lists.
TEST_F(ClassicAgent, ASubsystemListIsHeldToItsEntries) {
    agent.subsystems = {{"SUB1"}, {"SUB2"}};
    agent.listedCount = 7;
    start();
    ASSERT_EQ(session.ValidatePassword("", 1), 1);
    auto list = session.GetTransport()->ListSubsystems("Connect Network (TCP/IP)");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].rfind("SUB1,", 0), 0u) << (*list)[0];
    EXPECT_EQ((*list)[1].rfind("SUB2,", 0), 0u) << (*list)[1];
}

// A serial run of more than the 100,000 bytes of the reader's text buffer, without a pause,
// comes whole.
TEST(ClassicSerial, ALongRunWithoutAPauseComesWhole) {
    kxtest::ManualClockScope clock;
    auto line = platform::VirtualSerialLine::create();
    ASSERT_TRUE(platform::attachVirtualSerialLine("COM7", line));
    platform::overrideSetting("KX_WAIT_SerialNextText", "300");
    platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    std::string run;
    while (run.size() < 150000) run += "DISK10000     disk             1    0    0                 D1\r\n";
    line->setDeviceInput([&](std::string_view bytes) {
        if (bytes.find('\r') != std::string_view::npos) line->deliver(run, platform::tickCount());
    });
    {
        classic::CSubsystemSession session(classic::classicProfile(), kxwin::ConnectionType::Serial, "COM7", "9600");
        EXPECT_EQ(session.ExecuteCommand("sho device full").value_or("?"), run);
    }
    platform::detachVirtualSerialLine("COM7");
}

}  // namespace
