/*
 * Opens client and server sockets and moves bytes over them, turning each failure into a stored
 * text and a negative result. Both connect calls end in one shared routine that looks up the host,
 * opens the socket and asks for the peer's name. Both create calls open a socket, bind it and pass
 * it to a common last step, which records it as the own socket. Connected sockets belong to the
 * caller, who passes them back for reading, writing and closing.
 */
#include "window/link/tcp_socket.h"

#include <fcntl.h>
#include <unistd.h>

namespace kxwin {

namespace net = platform::net;

namespace {
std::string cut(std::string s) {
    if (s.size() > CTcpSocket::kTextLimit) s.resize(CTcpSocket::kTextLimit);
    return s;
}

// Socket 0 means "none" to every caller; a process started with its standard input closed
// could be handed descriptor 0, so such a socket moves to another number.
net::Socket notZero(net::Socket s) {
    if (s != 0) return s;
    // The duplicate gets the lowest free descriptor from 1 up. If there is none, the result is the
    // invalid socket, so callers treat it like a failed open.
    int moved = fcntl(s, F_DUPFD_CLOEXEC, 1);
    ::close(s);
    return moved >= 0 ? moved : net::kInvalidSocket;
}
}  // namespace

CTcpSocket::CTcpSocket() = default;

CTcpSocket::~CTcpSocket() {
    // Only the socket from a create call is closed here; a connected socket stays open until its
    // holder closes it.
    if (m_ownSocket > 0) net::closeSocket(m_ownSocket);
}

// Records the text, closes a half-made socket without losing the error number, and gives -1.
int CTcpSocket::fail(const char* text, SOCKET closeFirst) {
    // The text stays until the next failure replaces it, since no success clears it. Judge a call
    // by its result, not by this text.
    m_errorText = text;
    if (closeFirst > 0) {
        // Closing can overwrite the error number, so it is saved first and put back afterwards.
        int err = net::lastSocketError();
        net::closeSocket(closeFirst);
        net::setLastSocketError(err);
    }
    return -1;
}

std::optional<net::ServiceEntry> CTcpSocket::GetServiceByName(const std::string& service) {
    return net::findService(service);
}

CTcpSocket::SOCKET CTcpSocket::ConnectByService(const std::string& host,
                                                const std::string& service) {
    auto entry = GetServiceByName(service);
    if (!entry) return fail("getservbyname(): Check 'services' file for proper entries.");
    return connectTo(host, entry->port, "socket(): Cannot create socket");
}

CTcpSocket::SOCKET CTcpSocket::ConnectByPort(const std::string& host, int port) {
    return connectTo(host, port, "socket()");
}

CTcpSocket::SOCKET CTcpSocket::connectTo(const std::string& host, int port,
                                         const char* socketFailText) {
    // A dotted address is first looked up by address; a name, or an address without a name,
    // by name.
    std::optional<net::HostEntry> entry;
    if (auto dotted = net::IpAddress::parse(host)) entry = net::lookUpHostByAddress(*dotted);
    if (!entry) entry = net::lookUpHostByName(host);
    if (!entry || entry->addresses.empty()) {
        m_errorText = "getservbyaddr()";
        return -2;
    }
    SOCKET s = notZero(net::openSocket(net::SocketKind::stream));
    if (s == net::kInvalidSocket) return fail(socketFailText);
    // Only the first address of the host is tried, even when the lookup gives several.
    const net::IpAddress peer = entry->addresses.front();
    if (!net::connectSocket(s, peer, port)) {
        // The -1 from this call is dropped on purpose: it records the text and closes the socket,
        // and the caller gets -3.
        fail("connect(): Cannot connect to host", s);
        return -3;
    }
    m_peerAddress = cut(peer.toString());
    auto name = net::lookUpHostByAddress(peer);
    if (!name) {
        // The caller gets no socket for a -4, so it must not stay open.
        fail("gethostbyaddr()", s);
        return -4;
    }
    m_peerHostName = cut(name->officialName);
    return s;
}

CTcpSocket::SOCKET CTcpSocket::makeSocket(const std::string& protocol, bool& stream) {
    // The comparison is exact, so "TCP" gives a datagram socket.
    stream = protocol == "tcp";
    SOCKET s = notZero(net::openSocket(stream ? net::SocketKind::stream : net::SocketKind::datagram));
    if (s == net::kInvalidSocket) return fail("socket(): Cannot create socket");
    return s;
}

// Takes over a bound socket: every failure here closes it, so the callers just pass the result on.
CTcpSocket::SOCKET CTcpSocket::finishListening(SOCKET s, bool stream, const char* listenFailText) {
    if (stream) {
        if (!net::setKeepAlive(s, false) || !net::setReuseAddress(s, true) ||
            !net::setLinger(s, true, kLingerSeconds))
            return fail("setsockopt(): Error while setting socket options", s);
        if (!net::listenOn(s, kListenBacklog)) return fail(listenFailText, s);
    }
    m_ownSocket = s;
    return s;
}

CTcpSocket::SOCKET CTcpSocket::CreateByService(const std::string& service,
                                               const std::string& protocol) {
    auto entry = GetServiceByName(service);
    if (!entry) return fail("getservbyname(): Check 'services' file for proper entries.");
    bool stream = false;
    SOCKET s = makeSocket(protocol, stream);
    if (s < 0) return -1;
    if (!net::bindSocket(s, entry->port)) return fail("bind(): Cannot bind to socket", s);
    return finishListening(s, stream, "listen(): Cannot build listen queue");
}

CTcpSocket::SOCKET CTcpSocket::CreateByPort(int& port, const std::string& protocol) {
    bool stream = false;
    SOCKET s = makeSocket(protocol, stream);
    if (s < 0) return -1;
    if (port != 0) {
        if (!net::bindSocket(s, port)) return fail("bind(): Cannot bind to socket", s);
    } else {
        int found = 0;
        // A failed bind leaves the socket usable for the next port. With 1025 and 1026 taken, 1027
        // binds, found becomes 1027 and the loop ends.
        for (int p = kFirstFreePort; p <= kLastFreePort && found == 0; ++p)
            if (net::bindSocket(s, p)) found = p;
        if (found == 0) return fail("bind(): Cannot bind to socket", s);
        port = found;
    }
    return finishListening(s, stream, "listen(): Cannot create listen queue");
}

int CTcpSocket::Read(SOCKET s, char* buffer, int capacity) {
    // No room beside the terminating zero: the receive would write before the buffer.
    if (buffer == nullptr || capacity < 2) {
        net::setLastSocketError(net::kErrInvalidArgument);
        m_errorText = "recv(): Error while receiving data";
        return -1;
    }
    // One byte is kept back for the zero: a capacity of 256 asks for 255 at most, so index n is
    // always inside the buffer.
    long n = net::receiveSome(s, buffer, static_cast<size_t>(capacity - 1));
    if (n < 0) {
        m_errorText = "recv(): Error while receiving data";
        return static_cast<int>(n);
    }
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int CTcpSocket::Write(SOCKET s, const char* data, int length) {
    int sent = 0;
    while (sent < length) {
        // A send may take only part of the data. If 4 of 10 bytes go out, the next round sends 6
        // from offset 4.
        long n = net::sendSome(s, data + sent, static_cast<size_t>(length - sent));
        if (n < 0) {
            m_errorText = "send(): Error while sending data";
            // Bytes sent before the failure are not reported.
            return static_cast<int>(n);
        }
        sent += static_cast<int>(n);
    }
    return sent;
}

int CTcpSocket::Close(SOCKET s) {
    if (s == 0) return 0;
    bool ok = net::closeSocket(s);
    // Forgotten even when the close failed, so the destructor cannot close a number that may since
    // belong to another descriptor.
    if (s == m_ownSocket) m_ownSocket = 0;
    return ok ? 0 : -1;
}

}  // namespace kxwin
