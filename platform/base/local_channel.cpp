#include "platform/base/local_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/base/process_ending.h"

namespace platform {

bool peerIsSameUser(int fd, uid_t* uid, pid_t* pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (uid) *uid = cred.uid;
    if (pid) *pid = cred.pid;
    return cred.uid == geteuid();
}

namespace {
std::atomic<unsigned> g_pendingNames{0};

bool fillAddress(const std::string& path, sockaddr_un& a, std::string& error) {
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool readAll(int fd, char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}
}  // namespace

std::unique_ptr<LocalConnection> LocalConnection::connect(const std::string& path, std::string& error) {
    sockaddr_un a;
    if (!fillAddress(path, a, error)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "cannot connect to " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    auto c = std::make_unique<LocalConnection>(fd);
    if (!peerIsSameUser(fd, &c->uid_, &c->pid_)) {
        error = path + " is served by another user";
        return nullptr;
    }
    return c;
}

LocalConnection::LocalConnection(int fd) : fd_(fd) { peerIsSameUser(fd, &uid_, &pid_); }

LocalConnection::~LocalConnection() { close(); }

void LocalConnection::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool LocalConnection::send(const std::string& frame) {
    if (fd_ < 0 || frame.size() > kMaxFrame) return false;
    unsigned char len[4];
    const auto n = static_cast<std::uint32_t>(frame.size());
    len[0] = static_cast<unsigned char>(n >> 24);
    len[1] = static_cast<unsigned char>(n >> 16);
    len[2] = static_cast<unsigned char>(n >> 8);
    len[3] = static_cast<unsigned char>(n);
    return writeAll(fd_, reinterpret_cast<const char*>(len), 4) && writeAll(fd_, frame.data(), frame.size());
}

bool LocalConnection::receive(std::string& frame) {
    if (fd_ < 0) return false;
    unsigned char len[4];
    if (!readAll(fd_, reinterpret_cast<char*>(len), 4)) return false;
    const std::size_t n = (std::size_t{len[0]} << 24) | (std::size_t{len[1]} << 16) | (std::size_t{len[2]} << 8) | len[3];
    if (n > kMaxFrame) return false;
    frame.resize(n);
    return n == 0 || readAll(fd_, frame.data(), n);
}

std::unique_ptr<LocalListener> LocalListener::open(const std::string& path, std::string& error) {
    sockaddr_un a;
    if (!fillAddress(path, a, error)) return nullptr;
    // The socket listens under a name of its own first and is then renamed into place: a
    // client never finds the path before it listens (and never takes it for a stale one).
    const auto slash = path.rfind('/');
    const std::string pending = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".l" +
                                std::to_string(::getpid()) + "." + std::to_string(g_pendingNames++);
    sockaddr_un pa;
    if (!fillAddress(pending, pa, error)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    ::unlink(pending.c_str());
    // The runtime folder is the user's own (0700); the socket gets 0600 as well.
    const int b = ::bind(fd, reinterpret_cast<sockaddr*>(&pa), sizeof pa);
    if (b != 0 || ::chmod(pending.c_str(), 0600) != 0 || ::listen(fd, 16) != 0 ||
        ::rename(pending.c_str(), path.c_str()) != 0) {
        error = "cannot listen at " + path + ": " + std::strerror(errno);
        ::unlink(pending.c_str());
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<LocalListener>(new LocalListener(fd, path));
}

void LocalListener::serve(Handler handler) {
    // A connection served at once may close the listener before this assignment ends.
    std::lock_guard hold(m_);
    acceptor_ = std::thread([this, handler = std::move(handler)] {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, 100);
            if (r <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            if (!peerIsSameUser(c)) {
                ++refused_;
                ::close(c);
                continue;
            }
            std::lock_guard lk(m_);
            open_.push_back(c);
            workers_.emplace_back([this, c, handler] {
                LocalConnection conn(c);
                handler(conn);
                std::lock_guard lk2(m_);
                open_.erase(std::remove(open_.begin(), open_.end(), c), open_.end());
                // A worker that is done lets itself go: kept until stop() it would hold its
                // stack for as long as the listener lives, and a listener nobody stops (a
                // spent factory's) would leave it unjoined at the end of the process. Nothing
                // of the listener is touched once the lock goes (the connection closes after).
                const auto self = std::find_if(workers_.begin(), workers_.end(), [](const std::thread& t) {
                    return t.get_id() == std::this_thread::get_id();
                });
                if (self != workers_.end()) {
                    self->detach();
                    workers_.erase(self);
                }
            });
        }
    });
}

void LocalListener::closeListening() {
    if (closed_.exchange(true)) return;
    stopping_ = true;
    // Wakes the acceptor's poll at once.
    ::shutdown(fd_, SHUT_RDWR);
    bool join;
    {
        std::lock_guard lk(m_);
        join = acceptor_.joinable() && acceptor_.get_id() != std::this_thread::get_id();
    }
    if (join) acceptor_.join();
    ::unlink(path_.c_str());
}

void LocalListener::stop() {
    if (stopped_.exchange(true)) return;
    closeListening();
    std::vector<std::thread> workers;
    {
        std::lock_guard lk(m_);
        // Wake the workers that wait for a peer's next frame.
        for (int c : open_) ::shutdown(c, SHUT_RDWR);
        workers.swap(workers_);
    }
    // A worker may wait for the thread that ends the process (a call handed to its message
    // loop); at the end of the process the workers end with it instead of being waited for.
    const bool ending = detail::processEnding();
    for (auto& t : workers) {
        if (!t.joinable()) continue;
        if (ending || t.get_id() == std::this_thread::get_id()) t.detach();
        else t.join();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

LocalListener::~LocalListener() { stop(); }

}  // namespace platform
