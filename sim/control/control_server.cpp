/*
 * Answers control commands from local socket peers on a thread of its own, with one poll loop for
 * the listener, the peers and a wake pipe. Bytes are gathered per peer until a line feed, then the
 * line is run and its reply written. start() opens the descriptors before it launches the thread;
 * stop() writes to the pipe and joins before closing them, so the loop does not poll a closed
 * descriptor. The stream function uses the same line handling on the caller's thread.
 */
#include "sim/control/control_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/base/paths.h"
#include "sim/control/control.h"

namespace kxsim {

namespace {

// A command line is short; a peer that sends more without a line end is cut off.
constexpr std::size_t kMaxLine = 1024;

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so the loop goes on from what was accepted; an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Runs every complete line of `pending`; false when the peer should be dropped.
bool serveLines(ControllerPair& pair, std::string& pending, int out) {
    // One read can bring several lines or half a line. Whole lines are removed as they run, and
    // the rest waits in `pending` for the next read.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!writeAll(out, runControlCommand(pair, line) + "\n")) return false;
    }
    if (pending.size() <= kMaxLine) return true;
    writeAll(out, "error: line longer than " + std::to_string(kMaxLine) + " bytes\n");
    return false;
}

}  // namespace

ControlServer::ControlServer(std::shared_ptr<ControllerPair> pair) : pair_(std::move(pair)) {}

ControlServer::~ControlServer() { stop(); }

int ControlServer::start(std::string path) {
    if (path.empty())
        path = platform::joinPath(platform::runtimeFolder(),
                                  "kxsim-" + std::to_string(getpid()) + ".control");
    sockaddr_un address{};
    // A path exactly as long as the field is refused too, since the closing zero needs a byte.
    if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) return errno;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_, 8) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        // Saved first, because close() may overwrite errno.
        const int e = errno;
        ::close(listen_);
        listen_ = -1;
        return e;
    }
    path_ = path;
    thread_ = std::thread([this] { run(); });
    return 0;
}

void ControlServer::stop() {
    // After a failed start or an earlier stop there is no thread to join, so the destructor may
    // call this again.
    if (!thread_.joinable()) return;
    const char c = 0;
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    listen_ = wake_[0] = wake_[1] = -1;
    ::unlink(path_.c_str());
}

void ControlServer::run() {
    std::map<int, std::string> peers;  // socket, text not yet a whole line
    for (;;) {
        // Rebuilt on each pass because peers come and go. The wake pipe is entry 0, the listener
        // entry 1 and peers start at entry 2.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
        for (const auto& p : peers) fds.push_back({p.first, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int s = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            // Creates an empty buffer for the peer, which is first polled on the next pass.
            if (s >= 0) peers[s];
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const int s = fds[i].fd;
            char buffer[512];
            const ssize_t n = ::read(s, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            std::string& pending = peers[s];
            if (n > 0) pending.append(buffer, static_cast<std::size_t>(n));
            // End of input and read errors drop the peer, and an unfinished line goes with it.
            if (n <= 0 || !serveLines(*pair_, pending, s)) {
                ::close(s);
                peers.erase(s);
            }
        }
    }
    for (const auto& p : peers) ::close(p.first);
}

void serveControlStream(ControllerPair& pair, int in, int out) {
    std::string pending;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        if (!serveLines(pair, pending, out)) break;
    }
}

}  // namespace kxsim
