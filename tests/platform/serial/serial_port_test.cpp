/*
 * Exercises serial ports without hardware, at three levels: the map from COM names to device
 * paths, the translation of settings into termios flags, and an open port exchanging bytes. For
 * the last, a pseudo terminal's slave side is registered under a COM name, the port opens that
 * name, and the test plays the device at the master side. Tests about waiting run the read on a
 * second thread under a watched clock, and act only once that read is known to be waiting.
 */
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/base/paths.h"
#include "platform/base/system_error.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/serial/serial_map.h"
#include "platform/serial/serial_port.h"
#include "platform/serial/serial_termios.h"
#include "tests/support/test_support.h"
#include "tests/support/watched_clock.h"

using namespace platform;

namespace {

// One read may bring only part of the text, so pieces are collected until `want` bytes, an error
// or the deadline. Whatever came is returned, so a shortfall shows up as a failed comparison in
// the caller; the result may also be longer than `want`.
std::string readAll(PseudoTerminal& pty, size_t want, Millis timeout = 2000) {
    std::string got;
    char buf[256];
    Millis end = tickCount() + timeout;
    while (got.size() < want && tickCount() < end) {
        SerialRead r = pty.read(buf, sizeof buf, 100);
        if (r.error) break;
        got.append(buf, r.count);
    }
    return got;
}

// The same loop for the port's side of the line; the type of the first argument chooses between
// the two.
std::string readAll(SerialPort& port, size_t want, Millis timeout = 2000) {
    std::string got;
    char buf[256];
    Millis end = tickCount() + timeout;
    while (got.size() < want && tickCount() < end) {
        SerialRead r = port.read(buf, sizeof buf, 100);
        if (r.error) break;
        got.append(buf, r.count);
    }
    return got;
}

// Gives each test an open pseudo terminal reachable as COM3. What the test writes to `pty` is what
// a port opened on COM3 reads, and the other way round.
class SerialPtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pty.open(), 0);
        ASSERT_TRUE(registerSerialDevice("COM3", pty.slavePath()));
    }
    PseudoTerminal pty;
};

}  // namespace

TEST(SerialMap, NamesResolveThroughTheMapOrToTheDefaultDevice) {
    EXPECT_EQ(serialDevicePath("COM1"), "/dev/ttyS0");
    // COM numbers start at 1 and ttyS numbers at 0, so com12 becomes ttyS11. The device prefix and
    // the case of the name make no difference, and a path under /dev comes back as it is.
    EXPECT_EQ(serialDevicePath("\\\\.\\com12"), "/dev/ttyS11");
    EXPECT_EQ(serialDevicePath("LPT1"), std::nullopt);
    EXPECT_EQ(serialDevicePath("COM"), std::nullopt);
    EXPECT_EQ(serialDevicePath("/dev/pts/7"), "/dev/pts/7");

    std::string dev = joinPath(platformRoot(), "fake-tty");
    // A file has to exist at this path, because registering drops map entries whose device is
    // missing. Its content plays no part.
    ASSERT_TRUE(writeFileAtomic(dev, ""));
    EXPECT_FALSE(registerSerialDevice("printer", dev));
    EXPECT_FALSE(registerSerialDevice("COM2", "relative/path"));
    ASSERT_TRUE(registerSerialDevice("com2", dev));
    EXPECT_EQ(serialDevicePath("COM2"), dev);

    // The next free name skips COM2; an entry whose device vanished is dropped on the way.
    std::string gone = joinPath(platformRoot(), "gone-tty");
    ASSERT_TRUE(writeFileAtomic(gone, ""));
    ASSERT_TRUE(registerSerialDevice("COM1", gone));
    std::remove(gone.c_str());
    // The second argument is the number to start from: 2 is taken, so 3 is given. COM1, whose file
    // was just removed, is dropped and falls back to its default device.
    EXPECT_EQ(registerSerialDeviceAnyName(dev, 2), "COM3");
    EXPECT_EQ(serialDevicePath("COM1"), "/dev/ttyS0");

    EXPECT_TRUE(unregisterSerialDevice("COM2"));
    EXPECT_EQ(serialDevicePath("COM2"), "/dev/ttyS1");
    // COM1 was dropped and COM2 unregistered, which leaves COM3 alone.
    EXPECT_EQ(serialDeviceMap().size(), 1u);
}

TEST(SerialMap, ANumberWrittenWithLeadingZerosIsThePortOfThatNumber) {
    // Found by fuzzing: "COM02=..." was listed but reached by no name, not even COM2.
    std::string dev = joinPath(platformRoot(), "fake-tty");
    ASSERT_TRUE(writeFileAtomic(dev, ""));
    const std::string gone = joinPath(platformRoot(), "gone-tty");
    // The map file is written directly, so the names keep their leading zeros and the missing
    // device stays listed. A lookup does not check that the device exists, which is why COM3 still
    // resolves to it below.
    ASSERT_TRUE(writeFileAtomic(serialDeviceMapPath(),
                                "COM02=" + dev + "\nCOM0003=" + gone + "\n"));
    EXPECT_EQ(serialDevicePath("COM2"), dev);
    EXPECT_EQ(serialDevicePath("\\\\.\\com002"), dev);
    EXPECT_EQ(serialDevicePath("COM3"), gone);
    const auto entries = serialDeviceMap();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "COM2");
    EXPECT_EQ(entries[1].first, "COM3");
    // Registering COM2 again replaces that entry instead of adding a second one (and drops
    // COM3, whose device does not exist).
    ASSERT_TRUE(registerSerialDevice("COM2", dev));
    EXPECT_EQ(serialDeviceMap().size(), 1u);
    EXPECT_EQ(registerSerialDeviceAnyName(dev, 1), "COM1");
}

TEST(SerialSettings, EveryCombinationMapsOntoTheLine) {
    struct Case {
        SerialSettings s;
        speed_t speed;
        tcflag_t size;
        tcflag_t parity;  // PARENB | PARODD | CMSPAR bits expected
        // Termios has a single flag for more than one stop bit, so one and a half stop bits are
        // expected to set it just as two do.
        bool twoStop;
    } cases[] = {
        {{2400, 8, Parity::None, StopBits::One}, B2400, CS8, 0, false},
        {{4800, 7, Parity::Even, StopBits::Two}, B4800, CS7, PARENB, true},
        {{9600, 8, Parity::Odd, StopBits::One}, B9600, CS8, PARENB | PARODD, false},
        {{19200, 7, Parity::Mark, StopBits::One}, B19200, CS7, PARENB | PARODD | CMSPAR, false},
        {{9600, 5, Parity::Space, StopBits::OneAndHalf}, B9600, CS5, PARENB | CMSPAR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s.baudRate);
        termios t{};
        // The structure starts out with flags that must not survive, so the test shows that old
        // bits are cleared and not merely added to. On Linux CS6 combined with CS7 gives CS8, so a
        // size left in place would turn a 7-bit line into an 8-bit one.
        t.c_iflag = ICRNL | IXANY;
        t.c_lflag = ICANON | ECHO;
        t.c_cflag = CRTSCTS | CS6 | PARENB;
        ASSERT_EQ(makeSerialTermios(t, c.s), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(IXON | IXOFF));
        EXPECT_FALSE(t.c_cflag & CRTSCTS);
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
        EXPECT_FALSE(t.c_iflag & ICRNL);
    }
    termios t{};
    // No termios speed constant exists for 1234 baud, and 9 data bits has no size flag; both are
    // refused, not rounded to a neighbour.
    EXPECT_EQ(makeSerialTermios(t, {1234}), kErrorInvalidParameter);
    EXPECT_EQ(makeSerialTermios(t, {9600, 9}), kErrorInvalidParameter);
    SerialSettings noFlow;
    noFlow.xonXoff = false;
    ASSERT_EQ(makeSerialTermios(t, noFlow), 0);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
}

TEST_F(SerialPtyTest, OpenPutsTheSettingsOnTheLine) {
    SerialPort port;
    ASSERT_EQ(port.open("COM3", {4800, 8, Parity::None, StopBits::Two}), 0);
    termios t{};
    // On Linux the master descriptor of a pseudo terminal reports the settings of the slave, so
    // this sees what the port really put on the line.
    ASSERT_EQ(tcgetattr(pty.masterFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    // The new settings replace the old ones as a whole: the stop bits are not given, so they go
    // back from two to the default of one.
    EXPECT_EQ(port.applySettings({19200}), 0);
    ASSERT_EQ(tcgetattr(pty.masterFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
}

TEST_F(SerialPtyTest, BytesTravelBothWaysUnchanged) {
    SerialPort port;
    ASSERT_EQ(port.open("COM3", {19200}), 0);
    EXPECT_EQ(port.write("sho this\r"), 0);
    EXPECT_EQ(readAll(pty, 9), "sho this\r");
    // The CR LF pairs would show any newline translation, and the prompt at the end has no
    // newline, so a line still in canonical mode would hold it back.
    std::string reply = "Controller:\r\n  KXR59 ZG80100123\r\n\r\nTOP> ";
    EXPECT_EQ(pty.write(reply), 0);
    EXPECT_EQ(readAll(port, reply.size()), reply);
}

TEST_F(SerialPtyTest, PortIsExclusiveAndFreedByClose) {
    SerialPort a, b;
    ASSERT_EQ(a.open("COM3"), 0);
    // The refused open leaves `b` closed and `a` untouched. Closing `a` twice is allowed, and the
    // first close is enough to let `b` in.
    EXPECT_EQ(b.open("COM3"), kErrorAccessDenied);
    EXPECT_FALSE(b.isOpen());
    EXPECT_EQ(a.open("COM3", {2400}), 0);  // already open: nothing changes
    a.close();
    a.close();
    EXPECT_EQ(b.open("COM3"), 0);
}

TEST_F(SerialPtyTest, ReadWaitsForItsTimeThenReportsNoData) {
    kxtest::WatchedClock clock;
    SerialPort port;
    ASSERT_EQ(port.open("COM3"), 0);
    char buf[16];
    SerialRead r;
    Millis waited = -1;
    // Taken before the thread starts, so that awaitWaitAfter recognises a wait begun by this read
    // and not an earlier one.
    const long before = clock.slices();
    std::thread reader([&] {
        const Millis start = tickCount();
        r = port.read(buf, sizeof buf, 250);
        waited = tickCount() - start;
    });
    // The clock moves once the read has taken its deadline.
    clock.awaitWaitAfter(before);
    // 249 stops one millisecond short of the deadline and the last step reaches it, so the
    // measured wait must be exactly 250.
    clock.advance(249);
    clock.advance(1);
    reader.join();
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(waited, 250);

    // Data that arrives during the wait ends it early: the clock does not move.
    const long slicesBefore = clock.slices();
    reader = std::thread([&] { r = port.read(buf, sizeof buf, 5000); });
    clock.awaitWaitAfter(slicesBefore);
    const Millis t0 = tickCount();
    EXPECT_EQ(pty.write("x"), 0);
    reader.join();
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(tickCount(), t0);
}

TEST_F(SerialPtyTest, AbortEndsAWaitingReadUntilErrorsAreCleared) {
    kxtest::WatchedClock clock;
    SerialPort port;
    ASSERT_EQ(port.open("COM3"), 0);
    char buf[16];
    SerialRead r;
    const long before = clock.slices();
    std::thread reader([&] { r = port.read(buf, sizeof buf, 10'000); });
    clock.awaitWaitAfter(before);
    const Millis t0 = tickCount();
    port.abortRead();
    reader.join();
    EXPECT_EQ(r.error, kErrorOperationAborted);
    EXPECT_EQ(tickCount(), t0);  // ended by the abort, not by its time
    // The abort sticks: a new read fails with the same error although nobody aborted it, until
    // clearErrors lifts the state. The bytes written afterwards then arrive normally.
    EXPECT_EQ(port.read(buf, sizeof buf, 10).error, kErrorOperationAborted);
    EXPECT_EQ(port.clearErrors(), 0);
    EXPECT_EQ(pty.write("ok"), 0);
    EXPECT_EQ(readAll(port, 2), "ok");  // the clock stands still: the read ends when the bytes come
}

TEST_F(SerialPtyTest, InputLeftAtCloseIsLost) {
    SerialPort port;
    ASSERT_EQ(port.open("COM3"), 0);
    EXPECT_EQ(pty.write("late reply"), 0);
    // The first part read shows that the text has come in; the rest waits at the close.
    char buf[32];
    // Five of the ten bytes are taken, leaving "reply" unread in the line. The read is an argument
    // of the string constructor, so it has filled `buf` before the text is copied from it.
    EXPECT_EQ(std::string(buf, port.read(buf, 5, 10'000).count), "late ");
    port.close();
    ASSERT_EQ(port.open("COM3"), 0);
    // Without the discard at close, the reopened port would return the five bytes left over.
    EXPECT_EQ(port.read(buf, sizeof buf, 100).count, 0u);
}

TEST(SerialPort, MissingPortAndBadSettingsLeaveItClosed) {
    SerialPort port;
    EXPECT_EQ(port.open("COM250"), kErrorFileNotFound);
    EXPECT_FALSE(port.isOpen());
    // NUL is not a COM name and so has no device path, yet it gives the same error as a port whose
    // device is missing.
    EXPECT_EQ(port.open("NUL"), kErrorFileNotFound);

    PseudoTerminal pty;
    ASSERT_EQ(pty.open(), 0);
    ASSERT_TRUE(registerSerialDevice("COM4", pty.slavePath()));
    EXPECT_EQ(port.open("COM4", {1234}), kErrorInvalidParameter);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.open("COM4", {9600, 9}), kErrorInvalidParameter);
    // The same port object opens the same device after two refusals, which shows that a failed
    // open keeps no hold on the line.
    EXPECT_EQ(port.open("COM4", {9600}), 0);
    EXPECT_TRUE(port.isOpen());
}
