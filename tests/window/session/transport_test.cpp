/*
 * The tests drive the agent channel of CTransport against a FakeAgent on the loopback address, and
 * check both what the caller gets back and what reached the agent. A typical test sets the agent's
 * fields, starts it, connects and logs in, then sends requests and compares replies, error text
 * and error code with the agent's records. ConnectAgent has to come before Authenticate, and
 * requests follow the login. Pauses are measured on a manual clock shared through the fixture.
 * Refusals decided by the protocol leave error code 0, while failures of the socket give a code of
 * 10000 or more.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/support/test_support.h"
#include "tests/window/session/fake_agent.h"
#include "tests/window/session/session_user.h"
#include "window/session/transport.h"

using kxtest::FakeAgent;

namespace {
// Holds one agent and one client for a test. The agent is not started here, so that a test can
// first set its password, granted level or subsystems.
class AgentChannel : public ::testing::Test {
protected:
    void SetUp() override {
        agent.subsystems = {{"SUB1"}, {"SUB2"}};
        // SUB2 gets a model and status word of its own, so an answer meant for the other subsystem
        // would show.
        agent.subsystems[1].model = "KXR59V85";
        agent.subsystems[1].statusWord = "10000000001";
        agent.onCommand = [](const std::string& sub, const std::string& cmd) {
            return "reply of " + cmd + " on " + sub + "\r\n";
        };
    }
    // Tests may end with the transport still connected, so the agent is stopped while its client
    // is still there.
    void TearDown() override { agent.stop(); }

    // Connects and logs in; the agent must have been started.
    void connect(int level = 1, const std::string& password = "") {
        // A failed ASSERT leaves only this helper, not the test that called it, so later failures
        // in that test may stem from the login.
        ASSERT_GT(transport.ConnectAgent("127.0.0.1", "client"), 0) << transport.GetErrorText();
        ASSERT_EQ(transport.Authenticate(password, level), 0) << transport.GetErrorText();
    }

    kxtest::ManualClockScope clock;
    FakeAgent agent;
    kxwin::CTransport transport{kxwin::ConnectionType::Agent};
};
}  // namespace

TEST_F(AgentChannel, ViewLoginSendsTheLevelAndFiveBlanksThenServesRequests) {
    agent.start();
    connect(1);
    ASSERT_EQ(agent.loginAnswers().size(), 1u);
    EXPECT_EQ(agent.loginAnswers()[0], "1     ");

    const platform::Millis before = clock.clock().now();
    auto reply = transport.SendAgentCommand("SHO THIS", "SUB1");
    ASSERT_TRUE(reply);
    // The agent's record below keeps "SHO THIS" as typed, while the reply has it in small letters:
    // the transport does not change the case, the agent's side does.
    EXPECT_EQ(*reply, "reply of sho this on SUB1\r\n<EoM>\n");
    EXPECT_EQ(clock.clock().now() - before, 500);  // the pause after every request

    EXPECT_EQ(transport.AgentStatus("SUB2").value_or("?"), "10000000001<EoM>\n");
    // A request is code, subsystem and command parted by bars. The status request has no command
    // but keeps its second bar.
    EXPECT_EQ(agent.requests(), (std::vector<std::string>{"200|SUB1|SHO THIS", "103|SUB2|"}));

    // A view login may not change anything: the agent refuses, the reply says so.
    auto refused = transport.SendAgentCommand("set this id=1", "SUB1");
    // A refusal by the agent still arrives as a reply with a value, so a caller has to read the
    // text to notice it.
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("Unauthorized CLI command request"), std::string::npos);

    auto list = transport.ListSubsystems("Tessaly");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<std::string>{"SUB1,KXR59,KXR59,V85Z-0,\\\\.\\Scsi2:",
                                                "SUB2,KXR59V85,KXR59,V85Z-0,\\\\.\\Scsi2:"}));
    // The list request leaves both fields empty: the name passed to ListSubsystems is not sent.
    EXPECT_EQ(agent.requests().back(), "102||");
}

TEST_F(AgentChannel, ModifyLoginSendsThePasskeyOfTheKnownVectors) {
    for (const auto& v : kxtest::kPasskeyVectors) {
        std::string password = v.password;
        // Vectors whose password is empty or holds a blank are passed over, so this test says
        // nothing about them.
        if (password.empty() || password.find(' ') != std::string::npos) continue;
        SCOPED_TRACE(password);
        FakeAgent vectorAgent;
        vectorAgent.password = password;
        // The passkey depends on the challenge, so each vector needs an agent that greets with
        // that vector's own number.
        vectorAgent.challenge = v.challenge;
        vectorAgent.start();
        kxwin::CTransport t(kxwin::ConnectionType::Agent);
        ASSERT_GT(t.ConnectAgent("127.0.0.1", "client"), 0);
        EXPECT_EQ(t.Authenticate(password, 2), 0) << t.GetErrorText();
        ASSERT_EQ(vectorAgent.loginAnswers().size(), 1u);
        // Unlike the view answer, which is padded with blanks, the modify answer puts a blank and
        // a line feed after the passkey.
        EXPECT_EQ(vectorAgent.loginAnswers()[0], std::string("2 ") + v.passkey + " \n");
    }
}

TEST_F(AgentChannel, WrongPasswordIsRefusedAndTheAgentCloses) {
    agent.password = "right";
    agent.start();
    ASSERT_GT(transport.ConnectAgent("127.0.0.1", "client"), 0);
    EXPECT_EQ(transport.Authenticate("wrong", 2), -1);
    EXPECT_EQ(transport.GetErrorText(), "Unauthorized client, connection refused");
    // The refusal came as a message over a working connection, so there is no system error to
    // report.
    EXPECT_EQ(transport.GetErrorCode(), 0);
    // The passkey went out, never the password.
    ASSERT_EQ(agent.loginAnswers().size(), 1u);
    EXPECT_EQ(agent.loginAnswers()[0].find("wrong"), std::string::npos);
    EXPECT_TRUE(agent.waitForClosedConnections(1));
}

TEST_F(AgentChannel, LevelAboveTheGrantedOneIsRefusedWithoutSending) {
    agent.grantedLevel = 1;
    agent.start();
    ASSERT_GT(transport.ConnectAgent("127.0.0.1", "client"), 0);
    // The agent grants level 1 and the client asks for 2; Authenticate compares the two itself and
    // fails before it answers.
    EXPECT_EQ(transport.Authenticate("test", 2), -1);
    EXPECT_EQ(transport.GetErrorText(), "Incorrect access level");
    EXPECT_EQ(transport.GetErrorCode(), 0);
    transport.Close();
    EXPECT_TRUE(agent.waitForClosedConnections(1));
    // An empty first entry also counts as nothing sent, since the agent may note a connection that
    // closed without an answer.
    EXPECT_TRUE(agent.loginAnswers().empty() || agent.loginAnswers()[0].empty());
}

TEST_F(AgentChannel, GreetingsNotInTheExpectedForm) {
    struct Case {
        bool listed;
        std::string greeting;
        const char* error;
    } cases[] = {
        {false, "", "Unauthorized client, connection refused"},
        {true, "WARNING: Validation failed - Unauthorized client (x)", "Unauthorized client, connection refused"},
        {true, "HELLO 1 2", "Socket message is incorrect type"},
        // The passkey divides by the challenge.
        {true, "GENERAL: 2 0", "Socket message is incorrect type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.greeting);
        FakeAgent a;
        a.listed = c.listed;
        a.greeting = c.greeting;
        a.start();
        kxwin::CTransport t(kxwin::ConnectionType::Agent);
        // Connecting succeeds in every case, even for an unlisted client: the greeting is judged
        // only in Authenticate.
        ASSERT_GT(t.ConnectAgent("127.0.0.1", "client"), 0);
        EXPECT_EQ(t.Authenticate("", 1), -1);
        EXPECT_EQ(t.GetErrorText(), c.error);
        EXPECT_EQ(t.GetErrorCode(), 0);
    }
}

TEST_F(AgentChannel, RepliesSplitInsideTheEndMarkerAndLateLineFeeds) {
    agent.splitReplies = true;
    agent.start();
    connect(2, "test");
    EXPECT_EQ(transport.SendAgentCommand("sho this", "SUB1").value_or("?"),
              "reply of sho this on SUB1\r\n<EoM>\n");

    agent.splitReplies = false;
    agent.withholdLineFeed = true;
    // The reply counts as complete at the end marker, so here it is returned without the line feed
    // that normally follows.
    EXPECT_EQ(transport.SendAgentCommand("sho other", "SUB1").value_or("?"),
              "reply of sho other on SUB1\r\n<EoM>");
    // The line feed that arrives late does not start the next reply: a granted lock still
    // begins with the end marker.
    auto lock = transport.AgentLock("SUB1");
    ASSERT_TRUE(lock);
    // rfind from position 0 matches only at the start. A stray line feed would make the reply
    // "\n<EoM>", and a granted lock would no longer be recognised.
    EXPECT_EQ(lock->rfind("<EoM>", 0), 0u) << *lock;
    // The holder goes from 1 to 0 after the unlock, which shows that both requests took effect at
    // the agent and not just in the replies.
    EXPECT_EQ(agent.lockHolder("SUB1"), 1);
    auto unlock = transport.AgentUnlock("SUB1");
    ASSERT_TRUE(unlock);
    EXPECT_EQ(unlock->rfind("<EoM>", 0), 0u);
    EXPECT_EQ(agent.lockHolder("SUB1"), 0);
}

// A reply longer than the room it starts with comes whole; one past the reply bound fails,
// and the next reply is still its own.
TEST_F(AgentChannel, OverfullReplyFailsAndTheNextReplyIsItsOwn) {
    const std::string word(40000, 'x');
    // Keeps the test meaningful if the starting buffer grows: the word must not fit into it.
    ASSERT_GT(word.size(), kxwin::AgentMessage::kSmallReplyBuffer);
    agent.subsystems[0].statusWord = word;
    agent.start();
    connect(1);
    // Compared inside EXPECT_TRUE, so a failure does not print two texts of 40000 characters.
    EXPECT_TRUE(transport.AgentStatus("SUB1").value_or("?") == word + "<EoM>\n");
    // The same 40000 characters now exceed the bound of 30000, so the request that just worked has
    // to fail.
    platform::overrideSetting(platform::kReplyBoundSetting, "30000");
    EXPECT_FALSE(transport.AgentStatus("SUB1"));
    EXPECT_EQ(transport.GetErrorText(), "Socket receive error");
    EXPECT_EQ(transport.GetErrorCode(), 0);
    // The connection is still in use after the failure, and the unread rest of the long reply must
    // not turn up as the status of SUB2.
    EXPECT_EQ(transport.AgentStatus("SUB2").value_or("?"), "10000000001<EoM>\n");
    platform::clearSettingOverrides();
}

TEST_F(AgentChannel, AgentDroppingMidRequestIsASocketError) {
    agent.dropOnCommand = "sho unit full";
    agent.start();
    connect(1);
    EXPECT_FALSE(transport.SendAgentCommand("sho unit full", "SUB1"));
    EXPECT_EQ(transport.GetErrorText(), "Socket receive error");
    // The text is the same as for an overfull reply, where the code is 0; only the code tells a
    // broken connection from a reply that was too long.
    EXPECT_GE(transport.GetErrorCode(), 10000);
    // A send after the drop fails as well (no signal ends the test program).
    EXPECT_FALSE(transport.SendAgentCommand("sho this", "SUB1"));
    EXPECT_GE(transport.GetErrorCode(), 10000);
}

TEST_F(AgentChannel, FieldsThatCouldShiftTheRequestAreRefusedBeforeSending) {
    agent.start();
    connect(2, "test");
    struct Case {
        std::string subsystem, command;
    } cases[] = {
        {"SUB1|x", "sho this"},
        {"SUB1\r", "sho this"},
        {"SUB1\n", "sho this"},
        {"SUB1", "sho this|delete d1"},
        {"SUB1", "sho this\rshutdown this"},
        {"SUB1", "sho this\nshutdown this"},
        {"SUB1", std::string(1100, 'a')},
    };
    // A bar inside a field moves the ones after it: "SUB1|x" would make "200|SUB1|x|sho this",
    // where x stands in the place of the command. A line end in the middle would likewise put a
    // second command behind the first.
    for (const auto& c : cases) {
        // Cleared each time, so that the text checked below comes from this case and not from the
        // one before.
        transport.SetError("", 0);
        EXPECT_FALSE(transport.SendAgentCommand(c.command, c.subsystem));
        EXPECT_NE(transport.GetErrorText().find("Request not sent"), std::string::npos);
        EXPECT_EQ(transport.GetErrorCode(), 0);
    }
    EXPECT_FALSE(transport.AgentLock("SUB1|SUB2"));
    // Covers all the refused calls above, the lock request included: none of them reached the
    // agent.
    EXPECT_TRUE(agent.requests().empty());
    // A line end at the very end is no second command.
    EXPECT_TRUE(transport.SendAgentCommand("sho this\r", "SUB1"));
    EXPECT_EQ(agent.requests().size(), 1u);
}

TEST_F(AgentChannel, EmptySubsystemListAndWrongChannel) {
    agent.subsystems.clear();
    agent.start();
    connect(0);
    auto list = transport.ListSubsystems("Tessaly");
    ASSERT_TRUE(list);
    // An agent without subsystems gives an empty list, which differs from the missing value a
    // failed request returns.
    EXPECT_TRUE(list->empty());

    kxtest::SessionUser user;
    // The box has to be announced before the call that raises it, because the scripted user fails
    // the test on an unexpected one.
    user.box(platform::ui::IDOK, "No Net Connection");
    kxwin::CTransport serial(kxwin::ConnectionType::Serial);
    EXPECT_FALSE(serial.ListSubsystems("Tessaly"));
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, "No Net Connection");
    EXPECT_EQ(user.boxes()[0].title, "Tessaly");
    const platform::Millis before = clock.clock().now();
    EXPECT_FALSE(serial.SendAgentCommand("sho this", "SUB1"));
    // The pause after a request is taken even when the channel is of the wrong kind and nothing
    // was sent.
    EXPECT_EQ(clock.clock().now() - before, 500);
    EXPECT_EQ(serial.ConnectAgent("127.0.0.1", "client"), kxwin::CTransport::kWrongType);
    // The check works in both directions: each kind of transport refuses the other's open call
    // with the same value.
    EXPECT_EQ(transport.OpenSerial(kxwin::SerialSettings{}), kxwin::CTransport::kWrongType);
}

TEST_F(AgentChannel, WithoutTheServiceEntryTheFixedPortIsTried) {
    agent.start(/*withService=*/false);
    connect(1);
    EXPECT_TRUE(transport.AgentStatus("SUB1"));

    // Nothing listens on the fixed port either: the error is the one about the services file.
    transport.Close();
    platform::overrideSetting("KX_AGENT_PORT", std::to_string(kxtest::freeTcpPort()));
    // The override points at a port just found free, so the fallback fails as well and no socket
    // is kept.
    EXPECT_LE(transport.ConnectAgent("127.0.0.1", "client"), 0);
    EXPECT_EQ(transport.GetErrorText(), "getservbyname(): Check 'services' file for proper entries.");
    EXPECT_EQ(transport.GetSocket(), 0);

    // Server mode listens on "vngui", or on its fixed port when the services file lacks it.
    const int guiPort = kxtest::freeTcpPort();
    platform::overrideSetting("KX_GUI_PORT", std::to_string(guiPort));
    // With "SERVER" as the mode the host stays empty, and the result is a listening socket instead
    // of a connection.
    int listening = transport.ConnectAgent("", "SERVER");
    ASSERT_GT(listening, 0) << transport.GetErrorText();
    EXPECT_EQ(platform::net::localPort(listening), guiPort);
    transport.Close();
}

TEST_F(AgentChannel, CloseEndsTheConnectionAndPauses) {
    agent.start();
    connect(1);
    EXPECT_GT(transport.GetSocket(), 0);
    const platform::Millis before = clock.clock().now();
    EXPECT_EQ(transport.Close(), 0);
    EXPECT_EQ(clock.clock().now() - before, 250);
    // A socket of 0 means not connected, so the status request below has to fail at the send,
    // before it waits for any reply.
    EXPECT_EQ(transport.GetSocket(), 0);
    EXPECT_TRUE(agent.waitForClosedConnections(1));
    // A request without a connection is a socket error, as a send on no socket is.
    EXPECT_FALSE(transport.AgentStatus("SUB1"));
    EXPECT_EQ(transport.GetErrorText(), "Socket send error");
    EXPECT_GE(transport.GetErrorCode(), 10000);
}
