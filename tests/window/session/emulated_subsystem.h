// The scans' test fixture: one emulated controller pair and the connection objects that
// reach it over each transport.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/serial/virtual_serial_line.h"
#include "platform/ui/window.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/serial_front.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/window/session/fake_agent.h"
#include "tests/window/session/session_user.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/session/status_dlg.h"
#include "window/session/subsystem_session.h"

namespace kxtest {

// The status windows up now.
inline std::vector<kxwin::CStatusDlg*> statusWindows() {
    std::vector<kxwin::CStatusDlg*> found;
    for (platform::ui::Window* w : platform::ui::Desktop::windows())
        if (auto* d = dynamic_cast<kxwin::CStatusDlg*>(w); d && d->isCreated()) found.push_back(d);
    return found;
}

inline std::vector<std::string> commandTexts(kxsim::ControllerPair& pair) {
    std::vector<std::string> texts;
    for (const auto& c : pair.commands()) texts.push_back(c.text);
    return texts;
}

// One emulated controller pair reached over its maintenance port (a line of this process),
// over direct SCSI and through a small agent, each with its own connection object; a
// variant program's tests make their own subsystem and connection objects.
class EmulatedSubsystem : public ::testing::Test {
protected:
    virtual kxsim::Subsystem baseSubsystem() { return kxsim::defaultKxr59Subsystem(); }
    virtual std::unique_ptr<kxwin::CSubsystemSession> makeSession(kxwin::ConnectionType type, const std::string& name,
                                                           const std::string& text) {
        return std::make_unique<kxwin::CSubsystemSession>(kxwin::kxr59Profile(), type, name, text);
    }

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
        kxsim::Subsystem s = baseSubsystem();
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
                                 ? windows[0]->item(kxwin::CStatusDlg::kTitleControl)->text() + " | " +
                                       windows[0]->item(kxwin::CStatusDlg::kStatusControl)->text()
                                 : std::to_string(windows.size()) + " windows"));
            return pair->execute(0, command, "agent").value_or(std::string());
        };
        agent.start();
    }
    std::unique_ptr<kxwin::CSubsystemSession> session(int type) {
        std::unique_ptr<kxwin::CSubsystemSession> s;
        switch (type) {
            case 0: s = makeSession(kxwin::ConnectionType::Serial, serialConnection(), "9600"); break;
            case 1: s = makeSession(kxwin::ConnectionType::Scsi, scsiConnection(), ""); break;
            default:
                startAgent();
                s = makeSession(kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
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
}  // namespace kxtest
