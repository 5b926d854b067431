/*
 * Builds and uses the agent's sockets in blocking steps that hand back either a usable socket
 * number or a negative code. A created socket goes from port look-up through openSocket to
 * prepare, and a connected one goes through connectTo; a step that fails after the socket exists
 * closes it before returning, so the caller owns a socket only when the result is not negative.
 * Failures pass through warn, or through servicePort's own report. Look-ups share one optional
 * lock, which must be set before threads begin to look up names if they are to be serialised.
 */
#include "agent/vn_socket/vn_socket.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>

#include "agent/vn_win/vn_win.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"

namespace agent {

namespace net = platform::net;

namespace {

std::atomic<platform::CriticalSection*> g_lookupLock{nullptr};

// Holds the look-up lock, when there is one, for one look-up and the copy of its result.
class LookupGuard {
public:
    // The pointer is read once and kept, so the destructor unlocks the same lock even if
    // setSocketLookupLock installs another in the meantime.
    LookupGuard() : lock_(g_lookupLock.load()) {
        if (lock_) lock_->lock();
    }
    ~LookupGuard() {
        if (lock_) lock_->unlock();
    }
    LookupGuard(const LookupGuard&) = delete;
    LookupGuard& operator=(const LookupGuard&) = delete;

private:
    platform::CriticalSection* lock_;
};

// A failure on a client's connection is the client's doing as often as not (a reset, a peer
// that reads nothing): it is counted for the client's host where the thread serves one.
int warn(const std::string& detail, const char* tag, int code) {
    std::string text;
    ReportClientEvent(text, "WARNING", "Socket error", detail, tag);
    return code;
}

std::string lastError() { return socketErrorText(net::lastSocketError()); }

std::optional<int> servicePort(const std::string& service) {
    std::optional<net::ServiceEntry> entry;
    {
        // The inner scope ends the lock before the failure is reported, so reporting never runs
        // with the look-up lock held.
        LookupGuard g;
        entry = net::findService(service, "tcp");
    }
    if (!entry) {
        ReportMessage("WARNING", "",
                      "Cannot find service: " + service + ", error=" + lastError(),
                      "getservbyname()");
        return std::nullopt;
    }
    return entry->port;
}

// Options, bind and listen of a new socket; 0 or the failure code (socket closed). With
// `firstFree` the socket takes the first free port of the range, and `port` says which once
// all went well; a stream socket gets its options first so that they hold for that port.
int prepare(net::Socket s, bool stream, int& port, bool firstFree, const char* tag) {
    // The chain stops at the first option that fails, so the error read next belongs to that
    // option. Datagram sockets skip all three.
    if (stream && (!net::setKeepAlive(s, false) || !net::setReuseAddress(s, true) ||
                   !net::setLinger(s, true, kLingerSeconds))) {
        // The error text is taken before closeSocket, because closing can overwrite the last error
        // number. The bind and listen failures below keep the same order.
        std::string e = lastError();
        net::closeSocket(s);
        return warn("setsockopt(): " + e, tag, kSockOptionFailed);
    }
    bool bound = false;
    int at = port;
    if (!firstFree) {
        bound = net::bindSocket(s, at);
    } else {
        // Ports are tried in ascending order until one binds: with 1025 and 1026 taken, `at`
        // becomes 1027. If the whole range is taken, the error reported is that of the last
        // attempt.
        for (int p = kFirstFreePort; p <= kLastFreePort && !bound; ++p)
            if (net::bindSocket(s, p)) {
                bound = true;
                at = p;
            }
    }
    if (!bound) {
        std::string e = lastError();
        net::closeSocket(s);
        return warn("bind(): " + e, tag, kSockBindFailed);
    }
    if (stream && !net::listenOn(s, kListenBacklog)) {
        std::string e = lastError();
        net::closeSocket(s);
        return warn("listen(): " + e, tag, kSockListenFailed);
    }
    // Written only after bind and listen have succeeded, so on a failure the caller's port keeps
    // its old value, 0 included.
    port = at;
    return 0;
}

// Gives the first address of the host. A failure is already reported here, so the caller only
// closes its socket and returns the code.
std::optional<net::IpAddress> resolveHost(const std::string& host, const char* tag) {
    std::optional<net::HostEntry> entry;
    {
        LookupGuard g;
        entry = net::lookUpHostByName(host);
    }
    // An entry without addresses counts as unresolved, since front() needs at least one.
    if (!entry || entry->addresses.empty()) {
        warn("gethostbyname(): " + lastError(), tag, kSockOptionFailed);
        return std::nullopt;
    }
    return entry->addresses.front();
}

// A non-empty `failure` replaces the system's error text in the report of a refused connection.
// The socket is opened before the host is resolved, so both later failure paths have to close it.
int connectTo(const std::string& host, int port, const char* tag, const std::string& failure) {
    net::Socket s = net::openSocket(net::SocketKind::stream);
    if (s == net::kInvalidSocket) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "socket(): %s", lastError().c_str());
        return warn(buf, tag, kSockCreateFailed);
    }
    auto address = resolveHost(host, tag);
    if (!address) {
        net::closeSocket(s);
        return kSockOptionFailed;
    }
    if (!net::connectSocket(s, *address, port)) {
        std::string detail = failure.empty() ? "connect(): " + lastError() : failure;
        net::closeSocket(s);
        return warn(detail, tag, kSockBindFailed);
    }
    return s;
}

}  // namespace

std::string socketErrorText(int code) {
    // The number is padded to five places, so code 111 gives "Error=  111 ". The system's text
    // after it is cut to 128 characters.
    char head[32];
    std::snprintf(head, sizeof head, "Error=%5d ", code);
    std::string text = net::socketErrorText(code);
    if (text.size() > 128) text.resize(128);
    return head + text;
}

void setSocketLookupLock(platform::CriticalSection* lock) { g_lookupLock = lock; }

int WSAStartUp() { return 1; }

int socketCreateByService(const std::string& service, const std::string& protocol) {
    const char* tag = "VN_SOCKET: socketCreateByService";
    if (!WSAStartUp()) return kSockLookupFailed;
    auto port = servicePort(service);
    if (!port) return kSockLookupFailed;
    const bool stream = protocol == "tcp";
    net::Socket s = net::openSocket(stream ? net::SocketKind::stream : net::SocketKind::datagram);
    if (s == net::kInvalidSocket) return warn("socket(): " + lastError(), tag, kSockCreateFailed);
    int rc = prepare(s, stream, *port, false, tag);
    // On a negative rc prepare has already closed the socket, so nothing is left to release here.
    return rc < 0 ? rc : s;
}

int socketCreateByPort(int& port, const std::string& protocol) {
    const char* tag = "VN_SOCKET: socketCreateByPort";
    if (!WSAStartUp()) return kSockLookupFailed;
    {
        // The host's own entry is only tested for existence: a machine that cannot resolve its own
        // name gets no socket, but the address found is not used for binding.
        std::optional<net::HostEntry> local;
        {
            LookupGuard g;
            auto name = net::localHostName();
            if (name) {
                // The name ends at its first control character, so "host1" followed by a line feed
                // is looked up with end = 5. The unsigned cast keeps bytes from 128 up from
                // counting as negative and cutting the name short.
                std::size_t end = 0;
                while (end < name->size() && static_cast<unsigned char>((*name)[end]) >= 32) ++end;
                local = net::lookUpHostByName(name->substr(0, end));
            }
        }
        if (!local) return warn("gethostbyname(): " + lastError(), tag, kSockLookupFailed);
    }
    const bool stream = protocol == "tcp";
    net::Socket s = net::openSocket(stream ? net::SocketKind::stream : net::SocketKind::datagram);
    if (s == net::kInvalidSocket) return warn("socket(): " + lastError(), tag, kSockCreateFailed);
    // A port of 0 selects the scan for a free port, and prepare stores the port found through the
    // reference.
    int rc = prepare(s, stream, port, port == 0, tag);
    return rc < 0 ? rc : s;
}

int socketConnectByService(const std::string& host, const std::string& service) {
    const char* tag = "VN_SOCKET: socketConnectByService";
    if (!WSAStartUp()) return kSockLookupFailed;
    auto port = servicePort(service);
    if (!port) return kSockLookupFailed;
    return connectTo(host, *port, tag,
                     "Unable to connect to " + host + " (" + service +
                         ") - service unavailable");
}

int socketConnectByPort(const std::string& host, int port) {
    if (!WSAStartUp()) return kSockLookupFailed;
    return connectTo(host, port, "VN_SOCKET: socketConnectByPort", "");
}

int socketAccept(int listening, std::string& peerName, std::string& address) {
    const char* tag = "VN_SOCKET: socketAccept";
    net::IpAddress peer;
    net::Socket s = net::acceptConnection(listening, &peer);
    if (s == net::kInvalidSocket) return warn("accept(): " + lastError(), tag, kSockCreateFailed);
    // Set before the name look-up, so the caller can still say who was refused when that fails.
    address = peer.toString();
    std::optional<net::HostEntry> entry;
    {
        LookupGuard g;
        entry = net::lookUpHostByAddress(peer);
    }
    if (!entry) {
        std::string e = lastError();
        net::closeSocket(s);
        return warn("gethostbyaddr(): " + e, tag, kSockLookupFailed);
    }
    peerName = entry->officialName;
    return s;
}

int socketClose(int s) {
    net::closeSocket(s);
    return 0;
}

int socketRead(int s, char* buffer, int size) {
    // Returns before the cast below, which would turn a negative size into a huge one.
    if (size <= 0) return 0;
    long n = net::receiveSome(s, buffer, static_cast<std::size_t>(size));
    if (n < 0) return warn("socketRead(): " + lastError(), "VN_SOCKET: socketRead", -1);
    return static_cast<int>(n);
}

platform::Millis sendDeadline() { return platform::waitSetting("AGENT_SEND", kSendDeadlineMs); }

int socketWrite(int s, const char* data, int length) {
    // Each call starts with a full deadline; replies made of several writes use socketWriteWithin
    // to share one.
    platform::Millis budget = sendDeadline();
    return socketWriteWithin(s, data, length, budget);
}

int socketWriteWithin(int s, const char* data, int length, platform::Millis& budget) {
    if (length <= 0) return 0;
    long left = static_cast<long>(budget);
    const long n = net::sendAllWithin(s, data, static_cast<std::size_t>(length), left);
    // Stored back on success and failure alike. If a first write uses 20000 of 60000 ms, the next
    // one on the same budget may wait 40000.
    budget = left;
    if (n < 0) {
        // Read once, before any report can change it, and then used for both the choice and the
        // text.
        const int error = net::lastSocketError();
        if (error == net::kErrTimedOut)
            warn("socketWrite(): the peer took nothing for " + std::to_string(sendDeadline() / 1000) +
                     " s; connection closed",
                 "VN_SOCKET: socketWrite", -1);
        else
            warn("socketWrite(): " + socketErrorText(error), "VN_SOCKET: socketWrite", -1);
        return -1;
    }
    return static_cast<int>(n);
}

}  // namespace agent
