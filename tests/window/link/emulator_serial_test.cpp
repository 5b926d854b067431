// The serial link against the controller emulator's maintenance port, on a line of this
// process and the test clock (its bursts and silences come out at their times without any
// real waiting), and the same command over the emulator's SCSI front.
#include <gtest/gtest.h>

#include "window/kxr59/kxr59_profile.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/base/settings.h"
#include "platform/serial/virtual_serial_line.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/serial_front.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/support/test_support.h"
#include "window/link/scsi_device.h"
#include "window/link/serial_port.h"
#include "window/session/subsystem_session.h"

namespace {
class PairOnSerial : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader's start pause is an event wait, which the test clock would hold up.
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
        pair = std::make_shared<kxsim::ControllerPair>();
        serial = std::make_unique<kxsim::SerialFront>(pair, 0);
        ASSERT_TRUE(platform::attachVirtualSerialLine("COM3", serial->startVirtual()));
        kxwin::SerialSettings s;
        s.portName = "COM3";
        port.Configure(s);
        ASSERT_EQ(port.Open(), 0);
    }
    void TearDown() override {
        port.Close();
        serial->stop();
        platform::detachVirtualSerialLine("COM3");
        platform::clearSettingOverrides();
    }
    void setOptions(const std::function<void(kxsim::SerialFrontOptions&)>& f) {
        auto o = serial->options();
        f(o);
        serial->setOptions(o);
    }
    std::string reply(const std::string& command) { return *pair->execute(0, command, "test"); }

    kxtest::ManualClockScope clock;  // first in, last out: every wait below runs on it
    std::shared_ptr<kxsim::ControllerPair> pair;
    std::unique_ptr<kxsim::SerialFront> serial;
    kxwin::CSerialPort port;
};
}  // namespace

// The controller answers in bursts 100 ms apart: the echo and the whole reply are one text.
TEST_F(PairOnSerial, BurstsWithShortPausesArriveAsOneText) {
    const std::string expected = "sho device full\r\n" + reply("sho device full");
    setOptions([](auto& o) {
        o.burstBytes = 256;
        o.burstGap = 100;
    });
    ASSERT_EQ(port.Write("sho device full\r"), 0);
    auto text = port.Read(10000);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, expected);
    EXPECT_FALSE(port.Read(400));
}

// Pauses of 300 ms cut the reply into several texts, which the command joins again.
TEST_F(PairOnSerial, PausesLongerThanTheSilenceGiveTextsThatTheCommandJoins) {
    const std::string body = reply("show release_version");
    ASSERT_GT(body.size(), 16u);
    ASSERT_LE(body.size(), 24u);
    setOptions([&](auto& o) {
        o.burstBytes = 8;
        o.burstGap = 300;
    });
    ASSERT_EQ(port.Write("show release_version\r"), 0);
    std::vector<std::string> texts;
    while (auto t = port.Read(texts.empty() ? 5000 : 1000)) texts.push_back(*t);
    EXPECT_EQ(texts.size(), (body.size() + 7) / 8);  // the echo comes with the first piece
    std::string joined;
    for (const auto& t : texts) joined += t;
    EXPECT_EQ(joined, "show release_version\r\n" + body);

    ASSERT_EQ(port.Write("show release_version\r"), 0);
    EXPECT_EQ(port.ReadReply(5000, 1000), "show release_version\r\n" + body);
}

// A controller that does not answer: the command waits its 300 s for the first text and has
// an empty reply.
TEST_F(PairOnSerial, ASilentControllerGivesAnEmptyReplyAfterTheFirstWait) {
    auto f = pair->faults(0);
    f.silent = true;
    pair->setFaults(0, f);
    ASSERT_EQ(port.Write("sho this\r"), 0);
    const platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(port.ReadReply(kxwin::CSerialPort::kFirstTextWait.ms(), kxwin::CSerialPort::kNextTextWait.ms()), "");
    EXPECT_GE(platform::tickCount() - t0, 300000);
    ASSERT_FALSE(pair->commands().empty());
    EXPECT_EQ(pair->commands().back().text, "sho this");  // it was heard, not answered
}

// The same through the connection object: the command opens the port, waits its 300 s and
// reports an empty reply with the connection's error text, which names the line and the wait.
TEST_F(PairOnSerial, ASilentControllerGivesTheConnectionAnEmptyReplyAndItsErrorText) {
    port.Close();  // the connection object opens the port itself
    auto f = pair->faults(0);
    f.silent = true;
    pair->setFaults(0, f);
    {
        kxwin::CSubsystemSession session(kxwin::kxr59Profile(), kxwin::ConnectionType::Serial, "COM3", "9600");
        const platform::Millis t0 = platform::tickCount();
        auto reply = session.ExecuteCommand("sho this");
        EXPECT_GE(platform::tickCount() - t0, 300000);
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, "");
        std::string text;
        session.GetErrorText(text);
        EXPECT_EQ(text, "Command Execution Error: [COM3: no reply within 300 s]");
        EXPECT_FALSE(session.GetTransport()->GetSerialPort()->IsOpen());
    }
}

// Over the diagnostic page the same controller gives the same text that its terminal shows
// after the echoed command line.
TEST_F(PairOnSerial, TheSameReplyOverSerialAndOverScsi) {
    platform::overrideSetting("KX_SCSI_SG", "off");
    auto front = kxsim::makePairScsiFront(pair);
    auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 0}, true, false}});
    ASSERT_EQ(reg.names.size(), 1u);
    kxwin::CScsiDevice dev;
    ASSERT_EQ(dev.Open(reg.names[0].name), 0);
    const std::string overScsi = dev.ExecCli("sho device full\r");
    ASSERT_GT(overScsi.size(), 240u);

    ASSERT_EQ(port.Write("sho device full\r"), 0);
    EXPECT_EQ(port.ReadReply(10000, 1000), "sho device full\r\n" + overScsi);
    platform::detachScsiPort(reg.port);
}
