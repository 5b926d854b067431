// The serial port of the window programs with its reader thread. The rules that depend on
// time (250 ms of silence ends a text, the first-text and follow-up waits) run on a line of
// this process and the test clock; the tty itself is driven through a pty.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/base/settings.h"
#include "platform/base/system_error.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/serial/serial_map.h"
#include "platform/serial/virtual_serial_line.h"
#include "tests/support/test_support.h"
#include "window/link/serial_port.h"

using namespace std::chrono_literals;

namespace {
// The controller's end of the line: a line of this process attached as COM5, on the test
// clock. It hands texts over at times of its choosing.
class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader's start pause is an event wait, which the test clock would hold up.
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
        ASSERT_TRUE(platform::attachVirtualSerialLine("COM5", line));
        kxwin::SerialSettings s;
        s.portName = "COM5";
        port.Configure(s);
    }
    void TearDown() override {
        port.Close();
        platform::detachVirtualSerialLine("COM5");
        platform::clearSettingOverrides();
    }

    // Hands the pieces over, the first now and each next `gap` later.
    void sendInBursts(const std::vector<std::string>& pieces, platform::Millis gap) {
        platform::VirtualSerialLine::Hold hold(*line);
        const platform::Millis now = platform::tickCount();
        for (size_t i = 0; i < pieces.size(); ++i)
            line->deliver(pieces[i], now + static_cast<platform::Millis>(i) * gap);
    }

    kxtest::ManualClockScope clock;
    std::shared_ptr<platform::VirtualSerialLine> line = platform::VirtualSerialLine::create();
    kxwin::CSerialPort port;
};
}  // namespace

TEST_F(SerialLine, WritesTheCommandToTheLine) {
    ASSERT_EQ(port.Open(), 0);
    EXPECT_EQ(port.Open(), 0);  // already open
    EXPECT_EQ(port.Write("sho this\r"), 0);
    EXPECT_EQ(line->written(), "sho this\r");
    EXPECT_EQ(line->settings().baudRate, 9600);
    EXPECT_TRUE(line->settings().xonXoff);
}

TEST_F(SerialLine, BurstsWithShortPausesArriveAsOneText) {
    ASSERT_EQ(port.Open(), 0);
    sendInBursts({"Controller:\r\n", "  HSG80 ZG80900583\r\n", "HSG80> "}, 249);
    auto text = port.Read(5000);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Controller:\r\n  HSG80 ZG80900583\r\nHSG80> ");
    EXPECT_FALSE(port.Read(400));  // nothing more
}

TEST_F(SerialLine, APauseOfMoreThanTheSilenceSplitsTheTextAndTheCommandJoinsIt) {
    ASSERT_EQ(port.Open(), 0);
    sendInBursts({"first part\r\n", "second part\r\n"}, 251);
    auto a = port.Read(5000);
    auto b = port.Read(5000);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, "first part\r\n");
    EXPECT_EQ(*b, "second part\r\n");

    // Texts further apart than the silence but within the follow-up wait make one reply.
    sendInBursts({"one ", "two ", "three"}, 400);
    EXPECT_EQ(port.ReadReply(5000, 1000), "one two three");
}

// A wait that ends while the reader is in the middle of a text starts again.
TEST_F(SerialLine, ReadWaitsAgainWhileATextIsComing) {
    ASSERT_EQ(port.Open(), 0);
    sendInBursts(std::vector<std::string>(10, "x"), 100);
    const platform::Millis t0 = platform::tickCount();
    auto text = port.Read(150);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string(10, 'x'));
    EXPECT_GE(platform::tickCount() - t0, 900 + 250);
}

TEST_F(SerialLine, ASilentControllerGivesAnEmptyReplyAfterTheFirstWait) {
    ASSERT_EQ(port.Open(), 0);
    const platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(port.ReadReply(kxwin::CSerialPort::kFirstTextWait.ms(), kxwin::CSerialPort::kNextTextWait.ms()), "");
    EXPECT_GE(platform::tickCount() - t0, 300000);
}

// More input than the reader's buffer without a pause is handed on in pieces, none lost.
TEST_F(SerialLine, InputLongerThanTheTextBufferIsSplitNotOverrun) {
    ASSERT_EQ(port.Open(), 0);
    std::string big;
    for (size_t i = 0; big.size() < 2 * kxwin::CSerialPort::kTextBufferSize + 5000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    sendInBursts({big.substr(0, 70000), big.substr(70000)}, 10);
    auto first = port.Read(10000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), kxwin::CSerialPort::kTextBufferSize);
    std::string all = *first + port.ReadReply(10000, 1000);
    EXPECT_EQ(all.size(), big.size());
    EXPECT_TRUE(all == big);
}

TEST_F(SerialLine, CloseEndsTheReaderAtOnceAndDropsUnreadInput) {
    ASSERT_EQ(port.Open(), 0);
    sendInBursts({"left over"}, 0);
    // On the test clock a close that waited for the reader's silence would not return; one
    // that slept would move the clock.
    const platform::Millis t0 = platform::tickCount();
    port.Close();
    EXPECT_EQ(platform::tickCount(), t0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(line->isOpen());
    ASSERT_EQ(port.Open(), 0);
    EXPECT_FALSE(port.Read(300));
}

// The tty backend, through a pty registered in the serial device map (real time, short).
TEST(SerialTty, WritesTheCommandAndReadsTheReplyThroughAPty) {
    platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    platform::PseudoTerminal pty;
    ASSERT_EQ(pty.open(), 0);
    ASSERT_TRUE(platform::registerSerialDevice("COM6", pty.slavePath()));
    kxwin::CSerialPort port;
    kxwin::SerialSettings s;
    s.portName = "COM6";
    port.Configure(s);
    ASSERT_EQ(port.Open(), 0);
    EXPECT_EQ(port.Write("sho this\r"), 0);
    char buf[64];
    auto r = pty.read(buf, sizeof buf, 2000);
    EXPECT_EQ(std::string(buf, r.count), "sho this\r");
    ASSERT_EQ(pty.write("Controller:\r\nKXR59> "), 0);
    EXPECT_EQ(port.Read(2000).value_or("?"), "Controller:\r\nKXR59> ");
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    platform::clearSettingOverrides();
}

TEST(SerialTty, APortThatDoesNotExistIsNotOpenedAndCanBeTriedAgain) {
    platform::PseudoTerminal pty;
    ASSERT_EQ(pty.open(), 0);
    kxwin::CSerialPort port;
    kxwin::SerialSettings s;
    s.portName = "COM250";
    port.Configure(s);
    EXPECT_EQ(port.Open(), platform::kErrorFileNotFound);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(platform::registerSerialDevice("COM250", pty.slavePath()));
    EXPECT_EQ(port.Open(), 0);
    EXPECT_TRUE(port.IsOpen());
}
