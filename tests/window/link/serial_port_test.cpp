#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/base/system_error.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/serial/serial_map.h"
#include "tests/support/test_support.h"
#include "tests/window/link/clock_scope.h"
#include "window/link/serial_port.h"

using namespace std::chrono_literals;

namespace {
// The controller's end of the line: a pty registered as COM5.
class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pty.open(), 0);
        ASSERT_TRUE(platform::registerSerialDevice("COM5", pty.slavePath()));
        SerialSettings s;
        s.portName = "COM5";
        port.Configure(s);
    }
    void TearDown() override { port.Close(); }

    // Sends the pieces with the given pause between them.
    void sendInBursts(std::vector<std::string> pieces, std::chrono::milliseconds gap) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i) std::this_thread::sleep_for(gap);
            ASSERT_EQ(pty.write(pieces[i]), 0);
        }
    }
    std::string received(platform::Millis timeout) {
        std::string got;
        char buf[256];
        for (;;) {
            auto r = pty.read(buf, sizeof buf, timeout);
            if (r.count == 0) return got;
            got.append(buf, r.count);
            timeout = 50;
        }
    }

    platform::PseudoTerminal pty;
    CSerialPort port;
};
}  // namespace

TEST_F(SerialLine, WritesTheCommandToTheLine) {
    ASSERT_EQ(port.Open(), 0);
    EXPECT_EQ(port.Open(), 0);  // already open
    EXPECT_EQ(port.Write("sho this\r"), 0);
    EXPECT_EQ(received(2000), "sho this\r");
}

TEST_F(SerialLine, BurstsWithShortPausesArriveAsOneText) {
    ASSERT_EQ(port.Open(), 0);
    std::this_thread::sleep_for(300ms);  // the reader's start pause
    sendInBursts({"Controller:\r\n", "  HSG80 ZG80900583\r\n", "HSG80> "}, 100ms);
    auto text = port.Read(5000);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Controller:\r\n  HSG80 ZG80900583\r\nHSG80> ");
    EXPECT_FALSE(port.Read(400));  // nothing more
}

TEST_F(SerialLine, APauseOfMoreThanTheSilenceSplitsTheTextAndTheCommandJoinsIt) {
    ASSERT_EQ(port.Open(), 0);
    std::this_thread::sleep_for(300ms);
    std::thread controller([&] { sendInBursts({"first part\r\n", "second part\r\n"}, 300ms); });
    auto a = port.Read(5000);
    auto b = port.Read(5000);
    controller.join();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, "first part\r\n");
    EXPECT_EQ(*b, "second part\r\n");

    std::thread again([&] { sendInBursts({"one ", "two ", "three"}, 400ms); });
    EXPECT_EQ(port.ReadReply(5000, 1000), "one two three");
    again.join();
}

// A wait that ends while the reader is in the middle of a text starts again.
TEST_F(SerialLine, ReadWaitsAgainWhileATextIsComing) {
    ASSERT_EQ(port.Open(), 0);
    std::this_thread::sleep_for(300ms);
    std::thread controller([&] {
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(pty.write("x"), 0);
            std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(50ms);
    auto text = port.Read(150);
    controller.join();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string(10, 'x'));
}

TEST_F(SerialLine, ASilentControllerGivesAnEmptyReplyAfterTheFirstWait) {
    ScaledClockScope fast(2000);  // 300 s pass in 150 ms
    ASSERT_EQ(port.Open(), 0);
    platform::Millis t0 = platform::tickCount();
    EXPECT_EQ(port.ReadReply(CSerialPort::kFirstTextWait.ms(), CSerialPort::kNextTextWait.ms()), "");
    EXPECT_GE(platform::tickCount() - t0, 300000);
    port.Close();  // the reader waits on the sped-up clock: it ends before the clock goes
}

// More input than the reader's buffer without a pause is handed on in pieces, none lost.
TEST_F(SerialLine, InputLongerThanTheTextBufferIsSplitNotOverrun) {
    ASSERT_EQ(port.Open(), 0);
    std::this_thread::sleep_for(300ms);
    std::string big;
    for (size_t i = 0; big.size() < 2 * CSerialPort::kTextBufferSize + 5000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    std::thread controller([&] { ASSERT_EQ(pty.write(big), 0); });
    auto first = port.Read(10000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), CSerialPort::kTextBufferSize);
    std::string all = *first + port.ReadReply(10000, 1000);
    controller.join();
    EXPECT_EQ(all.size(), big.size());
    EXPECT_TRUE(all == big);
}

TEST_F(SerialLine, CloseEndsTheReaderAtOnceAndDropsUnreadInput) {
    ASSERT_EQ(port.Open(), 0);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(pty.write("left over"), 0);
    std::this_thread::sleep_for(400ms);
    auto t0 = std::chrono::steady_clock::now();
    port.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 250ms);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_EQ(port.Open(), 0);
    EXPECT_FALSE(port.Read(300));
}

TEST_F(SerialLine, APortThatDoesNotExistIsNotOpenedAndCanBeTriedAgain) {
    SerialSettings s;
    s.portName = "COM250";
    port.Configure(s);
    EXPECT_EQ(port.Open(), platform::kErrorFileNotFound);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(platform::registerSerialDevice("COM250", pty.slavePath()));
    EXPECT_EQ(port.Open(), 0);
    EXPECT_TRUE(port.IsOpen());
}
