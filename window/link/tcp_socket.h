// The window program's thin socket layer: connect by service name or port, listen, receive,
// send, and a text for the last failure. Sockets are plain handles that the caller keeps;
// the object remembers only the listening socket it made itself.
//
// After a failure the socket error number (Windows Sockets numbering) is left in
// platform::net::lastSocketError() for the caller to read right away; the object keeps only
// the text.
#pragma once
#include <optional>
#include <string>

#include "platform/net/net.h"

namespace kxwin {

class CTcpSocket {
public:
    using SOCKET = platform::net::Socket;
    // The texts each buffer is cut to, as the program has always kept them.
    static constexpr size_t kTextLimit = 255;
    static constexpr int kListenBacklog = 32;
    static constexpr int kLingerSeconds = 10;
    static constexpr int kFirstFreePort = 1025;
    static constexpr int kLastFreePort = 4999;

    CTcpSocket();
    ~CTcpSocket();  // closes the own socket
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // Connected socket (positive), or -1 service or socket, -2 host, -3 connect, -4 the
    // peer's name (the connection is closed again in that case).
    SOCKET ConnectByService(const std::string& host, const std::string& service);
    SOCKET ConnectByPort(const std::string& host, int port);
    // A listening stream socket ("tcp") or a bound datagram socket (anything else), which
    // becomes the own socket; -1 on failure.
    SOCKET CreateByService(const std::string& service, const std::string& protocol);
    // Port 0 takes the first free port from 1025 to 4999 and writes it back.
    SOCKET CreateByPort(int& port, const std::string& protocol);
    // The services-file entry of that name, any protocol.
    std::optional<platform::net::ServiceEntry> GetServiceByName(const std::string& service);

    // One receive of at most capacity - 1 bytes, followed by a zero byte: the count, 0 when
    // the peer closed, negative on error (buffer untouched).
    int Read(SOCKET s, char* buffer, int capacity);
    // Sends everything: the length, or the negative send result of the first failing send.
    int Write(SOCKET s, const char* data, int length);
    // 0 for socket 0; else 0 closed, -1 failed.
    int Close(SOCKET s);

    const std::string& GetErrorText() const { return m_errorText; }
    // The host of the last successful connect.
    const std::string& GetPeerAddress() const { return m_peerAddress; }
    const std::string& GetPeerHostName() const { return m_peerHostName; }
    SOCKET GetOwnSocket() const { return m_ownSocket; }

private:
    SOCKET connectTo(const std::string& host, int port, const char* socketFailText);
    SOCKET makeSocket(const std::string& protocol, bool& stream);
    SOCKET finishListening(SOCKET s, bool stream, const char* listenFailText);
    int fail(const char* text, SOCKET closeFirst = 0);

    std::string m_peerAddress;
    std::string m_peerHostName;
    SOCKET m_ownSocket = 0;
    std::string m_errorText;
};

}  // namespace kxwin
