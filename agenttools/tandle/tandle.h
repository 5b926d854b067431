// tandle: the agent side's small shared library for other programs: a TCP layer that
// delivers socket events as window messages, the agent password scheme (vn_passwd,
// CreatePasskey, passgen in protocol/password/vn_passwd.h), vnerror and the byte-order
// helpers (protocol/password/endian.h).
//
// Results: every success is a number below 10,000 (a socket, a count, 0); every failure is
// the socket error number of the calling thread, 10,000 or above. So that the two never
// meet, a socket numbered 10,000 or more is closed and reported as 10024 (too many open
// sockets), and one send or receive moves at most 9,999 bytes (as any send may move less
// than asked, callers loop anyway).
#pragma once

extern "C" {

// Connects to the service (looked up in the services file, any protocol) on the host's
// first address, with a 10 s linger. The socket, or the error number; a socket made before
// a failure is closed.
unsigned net_open(const char* host, const char* service);

// Listens on the service's port on every local address (backlog 5) and posts `message` to
// the window on read and accept events: wParam the socket, lParam the event (1 read, 8
// accept) in the low 16 bits and an error number in the high 16 bits. A read or accept
// notice comes once and again only after net_receive or net_accept on that socket. The
// socket, or the error number (the socket is then closed).
int net_server(int window, unsigned message, const char* service);

// Accepts one connection and looks its peer's address up by name. The socket, or the
// error number; the accepted socket is closed when the look-up fails.
int net_accept(int listening);

// One send or receive of at most 9,999 bytes: the count (0 from a receive: the peer has
// closed) or the error number.
int net_send(int socket, const char* data, int length);
int net_receive(int socket, char* buffer, int size);

// Closes the socket: 0 or the error number.
int net_close(int socket);

// Ends the program's use of the layer: no further window notices. 0.
int net_clean(void);

// tandle's reporter: "%s %s (%s)" (message, detail, tag), or "%s %s" (message, tag) without
// a detail, into `out` (at least 256 characters; a longer text is cut there), written to
// the event log under "torvel" with the event of the severity ("CRITICAL", "WARNING",
// "INFORMATION"; another word writes nothing) and the categories of tandle's message table.
// Returns 1 when the event was written, else 0.
int vnerror(char* out, const char* severity, const char* message, const char* detail,
            const char* tag);

}

namespace tandle {

constexpr int kNetworkEventRead = 1;    // lParam's low word
constexpr int kNetworkEventAccept = 8;
constexpr int kMaxTransfer = 9999;
constexpr int kFirstErrorNumber = 10000;
constexpr int kVnerrorBuffer = 256;

}  // namespace tandle
