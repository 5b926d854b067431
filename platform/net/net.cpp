/*
 * Wraps IPv4 sockets, name look-ups and the services and hosts files for the rest of the program.
 * Failures come back as false, -1, kInvalidSocket or an empty optional, with the reason left in a
 * per-thread error number translated from errno or the resolver. Name look-ups try the hosts file
 * before the system. Timed waits run on the platform clock in short polls, and the calls that
 * accept or read re-arm the socket's notifier afterwards.
 */
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/net/notifier_hooks.h"
#include "platform/base/ascii_text.h"

namespace platform::net {

namespace {
// The longest single poll of a wait on the platform clock: a test clock moved meanwhile is
// seen at the latest after it.
constexpr platform::Millis kPollSliceMs = 1000;
}  // namespace

namespace {

// Successful calls do not reset it, and a call that succeeds may leave the code of an inner step
// that failed. Read it only straight after a call has reported failure.
thread_local int t_lastError = 0;

bool fail(int code) {
    t_lastError = code;
    return false;
}

// Reads errno, so it has to come directly after the failing system call, before anything else can
// overwrite it.
bool failErrno() { return fail(socketErrorFromErrno(errno)); }

sockaddr_in toSockaddr(const IpAddress& a, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    // The address bytes are already in network order and are copied as they are; the port is a
    // number and needs htons.
    std::memcpy(&sa.sin_addr.s_addr, a.bytes.data(), 4);
    return sa;
}

IpAddress fromSockaddr(const sockaddr_in& sa) {
    IpAddress a;
    std::memcpy(a.bytes.data(), &sa.sin_addr.s_addr, 4);
    return a;
}

using platform::iequals;

}  // namespace

int lastSocketError() { return t_lastError; }
void setLastSocketError(int code) { t_lastError = code; }

int socketErrorFromErrno(int err) {
    switch (err) {
        case 0: return 0;
        case EINTR: return kErrInterrupted;
        case EBADF: case ENOTSOCK: return kErrNotSocket;
        case EACCES: case EPERM: return kErrAccessDenied;
        case EFAULT: return kErrBadAddress;
        case EINVAL: return kErrInvalidArgument;
        case EMFILE: case ENFILE: return kErrTooManySockets;
        // EWOULDBLOCK has the same value on Linux, so a case for it here would be a duplicate and
        // not compile.
        case EAGAIN: return kErrWouldBlock;
        case EINPROGRESS: return kErrInProgress;
        case EALREADY: return kErrAlready;
        case EDESTADDRREQ: return kErrDestinationRequired;
        case EMSGSIZE: return kErrMessageTooLong;
        case EPROTOTYPE: return kErrWrongProtocolType;
        case ENOPROTOOPT: return kErrBadProtocolOption;
        case EPROTONOSUPPORT: return kErrProtocolNotSupported;
        case ESOCKTNOSUPPORT: return kErrSocketTypeNotSupported;
        case EOPNOTSUPP: return kErrOperationNotSupported;
        case EPFNOSUPPORT: return kErrProtocolFamilyNotSupported;
        case EAFNOSUPPORT: return kErrAddressFamilyNotSupported;
        case EADDRINUSE: return kErrAddressInUse;
        case EADDRNOTAVAIL: return kErrAddressNotAvailable;
        case ENETDOWN: return kErrNetworkDown;
        case ENETUNREACH: return kErrNetworkUnreachable;
        case ENETRESET: return kErrNetworkReset;
        case ECONNABORTED: return kErrConnectionAborted;
        // A send to a peer that has gone shows as a reset, as it does on the original.
        case ECONNRESET: case EPIPE: return kErrConnectionReset;
        case ENOBUFS: case ENOMEM: return kErrNoBufferSpace;
        case EISCONN: return kErrAlreadyConnected;
        case ENOTCONN: return kErrNotConnected;
        case ESHUTDOWN: return kErrShutDown;
        case ETOOMANYREFS: return kErrTooManyReferences;
        case ETIMEDOUT: return kErrTimedOut;
        case ECONNREFUSED: return kErrConnectionRefused;
        case ELOOP: return kErrLoop;
        case ENAMETOOLONG: return kErrNameTooLong;
        case EHOSTDOWN: return kErrHostDown;
        case EHOSTUNREACH: return kErrHostUnreachable;
        case ENOTEMPTY: return kErrNotEmpty;
        case EDQUOT: return kErrQuota;
        case ESTALE: return kErrStale;
        case EREMOTE: return kErrRemote;
        // An errno without a case keeps no trace of its value here; add a case where callers must
        // tell it apart.
        default: return kErrSystemCallFailed;
    }
}

// err counts for EAI_SYSTEM alone, where the resolver leaves the reason in errno; callers pass
// errno directly after the resolver call.
int socketErrorFromResolver(int gaiCode, int err) {
    switch (gaiCode) {
        case 0: return 0;
        case EAI_NONAME: return kErrHostNotFound;
        case EAI_AGAIN: return kErrTryAgain;
        case EAI_FAIL: return kErrNoRecovery;
#ifdef EAI_NODATA
        // This code and the next are not part of POSIX, hence the guards.
        case EAI_NODATA: return kErrNoData;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY: return kErrNoData;
#endif
        case EAI_FAMILY: return kErrAddressFamilyNotSupported;
        case EAI_MEMORY: return kErrNoBufferSpace;
        case EAI_SERVICE: return kErrNoData;
        case EAI_SOCKTYPE: return kErrSocketTypeNotSupported;
        case EAI_OVERFLOW: return kErrNameTooLong;
        case EAI_SYSTEM: return socketErrorFromErrno(err);
        default: return kErrNoRecovery;
    }
}

std::string socketErrorText(int code) {
    switch (code) {
        case kErrInterrupted: return "Interrupted function call";
        case kErrBadHandle: return "Bad file handle";
        case kErrAccessDenied: return "Permission denied";
        case kErrBadAddress: return "Bad address";
        case kErrInvalidArgument: return "Invalid argument";
        case kErrTooManySockets: return "Too many open sockets";
        case kErrWouldBlock: return "Resource temporarily unavailable";
        case kErrInProgress: return "Operation now in progress";
        case kErrAlready: return "Operation already in progress";
        case kErrNotSocket: return "Socket operation on non-socket";
        case kErrDestinationRequired: return "Destination address required";
        case kErrMessageTooLong: return "Message too long";
        case kErrWrongProtocolType: return "Protocol wrong type for socket";
        case kErrBadProtocolOption: return "Bad protocol option";
        case kErrProtocolNotSupported: return "Protocol not supported";
        case kErrSocketTypeNotSupported: return "Socket type not supported";
        case kErrOperationNotSupported: return "Operation not supported";
        case kErrProtocolFamilyNotSupported: return "Protocol family not supported";
        case kErrAddressFamilyNotSupported: return "Address family not supported by protocol family";
        case kErrAddressInUse: return "Address already in use";
        case kErrAddressNotAvailable: return "Cannot assign requested address";
        case kErrNetworkDown: return "Network is down";
        case kErrNetworkUnreachable: return "Network is unreachable";
        case kErrNetworkReset: return "Network dropped connection on reset";
        case kErrConnectionAborted: return "Software caused connection abort";
        case kErrConnectionReset: return "Connection reset by peer";
        case kErrNoBufferSpace: return "No buffer space available";
        case kErrAlreadyConnected: return "Socket is already connected";
        case kErrNotConnected: return "Socket is not connected";
        case kErrShutDown: return "Cannot send after socket shutdown";
        case kErrTooManyReferences: return "Too many references";
        case kErrTimedOut: return "Connection timed out";
        case kErrConnectionRefused: return "Connection refused";
        case kErrLoop: return "Too many levels of symbolic links";
        case kErrNameTooLong: return "Name too long";
        case kErrHostDown: return "Host is down";
        case kErrHostUnreachable: return "No route to host";
        case kErrNotEmpty: return "Directory not empty";
        case kErrQuota: return "Disk quota exceeded";
        case kErrStale: return "Stale file handle";
        case kErrRemote: return "Item is remote";
        case kErrSystemCallFailed: return "System call failure";
        case kErrHostNotFound: return "Host not found";
        case kErrTryAgain: return "Non-authoritative host not found";
        case kErrNoRecovery: return "This is a non-recoverable error";
        case kErrNoData: return "Valid name, no data record of requested type";
        // An unknown code gives an empty string, so a caller that prints the text should show the
        // number as well.
        default: return {};
    }
}

// Accepts exactly four decimal parts with nothing before, between or after them but the three
// dots. Short forms such as 10.1 are refused, and a leading zero does not mean octal: 010 is 10.
std::optional<IpAddress> IpAddress::parse(std::string_view s) {
    IpAddress a;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= s.size() || s[pos] != '.') return std::nullopt;
            ++pos;
        }
        unsigned v = 0;
        size_t digits = 0;
        // Up to four digits are read, so v stays at or below 9999 and cannot overflow; a fourth
        // digit then makes the part fail below.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < 4) {
            v = v * 10 + unsigned(s[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || v > 255) return std::nullopt;
        a.bytes[size_t(part)] = std::uint8_t(v);
    }
    if (pos != s.size()) return std::nullopt;
    return a;
}

std::string IpAddress::toString() const {
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

// ---- services file -------------------------------------------------------------------

std::string servicesFilePath() { return setting("KX_SERVICES_FILE", "/etc/services"); }

// Scans lines of the form "name port/protocol alias..." and returns the first that fits. Malformed
// lines are skipped without an error, so one bad line does not hide the good ones after it.
std::optional<ServiceEntry> findServiceIn(std::string_view text, std::string_view name,
                                          std::string_view protocol) {
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // The comment is cut before splitting, so words behind a # cannot pass for aliases.
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

        std::vector<std::string_view> words;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::strchr(" \t\r\f\v", line[i])) ++i;
            size_t start = i;
            while (i < line.size() && !std::strchr(" \t\r\f\v", line[i])) ++i;
            if (i > start) words.push_back(line.substr(start, i - start));
        }
        if (words.size() < 2) continue;
        auto slash = words[1].find('/');
        if (slash == std::string_view::npos || slash == 0) continue;
        std::string_view portText = words[1].substr(0, slash);
        std::string_view proto = words[1].substr(slash + 1);
        long port = 0;
        // At most five digits keep port at or below 99999 while it is built; the range test below
        // then drops 65536 and above.
        bool digits = !portText.empty() && portText.size() <= 5;
        for (char c : portText) {
            if (c < '0' || c > '9') digits = false;
            else port = port * 10 + (c - '0');
        }
        if (!digits || port > 65535 || proto.empty()) continue;
        // An empty protocol accepts the first entry of that name, whichever protocol it has.
        if (!protocol.empty() && !iequals(proto, protocol)) continue;
        bool match = iequals(words[0], name);
        // The words from the third on are aliases; the second is the port and is not compared. The
        // entry carries the line's first word as its name even when an alias matched.
        for (size_t w = 2; w < words.size() && !match; ++w) match = iequals(words[w], name);
        if (!match) continue;

        ServiceEntry e;
        e.name = std::string(words[0]);
        e.port = int(port);
        e.protocol = std::string(proto);
        for (size_t w = 2; w < words.size(); ++w) e.aliases.emplace_back(words[w]);
        return e;
    }
    t_lastError = kErrNoData;
    return std::nullopt;
}

std::optional<ServiceEntry> findService(std::string_view name, std::string_view protocol) {
    std::string text;
    if (name.empty() || !readFile(servicesFilePath(), text)) {
        t_lastError = kErrNoData;
        return std::nullopt;
    }
    return findServiceIn(text, name, protocol);
}

// Explains a look-up that has failed, so call it after findService: it reads the file again and
// looks for a line that starts with the name but gives no usable port. For "web 80/udp" and a
// wanted tcp it quotes that line with its number; otherwise it says that there is no entry.
std::string serviceProblem(std::string_view name, std::string_view protocol) {
    const std::string path = servicesFilePath();
    std::string text;
    // Reset so that the message does not report an error left by some earlier call.
    errno = 0;
    if (!readFile(path, text)) return "the services file " + path + " cannot be read: " + std::strerror(errno);
    std::size_t lineNo = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Without a # find gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        const std::string_view first = trim(line).substr(0, trim(line).find_first_of(" \t\r\f\v"));
        // Reuses the real parser on this one line, so both agree on what a good entry is. A miss
        // in there also sets the thread's last error.
        if (!iequals(first, name) || findServiceIn(line, name, protocol)) continue;
        return "the services file " + path + " line " + std::to_string(lineNo) + ": \"" + std::string(trim(line)) +
               "\" gives no " + std::string(protocol) + " port (name port/" + std::string(protocol) + ")";
    }
    return "the services file " + path + " has no \"" + std::string(name) + "\" " + std::string(protocol) + " entry";
}

// ---- hosts ---------------------------------------------------------------------------

std::optional<std::string> localHostName() {
    char buf[256];
    if (gethostname(buf, sizeof buf) != 0) {
        failErrno();
        return std::nullopt;
    }
    // A name cut off to fit the buffer may come back without its terminator.
    buf[sizeof buf - 1] = '\0';
    return std::string(buf);
}

std::string hostsFilePath() { return setting("KX_HOSTS_FILE", ""); }

namespace {

// The hosts file's entry for a name (its first name or an alias, letter case ignored): the
// first naming line's first name, with the address of every line that names it, as the
// system's resolver gives them all; or for an address: its first line's. nullopt when there
// is no file or no such line.
std::optional<HostEntry> hostsFileEntry(std::string_view name, const IpAddress* address) {
    const std::string path = hostsFilePath();
    std::string text;
    if (path.empty() || !readFile(path, text)) return std::nullopt;
    std::optional<HostEntry> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string dotted, first;
        if (!(words >> dotted >> first)) continue;
        auto a = IpAddress::parse(dotted);
        // An IPv6 line does not parse as four decimal parts and is passed over here.
        if (!a) continue;
        if (address) {
            // For an address the first matching line decides, and the answer holds that one
            // address.
            if (*a == *address) return HostEntry{first, {*a}};
            continue;
        }
        // Starts with the line's first name and then draws the aliases from the stream; the first
        // match ends the line, so it adds its address once.
        for (std::string n = first;;) {
            if (iequals(n, name)) {
                // The official name is fixed by the first line that matches; later lines add
                // addresses only.
                if (!found) found = HostEntry{first, {}};
                if (std::find(found->addresses.begin(), found->addresses.end(), *a) == found->addresses.end())
                    found->addresses.push_back(*a);
                break;
            }
            if (!(words >> n)) break;
        }
    }
    return found;
}

}  // namespace

// A returned entry has at least one address: the hosts file adds one with a match, and an empty
// resolver result is turned into kErrNoData. connectTcp relies on this when it takes the first.
std::optional<HostEntry> lookUpHostByName(std::string_view name) {
    if (name.empty()) {
        t_lastError = kErrHostNotFound;
        return std::nullopt;
    }
    // A dotted address is not searched for in the hosts file and goes straight to the resolver,
    // which reads it as a number.
    if (!IpAddress::parse(name))
        if (auto entry = hostsFileEntry(name, nullptr)) return entry;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from repeating an address for stream, datagram and
    // raw.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* res = nullptr;
    // getaddrinfo needs a terminated string, which a string_view does not promise.
    std::string n(name);
    int rc = getaddrinfo(n.c_str(), nullptr, &hints, &res);
    if (rc != 0) {
        t_lastError = socketErrorFromResolver(rc, errno);
        return std::nullopt;
    }
    HostEntry h;
    // The canonical name is set on the first result only; without it the name asked for stands in.
    h.officialName = (res && res->ai_canonname) ? res->ai_canonname : n;
    for (addrinfo* p = res; p; p = p->ai_next) {
        if (p->ai_family != AF_INET) continue;
        IpAddress a = fromSockaddr(*reinterpret_cast<sockaddr_in*>(p->ai_addr));
        bool seen = false;
        for (auto& x : h.addresses) seen = seen || x == a;
        if (!seen) h.addresses.push_back(a);
    }
    // The entry holds copies of the name and addresses by now, so the list can go.
    freeaddrinfo(res);
    if (h.addresses.empty()) {
        t_lastError = kErrNoData;
        return std::nullopt;
    }
    return h;
}

std::optional<HostEntry> lookUpHostByAddress(const IpAddress& address) {
    if (auto entry = hostsFileEntry({}, &address)) return entry;
    sockaddr_in sa = toSockaddr(address, 0);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name an error; otherwise the dotted text would come
    // back as if it were a host name.
    int rc = getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr,
                         0, NI_NAMEREQD);
    if (rc != 0) {
        t_lastError = socketErrorFromResolver(rc, errno);
        return std::nullopt;
    }
    HostEntry h;
    h.officialName = host;
    // The name's own look-up gives the official name when the reverse answer is an alias.
    if (auto fwd = lookUpHostByName(host)) h.officialName = fwd->officialName;
    // Just the address asked for is listed, even if the forward look-up found more.
    h.addresses.push_back(address);
    return h;
}

// ---- sockets -------------------------------------------------------------------------

namespace {
// Requests and replies are short and answered at once: without this, a reply sent in more
// than one write waits for the peer's delayed acknowledgement (tens of milliseconds).
void noDelay(int s) {
    int on = 1;
    (void)::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
}  // namespace

Socket openSocket(SocketKind kind) {
    int type = kind == SocketKind::stream ? SOCK_STREAM : SOCK_DGRAM;
    // Setting close-on-exec in the same call leaves no moment in which a program started from
    // another thread could inherit the socket.
    int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) {
        failErrno();
        return kInvalidSocket;
    }
    if (kind == SocketKind::stream) noDelay(s);
    return s;
}

bool closeSocket(Socket s) {
    // Done while the number still belongs to this socket; after the close the system may hand the
    // same number to a new one.
    detail::forgetWatchedSocket(s);
    if (::close(s) != 0) return failErrno();
    return true;
}

bool shutdownSocket(Socket s) {
    // Ends both directions but keeps the descriptor, so closeSocket is still needed.
    if (::shutdown(s, SHUT_RDWR) != 0) return failErrno();
    return true;
}

bool bindSocket(Socket s, int port, const IpAddress& address) {
    // Port 0 is allowed and lets the system choose; localPort then tells which one it took. The
    // test also keeps toSockaddr from cutting the number to 16 bits, where 65537 would become 1.
    if (port < 0 || port > 65535) return fail(kErrInvalidArgument);
    sockaddr_in sa = toSockaddr(address, port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return failErrno();
    return true;
}

bool listenOn(Socket s, int backlog) {
    if (::listen(s, backlog) != 0) return failErrno();
    return true;
}

namespace {
bool setIntOption(Socket s, int level, int name, int value) {
    if (::setsockopt(s, level, name, &value, sizeof value) != 0) return failErrno();
    return true;
}
}  // namespace

bool setKeepAlive(Socket s, bool on) { return setIntOption(s, SOL_SOCKET, SO_KEEPALIVE, on); }
bool setReuseAddress(Socket s, bool on) { return setIntOption(s, SOL_SOCKET, SO_REUSEADDR, on); }

bool setLinger(Socket s, bool on, int seconds) {
    linger l{};
    // With on set and seconds above 0 a close may block that long for unsent data; with 0 seconds
    // it drops the data and resets the connection.
    l.l_onoff = on ? 1 : 0;
    l.l_linger = seconds;
    if (::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) return failErrno();
    return true;
}

bool setBufferSizes(Socket s, int receiveBytes, int sendBytes) {
    // The send size is not tried when the receive size fails, so a false result can leave one of
    // the two changed.
    return setIntOption(s, SOL_SOCKET, SO_RCVBUF, receiveBytes) && setIntOption(s, SOL_SOCKET, SO_SNDBUF, sendBytes);
}

bool connectSocket(Socket s, const IpAddress& address, int port) {
    // Unlike bindSocket this refuses port 0, since there is no port 0 to connect to.
    if (port <= 0 || port > 65535) return fail(kErrAddressNotAvailable);
    sockaddr_in sa = toSockaddr(address, port);
    while (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // An interrupted connect must not be called again, as the attempt is still running and a
        // second call would report EALREADY. Every path through this body returns, so connect runs
        // once.
        if (errno == EINTR) {
            // The connect goes on in the background; wait for its outcome.
            pollfd p{s, POLLOUT, 0};
            while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
            int err = 0;
            socklen_t len = sizeof err;
            // Becoming writable only says that the attempt has ended; SO_ERROR says how, with 0
            // for connected. The reason comes in err and not in errno.
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return failErrno();
            if (err != 0) return fail(socketErrorFromErrno(err));
            return true;
        }
        return failErrno();
    }
    return true;
}

Socket acceptConnection(Socket listening, IpAddress* peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int s;
    do {
        s = ::accept4(listening, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    // Saved because the re-arm call may change errno before it is looked at.
    int err = errno;
    // After the accept, so that only a connection still waiting brings the next notice.
    detail::rearmWatchedSocket(listening, detail::kRearmAccept);
    if (s < 0) {
        t_lastError = socketErrorFromErrno(err);
        return kInvalidSocket;
    }
    noDelay(s);
    if (peer) *peer = fromSockaddr(sa);
    return s;
}

// Returns the bytes read, 0 when the peer has ended its side, or -1 with the last error set. It
// may read less than capacity, so a caller that needs a fixed length has to loop.
long receiveSome(Socket s, void* buffer, std::size_t capacity) {
    ssize_t n;
    do {
        n = ::recv(s, buffer, capacity, 0);
    } while (n < 0 && errno == EINTR);
    int err = errno;
    // Done after the read and also when the read failed, with errno saved beforehand.
    detail::rearmWatchedSocket(s, detail::kRearmRead);
    if (n < 0) {
        t_lastError = socketErrorFromErrno(err);
        return -1;
    }
    return long(n);
}

long sendSome(Socket s, const void* data, std::size_t length) {
    ssize_t n;
    do {
        // MSG_NOSIGNAL turns a send to a closed connection into EPIPE instead of a signal that
        // would end the process; it then shows as kErrConnectionReset.
        n = ::send(s, data, length, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        failErrno();
        return -1;
    }
    return long(n);
}

long sendAll(Socket s, const void* data, std::size_t length) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < length) {
        long n = sendSome(s, p + done, length - done);
        // Part of the data may already be out, and the count is not reported; after -1 the stream
        // has no known position and cannot simply be resumed.
        if (n < 0) return -1;
        done += std::size_t(n);
    }
    return long(length);
}

// Sends everything or gives up once budgetMs is used. The budget is passed by reference and
// reduced by the time waited, so several calls can share one limit: 500 ms with 200 spent waiting
// leaves 300 for the next call.
long sendAllWithin(Socket s, const void* data, std::size_t length, long& budgetMs) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < length) {
        ssize_t n;
        do {
            // MSG_DONTWAIT makes this one send non-blocking even on a blocking socket, so the time
            // is spent in the poll below, where it is counted.
            n = ::send(s, p + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n >= 0) {
            done += std::size_t(n);
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failErrno();
            return -1;
        }
        // Reached only when the socket takes no more, so data that fits at once goes out even with
        // a budget of 0.
        if (budgetMs <= 0) {
            fail(kErrTimedOut);
            return -1;
        }
        // Waited in slices of the platform clock, so that the budget passes as that clock moves.
        pollfd w{s, POLLOUT, 0};
        platform::Clock& clock = platform::clock();
        const platform::Millis before = clock.now();
        // The poll's length is capped at 1000 ms: with 2500 left the loop looks at the clock again
        // after a second at the latest. Whether it woke for room or for time is left to the next
        // send to find out.
        int rc = ::poll(&w, 1, int(std::min<platform::Millis>(clock.realSlice(budgetMs), kPollSliceMs)));
        if (rc < 0 && errno != EINTR) {
            failErrno();
            return -1;
        }
        // A clock that was set back counts as no time passed, so the budget cannot grow.
        budgetMs -= long(std::max<platform::Millis>(clock.now() - before, 0));
    }
    return long(length);
}

long sendDatagram(Socket s, const void* data, std::size_t length, const IpAddress& address,
                  int port) {
    // Checked before toSockaddr, which would cut a larger number to 16 bits.
    if (port <= 0 || port > 65535) {
        fail(kErrAddressNotAvailable);
        return -1;
    }
    sockaddr_in sa = toSockaddr(address, port);
    ssize_t n;
    do {
        n = ::sendto(s, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        failErrno();
        return -1;
    }
    return long(n);
}

// Waits like waitReadable but measures the limit on the platform clock, so moving a test clock
// ends the wait. A negative limit means no limit and bypasses the clock.
int waitReadableOnClock(Socket s, long timeoutMs) {
    if (timeoutMs < 0) return waitReadable(s, -1);
    platform::Clock& clock = platform::clock();
    const platform::Millis deadline = clock.now() + timeoutMs;
    for (;;) {
        const platform::Millis left = deadline - clock.now();
        // Once the deadline has passed, one last poll of 0 ms still picks up data that is already
        // there. A limit of 0 therefore makes a single check.
        const int rc = waitReadable(s, left <= 0 ? 0 : long(std::min<platform::Millis>(clock.realSlice(left), kPollSliceMs)));
        if (rc != 0 || left <= 0) return rc;
    }
}

// Answers 1 for ready, 0 for the time being up and -1 for an error. Ready includes a hang-up or
// socket error, which the following receive then reports.
int waitReadable(Socket s, long timeoutMs) {
    pollfd p{s, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs < 0 ? -1 : int(timeoutMs));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        failErrno();
        return -1;
    }
    // poll itself succeeds for a descriptor that is not open and flags it in revents, so this must
    // be told apart from real readiness.
    if (rc > 0 && (p.revents & POLLNVAL)) {
        fail(kErrNotSocket);
        return -1;
    }
    return rc > 0 ? 1 : 0;
}

bool peerHasEnded(Socket s) {
    // POLLRDHUP shows that the peer has stopped sending even while unread data is waiting, which a
    // plain read would return first. The timeout of 0 makes this a look and not a wait; a failing
    // poll counts as not ended.
    pollfd p{s, POLLRDHUP, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, 0);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::optional<IpAddress> peerAddress(Socket s) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        failErrno();
        return std::nullopt;
    }
    if (sa.sin_family != AF_INET) {
        fail(kErrAddressFamilyNotSupported);
        return std::nullopt;
    }
    return fromSockaddr(sa);
}

// Goes from the socket to its peer's address and on to a name, and gives nothing if either step
// fails. The look-up may ask the system's resolver and so can block.
std::optional<std::string> peerHostName(Socket s) {
    auto a = peerAddress(s);
    if (!a) return std::nullopt;
    auto h = lookUpHostByAddress(*a);
    if (!h) return std::nullopt;
    return h->officialName;
}

int localPort(Socket s) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        failErrno();
        return -1;
    }
    // Converted to host order, and known even when bindSocket was given port 0.
    return ntohs(sa.sin_port);
}

Socket listenTcp(int port, int backlog) {
    Socket s = openSocket(SocketKind::stream);
    if (s == kInvalidSocket) return s;
    // The steps run left to right and stop at the first failure. Address reuse has to be set
    // before the bind to have an effect on it, and the bind must come before listening on a chosen
    // port.
    if (!setKeepAlive(s, false) || !setReuseAddress(s, true) || !setLinger(s, true, 10) ||
        !bindSocket(s, port) || !listenOn(s, backlog)) {
        int err = t_lastError;
        ::close(s);
        t_lastError = err;
        return kInvalidSocket;
    }
    return s;
}

// Tries the first address of the host only; the others are not a fallback. The caller owns the
// returned socket.
Socket connectTcp(std::string_view host, int port) {
    auto h = lookUpHostByName(host);
    if (!h) return kInvalidSocket;
    Socket s = openSocket(SocketKind::stream);
    if (s == kInvalidSocket) return s;
    if (!connectSocket(s, h->addresses.front(), port)) {
        int err = t_lastError;
        ::close(s);
        t_lastError = err;
        return kInvalidSocket;
    }
    return s;
}

// Draws random ports from 10000 up to just below the range the system uses for outgoing
// connections, so that such a connection is unlikely to take the port before the caller binds it.
// The port is not reserved. Returns -1 when no socket can be bound.
int freeLoopbackPort() {
    // The system's range for outgoing connections (Linux's default when it cannot be read).
    int ephemeralLow = 32768;
    if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        int low = 0, high = 0;
        // A range starting at 2048 or lower is ignored and the default kept.
        if (std::fscanf(f, "%d %d", &low, &high) == 2 && low > 2048) ephemeralLow = low;
        std::fclose(f);
    }
    constexpr int kLowest = 10000;
    // Binds a trial socket and closes it again, answering the port it got, or -1 when the port is
    // in use.
    auto bindable = [](int port) {
        const Socket s = openSocket(SocketKind::stream);
        if (s == kInvalidSocket) return -1;
        const int bound = bindSocket(s, port) ? localPort(s) : -1;
        ::close(s);
        return bound;
    };
    // With the default of 32768 the draw covers 10000 to 32767. With no more than 100 ports below
    // the range it is skipped.
    if (ephemeralLow > kLowest + 100) {
        std::random_device random;
        std::uniform_int_distribution<int> pick(kLowest, ephemeralLow - 1);
        for (int attempt = 0; attempt < 64; ++attempt)
            if (const int port = bindable(pick(random)); port > 0) return port;
    }
    // Port 0 leaves the choice to the system, and localPort inside bindable tells the number.
    return bindable(0);
}

}  // namespace platform::net
