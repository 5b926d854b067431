// Scans of one emulated controller pair over its maintenance port (pty), over direct SCSI and
// through an agent, each with its own connection object.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <memory>
#include <string>

#include "window/kxr59/kxr59_profile.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/serial/serial_map.h"
#include "platform/serial/virtual_serial_line.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/large_subsystem.h"
#include "sim/controller/serial_front.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/support/test_support.h"
#include "tests/window/session/emulated_subsystem.h"
#include "tests/window/session/fake_agent.h"
#include "tests/window/session/session_user.h"
#include "tests/window/session/whole_model.h"
#include "platform/ui/terminal_user.h"
#include "window/session/status_dlg.h"
#include "window/session/subsystem_session.h"

using kxtest::EmulatedSubsystem;
using kxtest::FakeAgent;
using kxtest::commandTexts;
using kxtest::statusWindows;

namespace {
// The commands of a full scan, in the order they must be sent. The first seven go out with or
// without remote copy, and RemoteCopyCommandsOnlyWhenConfigured cuts the list there, so a command
// added before "sho unit full" has to move that cut as well.
const std::vector<std::string> kDualRemoteCopySeries = {
    "sho this",         "sho other",     "show release_version", "sho connection full",
    "sho device full",  "sho stor full", "sho unit full",        "clear_errors cli",
    "show remote full", "show association full"};

}  // namespace

// Runs one scan per transport against the same pair, with type 0 serial, 1 direct SCSI and 2 the
// agent, and then holds the other two models against the serial one.
TEST_F(EmulatedSubsystem, TheThreeTransportsScanTheSameModel) {
    kxtest::ManualClockScope clock;
    makePair();
    std::unique_ptr<kxwin::CSubsystemModel> models[3];
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        auto s = session(type);
        kxwin::CSubsystemModel* model = s->Scan();
        ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
        EXPECT_EQ(commandTexts(*pair), kDualRemoteCopySeries);
        // A copy is kept because `s` ends with this pass, while the three models are compared only
        // after the loop.
        models[type] = std::make_unique<kxwin::CSubsystemModel>(*model);
    }
    const kxwin::CSubsystemModel& m = *models[0];
    // Three equally empty models would also compare equal, so these checks make sure that the scan
    // really filled the parts being compared.
    EXPECT_EQ(m.controllerCount, 2);
    EXPECT_FALSE(m.devices.empty());
    EXPECT_FALSE(m.units.empty());
    EXPECT_FALSE(m.remoteCopySets.empty());
    EXPECT_FALSE(m.associations.empty());
    EXPECT_TRUE(*models[1] == m) << "direct SCSI differs from serial";
    EXPECT_TRUE(*models[2] == m) << "agent differs from serial";

    // One status window per scan, showing each step while its command runs, and gone after.
    EXPECT_TRUE(statusWindows().empty());
    // The transcript keeps windows that are already closed: three scans make three, although none
    // is up any more.
    EXPECT_EQ(platform::ui::Transcript::of(platform::ui::EffectKind::Modeless).size(), 3u);
    // Each expected entry joins a command with the two status texts up while it ran, as in "sho
    // this | Scanning... | Acquiring CONTROLLER data". Several commands can share a text: the
    // first three all count as CONTROLLER data, and "clear_errors cli" already as REMOTE COPY
    // data.
    const std::string t = " | Scanning... | Acquiring ";
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "sho this" + t + "CONTROLLER data",
                         "sho other" + t + "CONTROLLER data",
                         "show release_version" + t + "CONTROLLER data",
                         "sho connection full" + t + "HOST data",
                         "sho device full" + t + "DEVICE data",
                         "sho stor full" + t + "STORAGESET data",
                         "sho unit full" + t + "UNIT data",
                         "clear_errors cli" + t + "REMOTE COPY data",
                         "show remote full" + t + "REMOTE COPY data",
                         "show association full" + t + "ASSOCIATION data"}));
}

// The benchmark's subsystem and one with twice its units scan whole over every transport:
// replies far larger than the room they start with reach the model in full.
TEST_F(EmulatedSubsystem, LargeSubsystemsScanWholeOverEveryTransport) {
    kxtest::ManualClockScope clock;
    // Each burst costs the line's reader a turn of the scheduler; in pieces of 64 bytes these
    // replies take minutes on a busy machine. Pieces of 4 KB still make each reply many bursts.
    serialOptions.burstBytes = 4096;
    for (int units : {kxsim::kLargeSubsystemUnitStep, 2 * kxsim::kLargeSubsystemUnitStep}) {
        const kxsim::Subsystem subsystem = kxsim::largeSubsystem(units);
        // The whole default description is replaced, so the emulated pair and expectWholeModel
        // below work from the same `subsystem`.
        makePair([&](kxsim::Subsystem& s) { s = subsystem; });
        for (int type = 0; type < 3; ++type) {
            SCOPED_TRACE(std::to_string(units) + " units, transport " + std::to_string(type));
            auto s = session(type);
            kxwin::CSubsystemModel* model = s->Scan();
            ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
            // The unit count alone already shows a reply that was cut short; expectWholeModel then
            // compares the model with the description it came from.
            EXPECT_EQ(model->units.size(), static_cast<size_t>(units));
            kxtest::expectWholeModel(*model, subsystem);
        }
    }
}

// Scans a pair without redundancy over direct SCSI, and also checks that a successful scan takes
// the frame out of its offline state.
TEST_F(EmulatedSubsystem, ASingleControllerNeverGetsShoOther) {
    makePair([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    auto s = session(1);
    // Starts offline and changes only when the session calls ClearOffline, so a false value after
    // the scan proves that the call was made. No password is offered, which this transport does
    // not need.
    struct OfflineFrame : kxwin::CSessionFrame {
        bool offline = true;
        bool IsOffline() const override { return offline; }
        void ClearOffline() override { offline = false; }
        std::optional<std::string> AskPassword() override { return std::nullopt; }
    } frame;
    s->SetFrame(&frame);
    ASSERT_NE(s->Scan(), nullptr) << s->GetErrorTextRaw();
    EXPECT_FALSE(frame.offline);  // the model shows the live subsystem again
    auto sent = commandTexts(*pair);
    // The whole record is counted, so "sho other" fails the test at whatever point of the scan it
    // is sent.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "sho other"), 0);
    EXPECT_EQ(sent.front(), "sho this");
    EXPECT_EQ(s->GetModel().controllerCount, 1);
}

// Takes parts of the remote copy setup away and checks how far the scan goes after "sho unit
// full". Each case makes its own pair and session.
TEST_F(EmulatedSubsystem, RemoteCopyCommandsOnlyWhenConfigured) {
    struct Case {
        const char* what;
        std::function<void(kxsim::Subsystem&)> change;
        std::vector<std::string> tail;  // what follows "sho unit full"
    } cases[] = {
        {"no remote copy node",
         [](kxsim::Subsystem& s) {
             // With the node names gone too, no remote copy command is sent. The next case clears
             // the same two lists but keeps the names, and that is enough to bring "clear_errors
             // cli" and "show remote full"; "show association full" stays out in both.
             s.associations.clear();
             s.remoteCopySets.clear();
             for (auto& c : s.controllers) c.remoteCopyNode.clear();
         },
         {}},
        {"remote copy without sets",
         [](kxsim::Subsystem& s) {
             s.associations.clear();
             s.remoteCopySets.clear();
         },
         {"clear_errors cli", "show remote full"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makePair(c.change);
        kxwin::CSubsystemSession s(kxwin::kxr59Profile(), kxwin::ConnectionType::Scsi, scsiConnection(), "");
        // Drops what the pair has recorded so far, so that the comparison below sees the commands
        // of this scan and nothing else.
        pair->clearCommands();
        ASSERT_NE(s.Scan(), nullptr) << s.GetErrorTextRaw();
        // The expected list is the seven common commands plus the tail: seven in the first case,
        // nine in the second.
        std::vector<std::string> expected(kDualRemoteCopySeries.begin(),
                                          kDualRemoteCopySeries.begin() + 7);
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(commandTexts(*pair), expected);
        // The port must go before the next case makes its pair, and -1 leaves no number of a
        // detached port behind.
        platform::detachScsiPort(scsiPort);
        scsiPort = -1;
    }
}

// Makes the first "sho this" fail and the second succeed, then checks both the number of tries and
// the time between them on the test clock.
TEST_F(EmulatedSubsystem, ShoThisIsTriedTwiceASecondApart) {
    kxtest::ManualClockScope clock;
    makePair();
    int shoThis = 0;
    agent.subsystems = {{"SUB1"}};
    // Set before start(), because the agent serves its connections on threads of its own.
    agent.onCommand = [&](const std::string&, const std::string& command) {
        // The first answer passes the reply bound: the request fails without losing the
        // connection.
        if (command == "sho this" && ++shoThis == 1) return std::string(180000, 'x');
        // Everything else, the second "sho this" included, is answered by the emulated pair, so
        // the scan can finish with a real model. No reply from the pair becomes an empty text.
        return pair->execute(0, command, "agent").value_or(std::string());
    };
    agent.start();
    // The first answer has 180000 characters and the bound is 100000, so that request fails; the
    // pair's own replies have to stay below the bound for the scan to succeed.
    platform::overrideSetting(platform::kReplyBoundSetting, "100000");
    kxwin::CSubsystemSession s(kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
    ASSERT_EQ(s.ValidatePassword("", 1), 1);
    // Taken after the login, so that only time spent in the scan counts towards the 1000 ms.
    const platform::Millis t0 = clock.clock().now();
    ASSERT_NE(s.Scan(), nullptr) << s.GetErrorTextRaw();
    EXPECT_EQ(shoThis, 2);
    EXPECT_GE(clock.clock().now() - t0, 1000);
    EXPECT_EQ(s.GetModel().controllerCount, 2);
    // The lowered bound would otherwise stay in force for tests that run later.
    platform::clearSettingOverrides();
}

// Fails a scan in two ways, by an answer without the expected text and by a "sho this" that never
// succeeds, and checks that both ways out close the status window and give the connection mutex
// back.
TEST_F(EmulatedSubsystem, AFailedScanLeavesNoWindowAndFreesTheMutex) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> answer;
    } cases[] = {
        {"no Controller in sho this",
         [](const std::string&) { return std::string("Unknown command\r\n"); }},
        {"sho this fails twice", [](const std::string& c) {
             // Each "sho this" gets the same long answer, so the second try fares no better than
             // the first.
             return c == "sho this" ? std::string(180000, 'x') : std::string("x");
         }},
    };
    makePair();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAgent a;
        a.subsystems = {{"SUB1"}};
        a.onCommand = [&](const std::string&, const std::string& command) {
            return c.answer(command);
        };
        a.start();
        kxwin::CSubsystemSession s(kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
        ASSERT_EQ(s.ValidatePassword("", 1), 1);
        EXPECT_EQ(s.Scan(), nullptr);
        EXPECT_TRUE(statusWindows().empty());
        kxwin::CNamedMutex other(kxwin::CNamedMutex::NameForConnection("127.0.0.1"));
        bool free = false;
        // The try is made on another thread so that it counts as another holder; if the mutex lets
        // its owner in again, a try on this thread would succeed even with the mutex still held.
        std::thread t([&] {
            free = other.TryLock();
            // Given back at once, since the next case connects to the same address and needs the
            // same mutex.
            if (free) other.Unlock();
        });
        t.join();
        EXPECT_TRUE(free);
    }
}

// A person watching a serial scan from a terminal sees the status window's every step as the
// scan reaches it, not one empty window for the whole scan.
TEST_F(EmulatedSubsystem, TheTerminalShowsEachStepOfASerialScan) {
    kxtest::ManualClockScope clock;
    makePair();
    std::istringstream in;
    std::ostringstream out;
    platform::ui::TerminalUser terminal(in, out, platform::ui::TerminalUser::Mode::Person);
    platform::ui::setUser(&terminal);
    auto s = session(0);
    // Only the result is kept here, and the assertion waits until the fixture's user is back in
    // place. A failed ASSERT leaves the test at once, and `terminal` would then be gone while
    // still set as the user.
    const bool scanned = s->Scan() != nullptr;
    platform::ui::setUser(&user);
    ASSERT_TRUE(scanned) << s->GetErrorTextRaw();
    std::vector<std::string> steps = {"== shown\ndialog 137 \"Subsystem Status\""};
    // Seven texts cover the ten commands of the scan, because neighbouring commands with the same
    // text show as one step here.
    for (const char* data : {"CONTROLLER", "HOST", "DEVICE", "STORAGESET", "UNIT", "REMOTE COPY", "ASSOCIATION"})
        steps.push_back(std::string("== now\ndialog 137 \"Subsystem Status\"\n  static 1254 \"Scanning...\"\n"
                                    "  static 1255 \"Acquiring ") + data + " data\"\n");
    // Comparing with the full list makes a missing or misplaced step visible, and the message
    // prints everything the terminal showed.
    EXPECT_EQ(kxtest::foundInOrder(out.str(), steps), steps) << out.str();
}
