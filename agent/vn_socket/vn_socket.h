// The agent's socket layer: listen on a named service or a port, connect to a host by
// service name or port, accept and name the peer, receive once, send everything, close.
// Every failure is reported as WARNING "Socket error" (or as the step's own report) and
// returned as a small negative code. The library harnock exports the same operations.
#pragma once
#include <string>

#include "platform/base/clock.h"
#include "platform/base/sync.h"

namespace agent {

enum SocketResult {
    kSockLookupFailed = -1,  // sockets not started, unknown service, host or peer not resolved
    kSockCreateFailed = -2,  // socket could not be made, or accept failed
    kSockOptionFailed = -3,  // socket option (create) or unknown host (connect)
    kSockBindFailed = -4,    // bind (create) or connect (connect)
    kSockListenFailed = -5,
};

constexpr int kListenBacklog = 32;
constexpr int kLingerSeconds = 10;
constexpr int kFirstFreePort = 1025;
constexpr int kLastFreePort = 4999;
constexpr int kPeerAddressChars = 16;

// The lock that serialises host and service look-ups; the agent sets its own at start-up,
// harnock runs without one (its callers serialise look-ups themselves).
void setSocketLookupLock(platform::CriticalSection* lock);

// Starts sockets; 1 (there is nothing to start on this system, so it cannot fail).
int WSAStartUp();

// A stream socket listening on the service's port when `protocol` is exactly "tcp",
// otherwise a bound datagram socket. The service is always looked up as a TCP service.
[[nodiscard]] int socketCreateByService(const std::string& service, const std::string& protocol);
// The same on a port; port 0 binds the first free port from 1025 to 4999 and stores it back.
[[nodiscard]] int socketCreateByPort(int& port, const std::string& protocol);
[[nodiscard]] int socketConnectByService(const std::string& host, const std::string& service);
[[nodiscard]] int socketConnectByPort(const std::string& host, int port);
// Accepts one connection: `address` gets the peer's dotted address, `peerName` its official
// host name. A peer whose address has no name is refused (-1) after `address` is filled.
[[nodiscard]] int socketAccept(int listening, std::string& peerName, std::string& address);
int socketClose(int s);
// One receive: the count, 0 when the peer has closed, or a negative value after a report.
[[nodiscard]] int socketRead(int s, char* buffer, int size);
// Sends until everything is out: the total, or a negative value after a report. A peer
// that takes nothing for sendDeadline() fails the send (and its connection ends with it).
int socketWrite(int s, const char* data, int length);
// The same with the waiting time taken from `budget`, for a reply sent in several writes
// that shares one deadline.
[[nodiscard]] int socketWriteWithin(int s, const char* data, int length, platform::Millis& budget);

// How long a send may wait for a peer that reads nothing ("KX_WAIT_AGENT_SEND").
constexpr platform::Millis kSendDeadlineMs = 60'000;
platform::Millis sendDeadline();

// "Error=%5d " and the system's text of a socket error number.
std::string socketErrorText(int code);

}  // namespace agent
