/*
 * Opens a serial port by name and moves bytes over it within time limits. SerialPort holds one
 * SerialLine, either a line of this process or a TtyLine that owns a descriptor, and passes its
 * calls on to it. Settings are checked and turned into termios flags in one place,
 * makeSerialTermios(). The read and write helpers expect nonblocking descriptors and wait in
 * poll() against a deadline on the platform clock. An abort is a count in an eventfd that ends
 * reads until clearErrors() drains it.
 */
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/base/ascii_text.h"
#include "platform/base/settings.h"
#include "platform/base/system_error.h"
#include "platform/serial/serial_map.h"
#include "platform/serial/serial_termios.h"
#include "platform/serial/virtual_serial_line.h"

namespace platform {

namespace {

// A write that the line cannot take within this time (the far end holds us with XOFF and
// never lets go) fails instead of hanging the program.
constexpr Millis kSerialWriteWaitMs = 60'000;

// B0 stands for a rate that is not supported. It must not reach the line, where termios takes it
// as a request to hang up.
speed_t speedCode(int baud) {
    switch (baud) {
        case 110: return B110;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return B0;
    }
}

// A read of an eventfd takes the whole count and resets it, so the next read fails and ends the
// loop. The descriptor must be nonblocking, or that last read would wait.
void drain(int fd) {
    std::uint64_t v;
    while (::read(fd, &v, sizeof v) > 0) {
    }
}

}  // namespace

// Changes only the flags it names and leaves the rest of t alone. On an error t may be half
// changed, so callers must not apply it.
int makeSerialTermios(termios& t, const SerialSettings& s) {
    speed_t speed = speedCode(s.baudRate);
    if (speed == B0 || s.dataBits < 5 || s.dataBits > 8) return kErrorInvalidParameter;
    // The line carries bytes as they are: no echo, no line editing, no translation.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    // CLOCAL ignores the modem control lines, so a cable without carrier detect works; CREAD turns
    // the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    switch (s.dataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        default: t.c_cflag |= CS8; break;
    }
    switch (s.parity) {
        case Parity::None: break;
        case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
        case Parity::Even: t.c_cflag |= PARENB; break;
        // CMSPAR fixes the parity bit instead of computing it: 1 with PARODD (mark), 0 without it
        // (space).
        case Parity::Mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
        default: return kErrorInvalidParameter;
    }
    // The line has no one-and-a-half stop bits except at 5 data bits, where CSTOPB means it.
    if (s.stopBits == StopBits::Two || s.stopBits == StopBits::OneAndHalf) t.c_cflag |= CSTOPB;
    else if (s.stopBits != StopBits::One) return kErrorInvalidParameter;
    // XON/XOFF both ways; only XON restarts output after XOFF (IXANY stays off).
    if (s.xonXoff) t.c_iflag |= IXON | IXOFF;
    // With both at 0 a read returns at once with whatever is there; the waiting is left to poll()
    // in readWithTimeout().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return 0;
}

// Tests settings without a device by filling a termios that is then thrown away, so that a line of
// this process refuses the same settings as a tty.
int makeSerialTermiosCheck(const SerialSettings& s) {
    termios t{};
    return makeSerialTermios(t, s);
}

int applySerialSettings(int fd, const SerialSettings& s) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return systemErrorFromErrno(errno);
    if (int e = makeSerialTermios(t, s); e != 0) return e;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return systemErrorFromErrno(errno);
    return 0;
}

SerialRead readWithTimeout(int fd, int abortFd, char* buffer, std::size_t size, Millis timeout) {
    SerialRead r;
    if (fd < 0) {
        r.error = kErrorInvalidHandle;
        return r;
    }
    Clock& c = clock();
    // The deadline is fixed once, so interrupted or empty rounds do not lengthen the wait. A
    // timeout of 0 or less still gives one look at the input.
    const Millis deadline = c.now() + (timeout < 0 ? 0 : timeout);
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {abortFd, POLLIN, 0}};
        Millis left = deadline - c.now();
        int wait = left <= 0 ? 0 : static_cast<int>(c.realSlice(left));
        int n = ::poll(p, abortFd >= 0 ? 2 : 1, wait);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = systemErrorFromErrno(errno);
            return r;
        }
        // The abort is tested before the data, so it wins when both are ready. It is not consumed
        // here and ends the following reads as well.
        if (abortFd >= 0 && (p[1].revents & POLLIN)) {
            r.error = kErrorOperationAborted;
            return r;
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = ::read(fd, buffer, size);
            if (got > 0) {
                r.count = static_cast<std::size_t>(got);
                return r;
            }
            if (got < 0 && errno != EAGAIN && errno != EINTR) {
                r.error = systemErrorFromErrno(errno);
                return r;
            }
            // Zero bytes mean a lost line only together with a hang-up; otherwise there was just
            // no data yet. Input left from before the hang-up is returned first, since the read
            // comes before this test.
            if (got == 0 && (p[0].revents & POLLHUP)) {
                r.error = kErrorDeviceNotConnected;
                return r;
            }
        }
        if (c.now() >= deadline) return r;
    }
}

int writeAll(int fd, std::string_view data) {
    if (fd < 0) return kErrorInvalidHandle;
    Clock& c = clock();
    // One time limit covers the whole text, not each piece. After a time-out or an error, part of
    // the text may already have been sent.
    const Millis deadline = c.now() + waitSetting("SerialWrite", kSerialWriteWaitMs);
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            // The line may take less than offered: if it takes 4 of 10 bytes, the next round
            // offers the 6 from offset 4.
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return systemErrorFromErrno(errno);
        // The result of poll() is not needed, because the next write shows whether there is room;
        // short slices keep the deadline checked.
        Millis left = deadline - c.now();
        if (left <= 0) return kErrorSemTimeout;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(c.realSlice(left < 100 ? left : 100)));
    }
    return 0;
}

namespace {

// A tty through termios.
class TtyLine : public SerialLine {
public:
    // Takes ownership of fd, which the destructor closes.
    explicit TtyLine(int fd) : fd_(fd), abortFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~TtyLine() override {
        tcflush(fd_, TCIFLUSH);
        // Exclusive mode belongs to the tty, not to the descriptor. It would outlast the close
        // while another descriptor keeps the tty open, as PseudoTerminal does with its slave, and
        // block the next open.
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        if (abortFd_ >= 0) ::close(abortFd_);
    }
    int applySettings(const SerialSettings& settings) override { return applySerialSettings(fd_, settings); }
    int write(std::string_view data) override { return writeAll(fd_, data); }
    SerialRead read(char* buffer, std::size_t size, Millis timeout) override {
        return readWithTimeout(fd_, abortFd_, buffer, size, timeout);
    }
    void abortRead() override {
        if (abortFd_ < 0) return;
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(abortFd_, &one, sizeof one);
    }
    int clearErrors() override {
        if (abortFd_ >= 0) drain(abortFd_);
        tcflow(fd_, TCOON);
        return 0;
    }

private:
    int fd_;
    int abortFd_;
};

}  // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { close(); }

int SerialPort::open(std::string_view portName, const SerialSettings& settings) {
    // On an open port this succeeds without looking at the name or the settings; applySettings()
    // changes those.
    if (line_) return 0;
    if (auto line = findVirtualSerialLine(portName)) {
        if (int e = makeSerialTermiosCheck(settings); e != 0) return e;
        return line->open(settings, line_);
    }
    auto path = serialDevicePath(portName);
    if (!path) return kErrorFileNotFound;
    // O_NONBLOCK keeps the open from waiting for a carrier and leaves later waits to poll();
    // O_NOCTTY keeps the tty from becoming the controlling terminal.
    int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return systemErrorFromErrno(errno);
    // Not shared: a second opener, in this process or another, is refused.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return kErrorAccessDenied;
    }
    if (!isatty(fd)) {
        ::close(fd);
        return kErrorInvalidFunction;
    }
    // flock only stops openers that also take the lock; TIOCEXCL makes the kernel refuse ordinary
    // opens by other programs too.
    ioctl(fd, TIOCEXCL);
    if (int e = applySerialSettings(fd, settings); e != 0) {
        ::close(fd);
        return e;
    }
    // Drops bytes that came in before the settings were in force.
    tcflush(fd, TCIOFLUSH);
    // From here the TtyLine closes fd; the error paths above had to do it themselves.
    line_ = std::make_unique<TtyLine>(fd);
    path_ = *path;
    return 0;
}

std::string describeSerialPort(std::string_view portName) {
    const std::string name(trim(portName));
    if (findVirtualSerialLine(portName)) return name + " = a line of this process";
    auto path = serialDevicePath(portName);
    if (!path) return name + " is no port name (COM1, COM2 ... or a device path)";
    if (!name.empty() && name.front() == '/') return name;
    const std::string normal = normalSerialPortName(portName);
    // serialDevicePath() does not tell whether its answer came from the map or from the /dev/ttyS
    // rule, so the map is searched again here.
    for (const auto& [mapped, device] : serialDeviceMap())
        if (mapped == normal) return name + " = " + device + " (serial device map " + serialDeviceMapPath() + ")";
    return name + " = " + *path + " (not in the serial device map " + serialDeviceMapPath() + ")";
}

bool SerialPort::isOpen() const { return line_ != nullptr; }

void SerialPort::close() {
    line_.reset();
    path_.clear();
}

int SerialPort::applySettings(const SerialSettings& settings) {
    if (!line_) return kErrorInvalidHandle;
    // Settings are checked first, so a bad set leaves the line as it was.
    if (int e = makeSerialTermiosCheck(settings); e != 0) return e;
    return line_->applySettings(settings);
}

int SerialPort::write(std::string_view data) { return line_ ? line_->write(data) : kErrorInvalidHandle; }

SerialRead SerialPort::read(char* buffer, std::size_t size, Millis timeout) {
    if (!line_) return {kErrorInvalidHandle, 0};
    return line_->read(buffer, size, timeout);
}

void SerialPort::abortRead() {
    if (line_) line_->abortRead();
}

int SerialPort::clearErrors() { return line_ ? line_->clearErrors() : kErrorInvalidHandle; }

}  // namespace platform
