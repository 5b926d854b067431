// A serial line inside the process, opened by its port name like a tty, with its waits on the
// test clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/system_error.h"
#include "platform/serial/serial_port.h"
#include "platform/serial/virtual_serial_line.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {
// Attaches a fresh line before each test and detaches it afterwards. Attaching as \\.\com04 and
// opening as COM4 works only if prefix, letter case and leading zero are dropped from the name.
class VirtualLine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(attachVirtualSerialLine("\\\\.\\com04", line)); }
    void TearDown() override { detachVirtualSerialLine("COM4"); }
    // Makes a single read of at most 64 bytes. An empty result means the timeout ran out, since an
    // error fails the test.
    std::string readAll(SerialPort& port, Millis timeout) {
        char buf[64];
        SerialRead r = port.read(buf, sizeof buf, timeout);
        EXPECT_EQ(r.error, 0);
        return std::string(buf, r.count);
    }

    kxtest::ManualClockScope clock;
    std::shared_ptr<VirtualSerialLine> line = VirtualSerialLine::create();
};
}  // namespace

TEST_F(VirtualLine, OpensByItsPortNameWithTheSettingsAndOneOpenerAtATime) {
    SerialPort port, second;
    SerialSettings s;
    s.baudRate = 19200;
    s.parity = Parity::Even;
    ASSERT_EQ(port.open("COM4", s), 0);
    EXPECT_TRUE(line->isOpen());
    EXPECT_EQ(line->settings().baudRate, 19200);
    EXPECT_EQ(line->settings().parity, Parity::Even);
    EXPECT_EQ(port.devicePath(), "");
    EXPECT_EQ(second.open("COM4"), kErrorAccessDenied);
    SerialSettings bad;
    // Nine data bits are refused, and the open port stays usable until it is closed.
    bad.dataBits = 9;
    EXPECT_EQ(port.applySettings(bad), kErrorInvalidParameter);
    port.close();
    EXPECT_FALSE(line->isOpen());
    EXPECT_EQ(second.open("COM4"), 0);
}

TEST_F(VirtualLine, TheDeviceHearsWritesAndTextArrivesAtItsTime) {
    SerialPort port;
    ASSERT_EQ(port.open("COM4"), 0);
    std::string heard;
    line->setDeviceInput([&](std::string_view bytes) {
        heard.append(bytes);
        // Runs inside write(), before the clock moves, so the two texts fall due at t0 and t0 +
        // 1000.
        line->deliver("now ", tickCount());
        line->deliver("later", tickCount() + 1000);
    });
    ASSERT_EQ(port.write("sho this\r"), 0);
    EXPECT_EQ(heard, "sho this\r");
    EXPECT_EQ(line->written(), "sho this\r");
    const Millis t0 = tickCount();
    EXPECT_EQ(readAll(port, 250), "now ");
    EXPECT_EQ(tickCount(), t0);
    EXPECT_EQ(readAll(port, 250), "");  // a silence: "later" is not due within it
    EXPECT_EQ(tickCount(), t0 + 250);
    // The clock stands at t0 + 250, so this read waits 750 ms of its 5000 and returns as soon as
    // the text is due.
    EXPECT_EQ(readAll(port, 5000), "later");
    EXPECT_EQ(tickCount(), t0 + 1000);
}

TEST_F(VirtualLine, AbortEndsAReadUntilClearedAndInputIsLostAtClose) {
    SerialPort port;
    ASSERT_EQ(port.open("COM4"), 0);
    // The abort comes before the read and must still end it; it holds until clearErrors().
    port.abortRead();
    char c;
    EXPECT_EQ(port.read(&c, 1, 1000).error, kErrorOperationAborted);
    EXPECT_EQ(port.clearErrors(), 0);
    line->deliver("x", tickCount());
    EXPECT_EQ(readAll(port, 0), "x");
    line->deliver("left over", tickCount());
    port.close();
    // Text sent while the port is closed is dropped too, so the reopened port finds neither
    // string.
    line->deliver("nobody listens", tickCount());
    ASSERT_EQ(port.open("COM4"), 0);
    EXPECT_EQ(readAll(port, 1000), "");
}
