/*
 * Checks the rules of a connection object outside of scanning: access levels and passwords, the
 * mutex around commands, the agent's configuration lock, locating a device, error texts and the
 * report of a lost agent. The agent tests log in with ValidatePassword and then compare the
 * requests FakeAgent recorded with what should have gone out. TestFrame plays the program's side,
 * giving passwords and collecting session ends, while SessionUser holds the boxes a test expects
 * and those that were shown. The serial and SCSI tests need no agent: they use a virtual line, or
 * names that cannot be opened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "window/kxr59/kxr59_profile.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/serial/serial_map.h"
#include "platform/serial/virtual_serial_line.h"
#include "tests/support/test_support.h"
#include "tests/window/session/fake_agent.h"
#include "tests/window/session/session_user.h"
#include "window/session/subsystem_session.h"

using kxtest::FakeAgent;
using kxtest::SessionUser;
namespace ui = platform::ui;

namespace {
// Answers the session from fields that a test may change between calls. It counts the password
// prompts and keeps every reported end, so that a test can tell "once" from "at least once".
class TestFrame : public kxwin::CSessionFrame {
public:
    bool IsOffline() const override { return offline; }
    void ClearOffline() override { offline = false; }
    std::optional<std::string> AskPassword() override {
        ++asked;
        return password;
    }
    void SessionEnded(const kxwin::SessionEnd& end) override { ends.push_back(end); }

    bool offline = false;
    // Empty stands for a user who cancels the prompt, which is not the same as an empty password.
    std::optional<std::string> password;
    int asked = 0;
    std::vector<kxwin::SessionEnd> ends;
};

// Whether another holder could take the connection mutex right now.
bool mutexFree(const std::string& connection) {
    bool free = false;
    // The probe runs on its own thread so that it counts as another holder even when the calling
    // thread has the mutex.
    std::thread other([&] {
        kxwin::CNamedMutex m(kxwin::CNamedMutex::NameForConnection(connection));
        free = m.TryLock();
        // Given back straight away, so that probing leaves the mutex as it was found.
        if (free) m.Unlock();
    });
    // `free` may be read only after the join, since the other thread writes it.
    other.join();
    return free;
}

// A session on a running agent, not yet logged in, so that each test picks its own access level.
// Members are destroyed in reverse order: the session goes before the frame, agent, user and clock
// that it works with.
class AgentSession : public ::testing::Test {
protected:
    void SetUp() override {
        agent.subsystems = {{"SUB1"}};
        // Differs from the all-zero default, so a status reply can be recognised as coming from
        // this entry.
        agent.subsystems[0].statusWord = "10000000001";
        agent.onCommand = [this](const std::string&, const std::string& cmd) {
            // Runs while the session waits for its reply, which is the moment the mutex has to be
            // held. The flag keeps the value of the latest command.
            heldDuringCommand = !mutexFree("127.0.0.1");
            if (cmd == "locate cancel" || cmd.rfind("locate ", 0) == 0) return std::string("\r\n");
            return "reply of " + cmd + "\r\n";
        };
        agent.start();
        session.SetFrame(&frame);
    }
    // The handler uses this fixture and writes `heldDuringCommand`, so the agent has to stop
    // before the members go.
    void TearDown() override { agent.stop(); }

    void loginView() { ASSERT_EQ(session.ValidatePassword("", 1), 1) << session.GetErrorTextRaw(); }

    kxtest::ManualClockScope clock;
    SessionUser user;
    FakeAgent agent;
    TestFrame frame;
    kxwin::CSubsystemSession session{kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1"};
    std::atomic<bool> heldDuringCommand{false};
};
}  // namespace

TEST_F(AgentSession, CommandsGoAsRequest200UnderTheConnectionMutex) {
    // An agent connection starts with view access, before any login; the serial and SCSI sessions
    // further down start at 2.
    EXPECT_EQ(session.GetAccessLevel(), 1);
    loginView();
    auto reply = session.ExecuteCommand("sho this");
    ASSERT_TRUE(reply);
    // The reply comes back with its end marker and line feed still on it; taking them off is left
    // to StripEndMarker.
    EXPECT_EQ(*reply, "reply of sho this\r\n<EoM>\n");
    EXPECT_EQ(agent.requests().back(), "200|SUB1|sho this");  // no carriage return added
    EXPECT_TRUE(heldDuringCommand);
    EXPECT_TRUE(mutexFree("127.0.0.1"));
    // A depth of 0 together with a count above 0 shows that the wait cursor was raised and also
    // taken down again.
    EXPECT_EQ(ui::waitCursorDepth(), 0);
    EXPECT_GT(SessionUser::waitCursorsShown(), 0);

    // A second line in a command would be a command of its own: refused unsent.
    const size_t sent = agent.requests().size();
    // Both texts would change the request itself: the line break starts a second line, and "|"
    // separates fields, so "200|SUB1|sho this|x" would carry one field too many. The unchanged
    // request count below proves that neither was sent.
    EXPECT_FALSE(session.ExecuteCommand("sho this\r\nset this id=3"));
    EXPECT_FALSE(session.ExecuteCommand("sho this|x"));
    EXPECT_EQ(agent.requests().size(), sent);
    std::string text;
    // The refusal is left in the error text for the caller to show, and the session puts up no box
    // of its own.
    EXPECT_EQ(session.GetErrorText(text), 0);
    EXPECT_NE(text.find("Request not sent"), std::string::npos);
    EXPECT_TRUE(SessionUser::boxes().empty());
}

// The connection shows nothing itself: it reports the end, with the box the application shows,
// once, and sends nothing more.
TEST_F(AgentSession, LosingTheAgentReportsTheEndWithItsBoxOnce) {
    // One case for each kind of request, since each of them must notice the loss and report it in
    // the same way.
    struct Case {
        const char* what;
        std::function<void(kxwin::CSubsystemSession&)> run;
    } cases[] = {
        {"200", [](kxwin::CSubsystemSession& s) { (void)s.ExecuteCommand("sho unit full"); }},
        {"103", [](kxwin::CSubsystemSession& s) { (void)s.GetSubsystemStatus("SUB1"); }},
        {"201", [](kxwin::CSubsystemSession& s) { (void)s.ObtainAgentConfigLock(); }},
        {"202", [](kxwin::CSubsystemSession& s) { (void)s.ReleaseAgentConfigLock(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAgent a;
        a.subsystems = {{"SUB1"}};
        // Only the 200 case reaches this command and so loses the agent in the middle of a
        // request. The others find it already stopped when they send.
        a.dropOnCommand = "sho unit full";
        a.start();
        SessionUser fx;
        TestFrame f;
        kxwin::CSubsystemSession s(kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
        s.SetFrame(&f);
        // Logs in for modify access, as the cases 201 and 202 deal with the configuration lock.
        ASSERT_EQ(s.ValidatePassword("test", 2), 1);
        if (std::string(c.what) != "200") a.stop();  // the agent goes away between requests

        c.run(s);
        // The beep and the box are only described in the reported end; showing them is up to the
        // frame that receives it.
        EXPECT_TRUE(SessionUser::beeps().empty());
        EXPECT_TRUE(SessionUser::boxes().empty());
        ASSERT_EQ(f.ends.size(), 1u);
        const kxwin::SessionEnd& end = f.ends[0];
        EXPECT_EQ(end.kind, kxwin::SessionEnd::kLostAgent);
        EXPECT_TRUE(end.beep);
        EXPECT_EQ(end.title, "Lost Communication with Agent");
        // The text is put together from the socket error's own explanation and a closing line that
        // names the agent and the subsystem.
        EXPECT_EQ(end.text,
                  kxwin::SocketErrorText(kxwin::kxr59Profile().socketErrors, s.GetErrorCode(), "127.0.0.1") +
                      "\n\n\nThe Tessaly for 127.0.0.1 / SUB1, WILL NOW TERMINATE!!!");
        // Socket errors carry Windows numbers, from 10000 upwards. The code must also have an
        // entry in the profile's table, or the box would begin with an empty explanation.
        EXPECT_GE(s.GetErrorCode(), 10000);
        EXPECT_FALSE(kxwin::SocketErrorText(kxwin::kxr59Profile().socketErrors, s.GetErrorCode(), "127.0.0.1").empty());
        EXPECT_TRUE(mutexFree("127.0.0.1"));
        // After the end, requests return nothing and do not report it again, so the count stays at
        // 1.
        EXPECT_EQ(s.ExecuteCommand("sho this"), std::nullopt);
        EXPECT_EQ(s.GetSubsystemStatus("SUB1"), std::nullopt);
        EXPECT_EQ(f.ends.size(), 1u);
    }
}

// Follows the lock through a plain grant and release, a guard left by an exception, a refusal, and
// a release without a lock.
TEST_F(AgentSession, ConfigurationLockGrantedReleasedAndRefused) {
    // The boxes are announced in the order in which they come up: first the refused lock, then the
    // refused release.
    user.box(ui::IDOK, "Subsystem currently locked by another client");
    user.box(ui::IDOK, "Unable to release lock");
    ASSERT_EQ(session.ValidatePassword("test", 2), 1);
    auto granted = session.ObtainAgentConfigLock();
    EXPECT_TRUE(kxwin::CSubsystemSession::LockGranted(granted));
    // This test logs in once, so the count of connections is also the number of the connection
    // holding the lock.
    EXPECT_EQ(agent.lockHolder("SUB1"), agent.connections());
    EXPECT_EQ(agent.requests().back(), "201|SUB1|");
    // The flag is set only by the command handler, and a 201 is not a CLI command, so it must
    // still be false.
    EXPECT_FALSE(heldDuringCommand);
    EXPECT_TRUE(kxwin::CSubsystemSession::LockGranted(session.ReleaseAgentConfigLock()));
    EXPECT_EQ(agent.lockHolder("SUB1"), 0);

    // The guard gives the lock back on every way out.
    try {
        kxwin::CSubsystemSession::ConfigLock lock(session);
        ASSERT_TRUE(lock.Held());
        EXPECT_NE(agent.lockHolder("SUB1"), 0);
        // Leaves the scope by an exception, so the release can only come from the guard's
        // destructor; the 202 seen below is the proof.
        throw std::runtime_error("change failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(agent.lockHolder("SUB1"), 0);
    EXPECT_EQ(agent.requests().back(), "202|SUB1|");

    // Refused: the warning becomes an empty reply and a box; no lock is left.
    agent.refuseLocks = true;
    {
        // A guard whose lock was refused holds nothing and must send no 202 when it ends;
        // otherwise the last request below would not be the 201.
        kxwin::CSubsystemSession::ConfigLock lock(session);
        EXPECT_FALSE(lock.Held());
    }
    EXPECT_EQ(agent.requests().back(), "201|SUB1|");  // nothing to give back
    EXPECT_EQ(agent.lockHolder("SUB1"), 0);
    ASSERT_EQ(SessionUser::boxes().size(), 1u);
    const auto refusal = SessionUser::boxes()[0];
    EXPECT_EQ(refusal.title, "Cannot Obtain Agent Configuraton Lock");
    EXPECT_EQ(refusal.style & ui::kMessageBoxIconMask, ui::MB_ICONWARNING);
    // The agent's report and the reason after it are wrapped into one text, with no end marker
    // left in it.
    EXPECT_EQ(refusal.text,
              "Command Execution Error: [" +
                  FakeAgent::reportText("WARNING", "Validation failed",
                                        "localhost: Error validating client configure access",
                                        "VN_TCP: ProcessRequest") +
                  ": Subsystem currently locked by another client]");

    // Releasing a lock not held: the agent's warning, in the release box.
    auto release = session.ReleaseAgentConfigLock();
    // A refusal that the agent did answer is an empty string. No value at all is what the tests of
    // a lost agent expect.
    ASSERT_TRUE(release);
    EXPECT_EQ(*release, "");
    const auto releaseBox = SessionUser::boxes().back();
    EXPECT_EQ(releaseBox.title, "Cannot Release Agent Configuraton Lock");
    EXPECT_NE(releaseBox.text.find("Unable to release lock"), std::string::npos);
    EXPECT_EQ(releaseBox.text.find("<EoM>"), std::string::npos);
}

// Goes through a wrong password, the right one, a disconnect and a missing agent, checking the
// access level and the error left behind.
TEST_F(AgentSession, PasswordChecksSetTheLevelAndKeepTheErrorCode) {
    agent.password = "right";
    // Starts from code 0, which the last check of this test relies on.
    session.GetTransport()->SetError("", 0);
    EXPECT_EQ(session.ValidatePassword("wrong", 2), 0);
    EXPECT_EQ(session.GetAccessLevel(), 1);
    EXPECT_EQ(session.GetErrorTextRaw(),
              "Password Validation Error to Agent: 127.0.0.1 : [Unauthorized client, connection "
              "refused]");
    // After a refused login the socket is closed, so the next ValidatePassword has to connect
    // anew.
    EXPECT_EQ(session.GetTransport()->GetSocket(), 0);
    EXPECT_EQ(session.ValidatePassword("right", 2), 1);
    EXPECT_EQ(session.GetAccessLevel(), 2);
    EXPECT_EQ(session.Disconnect(), 1);
    // Modify access goes with the connection: the level falls back to 1 without a further login.
    EXPECT_EQ(session.GetAccessLevel(), 1);

    // An agent that is not there.
    agent.stop();
    EXPECT_EQ(session.ValidatePassword("right", 2), 0);
    EXPECT_EQ(session.GetErrorTextRaw(),
              "Password Validation Error to Agent: 127.0.0.1 : [connect(): Cannot connect to "
              "host]");
    // A failed password check leaves its reason in the error text only. The code is still the 0
    // set at the start, even though the connection itself could not be made.
    EXPECT_EQ(session.GetErrorCode(), 0);
}

// Moves the test clock around the sixty-minute limit and counts the password prompts to see when
// the access has run out.
TEST_F(AgentSession, ModifyAccessLastsSixtyMinutes) {
    frame.password = "test";
    loginView();
    // Returns 0 when modify access is there, whether from a new login or an earlier one, and -1
    // when it could not be had.
    EXPECT_EQ(session.EnsureModifyAccess(), 0);
    EXPECT_EQ(frame.asked, 1);
    EXPECT_EQ(session.GetAccessLevel(), 2);
    EXPECT_EQ(agent.loginAnswers().back().rfind("2 ", 0), 0u);

    // 59 * 60 + 59 is 3599 seconds, one short of the hour.
    clock.clock().advance((59 * 60 + 59) * 1000);
    EXPECT_EQ(session.EnsureModifyAccess(), 0);
    EXPECT_EQ(frame.asked, 1);  // 59:59 still counts

    // Now exactly 3600 seconds after the login, which no longer counts. The prompt that follows
    // also shows that the call at 59:59 did not start a new hour, since only one second has passed
    // since then.
    clock.clock().advance(1000);  // 60:00
    frame.password.reset();       // the user cancels
    EXPECT_EQ(session.EnsureModifyAccess(), -1);
    EXPECT_EQ(frame.asked, 2);
    // Once the hour is over, cancelling the prompt leaves view access, not the old modify access.
    EXPECT_EQ(session.GetAccessLevel(), 1);

    frame.password = "test";
    EXPECT_EQ(session.EnsureModifyAccess(), 0);
    EXPECT_EQ(frame.asked, 3);
    EXPECT_TRUE(SessionUser::boxes().empty());

    // A file shown for viewing does not stand for the password: it is asked all the same.
    clock.clock().advance(61 * 60 * 1000);
    // Modify access has run out again after 61 minutes. Were offline taken as permission, the call
    // would return 0 without a prompt; instead the prompt comes, is cancelled and gives -1.
    frame.offline = true;
    frame.password.reset();
    EXPECT_EQ(session.EnsureModifyAccess(), -1);
    EXPECT_EQ(frame.asked, 4);
}

// The agent keeps its default password "test", so the one from the frame is refused. The user must
// see the error, and the session must still be usable for viewing afterwards.
TEST_F(AgentSession, AWrongPasswordIsReportedAndViewAccessComesBack) {
    frame.password = "wrong";
    user.box(ui::IDOK, "Password Validation Error");
    loginView();
    EXPECT_EQ(session.EnsureModifyAccess(), -1);
    ASSERT_EQ(SessionUser::boxes().size(), 1u);
    EXPECT_EQ(SessionUser::boxes()[0].title, "An Error Occurred");
    EXPECT_EQ(SessionUser::boxes()[0].style & ui::kMessageBoxIconMask, ui::MB_ICONERROR);
    EXPECT_EQ(SessionUser::boxes()[0].text,
              "Password Validation Error to Agent: 127.0.0.1 : [Unauthorized client, connection "
              "refused]");
    ASSERT_EQ(SessionUser::beeps().size(), 1u);
    EXPECT_EQ(SessionUser::beeps()[0].a, 240);
    EXPECT_EQ(SessionUser::beeps()[0].b, 500);
    // Logged in again for viewing.
    EXPECT_EQ(agent.loginAnswers().back(), "1     ");
    // The refused login cost the session its connection, so level 1 alone would not prove much;
    // the command below shows that the new view login really works.
    EXPECT_EQ(session.GetAccessLevel(), 1);
    EXPECT_TRUE(session.ExecuteCommand("sho this"));
}

TEST_F(AgentSession, StatusWordAndItsRefusal) {
    loginView();
    EXPECT_EQ(session.GetSubsystemStatus("SUB1").value_or("?"), "10000000001<EoM>\n");
    EXPECT_EQ(agent.requests().back(), "103|SUB1|");

    // The login does not check the subsystem name: this session logs in with a name the agent does
    // not have, and the refusal comes only with the 103 request.
    kxwin::CSubsystemSession other(kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "NOSUCH");
    ASSERT_EQ(other.ValidatePassword("", 1), 1);
    auto reply = other.GetSubsystemStatus("NOSUCH");
    ASSERT_TRUE(reply);
    // As with the locks, a refusal that was answered is an empty reply, and its reason is read
    // with GetErrorText.
    EXPECT_EQ(*reply, "");
    std::string text;
    other.GetErrorText(text);
    EXPECT_EQ(text.rfind("Command Execution Error: [WARNING: Unknown storage subsystem", 0), 0u);
    EXPECT_EQ(text.find("<EoM>"), std::string::npos);
}

// Checks the order of cancel, locate, box and cancel, then a name that must not be sent.
TEST_F(AgentSession, LocateBlinksUntilTheUserPressesOk) {
    loginView();
    // Without a name there is nothing to locate: the result is 0 and not even a cancel goes out.
    EXPECT_EQ(session.Locate(""), 0);
    EXPECT_TRUE(agent.requests().empty());

    std::vector<std::string> sentWhileBoxUp;
    // Called while the box is up, so it captures what had been sent before the user pressed OK.
    user.onBox = [&] { sentWhileBoxUp = agent.requests(); };
    user.box(ui::IDOK, "Press OK to stop locating DISK10000.");
    EXPECT_EQ(session.Locate("DISK10000"), 1);
    // One locate sends three requests. The cancel in front comes before the new locate, and the
    // one at the end answers the OK.
    EXPECT_EQ(agent.requests(), (std::vector<std::string>{"200|SUB1|locate cancel",
                                                          "200|SUB1|locate DISK10000",
                                                          "200|SUB1|locate cancel"}));
    // Only the first cancel and the locate have gone out at this point; the device keeps blinking
    // until the box is closed.
    EXPECT_EQ(sentWhileBoxUp.size(), 2u);
    ASSERT_EQ(SessionUser::boxes().size(), 1u);
    EXPECT_EQ(SessionUser::boxes()[0].text, "Press OK to stop locating DISK10000.");
    EXPECT_EQ(SessionUser::boxes()[0].title, "Locate");
    EXPECT_EQ(SessionUser::boxes()[0].style & ui::kMessageBoxIconMask, ui::MB_ICONINFORMATION);

    // A name that would shift the request's fields: the first step that fails ends it.
    user.onBox = nullptr;
    user.box(ui::IDOK, "Request not sent");
    // The leading cancel is sent, then "locate D1|x" is refused because of its "|". The sequence
    // ends there with no closing cancel, which takes the count from 3 to 4.
    EXPECT_EQ(session.Locate("D1|x"), -1);
    EXPECT_EQ(agent.requests().back(), "200|SUB1|locate cancel");
    EXPECT_EQ(agent.requests().size(), 4u);
    EXPECT_EQ(SessionUser::boxes().back().title, "Locate");
    EXPECT_EQ(SessionUser::boxes().back().style & ui::kMessageBoxIconMask, ui::MB_ICONWARNING);
}

// The marker goes together with the line feed right after it, wherever it stands, so "a<EoM>\nb"
// becomes "ab". A line feed without a marker before it stays.
TEST(SessionTexts, StripEndMarker) {
    EXPECT_EQ(kxwin::CSubsystemSession::StripEndMarker("WARNING: x<EoM>\n"), "WARNING: x");
    EXPECT_EQ(kxwin::CSubsystemSession::StripEndMarker("a<EoM>\nb"), "ab");
    EXPECT_EQ(kxwin::CSubsystemSession::StripEndMarker("a<EoM>"), "a");
    EXPECT_EQ(kxwin::CSubsystemSession::StripEndMarker("no marker\n"), "no marker\n");
}

TEST(SessionTexts, SocketErrorTexts) {
    // A code that the table does not have gives an empty text, not a general message, so callers
    // can test for it.
    EXPECT_EQ(kxwin::SocketErrorText(kxwin::kxr59Profile().socketErrors, 10005, "h"), "");
    const std::string refused = kxwin::SocketErrorText(kxwin::kxr59Profile().socketErrors, 10061, "agenthost");
    EXPECT_EQ(refused,
              "TCP Error: 10061 - WSAECONNREFUSED.  \n\nConnection refused by 'agenthost'.  "
              "Agent may be inactive.");
    // Not every entry names the host: here the "h" does not appear in the text.
    EXPECT_EQ(kxwin::SocketErrorText(kxwin::kxr59Profile().socketErrors, 10009, "h"), "TCP Error: 10009 - WSAEBADF.");
    EXPECT_EQ(kxwin::SocketErrorText(kxwin::kxr59Profile().socketErrors, 10054, "h").rfind("TCP Error: 10054 - WSAECONNRESET. Connection "
                                                "reset by peer. \n\n", 0),
              0u);
    // The host is text, never a format.
    EXPECT_NE(kxwin::SocketErrorText(kxwin::kxr59Profile().socketErrors, 11001, "%s%n").find("\n\nHost '%s%n' is not"), std::string::npos);
}

namespace {
// A serial or direct-SCSI connection that nothing answers: no exchange is needed to see the
// rules that do not depend on the controller.
class LineSession : public ::testing::TestWithParam<int> {};
}  // namespace

// Runs once for serial (0) and once for direct SCSI (1), on a port or device that cannot be
// opened, so only rules that need no answer are checked.
TEST_P(LineSession, NeedsNoLocksAndNoPassword) {
    platform::overrideSetting("KX_SCSI_SG", "off");
    SessionUser user;
    TestFrame frame;
    kxwin::CSubsystemSession session(kxwin::kxr59Profile(), kxwin::ConnectionTypeOf(GetParam()), GetParam() == 0 ? "COM240" : "PhysicalDrive9", "9600");
    session.SetFrame(&frame);
    EXPECT_EQ(session.GetAccessLevel(), 2);
    // These transports have no agent to ask, so both lock calls return a fixed text. With
    // value_or, a missing reply fails the comparison instead of being read as a value.
    EXPECT_EQ(session.ObtainAgentConfigLock().value_or("?"), "Locks Not Needed");
    EXPECT_EQ(session.ReleaseAgentConfigLock().value_or("?"), "Locks Not Needed");
    // Access is granted without a prompt, since the level is already 2 from the start.
    EXPECT_EQ(session.EnsureModifyAccess(), 0);
    EXPECT_EQ(frame.asked, 0);

    // The port or device is not there: the open error with the transport's text.
    EXPECT_FALSE(session.ExecuteCommand("sho this"));
    std::string text;
    session.GetErrorText(text);
    // The brackets name the port or device, what it stands for and the system's reason.
    const std::string expected =
        GetParam() == 0 ? "Serial Port Open Error: [COM240 = /dev/ttyS239 (not in the serial device map " +
                              platform::serialDeviceMapPath() + "): The system cannot find the file specified.]"
                        : "SCSI Device Open Error: [SCSI Open Error: \\\\.\\PhysicalDrive9 is no name of the SCSI device map " +
                              platform::scsiDeviceMapPath() +
                              " (nor ScsiN:, BLNp:b:t:l or a /dev/sg path): The system cannot find the file specified.]";
    // An unmapped COM name stands for the device one number lower, as COM240 for /dev/ttyS239, and
    // the text gives both names so that the user can see which one was tried.
    EXPECT_EQ(text, expected);
    EXPECT_NE(session.GetErrorCode(), 0);
    EXPECT_TRUE(SessionUser::boxes().empty());
}

// The agent transport is left out because it does need locks and a password. A further value here
// would also need its own connection name and expected text in the test.
INSTANTIATE_TEST_SUITE_P(SerialAndScsi, LineSession, ::testing::Values(0, 1));

// Sends one command without a carriage return and one with it, and checks that the device hears
// exactly one after each.
TEST(SerialSession, CommandsGetOneCarriageReturnAndThePortClosesAfterEach) {
    kxtest::ManualClockScope clock;
    // The line has to be attached under its name before the session runs a command, because the
    // port is opened by that name.
    auto line = platform::VirtualSerialLine::create();
    ASSERT_TRUE(platform::attachVirtualSerialLine("COM7", line));
    platform::overrideSetting("KX_WAIT_SerialNextText", "300");
    platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    std::string heard;
    line->setDeviceInput([&](std::string_view bytes) {
        for (char c : bytes) {
            heard += c;
            // The device answers only a carriage return: a command without one would get no reply,
            // and one with two would be answered twice.
            if (c == '\r') line->deliver("ok\r\nKXR59> ", platform::tickCount());
        }
    });
    {
        kxwin::CSubsystemSession session(kxwin::kxr59Profile(), kxwin::ConnectionType::Serial, "COM7", "19200");
        EXPECT_EQ(session.GetBaudRate(), 19200);
        EXPECT_EQ(session.ExecuteCommand("sho this").value_or("?"), "ok\r\nKXR59> ");
        // The port is closed both in the transport and on the line, so the second command has to
        // open it again.
        EXPECT_FALSE(session.GetTransport()->GetSerialPort()->IsOpen());
        EXPECT_FALSE(line->isOpen());
        // The line still shows the settings of its last opening, which proves that the rate given
        // to the session reached it.
        EXPECT_EQ(line->settings().baudRate, 19200);
        EXPECT_EQ(session.ExecuteCommand("sho other\r").value_or("?"), "ok\r\nKXR59> ");
    }
    // The session added the return to the first command and left the second one as it was.
    EXPECT_EQ(heard, "sho this\rsho other\r");
    platform::detachVirtualSerialLine("COM7");
}

// A modify login to an agent that may go away while a change holds its lock.
class AgentSessionLoss : public ::testing::Test {
protected:
    // Starts the agent (dropping the connection on `dropOn`, if any) and logs in.
    void connect(const char* dropOn) {
        agent.subsystems = {{"SUB1"}};
        // A null `dropOn` leaves the agent's setting alone, so it does not drop the connection by
        // itself.
        if (dropOn) agent.dropOnCommand = dropOn;
        agent.start();
        session.SetFrame(&frame);
        // Modify access, since the tests take the configuration lock. An ASSERT here only leaves
        // this helper, which is why the tests call it inside ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(session.ValidatePassword("test", 2), 1);
    }
    FakeAgent agent;
    SessionUser user;
    TestFrame frame;
    kxwin::CSubsystemSession session{kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1"};
};

// The agent goes away while a change holds its lock: the end is reported once, and the lock
// is not asked back from an agent that is gone.
TEST_F(AgentSessionLoss, WhileTheConfigurationLockIsHeld) {
    ASSERT_NO_FATAL_FAILURE(connect("set this id=1"));
    {
        kxwin::CSubsystemSession::ConfigLock lock(session);
        ASSERT_TRUE(lock.Held());
        EXPECT_EQ(session.ExecuteCommand("set this id=1"), std::nullopt);
        // The end is reported during the command itself, while the guard is still in scope.
        ASSERT_EQ(frame.ends.size(), 1u);
    }
    // Still one end after the guard's destructor has run, so giving up the lock did not report the
    // loss a second time.
    EXPECT_EQ(frame.ends.size(), 1u);
    EXPECT_EQ(frame.ends[0].kind, kxwin::SessionEnd::kLostAgent);
    EXPECT_TRUE(SessionUser::boxes().empty());
    // The agent closes the connection on its own thread, so without this wait the lock could be
    // looked at before it has been freed.
    EXPECT_TRUE(agent.waitForClosedConnections(1));
    EXPECT_EQ(agent.lockHolder("SUB1"), 0);  // freed with the connection
}

// The agent goes away just before the lock is given back at the end of its scope: the end
// waits there (a destructor tells nobody) and is reported when the frame asks for it.
TEST_F(AgentSessionLoss, WhileTheLockIsGivenBackAtTheEndOfItsScope) {
    ASSERT_NO_FATAL_FAILURE(connect(nullptr));
    {
        kxwin::CSubsystemSession::ConfigLock lock(session);
        ASSERT_TRUE(lock.Held());
        // Stopped while the lock is held, so that the guard's destructor is the first to meet the
        // dead connection.
        agent.stop();
    }
    EXPECT_TRUE(frame.ends.empty());
    // The end is kept in the session, where the frame can find it although nothing has been
    // reported yet.
    EXPECT_EQ(session.GetEnd().kind, kxwin::SessionEnd::kLostAgent);
    session.DeliverEnd();
    // The second call must do nothing: an end is handed over once, however often it is asked for.
    session.DeliverEnd();
    ASSERT_EQ(frame.ends.size(), 1u);
    EXPECT_EQ(frame.ends[0].title, "Lost Communication with Agent");
}
