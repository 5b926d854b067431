// TCP and UDP over BSD sockets, host and service look-up, for the suite's socket layers.
//
// Failures are reported the way the suite's callers expect them: the operation returns -1
// (or an empty optional) and leaves an error number of the Windows Sockets numbering
// (10000 and above, see SocketError) in the calling thread's lastSocketError(), to be read
// right away. errno and resolver errors are mapped onto those numbers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// The system's socket error numbers that callers test and show a text for.
enum SocketError : int {
    kSocketOk = 0,
    kErrInterrupted = 10004,
    kErrBadHandle = 10009,
    kErrAccessDenied = 10013,
    kErrBadAddress = 10014,
    kErrInvalidArgument = 10022,
    kErrTooManySockets = 10024,
    kErrWouldBlock = 10035,
    kErrInProgress = 10036,
    kErrAlready = 10037,
    kErrNotSocket = 10038,
    kErrDestinationRequired = 10039,
    kErrMessageTooLong = 10040,
    kErrWrongProtocolType = 10041,
    kErrBadProtocolOption = 10042,
    kErrProtocolNotSupported = 10043,
    kErrSocketTypeNotSupported = 10044,
    kErrOperationNotSupported = 10045,
    kErrProtocolFamilyNotSupported = 10046,
    kErrAddressFamilyNotSupported = 10047,
    kErrAddressInUse = 10048,
    kErrAddressNotAvailable = 10049,
    kErrNetworkDown = 10050,
    kErrNetworkUnreachable = 10051,
    kErrNetworkReset = 10052,
    kErrConnectionAborted = 10053,
    kErrConnectionReset = 10054,
    kErrNoBufferSpace = 10055,
    kErrAlreadyConnected = 10056,
    kErrNotConnected = 10057,
    kErrShutDown = 10058,
    kErrTooManyReferences = 10059,
    kErrTimedOut = 10060,
    kErrConnectionRefused = 10061,
    kErrLoop = 10062,
    kErrNameTooLong = 10063,
    kErrHostDown = 10064,
    kErrHostUnreachable = 10065,
    kErrNotEmpty = 10066,
    kErrQuota = 10069,
    kErrStale = 10070,
    kErrRemote = 10071,
    kErrSystemCallFailed = 10107,  // an errno with no counterpart of its own
    kErrHostNotFound = 11001,
    kErrTryAgain = 11002,
    kErrNoRecovery = 11003,
    kErrNoData = 11004,
};

// The calling thread's last socket error number (0 when none was set).
int lastSocketError();
void setLastSocketError(int code);
// Mapping used by every operation; exposed for callers that make their own system calls.
int socketErrorFromErrno(int err);
int socketErrorFromResolver(int gaiCode, int err);
// A short English description of a socket error number ("Connection refused"); empty for
// a number that is not a socket error.
std::string socketErrorText(int code);

// An IPv4 address, bytes in the order they are written ("127.0.0.1" is {127,0,0,1}).
struct IpAddress {
    std::array<std::uint8_t, 4> bytes{};

    static IpAddress loopback() { return IpAddress{{127, 0, 0, 1}}; }
    static IpAddress any() { return IpAddress{}; }
    // Strictly a dotted quad of decimal numbers 0-255.
    static std::optional<IpAddress> parse(std::string_view dotted);
    std::string toString() const;
    bool operator==(const IpAddress&) const = default;
};

// ---- services file -------------------------------------------------------------------

struct ServiceEntry {
    std::string name;
    int port = 0;  // host order
    std::string protocol;
    std::vector<std::string> aliases;
};

// The services file that look-ups read: setting KX_SERVICES_FILE, default /etc/services.
std::string servicesFilePath();
// The first entry whose name or alias is `name` (letter case ignored) and, unless
// `protocol` is empty, whose protocol is `protocol` (letter case ignored). A missing entry
// or unreadable file sets kErrNoData.
std::optional<ServiceEntry> findService(std::string_view name, std::string_view protocol = {});
// Why findService() finds no entry: the services file that cannot be read and its reason, or
// the file with no such entry, or the line of an entry of that name that gives no usable port.
std::string serviceProblem(std::string_view name, std::string_view protocol);
// The same over a services file given as text (lines "name port/proto [aliases] [# ...]").
std::optional<ServiceEntry> findServiceIn(std::string_view servicesText, std::string_view name,
                                          std::string_view protocol = {});

// ---- hosts ---------------------------------------------------------------------------

struct HostEntry {
    std::string officialName;
    std::vector<IpAddress> addresses;  // at least one
};

// A hosts file read before the system's resolver (setting KX_HOSTS_FILE; none by default):
// lines "address name [aliases]". A name's look-up takes the first name of the first line
// naming it and the addresses of every line naming it; an address's the first line with it.
std::string hostsFilePath();
// The local host's name (as the system gives it).
std::optional<std::string> localHostName();
// Forward look-up of a name (a dotted address answers itself). Failure: kErrHostNotFound,
// kErrTryAgain, kErrNoRecovery or kErrNoData.
std::optional<HostEntry> lookUpHostByName(std::string_view name);
// Reverse look-up: the official name of an address, with its addresses. An address without
// a name fails with kErrHostNotFound.
std::optional<HostEntry> lookUpHostByAddress(const IpAddress& address);

// ---- sockets -------------------------------------------------------------------------

using Socket = int;
constexpr Socket kInvalidSocket = -1;

enum class SocketKind { stream, datagram };

// Each returns the socket or kInvalidSocket; 0/false on failure, with lastSocketError().
// Stream sockets, opened or accepted, send without delay (TCP_NODELAY).
Socket openSocket(SocketKind kind);
bool closeSocket(Socket s);
// Ends both directions of a connected socket without closing it: a thread blocked reading it
// sees the end.
bool shutdownSocket(Socket s);
// Binds to any local address (or `address`) on `port` (0: a free one, see localPort).
[[nodiscard]] bool bindSocket(Socket s, int port, const IpAddress& address = IpAddress::any());
[[nodiscard]] bool listenOn(Socket s, int backlog);
[[nodiscard]] bool setKeepAlive(Socket s, bool on);
[[nodiscard]] bool setReuseAddress(Socket s, bool on);
[[nodiscard]] bool setLinger(Socket s, bool on, int seconds);
// The sizes of the socket's receive and send buffers (the system may round them up).
[[nodiscard]] bool setBufferSizes(Socket s, int receiveBytes, int sendBytes);
// Blocking connect to address:port.
[[nodiscard]] bool connectSocket(Socket s, const IpAddress& address, int port);
// Accepts one connection; `peer` gets the peer's address.
Socket acceptConnection(Socket listening, IpAddress* peer = nullptr);

// One receive of at most `capacity` bytes: count, 0 when the peer has closed, -1 on error.
long receiveSome(Socket s, void* buffer, std::size_t capacity);
// One send: count sent or -1.
[[nodiscard]] long sendSome(Socket s, const void* data, std::size_t length);
// Sends until everything is out: `length`, or -1 at the first failing send.
[[nodiscard]] long sendAll(Socket s, const void* data, std::size_t length);
// The same, but the time spent waiting for the peer to make room is taken from `budgetMs`
// (milliseconds of the platform clock): once it is used up the send fails with kErrTimedOut. A peer that
// reads nothing cannot hold the sender for longer than the budget, however the data is cut
// into sends.
[[nodiscard]] long sendAllWithin(Socket s, const void* data, std::size_t length, long& budgetMs);
// One datagram to address:port: count sent or -1.
[[nodiscard]] long sendDatagram(Socket s, const void* data, std::size_t length, const IpAddress& address,
                  int port);
// Waits until `s` has data (or a connection to accept, or the peer closed): 1 ready,
// 0 time-out, -1 error. timeoutMs < 0 waits without limit.
int waitReadable(Socket s, long timeoutMs);
// The same as a wait on the platform clock, for the waits that a rule of the program times
// (an idle limit): the time-out passes as the clock moves. timeoutMs < 0 waits without limit.
int waitReadableOnClock(Socket s, long timeoutMs);

// Whether the peer has ended the connection (closed it, or shut down its sending side) or
// the connection failed; data it sent before that, not yet read, does not count. Never waits.
[[nodiscard]] bool peerHasEnded(Socket s);

std::optional<IpAddress> peerAddress(Socket s);
// The official host name of the connected peer (reverse look-up of its address).
std::optional<std::string> peerHostName(Socket s);
// The local port a socket is bound to, or -1.
int localPort(Socket s);

// ---- conveniences built from the above ----------------------------------------------

// A listening TCP socket on `port` with the options the suite's servers use (keep-alive
// off, address reuse on, linger 10 s).
Socket listenTcp(int port, int backlog = 32);
// Resolves `host` (name or dotted address) and connects to its first address.
Socket connectTcp(std::string_view host, int port);
// A TCP port that was free on every address a moment ago, for a server about to be started
// elsewhere; or -1. It is taken below the system's range for outgoing connections, so that
// no client's connection takes it meanwhile, at random, so that two callers at once
// seldom pick the same one.
int freeLoopbackPort();

}  // namespace platform::net
