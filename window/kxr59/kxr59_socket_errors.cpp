// The explanations of the socket error numbers that Kxr59Window shows when it loses the
// host agent or cannot reach it.
#include "window/kxr59/kxr59_profile.h"

namespace kxwin {

namespace {
using Row = SocketErrorRow;

// Rows that do not name the host.
constexpr Row kRows[] = {
    {10004, "WSAEINTR.  Interrupted function call. ",
     "A blocking operation was interrupted before it completed."},
    {10009, "WSAEBADF.", nullptr},
    {10013, "WSAEACCES. Permission denied. ",
     "An attempt was made to use a socket in a way its access permissions forbid."},
    {10014, "WSAEFAULT.  Bad address. ",
     "The program passed an address that is not valid for the operation."},
    {10022, "WSAEINVAL.  Invalid argument. ",
     "An argument of a socket operation was not valid."},
    {10024, "WSAEMFILE.  Too many open sockets.", nullptr},
    {10035, "WSAEWOULDBLOCK.  Resource temporarily unavailable. ",
     "The operation could not be completed at once; it may succeed when tried again later."},
    {10036, "WSAEINPROGRESS.  Operation now in progress. ",
     "A blocking operation is still under way."},
    {10037, "WSAEALREADY. ", "An operation is already in progress on this socket."},
    {10038, "WSAENOTSOCK.  Socket operation on non-socket. ",
     "The connection to the agent is not open."},
    {10039, "WSAEDESTADDRREQ.  Destination address required. ",
     "The operation needs the address of the other side, and none was given."},
    {10040, "WSAEMSGSIZE.  Message too long. ",
     "A message was larger than the buffer that receives it."},
    {10041, "WSAEPROTOTYPE.  Protocol wrong type for socket. ",
     "The protocol named does not work with this kind of socket."},
    {10042, "WSAENOPROTOOPT.  Bad protocol option. ",
     "An unknown or unsupported socket option was asked for."},
    {10043, "WSAEPROTONOSUPPORT.  Protocol not supported. ",
     "The protocol is not configured on this system."},
    {10044, "WSAESOCKTNOSUPPORT.  Socket type not supported. ",
     "This kind of socket is not supported in this address family."},
    {10045, "WSAEOPNOTSUPP.  Operation not supported. ",
     "The operation is not supported for this kind of socket."},
    {10046, "WSAEOPNOTSUPPORT.  Protocol family not supported. ",
     "The protocol family is not configured on this system."},
    {10047, "WSAEAFNOSUPPORT. Address family not supported by protocol family. ",
     "An address of the wrong family was used with this protocol."},
    {10048, "WSAEADDRINUSE. Address already in use. ",
     "Only one program at a time may use this address and port."},
    {10049, "WSAEADDRNOTAVAIL. Cannot assign requested address. ",
     "The address is not valid on this computer."},
    {10050, "WSAENETDOWN.  Network is down. ",
     "The network system, its interface or the local network has failed."},
    {10051, "WSAENETUNREACH.  Network is unreachable. ",
     "No route to the network of the host is known."},
    {10052, "WSAENETRESET.  Network dropped connection on reset. ",
     "The connection was broken while an operation was in progress."},
    {10053, "WSAECONNABORTED.  Software caused connection abort. ",
     "The connection was ended by this computer, for example after a time-out."},
    {10054, "WSAECONNRESET. Connection reset by peer. ",
     "The agent closed the connection, or its host was restarted."},
    {10055, "WSAENOBUFS.  No buffer space available. ",
     "The system lacked the buffer space for the operation, or a queue was full."},
    {10056, "WSAEISCONN.  Socket is already connected. ",
     "A connect request was made on a socket that is already connected."},
    {10058, "WSAESHUTDOWN.  Cannot send after socket shutdown. ",
     "Data could not be sent because that direction of the connection was shut down."},
    {10059, "WSAETOOMANYREFS.", nullptr},
    {10062, "WSAELOOP.", nullptr},
    {10063, "WSAENAMETOOLONG.", nullptr},
    {10066, "WSAENOTEMPTY.", nullptr},
    {10067, "WSAEPROCLIM.  Too many processes.  ",
     "Too many programs are using the network at the same time."},
    {10068, "WSAEUSERS.", nullptr},
    {10069, "WSAEDQUOT.", nullptr},
    {10070, "WSAESTALE.", nullptr},
    {10071, "WSAEREMOTE.", nullptr},
    {10091, "WSASYSNOTREADY.  Network subsystem is unavailable. ",
     "The network system of this computer is not ready for use."},
    {10092, "WSAVERNOTSUPPORTED.  WINSOCK.DLL version out of range. ",
     "The socket library does not support the version asked for."},
    {10093, "WSANOTINITIALISED.  Successful WSAStartup not yet performed. ",
     "The program has not started its use of the socket library."},
    {11002, "WSATRY_AGAIN.  Non-authoritative host not found. ",
     "The host name could not be resolved for now; try again later."},
    {11003, "WSANO_RECOVERY.  This is a non-recoverable error. ",
     "The name look-up failed for good."},
    {11004, "WSANO_DATA.  Valid name, no data record of requested type. ",
     "The name is known, but it has no address of the kind asked for."},
};

// Rows that name the host: the first placeholder is the number, the second the host.
constexpr SocketHostErrorRow kHostRows[] = {
    {10057, "TCP Error: %i - WSAENOTCONN.  Socket is not connected to Host '%s'. \n\nA request "
            "to send or receive data was disallowed because the socket is not connected "},
    {10060, "TCP Error: %i - WSAETIMEDOUT. Connection timed out.  \n\nA connection attempt "
            "failed because '%s' did not properly respond after a period of time."},
    {10061, "TCP Error: %i - WSAECONNREFUSED.  \n\nConnection refused by '%s'.  Agent may be "
            "inactive."},
    {10064, "TCP Error: %i - WSAEHOSTDOWN. Host '%s'is down. \n\nA socket operation failed "
            "because the destination host was down."},
    {10065, "TCP Error: %i - WSAEHOSTUNREACH.  No route to Host '%s'. \n\nA socket operation "
            "was attempted to an unreachable host."},
    {10094, "TCP Error: %i - WSAEDISCON.  Graceful shutdown in progress. \n\nHost '%s' has "
            "initiated a graceful shutdown sequence."},
    {11001, "TCP Error: %i - WSAHOST_NOT_FOUND.  Host not found. \n\nHost '%s' is not an "
            "official hostname or alias, or it cannot be found in the database(s) being "
            "queried."},
};
}  // namespace

// Gives the window both tables of socket error texts as one object. A number stands in just one of
// the two, so the order in which they are searched cannot change the answer: 10054 is in kRows,
// 10060 in kHostRows. A new number belongs in one table only, chosen by whether its text names the
// host. A number in neither, such as 10101, has no text here, so a look-up must allow for finding
// nothing. A row of kRows may hold nullptr in place of its explanation, as 10009 does; that is not
// an empty string and must be tested for before the text is used.
const SocketErrorTexts& kxr59SocketErrors() {
    // The two tables hold different kinds of text. One from kHostRows is a complete printf-style
    // format with its own "TCP Error: %i - " in front, while one from kRows starts at the error's
    // name and contains no number. Each format takes an int and then a C string; in a printf call,
    // swapped arguments or a std::string passed as it is would be undefined behaviour. With 10061
    // and a host called alpha, the message reads "TCP Error: 10061 - WSAECONNREFUSED.", then a
    // blank line, then "Connection refused by 'alpha'.  Agent may be inactive."
    static const SocketErrorTexts texts{kRows, kHostRows};
    // The reference is to a function-local static, built at the first call and kept until the
    // program ends, so the caller must not free it and needs no copy. That first construction
    // happens once even when several threads call together, and later calls return the same const
    // object. The arrays behind it are constexpr at namespace scope: they are ready before any
    // code runs and have static storage, so they stay valid whether the object copies the rows or
    // only points at them.
    return texts;
}

}  // namespace kxwin
