/*
 * Gives the agent's C++ socket functions a C interface. The wrappers that open sockets turn a null
 * pointer into the layer's own error code before forwarding, and socketAccept turns C++ strings
 * into C buffers.
 */
#include "agent/harnock/harnock.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/vn_socket/vn_socket.h"

extern "C" {

int socketCreateByService(const char* service, const char* protocol) {
    if (!service || !protocol) return agent::kSockLookupFailed;
    return agent::socketCreateByService(service, protocol);
}

int socketCreateByPort(int* port, const char* protocol) {
    if (!port || !protocol) return agent::kSockBindFailed;
    return agent::socketCreateByPort(*port, protocol);
}

int socketConnectByService(const char* host, const char* service) {
    if (!host || !service) return agent::kSockLookupFailed;
    return agent::socketConnectByService(host, service);
}

int socketConnectByPort(const char* host, int port) {
    if (!host) return agent::kSockOptionFailed;
    return agent::socketConnectByPort(host, port);
}

int socketAccept(int listening, char** peerName, char* address) {
    std::string name, dotted;
    const int s = agent::socketAccept(listening, name, dotted);
    if (address) {
        // strncpy leaves no terminator when the text fills the count, so the last place is set by
        // hand. The address is written even when the accept failed.
        std::strncpy(address, dotted.c_str(), agent::kPeerAddressChars - 1);
        address[agent::kPeerAddressChars - 1] = '\0';
    }
    // The name is handed over only with an accepted socket. It comes from malloc so that a C
    // caller can free it; if malloc fails, *peerName is null and the socket is still returned.
    if (s >= 0 && peerName) {
        *peerName = static_cast<char*>(std::malloc(name.size() + 1));
        if (*peerName) std::memcpy(*peerName, name.c_str(), name.size() + 1);
    }
    return s;
}

int socketClose(int s) { return agent::socketClose(s); }
int socketRead(int s, char* buffer, int size) { return agent::socketRead(s, buffer, size); }
int socketWrite(int s, const char* data, int length) { return agent::socketWrite(s, data, length); }

}
