// The explanations of the socket error numbers that Kxb59Window shows when it loses the host
// agent or cannot reach it, word for word as this program words them.
#include "window/kxb59/kxb59_profile.h"

namespace kxb59 {

namespace {
using Row = kxwin::SocketErrorRow;

// Rows that do not name the host.
constexpr Row kRows[] = {
    {10004, "WSAEINTR.  Interrupted function call. ", "A blocking operation was interrupted"},
    {10009, "WSAEBADF.", nullptr},
    {10013, "WSAEACCES. Permission denied. ",
     "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014, "WSAEFAULT.  Bad address. ",
     "This error occurs if an application passes an invalid pointer value, or if the length of the buffer is too "
     "small."},
    {10022, "WSAEINVAL.  Invalid argument. ",
     "Some invalid argument was supplied to an internal 'Windows Sockets' function."},
    {10024, "WSAEMFILE.  Too many open sockets.", nullptr},
    {10035, "WSAEWOULDBLOCK.  Resource temporarily unavailable. ",
     "This error is returned from operations on non-blocking sockets that cannot be completed immediately,"},
    {10036, "WSAEINPROGRESS.  Operation now in progress. ",
     "A 'Window Sockets' blocking operation is currently executing."},
    {10037, "WSAEALREADY. ", "Operation already in progress on current socket."},
    {10038, "WSAENOTSOCK.  Socket operation on non-socket. ",
     "An operation was attempted on something that is not a socket."},
    {10039, "WSAEDESTADDRREQ.  Destination address required. ",
     "A required address was omitted from an operation on a socket."},
    {10040, "WSAEMSGSIZE.  Message too long. ",
     "A message sent on a datagram socket was larger than the internal message buffer."},
    {10041, "WSAEPROTOTYPE.  Protocol wrong type for socket. ",
     "A protocol was specified in the socket function call that does not support the semantics of the socket "
     "type requested."},
    {10042, "WSAENOPROTOOPT.  Bad protocol option. ",
     "An unknown, invalid or unsupported option or level was specified in a socket call."},
    {10043, "WSAEPROTONOSUPPORT.  Protocol not supported. ",
     "The requested protocol has not been configured into the system, or no implementation for it exists."},
    {10044, "WSAESOCKTNOSUPPORT.  Socket type not supported. ",
     "The support for the specified socket type does not exist in this address family."},
    {10045, "WSAEOPNOTSUPP.  Operation not supported. ",
     "The attempted operation is not supported for the type of object referenced."},
    {10046, "WSAEOPNOTSUPPORT.  Protocol family not supported. ",
     "The protocol family has not been configured into the system or no implementation for it exists."},
    {10047, "WSAEAFNOSUPPORT. Address family not supported by protocol family. ",
     "An address incompatible with the requested protocol was used."},
    {10048, "WSAEADDRINUSE. Address already in use. ",
     "Only one usage of each socket address (protocol/IP address/port) is normally permitted. \nThis error occurs "
     "if an application attempts to bind a socket to an IP address/port that has already been used for an "
     "existing socket, or a socket that wasn't closed properly, or one that is still in the process of closing. "},
    {10049, "WSAEADDRNOTAVAIL. Cannot assign requested address. ",
     "The requested address is not valid in its context. \nNormally results from an attempt to bind to an "
     "address that is not valid for the local machine, \nor connect/sendto an address or port that is not valid "
     "for a remote machine"},
    {10050, "WSAENETDOWN.  Network is down. ", "A socket operation encountered a dead network."},
    {10051, "WSAENETUNREACH.  Network is unreachable. ",
     "A socket operation was attempted to an unreachable network. \nThis usually means the local software knows "
     "no route to reach the remote host. "},
    {10052, "WSAENETRESET.  Network dropped connection on reset. ",
     "The host you were connected to crashed and rebooted."},
    {10053, "WSAECONNABORTED.  Software caused connection abort. ",
     "An established connection was aborted by the software in your host machine, \npossibly due to a data "
     "transmission timeout or protocol error. "},
    {10054, "WSAECONNRESET. Connection reset by peer. ",
     "An existing connection was forcibly closed by the remote host. \nThis normally results if the peer "
     "application on the remote host is suddenly stopped, \nthe host is rebooted, or the remote host used a 'hard "
     "close'."},
    {10055, "WSAENOBUFS.  No buffer space available. ",
     "An operation on a socket could not be performed because the system lacked sufficient buffer space or "
     "because a queue was full. "},
    {10056, "WSAEISCONN.  Socket is already connected. ",
     "A connect request was made on an already connected socket."},
    {10058, "WSAESHUTDOWN.  Cannot send after socket shutdown. ",
     "A request to send or receive data was disallowed because the socket had \nalready been shut down in that "
     "direction with a previous shutdown call."},
    {10059, "WSAETOOMANYREFS.", nullptr},
    {10062, "WSAELOOP.", nullptr},
    {10063, "WSAENAMETOOLONG.", nullptr},
    {10066, "WSAENOTEMPTY.", nullptr},
    {10067, "WSAEPROCLIM.  Too many processes.  ",
     "A Windows Sockets implementation may have a limit on the number of applications that may use it "
     "simultaneously. "},
    {10068, "WSAEUSERS.", nullptr},
    {10069, "WSAEDQUOT.", nullptr},
    {10070, "WSAESTALE.", nullptr},
    {10071, "WSAEREMOTE.", nullptr},
    {10091, "WSASYSNOTREADY.  Network subsystem is unavailable. ",
     "This error is returned by WSAStartup if the Windows Sockets implementation cannot function at this time "
     "because the underlying system it uses to provide network services is currently unavailable. \nUsers should "
     "check: \n\na) that the appropriate Windows Sockets DLL file is in the current path, \nb) that they are not "
     "trying to use more than one Windows Sockets implementation simultaneously. \n   If there is more than one "
     "WINSOCK DLL on your system, be sure the first one in the path is appropriate for the network subsystem "
     "currently loaded. \nc) the Windows Sockets implementation documentation to be sure \n   all necessary "
     "components are currently installed and configured correctly. "},
    {10092, "WSAVERNOTSUPPORTED.  WINSOCK.DLL version out of range. ",
     "The current Windows Sockets implementation does not support the Windows Sockets specification version "
     "requested by the application."},
    {10093, "WSANOTINITIALISED.  Successful WSAStartup not yet performed. ", "Either the application hasn"},
    {11002, "WSATRY_AGAIN.  Non-authoritative host not found. ",
     "This is usually a temporary error during hostname resolution and means that the local server did not "
     "receive a response from an authoritative server."},
    {11003, "WSANO_RECOVERY.  This is a non-recoverable error. ",
     "This indicates some sort of non-recoverable error occurred during a database lookup or DNS request error."},
    {11004, "WSANO_DATA.  Valid name, no data record of requested type. ",
     "The requested name is valid and was found in the database, but it does not have the correct associated "
     "data being resolved for."},
};

// Rows that name the host: the first placeholder is the number, the second the host.
constexpr kxwin::SocketHostErrorRow kHostRows[] = {
    {10057, "TCP Error: %i - WSAENOTCONN.  Socket is not connected to Host '%s'. \n\nA request to send or receive "
            "data was disallowed because the socket is not connected "},
    {10060, "TCP Error: %i - WSAETIMEDOUT. Connection timed out.  \n\nA connection attempt failed because '%s' did "
            "not properly respond after a period of time."},
    {10061, "TCP Error: %i - WSAECONNREFUSED.  \n\nConnection refused by '%s'.  Agent may be inactive."},
    {10064, "TCP Error: %i - WSAEHOSTDOWN. Host '%s'is down. \n\nA socket operation failed because the destination "
            "host was down."},
    {10065, "TCP Error: %i - WSAEHOSTUNREACH.  No route to Host '%s'. \n\nA socket operation was attempted to an "
            "unreachable host."},
    {10094, "TCP Error: %i - WSAEDISCON.  Graceful shutdown in progress. \n\nHost '%s' has initiated a graceful "
            "shutdown sequence."},
    {11001, "TCP Error: %i - WSAHOST_NOT_FOUND.  Host not found. \n\nHost '%s' is not an official hostname or "
            "alias, or it cannot be found in the database(s) being queried."},
};
}  // namespace

// Hands out both text tables as one object, so whoever holds a socket error number can search
// them. The two kinds of row are used differently. A kRows row gives a heading and an explanation
// as plain texts without placeholders, and the number is not in them. The explanation is a null
// pointer where there is nothing to add, as for 10009 or 10059, so it must be tested before it is
// shown or joined to the heading. A kHostRows row is one whole printf format that already holds
// the "TCP Error" prefix and its own line breaks.
const kxwin::SocketErrorTexts& kxb59SocketErrors() {
    // The rows without a host go first and the host rows second, matching the order of the parts
    // of SocketErrorTexts. No number stands in both tables: 10057, 10060, 10061, 10064, 10065,
    // 10094 and 11001 are found among the host rows alone, so the order in which the two are
    // searched does not change the result. Keep it so when adding a row, and keep the numbers
    // ascending as they are now. The object is built on the first call, and both arrays live as
    // long as the program, so the texts they point to stay valid.
    static const kxwin::SocketErrorTexts texts{kRows, kHostRows};
    // Each call returns the same constant object, which the caller may keep a reference to and
    // must not free. A host row has to be formatted with the integer first and the host's C string
    // second, because printf-style formatting does not check the types and a swap is undefined
    // behaviour. For example, 10061 with the host "alpha" gives "TCP Error: 10061 -
    // WSAECONNREFUSED.", an empty line and "Connection refused by 'alpha'.  Agent may be
    // inactive." A number in neither table, such as 10000, has no text here, so the code that
    // searches needs an answer of its own for it.
    return texts;
}

}  // namespace kxb59
