/*
 * Creates a pty pair and holds both ends: data passes through the master, using the same read and
 * write helpers as a tty line, while the slave descriptor is only kept open and set raw. An
 * eventfd made in the constructor carries an abort to a waiting read and outlives close(). open()
 * sets the members only after every step has succeeded, so a failed open leaves the object closed.
 */
#include "platform/serial/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/base/system_error.h"

namespace platform {

PseudoTerminal::PseudoTerminal() { abortFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

PseudoTerminal::~PseudoTerminal() {
    close();
    if (abortFd_ >= 0) ::close(abortFd_);
}

int PseudoTerminal::open() {
    if (master_ >= 0) return 0;
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m < 0) return systemErrorFromErrno(errno);
    char name[128];
    if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
        // The error is taken before ::close, which may overwrite errno.
        int e = systemErrorFromErrno(errno);
        ::close(m);
        return e;
    }
    int s = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s < 0) {
        int e = systemErrorFromErrno(errno);
        ::close(m);
        return e;
    }
    SerialSettings raw;
    raw.xonXoff = false;
    if (const int e = applySerialSettings(s, raw); e != 0) {
        ::close(s);
        ::close(m);
        return e;
    }
    master_ = m;
    slaveKeep_ = s;
    slavePath_ = name;
    return 0;
}

void PseudoTerminal::close() {
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    if (master_ >= 0) ::close(master_);
    slaveKeep_ = master_ = -1;
    slavePath_.clear();
}

int PseudoTerminal::write(std::string_view data) { return writeAll(master_, data); }

SerialRead PseudoTerminal::read(char* buffer, std::size_t size, Millis timeout) {
    return readWithTimeout(master_, abortFd_, buffer, size, timeout);
}

// The count stays in the eventfd, so later reads end as aborted too, until clearAbort() empties
// it.
void PseudoTerminal::abortRead() {
    if (abortFd_ < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(abortFd_, &one, sizeof one);
}

void PseudoTerminal::clearAbort() {
    std::uint64_t v;
    while (abortFd_ >= 0 && ::read(abortFd_, &v, sizeof v) > 0) {
    }
}

}  // namespace platform
