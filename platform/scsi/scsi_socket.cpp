#include "platform/scsi/scsi_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/base/settings.h"
#include "platform/base/system_error.h"

namespace platform {

namespace {

constexpr std::uint32_t kMaxFrame = 1 << 20;
// How much longer than the request's own time-out a client waits for the emulator.
constexpr Millis kScsiSocketGraceMs = 5'000;
// Opening waits this long for the server's answer.
constexpr Millis kScsiSocketOpenWaitMs = 10'000;
// A client that takes no reply for this long loses its connection: the server's thread must
// not wait on it for ever (every client reads its reply as soon as it has asked).
constexpr Millis kScsiSocketReplyTakenMs = 60'000;

enum : std::uint8_t {
    kOpen = 1,
    kExecute = 2,
    kInquiry = 3,
    kMiniport = 4,
    kClose = 5,
    kOpenReply = 0x81,
    kExecuteReply = 0x82,
    kInquiryReply = 0x83,
    kMiniportReply = 0x84,
};
// The largest miniport-control buffer carried (the transmit test's 65,900 bytes fit).
constexpr std::uint32_t kMaxMiniportBuffer = 128 * 1024;

// The wait a miniport-control request names in its header (seconds at offset 12, 0: 10).
Millis miniportWait(const std::vector<std::uint8_t>& b) {
    std::uint32_t seconds = b.size() >= 16 ? (b[12] | b[13] << 8 | b[14] << 16 | std::uint32_t(b[15]) << 24) : 0;
    if (seconds == 0) seconds = 10;
    return static_cast<Millis>(std::min<std::uint32_t>(seconds, 3600)) * 1000;
}

class Writer {
public:
    explicit Writer(std::uint8_t type) : b_(own_) { start(type); }
    // Builds the frame in `buffer`, whose room is kept from one frame to the next.
    Writer(std::uint8_t type, std::vector<std::uint8_t>& buffer) : b_(buffer) { start(type); }
    void u8(std::uint32_t v) { b_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void bytes(const std::uint8_t* p, std::size_t n) { b_.insert(b_.end(), p, p + n); }
    std::vector<std::uint8_t>& finish() {
        std::uint32_t n = static_cast<std::uint32_t>(b_.size() - 4);
        for (int i = 0; i < 4; ++i) b_[i] = static_cast<std::uint8_t>(n >> (8 * i));
        return b_;
    }

private:
    void start(std::uint8_t type) {
        b_.assign(4, 0);
        b_.push_back(type);
    }
    std::vector<std::uint8_t> own_;
    std::vector<std::uint8_t>& b_;
};

class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& b) : p_(b.data()), n_(b.size()) {}
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    std::uint32_t u8() {
        if (pos_ + 1 > n_) return fail();
        return p_[pos_++];
    }
    std::uint32_t u16() {
        std::uint32_t lo = u8();
        return lo | (u8() << 8);
    }
    std::uint32_t u32() {
        std::uint32_t lo = u16();
        return lo | (u16() << 16);
    }
    bool bytes(std::vector<std::uint8_t>& out, std::size_t n) {
        const std::uint8_t* from = view(n);
        if (!from) return false;
        out.assign(from, from + n);
        return true;
    }
    // The next n bytes where they lie; null when fewer are left.
    const std::uint8_t* view(std::size_t n) {
        if (n > n_ - pos_) {
            fail();
            return nullptr;
        }
        const std::uint8_t* from = p_ + pos_;
        pos_ += n;
        return from;
    }

private:
    std::uint32_t fail() {
        ok_ = false;
        pos_ = n_;
        return 0;
    }
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// The emulator answers in real time whatever clock the caller runs on, so these waits are
// measured on the real clock: a test that moves a manual clock by minutes must not make a
// request time out that the emulator is about to answer.
Millis realNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool waitFd(int fd, short events, Millis deadline) {
    for (;;) {
        Millis left = deadline == kInfinite ? -1 : deadline - realNow();
        if (deadline != kInfinite && left <= 0) return false;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, left < 0 ? -1 : static_cast<int>(left));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// false on a broken connection or when the peer has not taken the bytes by the deadline.
bool sendAll(int fd, const std::vector<std::uint8_t>& b, Millis deadline) {
    std::size_t done = 0;
    while (done < b.size()) {
        ssize_t n = ::send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFd(fd, POLLOUT, deadline)) return false;
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool recvAll(int fd, std::uint8_t* p, std::size_t n, Millis deadline) {
    std::size_t done = 0;
    while (done < n) {
        if (!waitFd(fd, POLLIN, deadline)) return false;
        ssize_t got = ::recv(fd, p + done, n - done, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The length a frame's 4-byte header gives (type and payload), or 0 when it is out of bounds.
std::uint32_t frameLength(const std::uint8_t* h) {
    const std::uint32_t n = h[0] | (h[1] << 8) | (h[2] << 16) | (std::uint32_t(h[3]) << 24);
    return n < 1 || n > kMaxFrame ? 0 : n;
}

// One frame: type and payload; false on a broken connection, a time-out or a bad length.
bool recvFrame(int fd, std::uint8_t& type, std::vector<std::uint8_t>& payload, Millis deadline) {
    std::uint8_t h[4];
    if (!recvAll(fd, h, 4, deadline)) return false;
    const std::uint32_t n = frameLength(h);
    if (n == 0) return false;
    std::vector<std::uint8_t> b(n);
    if (!recvAll(fd, b.data(), n, deadline)) return false;
    type = b[0];
    payload.assign(b.begin() + 1, b.end());
    return true;
}

int connectTo(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return -kErrorInvalidParameter;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -systemErrorFromErrno(errno);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        int e = errno;
        ::close(fd);
        // A socket nobody serves is a device that is not there.
        return -(e == ECONNREFUSED || e == ENOENT ? kErrorFileNotFound : systemErrorFromErrno(e));
    }
    return fd;
}

Millis deadlineAfter(Millis ms) { return realNow() + ms; }

// The server's deadline for a client to take the reply it is being sent.
Millis replyTaken() { return deadlineAfter(waitSetting("ScsiSocketReplyTaken", kScsiSocketReplyTakenMs)); }

// How far a reply's wait may run past its deadline when it is waited for in one blocking
// receive (the request was sent this much after the deadline was set).
constexpr Millis kBlockingWaitSlackMs = 50;

// The client's side of one exchange's reply, read into a buffer that is kept from one reply
// to the next. A reply that is already whole when it comes costs one call: the connection
// is blocking, with a receive time-out of the request's wait.
class ReplyReader {
public:
    explicit ReplyReader(int& fd) : fd_(fd) {}

    // One frame: false on a broken connection, a time-out, a bad length or bytes beyond it.
    // The payload stays valid until the next call.
    bool receive(Millis wait, Millis deadline, std::uint8_t& type, Reader& payload) {
        if (buffer_.size() < kInitialRoom) buffer_.resize(kInitialRoom);
        std::size_t have = 0, need = 0;
        for (;;) {
            const std::size_t room = need ? need - have : buffer_.size() - have;
            ssize_t got;
            const Millis left = deadline - realNow();
            if (left <= 0) return false;
            if (have == 0 && left > wait - kBlockingWaitSlackMs && setTimeout(wait)) {
                got = ::recv(fd_, buffer_.data() + have, room, 0);
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            } else {
                if (!waitFd(fd_, POLLIN, deadline)) return false;
                got = ::recv(fd_, buffer_.data() + have, room, MSG_DONTWAIT);
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            }
            if (got <= 0) return false;
            have += static_cast<std::size_t>(got);
            if (!need && have >= 4) {
                const std::uint32_t n = frameLength(buffer_.data());
                if (n == 0) return false;
                need = 4 + std::size_t{n};
                if (have > need) return false;  // one reply is in flight at a time
                if (buffer_.size() < need) buffer_.resize(need);
            }
            if (need && have == need) break;
        }
        type = buffer_[4];
        payload = Reader(buffer_.data() + 5, need - 5);
        return true;
    }

private:
    static constexpr std::size_t kInitialRoom = 1024;

    bool setTimeout(Millis wait) {
        if (wait <= 0) return false;  // a time-out of zero would wait for ever
        if (wait == timeoutSet_) return true;
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(wait / 1000);
        tv.tv_usec = static_cast<suseconds_t>((wait % 1000) * 1000);
        if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
        timeoutSet_ = wait;
        return true;
    }

    int& fd_;
    std::vector<std::uint8_t> buffer_;
    Millis timeoutSet_ = 0;
};

// Connections whose device was closed, by socket, kept for the next open there: an open then
// costs one exchange on a connection that stands, not a new connection the server must take.
// A connection left idle for long is closed (its server may be gone for good).
class IdleConnections {
public:
    void put(const std::string& socketPath, int fd) {
        std::vector<int> stale;
        {
            std::lock_guard lk(m_);
            stale = dropStale();
            if (countFor(socketPath) < kKeptPerSocket) {
                idle_.push_back({socketPath, fd, realNow()});
                fd = -1;
            }
        }
        if (fd >= 0) stale.push_back(fd);
        for (int f : stale) ::close(f);
    }
    // A kept connection to the socket that still stands, or -1.
    int take(const std::string& socketPath) {
        for (;;) {
            int fd = -1;
            std::vector<int> stale;
            {
                std::lock_guard lk(m_);
                stale = dropStale();
                for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
                    if (it->socketPath != socketPath) continue;
                    fd = it->fd;
                    idle_.erase(std::next(it).base());
                    break;
                }
            }
            for (int f : stale) ::close(f);
            if (fd < 0) return -1;
            // An idle connection has nothing to read: anything there is its end.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) return fd;
            ::close(fd);
        }
    }

private:
    static constexpr std::size_t kKeptPerSocket = 4;
    static constexpr Millis kKeptForMs = 10'000;
    struct Idle {
        std::string socketPath;
        int fd;
        Millis since;
    };
    // Under the lock; the descriptors to close after it.
    std::vector<int> dropStale() {
        std::vector<int> out;
        const Millis now = realNow();
        while (!idle_.empty() && now - idle_.front().since > kKeptForMs) {
            out.push_back(idle_.front().fd);
            idle_.pop_front();
        }
        return out;
    }
    std::size_t countFor(const std::string& socketPath) const {
        return static_cast<std::size_t>(std::count_if(idle_.begin(), idle_.end(),
                                                      [&](const Idle& i) { return i.socketPath == socketPath; }));
    }
    std::mutex m_;
    std::deque<Idle> idle_;  // oldest first
};

IdleConnections& idleConnections() {
    static auto* idle = new IdleConnections;  // lives until the process ends
    return *idle;
}

class SocketHandle : public ScsiDevice {
public:
    // `keptFor`: the socket whose idle connections take this one back at the close; empty
    // for a connection that ends with its handle.
    SocketHandle(int port, std::optional<ScsiAddress> a, int fd, std::string keptFor = {})
        : ScsiDevice(port, a), fd_(fd), keptFor_(std::move(keptFor)), reply_(fd_) {}
    ~SocketHandle() override {
        if (fd_ < 0) return;
        if (!keptFor_.empty()) {
            // The server closes its device and waits for the next open on the connection.
            Writer w(kClose, request_);
            if (sendAll(fd_, w.finish(), deadlineAfter(waitSetting("ScsiSocketOpen", kScsiSocketOpenWaitMs)))) {
                idleConnections().put(keptFor_, fd_);
                return;
            }
        }
        ::close(fd_);
    }

    ScsiPortInquiry inquiryData() override {
        if (address()) return {kErrorInvalidFunction, {}};
        if (fd_ < 0) return {kErrorDeviceNotConnected, {}};
        Writer w(kInquiry);
        std::uint8_t type = 0;
        std::vector<std::uint8_t> p;
        const Millis deadline = deadlineAfter(waitSetting("ScsiSocketReply", kScsiDefaultTimeoutMs));
        if (!sendAll(fd_, w.finish(), deadline) || !recvFrame(fd_, type, p, deadline) || type != kInquiryReply)
            return {broken(), {}};
        Reader r(p);
        ScsiPortInquiry out;
        out.systemError = static_cast<int>(r.u32());
        std::uint32_t buses = r.u16();
        for (std::uint32_t i = 0; i < buses && r.ok(); ++i) {
            ScsiBusInfo b;
            b.bus = static_cast<int>(r.u8());
            std::uint32_t units = r.u16();
            for (std::uint32_t k = 0; k < units && r.ok(); ++k) {
                ScsiUnitInfo u;
                u.unit.path = static_cast<int>(r.u8());
                u.unit.target = static_cast<int>(r.u8());
                u.unit.lun = static_cast<int>(r.u8());
                u.claimed = r.u8() != 0;
                r.bytes(u.inquiry, r.u16());
                b.units.push_back(std::move(u));
            }
            out.buses.push_back(std::move(b));
        }
        if (!r.ok()) return {broken(), {}};
        return out;
    }

    int miniportControl(std::vector<std::uint8_t>& buffer, int path) override {
        if (address()) return kErrorInvalidFunction;
        if (fd_ < 0) return kErrorDeviceNotConnected;
        if (buffer.size() > kMaxMiniportBuffer) return kErrorInvalidParameter;
        Writer w(kMiniport);
        w.u8(static_cast<std::uint32_t>(path));
        w.u32(static_cast<std::uint32_t>(buffer.size()));
        w.bytes(buffer.data(), buffer.size());
        std::uint8_t type = 0;
        std::vector<std::uint8_t> p;
        const Millis deadline = deadlineAfter(miniportWait(buffer) + waitSetting("ScsiSocketGrace", kScsiSocketGraceMs));
        if (!sendAll(fd_, w.finish(), deadline)) return broken();
        if (!recvFrame(fd_, type, p, deadline) || type != kMiniportReply) return broken();
        Reader r(p);
        const int error = static_cast<int>(r.u32());
        std::vector<std::uint8_t> back;
        r.bytes(back, r.u32());
        if (!r.ok()) return broken();
        std::copy_n(back.begin(), std::min(back.size(), buffer.size()), buffer.begin());
        return error;
    }

protected:
    ScsiResult run(const ScsiUnit& unit, const ScsiRequest& q) override {
        if (fd_ < 0) return ScsiResult::refusedWith(kErrorDeviceNotConnected);
        Writer w(kExecute, request_);
        w.u8(static_cast<std::uint32_t>(unit.path));
        w.u8(static_cast<std::uint32_t>(unit.target));
        w.u8(static_cast<std::uint32_t>(unit.lun));
        w.u8(q.cdbLength);
        w.bytes(q.cdb.data(), q.cdbLength);
        w.u8(static_cast<std::uint32_t>(q.direction));
        w.u32(static_cast<std::uint32_t>(q.dataIn.size()));
        w.u32(static_cast<std::uint32_t>(q.dataOut.size()));
        w.bytes(q.dataOut.data(), q.dataOut.size());
        w.u16(static_cast<std::uint32_t>(q.senseLength));
        w.u32(static_cast<std::uint32_t>(q.timeout < 0 ? 0 : q.timeout));
        std::uint8_t type = 0;
        Reader r(nullptr, 0);
        const Millis wait = (q.timeout < 0 ? kScsiDefaultTimeoutMs : q.timeout) +
                            waitSetting("ScsiSocketGrace", kScsiSocketGraceMs);
        const Millis deadline = deadlineAfter(wait);
        if (!sendAll(fd_, w.finish(), deadline) || !reply_.receive(wait, deadline, type, r) ||
            type != kExecuteReply) {
            // No answer in time: the request is lost with the connection.
            bool timedOut = realNow() >= deadline;
            broken();
            return ScsiResult::refusedWith(timedOut ? kErrorSemTimeout : kErrorDeviceNotConnected);
        }
        ScsiResult res;
        res.systemError = static_cast<int>(r.u32());
        res.status = static_cast<std::uint8_t>(r.u8());
        res.bytesMoved = r.u32();
        r.bytes(res.sense, r.u16());
        const std::size_t dataCount = r.u32();
        const std::uint8_t* data = r.view(dataCount);
        if (!r.ok()) return ScsiResult::refusedWith(broken());
        std::copy_n(data, std::min(dataCount, q.dataIn.size()), q.dataIn.begin());
        if (res.bytesMoved > q.transferLength()) res.bytesMoved = q.transferLength();
        return res;
    }

private:
    int broken() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return kErrorDeviceNotConnected;
    }
    int fd_;
    std::string keptFor_;
    std::vector<std::uint8_t> request_;  // room for the next request's frame
    ReplyReader reply_;
};

}  // namespace

namespace {

// The open exchange on a connection: 0 and the server's device open; a system error (the
// server then ends the connection); -1 when the connection broke.
int openOn(int fd, const std::optional<ScsiUnit>& unit) {
    Writer w(kOpen);
    w.u8(unit ? 1 : 0);
    w.u8(unit ? static_cast<std::uint32_t>(unit->path) : 0);
    w.u8(unit ? static_cast<std::uint32_t>(unit->target) : 0);
    w.u8(unit ? static_cast<std::uint32_t>(unit->lun) : 0);
    std::uint8_t type = 0;
    int kept = fd;
    ReplyReader reply(kept);
    Reader r(nullptr, 0);
    const Millis deadline = deadlineAfter(waitSetting("ScsiSocketOpen", kScsiSocketOpenWaitMs));
    // A wait of 0: the reply is polled for, leaving the connection's receive time-out alone.
    if (!sendAll(fd, w.finish(), deadline) || !reply.receive(0, deadline, type, r) || type != kOpenReply)
        return -1;
    const int err = static_cast<int>(r.u32());
    return r.ok() ? err : -1;
}

}  // namespace

ScsiOpenResult ScsiSocketBackend::open(int port, const std::optional<ScsiUnit>& unit) {
    std::optional<ScsiAddress> a;
    if (unit) a = ScsiAddress{port, unit->path, unit->target, unit->lun};
    const std::string keptFor = keepConnections_ ? path_ : std::string();
    if (keepConnections_) {
        for (int fd; (fd = idleConnections().take(path_)) >= 0;) {
            const int err = openOn(fd, unit);
            if (err == 0) return {std::make_unique<SocketHandle>(port, a, fd, keptFor), 0};
            ::close(fd);
            if (err > 0) return {nullptr, err};
            // Broken while it was idle (the server stopped, say): the next one, or a new one.
        }
    }
    int fd = connectTo(path_);
    if (fd < 0) return {nullptr, -fd};
    const int err = openOn(fd, unit);
    if (err != 0) {
        ::close(fd);
        return {nullptr, err < 0 ? kErrorDeviceNotConnected : err};
    }
    return {std::make_unique<SocketHandle>(port, a, fd, keptFor), 0};
}

bool scsiSocketAnswers(const std::string& socketPath) {
    int fd = connectTo(socketPath);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

ScsiSocketServer::ScsiSocketServer(std::shared_ptr<ScsiPortBackend> backend)
    : backend_(std::move(backend)) {}

ScsiSocketServer::~ScsiSocketServer() { stop(); }

int ScsiSocketServer::start(const std::string& socketPath) {
    if (listenFd_ >= 0) return 0;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof a.sun_path) return kErrorInvalidParameter;
    std::memcpy(a.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (scsiSocketAnswers(socketPath)) return kErrorAccessDenied;
    ::unlink(socketPath.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return systemErrorFromErrno(errno);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        int e = systemErrorFromErrno(errno);
        ::close(fd);
        return e;
    }
    listenFd_ = fd;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    path_ = socketPath;
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return 0;
}

void ScsiSocketServer::stop() {
    if (listenFd_ < 0) return;
    stopping_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard lk(m_);
        for (auto& c : connections_)
            if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
    }
    for (auto& c : connections_)
        if (c.thread.joinable()) c.thread.join();
    connections_.clear();
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
    ::unlink(path_.c_str());
}

void ScsiSocketServer::acceptLoop() {
    while (!stopping_) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lk(m_);
        // Threads of connections that ended are joined here, so the list stays short.
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->done) {
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        Connection& c = connections_.emplace_back();
        c.fd = fd;
        c.thread = std::thread([this, &c] {
            serve(c.fd);
            // Under the lock, so that stop() never shuts down a number already reused.
            std::lock_guard done(m_);
            ::shutdown(c.fd, SHUT_RDWR);
            ::close(c.fd);
            c.fd = -1;
            c.done = true;
        });
    }
}

void ScsiSocketServer::serve(int fd) {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> p;
    // An open: the device, or none when it was refused (and the connection is to end).
    auto openFrom = [&](const std::vector<std::uint8_t>& frame) -> std::unique_ptr<ScsiDevice> {
        Reader r(frame);
        bool hasUnit = r.u8() != 0;
        ScsiUnit unit{static_cast<int>(r.u8()), static_cast<int>(r.u8()), static_cast<int>(r.u8())};
        if (!r.ok()) return nullptr;
        ScsiOpenResult opened = backend_->open(0, hasUnit ? std::optional(unit) : std::nullopt);
        Writer ow(kOpenReply);
        ow.u32(static_cast<std::uint32_t>(opened.device ? 0 : opened.systemError));
        if (!sendAll(fd, ow.finish(), replyTaken())) return nullptr;
        return std::move(opened.device);
    };
    if (!recvFrame(fd, type, p, kInfinite) || type != kOpen) return;
    std::unique_ptr<ScsiDevice> device = openFrom(p);
    if (!device) return;

    while (recvFrame(fd, type, p, kInfinite)) {
        Reader q(p);
        // The client closed its device and keeps the connection for another open.
        if (type == kClose) {
            device.reset();
            continue;
        }
        if (type == kOpen) {
            if (device || !(device = openFrom(p))) return;
            continue;
        }
        if (!device) return;
        ScsiDevice& dev = *device;
        if (type == kInquiry) {
            ScsiPortInquiry inq = dev.inquiryData();
            Writer w(kInquiryReply);
            w.u32(static_cast<std::uint32_t>(inq.systemError));
            w.u16(static_cast<std::uint32_t>(inq.buses.size()));
            for (const auto& b : inq.buses) {
                w.u8(static_cast<std::uint32_t>(b.bus));
                w.u16(static_cast<std::uint32_t>(b.units.size()));
                for (const auto& u : b.units) {
                    w.u8(static_cast<std::uint32_t>(u.unit.path));
                    w.u8(static_cast<std::uint32_t>(u.unit.target));
                    w.u8(static_cast<std::uint32_t>(u.unit.lun));
                    w.u8(u.claimed ? 1 : 0);
                    std::size_t n = std::min<std::size_t>(u.inquiry.size(), 0xFFFF);
                    w.u16(static_cast<std::uint32_t>(n));
                    w.bytes(u.inquiry.data(), n);
                }
            }
            if (!sendAll(fd, w.finish(), replyTaken())) return;
            continue;
        }
        if (type == kMiniport) {
            const int path = static_cast<int>(q.u8());
            const std::uint32_t length = q.u32();
            if (length > kMaxMiniportBuffer) return;
            std::vector<std::uint8_t> buffer;
            q.bytes(buffer, length);
            if (!q.ok()) return;
            const int error = dev.miniportControl(buffer, path);
            Writer w(kMiniportReply);
            w.u32(static_cast<std::uint32_t>(error));
            w.u32(static_cast<std::uint32_t>(buffer.size()));
            w.bytes(buffer.data(), buffer.size());
            if (!sendAll(fd, w.finish(), replyTaken())) return;
            continue;
        }
        if (type != kExecute) return;
        ScsiRequest req;
        req.unit.path = static_cast<int>(q.u8());
        req.unit.target = static_cast<int>(q.u8());
        req.unit.lun = static_cast<int>(q.u8());
        req.cdbLength = static_cast<std::uint8_t>(q.u8());
        std::vector<std::uint8_t> cdb, dataOut;
        if (req.cdbLength > req.cdb.size()) return;
        q.bytes(cdb, req.cdbLength);
        std::copy(cdb.begin(), cdb.end(), req.cdb.begin());
        req.direction = static_cast<ScsiDirection>(q.u8());
        std::uint32_t inLength = q.u32();
        std::uint32_t outLength = q.u32();
        if (inLength > kScsiMaxTransfer || outLength > kScsiMaxTransfer) return;
        q.bytes(dataOut, outLength);
        req.senseLength = q.u16();
        req.timeout = q.u32();
        if (!q.ok()) return;
        std::vector<std::uint8_t> dataIn(inLength);
        req.dataIn = dataIn;
        req.dataOut = dataOut;
        ScsiResult res = dev.execute(req);
        Writer w(kExecuteReply);
        w.u32(static_cast<std::uint32_t>(res.systemError));
        w.u8(res.status);
        w.u32(static_cast<std::uint32_t>(res.bytesMoved));
        std::size_t senseCount = std::min<std::size_t>(res.sense.size(), req.senseLength);
        w.u16(static_cast<std::uint32_t>(senseCount));
        w.bytes(res.sense.data(), senseCount);
        std::size_t dataCount = req.direction == ScsiDirection::In && !res.refused()
                                    ? std::min(res.bytesMoved, dataIn.size())
                                    : 0;
        w.u32(static_cast<std::uint32_t>(dataCount));
        w.bytes(dataIn.data(), dataCount);
        if (!sendAll(fd, w.finish(), replyTaken())) return;
    }
}

}  // namespace platform
