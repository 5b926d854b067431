// Kxb59Window's connection object against the emulated KXB59 pair (kxsim's KXB59 family): the
// scan over the maintenance port and an agent, the connection types it never serves, the
// retried first command, the lost agent with this program's socket texts, and the lock on a
// serial line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "tests/support/test_support.h"
#include "tests/window/kxb59/kxb59_frame.h"

namespace {

using kxwin::CSubsystemModel;

const std::vector<std::string> kSeries = {"sho this", "sho other", "sho device full", "sho stor full",
                                          "sho unit full"};

class Kxb59Scan : public kxtest::Kxb59Emulated {
protected:
    // An agent that passes commands to the pair, and fails the first `failures` "sho this"
    // requests with a reply past the bound of replies (the request fails, the connection
    // stays).
    std::unique_ptr<kxwin::CSubsystemSession> agentFailingShoThis(int failures) {
        platform::overrideSetting(platform::kReplyBoundSetting, "100000");
        failing = std::make_unique<kxtest::FakeAgent>();
        failing->subsystems = {{"SUB1"}};
        failing->onCommand = [this, failures](const std::string&, const std::string& command) -> std::string {
            if (command == "sho this" && shoThisSeen++ < failures) return std::string(180000, 'x');
            return pair->execute(0, command).value_or("");
        };
        failing->start();
        auto s = makeSession(kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
        EXPECT_EQ(s->ValidatePassword("", 1), 1);
        return s;
    }
    void TearDown() override {
        if (failing) failing->stop();
        Kxb59Emulated::TearDown();
    }
    std::unique_ptr<kxtest::FakeAgent> failing;
    int shoThisSeen = 0;
};

// Over the maintenance port and through an agent the five show commands give one and the
// same whole KXB59 model.
TEST_F(Kxb59Scan, SerialAndAgentGiveTheSameWholeModel) {
    kxtest::ManualClockScope clock;
    makePair();
    std::unique_ptr<CSubsystemModel> models[2];
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        auto s = session(type);
        CSubsystemModel* model = s->Scan();
        ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
        EXPECT_EQ(kxtest::commandTexts(*pair), kSeries);
        models[type / 2] = std::make_unique<CSubsystemModel>(*model);
    }
    const CSubsystemModel& m = *models[0];
    EXPECT_EQ(m.controllerCount, 2);
    EXPECT_EQ(m.ThisController()->Get("Controller_QL_Node2"), "6");
    EXPECT_EQ(m.OtherController()->Get(kxb59::keys::kPort1ScsNodeName), "KXBB1");
    EXPECT_EQ(m.devices.size(), 12u);
    EXPECT_EQ(m.storageSets.size(), 6u);
    EXPECT_EQ(m.units.size(), 3u);
    EXPECT_TRUE(*models[1] == m) << "the agent's scan differs from the serial one";
}

// A direct-SCSI connection is never made: nothing reaches the controller and the scan fails
// without ending the program.
TEST_F(Kxb59Scan, ADirectScsiConnectionCannotBeMade) {
    kxtest::ManualClockScope clock;
    makePair();
    auto s = session(1);
    EXPECT_FALSE(s->ExecuteCommand("sho this"));
    std::string text;
    s->GetErrorText(text);
    EXPECT_EQ(text.rfind("Command Execution Error: [", 0), 0u) << text;
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_EQ(s->Scan(), nullptr); }), -1000);
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
    EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
}

// "sho this" failing once is asked again after a second and the scan goes on; failing twice
// fails the scan, which returns to its caller.
TEST_F(Kxb59Scan, AFailedFirstCommandIsAskedOnceMore) {
    kxtest::ManualClockScope clock;
    makePair();
    const struct {
        int failures;
        bool scanned;
    } cases[] = {{1, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        if (failing) failing->stop();
        shoThisSeen = 0;
        auto s = agentFailingShoThis(c.failures);
        const platform::Millis t0 = clock.clock().now();
        CSubsystemModel* model = nullptr;
        EXPECT_EQ(kxtest::exitCodeOf([&] { model = s->Scan(); }), -1000);
        EXPECT_EQ(model != nullptr, c.scanned) << s->GetErrorTextRaw();
        EXPECT_EQ(shoThisSeen, 2);
        EXPECT_GE(clock.clock().now() - t0, 1000);
        if (c.scanned) {
            EXPECT_EQ(s->GetModel().units.size(), 3u);
        }
        EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
    }
}

// A socket error during a command ends the program after a beep and this program's words for
// the error; the error texts name the host where they should, and a number without a row
// gives an empty text.
TEST_F(Kxb59Scan, LosingTheAgentShowsThisProgramsSocketText) {
    makePair();
    agent.subsystems = {{"SUB1"}};
    agent.dropOnCommand = "sho unit full";
    agentStarted = true;
    agent.start();
    auto s = makeSession(kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
    ASSERT_EQ(s->ValidatePassword("", 1), 1);
    EXPECT_EQ(s->ExecuteCommand("sho unit full"), std::nullopt);
    EXPECT_EQ(s->GetErrorCode(), 10054);
    const kxwin::SessionEnd& end = s->GetEnd();
    EXPECT_EQ(end.kind, kxwin::SessionEnd::kLostAgent);
    EXPECT_TRUE(end.beep);
    EXPECT_EQ(end.title, "Lost Communication with Agent");
    EXPECT_EQ(end.text,
              "TCP Error: 10054 - WSAECONNRESET. Connection reset by peer. \n\nAn existing connection was forcibly "
              "closed by the remote host. \nThis normally results if the peer application on the remote host is "
              "suddenly stopped, \nthe host is rebooted, or the remote host used a 'hard close'.\n\n\nThe Tessaly "
              "for 127.0.0.1 / SUB1, WILL NOW TERMINATE!!!");
}

TEST(Kxb59SocketTexts, RowsByNumber) {
    const kxwin::SocketErrorTexts& texts = kxb59::kxb59SocketErrors();
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {10061, "TCP Error: 10061 - WSAECONNREFUSED.  \n\nConnection refused by 'agenthost'.  Agent may be inactive."},
        {10004, "TCP Error: 10004 - WSAEINTR.  Interrupted function call. \n\nA blocking operation was interrupted"},
        {10009, "TCP Error: 10009 - WSAEBADF."},
        {10037, "TCP Error: 10037 - WSAEALREADY. \n\nOperation already in progress on current socket."},
        {10064, "TCP Error: 10064 - WSAEHOSTDOWN. Host 'agenthost'is down. \n\nA socket operation failed because the "
                "destination host was down."},
        {10093, "TCP Error: 10093 - WSANOTINITIALISED.  Successful WSAStartup not yet performed. \n\nEither the "
                "application hasn"},
        {10100, ""},
        {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kxwin::SocketErrorText(texts, c.error, "agenthost"), c.text) << c.error;
    int rows = 0;
    for (int n = 10000; n < 11100; ++n) rows += !kxwin::SocketErrorText(texts, n, "h").empty();
    EXPECT_EQ(rows, 51);
    EXPECT_EQ(&kxb59::kxb59Profile().socketErrors.rows[0], &texts.rows[0]);
}

// On a serial line the lock is not needed and nothing is sent for it.
TEST_F(Kxb59Scan, TheLockOnASerialLineIsNotNeeded) {
    kxtest::ManualClockScope clock;
    makePair();
    auto s = session(0);
    auto reply = s->ObtainAgentConfigLock();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "Locks Not Needed");
    EXPECT_TRUE(kxwin::CSubsystemSession::LockGranted(reply));
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
    EXPECT_EQ(kxtest::SessionUser::waitCursorsShown(), 0);
}

}  // namespace
