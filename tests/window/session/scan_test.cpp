// Scans of one emulated controller pair over its maintenance port (pty), over direct SCSI and
// through an agent, each with its own connection object.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/window/session/fake_agent.h"
#include "tests/window/session/session_user.h"
#include "tests/window/session/whole_model.h"
#include "window/session/status_dlg.h"
#include "window/session/subsystem_session.h"

using kxtest::FakeAgent;

namespace {
const std::vector<std::string> kDualRemoteCopySeries = {
    "sho this",         "sho other",     "show release_version", "sho connection full",
    "sho device full",  "sho stor full", "sho unit full",        "clear_errors cli",
    "show remote full", "show association full"};

// The status windows up now.
std::vector<CStatusDlg*> statusWindows() {
    std::vector<CStatusDlg*> found;
    for (platform::ui::Window* w : platform::ui::Desktop::windows())
        if (auto* d = dynamic_cast<CStatusDlg*>(w); d && d->isCreated()) found.push_back(d);
    return found;
}

std::vector<std::string> commandTexts(kxsim::ControllerPair& pair) {
    std::vector<std::string> texts;
    for (const auto& c : pair.commands()) texts.push_back(c.text);
    return texts;
}

class EmulatedSubsystem : public ::testing::Test {
protected:
    void SetUp() override {
        platform::overrideSetting("KX_SCSI_SG", "off");
        // Shorter waits for the tests: the serial reply is complete well within these.
        platform::overrideSetting("KX_WAIT_SerialNextText", "300");
        // The reader's start pause is an event wait: on the test clock it would wait for
        // someone else to move the clock.
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
        platform::overrideSetting("KX_WAIT_AgentRequestPause", "5");
        platform::overrideSetting("KX_WAIT_AgentClosePause", "5");
    }
    void TearDown() override {
        agent.stop();
        if (serial) serial->stop();
        platform::detachVirtualSerialLine("COM9");
        if (scsiPort >= 0) platform::detachScsiPort(scsiPort);
    }

    void makePair(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
    }
    std::string serialConnection() {
        // The maintenance port on a line of this process: its silences and bursts run on the
        // platform clock, so a test clock scans without waiting.
        serial = std::make_unique<kxsim::SerialFront>(pair, 0, serialOptions);
        EXPECT_TRUE(platform::attachVirtualSerialLine("COM9", serial->startVirtual()));
        return "COM9";
    }
    std::string scsiConnection() {
        if (scsiPort >= 0) platform::detachScsiPort(scsiPort);
        auto front = kxsim::makePairScsiFront(pair);
        auto reg = platform::attachScsiPort(front->port(),
                                            {{{0, 0, 0}, true, false}, {{0, 1, 0}, true, false}});
        scsiPort = reg.port;
        scsiFront = front;
        EXPECT_FALSE(reg.names.empty());
        return reg.names.empty() ? std::string() : reg.names[0].name;
    }
    void startAgent() {
        if (agentStarted) return;
        agentStarted = true;
        agent.subsystems = {{"SUB1"}};
        agent.onCommand = [this](const std::string&, const std::string& command) {
            // The program waits for this reply: what its status window shows meanwhile.
            auto windows = statusWindows();
            shown.push_back(command + " | " +
                            (windows.size() == 1
                                 ? windows[0]->item(CStatusDlg::kTitleControl)->text() + " | " +
                                       windows[0]->item(CStatusDlg::kStatusControl)->text()
                                 : std::to_string(windows.size()) + " windows"));
            return pair->execute(0, command, "agent").value_or(std::string());
        };
        agent.start();
    }
    std::unique_ptr<CSubsystemSession> session(int type) {
        std::unique_ptr<CSubsystemSession> s;
        switch (type) {
            case 0: s = std::make_unique<CSubsystemSession>(kxwin::kxr59Profile(), ConnectionType::Serial, serialConnection(), "9600"); break;
            case 1: s = std::make_unique<CSubsystemSession>(kxwin::kxr59Profile(), ConnectionType::Scsi, scsiConnection(), ""); break;
            default:
                startAgent();
                s = std::make_unique<CSubsystemSession>(kxwin::kxr59Profile(), ConnectionType::Agent, "127.0.0.1", "SUB1");
                EXPECT_EQ(s->ValidatePassword("", 1), 1);
                break;
        }
        pair->clearCommands();
        return s;
    }

    kxtest::SessionUser user;
    kxsim::SerialFrontOptions serialOptions;
    bool agentStarted = false;
    std::vector<std::string> shown;
    std::shared_ptr<kxsim::ControllerPair> pair;
    std::unique_ptr<kxsim::SerialFront> serial;
    std::shared_ptr<sim::scsi::ControllerScsiFront> scsiFront;
    int scsiPort = -1;
    FakeAgent agent;
};
}  // namespace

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
        models[type] = std::make_unique<kxwin::CSubsystemModel>(*model);
    }
    const kxwin::CSubsystemModel& m = *models[0];
    EXPECT_EQ(m.controllerCount, 2);
    EXPECT_FALSE(m.devices.empty());
    EXPECT_FALSE(m.units.empty());
    EXPECT_FALSE(m.remoteCopySets.empty());
    EXPECT_FALSE(m.associations.empty());
    EXPECT_TRUE(*models[1] == m) << "direct SCSI differs from serial";
    EXPECT_TRUE(*models[2] == m) << "agent differs from serial";

    // One status window per scan, showing each step while its command runs, and gone after.
    EXPECT_TRUE(statusWindows().empty());
    EXPECT_EQ(platform::ui::Transcript::of(platform::ui::EffectKind::Modeless).size(), 3u);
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
        makePair([&](kxsim::Subsystem& s) { s = subsystem; });
        for (int type = 0; type < 3; ++type) {
            SCOPED_TRACE(std::to_string(units) + " units, transport " + std::to_string(type));
            auto s = session(type);
            kxwin::CSubsystemModel* model = s->Scan();
            ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
            EXPECT_EQ(model->units.size(), static_cast<size_t>(units));
            kxtest::expectWholeModel(*model, subsystem);
        }
    }
}

TEST_F(EmulatedSubsystem, ASingleControllerNeverGetsShoOther) {
    makePair([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    auto s = session(1);
    struct OfflineFrame : CSessionFrame {
        bool offline = true;
        bool IsOffline() const override { return offline; }
        void ClearOffline() override { offline = false; }
        std::optional<std::string> AskPassword() override { return std::nullopt; }
    } frame;
    s->SetFrame(&frame);
    ASSERT_NE(s->Scan(), nullptr) << s->GetErrorTextRaw();
    EXPECT_FALSE(frame.offline);  // the model shows the live subsystem again
    auto sent = commandTexts(*pair);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "sho other"), 0);
    EXPECT_EQ(sent.front(), "sho this");
    EXPECT_EQ(s->GetModel().controllerCount, 1);
}

TEST_F(EmulatedSubsystem, RemoteCopyCommandsOnlyWhenConfigured) {
    struct Case {
        const char* what;
        std::function<void(kxsim::Subsystem&)> change;
        std::vector<std::string> tail;  // what follows "sho unit full"
    } cases[] = {
        {"no remote copy node",
         [](kxsim::Subsystem& s) {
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
        CSubsystemSession s(kxwin::kxr59Profile(), ConnectionType::Scsi, scsiConnection(), "");
        pair->clearCommands();
        ASSERT_NE(s.Scan(), nullptr) << s.GetErrorTextRaw();
        std::vector<std::string> expected(kDualRemoteCopySeries.begin(),
                                          kDualRemoteCopySeries.begin() + 7);
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(commandTexts(*pair), expected);
        platform::detachScsiPort(scsiPort);
        scsiPort = -1;
    }
}

TEST_F(EmulatedSubsystem, ShoThisIsTriedTwiceASecondApart) {
    kxtest::ManualClockScope clock;
    makePair();
    int shoThis = 0;
    agent.subsystems = {{"SUB1"}};
    agent.onCommand = [&](const std::string&, const std::string& command) {
        // The first answer passes the reply bound: the request fails without losing the
        // connection.
        if (command == "sho this" && ++shoThis == 1) return std::string(180000, 'x');
        return pair->execute(0, command, "agent").value_or(std::string());
    };
    agent.start();
    platform::overrideSetting(platform::kReplyBoundSetting, "100000");
    CSubsystemSession s(kxwin::kxr59Profile(), ConnectionType::Agent, "127.0.0.1", "SUB1");
    ASSERT_EQ(s.ValidatePassword("", 1), 1);
    const platform::Millis t0 = clock.clock().now();
    ASSERT_NE(s.Scan(), nullptr) << s.GetErrorTextRaw();
    EXPECT_EQ(shoThis, 2);
    EXPECT_GE(clock.clock().now() - t0, 1000);
    EXPECT_EQ(s.GetModel().controllerCount, 2);
    platform::clearSettingOverrides();
}

TEST_F(EmulatedSubsystem, AFailedScanLeavesNoWindowAndFreesTheMutex) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> answer;
    } cases[] = {
        {"no Controller in sho this",
         [](const std::string&) { return std::string("Unknown command\r\n"); }},
        {"sho this fails twice", [](const std::string& c) {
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
        CSubsystemSession s(kxwin::kxr59Profile(), ConnectionType::Agent, "127.0.0.1", "SUB1");
        ASSERT_EQ(s.ValidatePassword("", 1), 1);
        EXPECT_EQ(s.Scan(), nullptr);
        EXPECT_TRUE(statusWindows().empty());
        CNamedMutex other(CNamedMutex::NameForConnection("127.0.0.1"));
        bool free = false;
        std::thread t([&] {
            free = other.TryLock();
            if (free) other.Unlock();
        });
        t.join();
        EXPECT_TRUE(free);
    }
}
