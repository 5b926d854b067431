#include "agenttools/tandle/tandle.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "agent/vn_win/vn_win.h"
#include "protocol/password/vn_passwd.h"
#include "platform/net/net.h"
#include "platform/net/socket_notifier.h"
#include "platform/ui/post_entry.h"

namespace net = platform::net;

namespace {

// The error number of the call that just failed; never below the error range, so that a
// caller cannot take it for a success.
int lastError() {
    const int e = net::lastSocketError();
    return e >= tandle::kFirstErrorNumber ? e : net::kErrSystemCallFailed;
}

// The failure of a step after the socket was made: the socket goes, its error stays.
int closeAndFail(net::Socket s) {
    const int e = lastError();
    net::closeSocket(s);
    return e;
}

// A socket whose number reads as an error number cannot be handed out.
bool outOfRange(net::Socket s) { return s >= tandle::kFirstErrorNumber; }

const char* text(const char* s) { return s ? s : ""; }

// Where a watched socket's notices go.
struct Target {
    platform::ui::PostEntry post = nullptr;
    int window = 0;
    unsigned message = 0;
};

std::mutex g_mutex;
std::unique_ptr<net::SocketNotifier> g_notifier;
std::map<net::Socket, Target> g_targets;  // listening sockets and their accepted ones

// Asks for read and accept notices of `s` on the target's window. Caller holds g_mutex.
void watchLocked(net::Socket s, const Target& t) {
    if (!g_notifier) g_notifier = std::make_unique<net::SocketNotifier>();
    g_targets[s] = t;
    g_notifier->watch(s, net::kNoticeRead | net::kNoticeAccept,
                      [t](net::Socket so, net::SocketNotice notice, int error) {
                          const int event = notice == net::kNoticeAccept
                                                ? tandle::kNetworkEventAccept
                                                : tandle::kNetworkEventRead;
                          t.post(t.window, static_cast<int>(t.message), so,
                                 static_cast<std::intptr_t>((error & 0xFFFF) << 16 | event));
                      });
}

void forget(net::Socket s) {
    std::lock_guard lock(g_mutex);
    g_targets.erase(s);
}

}  // namespace

extern "C" {

unsigned net_open(const char* host, const char* service) {
    if (!host || !service) return net::kErrBadAddress;
    const net::Socket s = net::openSocket(net::SocketKind::stream);
    if (s == net::kInvalidSocket) return static_cast<unsigned>(lastError());
    if (outOfRange(s)) {
        net::closeSocket(s);
        return net::kErrTooManySockets;
    }
    const auto entry = net::findService(service);
    if (!entry) return static_cast<unsigned>(closeAndFail(s));
    if (!net::setLinger(s, true, 10)) return static_cast<unsigned>(closeAndFail(s));
    const auto address = net::lookUpHostByName(host);
    if (!address) return static_cast<unsigned>(closeAndFail(s));
    if (!net::connectSocket(s, address->addresses.front(), entry->port))
        return static_cast<unsigned>(closeAndFail(s));
    return static_cast<unsigned>(s);
}

int net_server(int window, unsigned message, const char* service) {
    if (!service) return net::kErrBadAddress;
    // The program's window system, found by its entry; a program without one has no window
    // to notify.
    Target target;
    target.post = reinterpret_cast<platform::ui::PostEntry>(
        dlsym(RTLD_DEFAULT, platform::ui::kPostEntryName));
    target.window = window;
    target.message = message;
    if (target.post == nullptr) return net::kErrInvalidArgument;

    const net::Socket s = net::openSocket(net::SocketKind::stream);
    if (s == net::kInvalidSocket) return lastError();
    if (outOfRange(s)) {
        net::closeSocket(s);
        return net::kErrTooManySockets;
    }
    const auto entry = net::findService(service);
    if (!entry) return closeAndFail(s);
    if (!net::bindSocket(s, entry->port)) return closeAndFail(s);
    if (!net::listenOn(s, 5)) return closeAndFail(s);
    std::lock_guard lock(g_mutex);
    watchLocked(s, target);
    return s;
}

int net_accept(int listening) {
    net::IpAddress peer;
    const net::Socket s = net::acceptConnection(listening, &peer);
    if (s == net::kInvalidSocket) return lastError();
    if (outOfRange(s)) {
        net::closeSocket(s);
        return net::kErrTooManySockets;
    }
    if (!net::lookUpHostByAddress(peer)) return closeAndFail(s);
    // A connection accepted from a notifying socket notifies the same window.
    std::lock_guard lock(g_mutex);
    const auto t = g_targets.find(listening);
    if (t != g_targets.end() && g_notifier) watchLocked(s, t->second);
    return s;
}

int net_send(int socket, const char* data, int length) {
    if (!data || length < 0) return net::kErrBadAddress;
    const long n = net::sendSome(socket, data,
                                 static_cast<std::size_t>(std::min(length, tandle::kMaxTransfer)));
    return n < 0 ? lastError() : static_cast<int>(n);
}

int net_receive(int socket, char* buffer, int size) {
    if (!buffer || size < 0) return net::kErrBadAddress;
    const long n = net::receiveSome(socket, buffer,
                                    static_cast<std::size_t>(std::min(size, tandle::kMaxTransfer)));
    return n < 0 ? lastError() : static_cast<int>(n);
}

int net_close(int socket) {
    forget(socket);
    return net::closeSocket(socket) ? 0 : lastError();
}

int net_clean(void) {
    std::unique_ptr<net::SocketNotifier> ending;
    {
        std::lock_guard lock(g_mutex);
        ending = std::move(g_notifier);
        g_targets.clear();
    }
    // Stopped outside the lock: a notice being delivered may still be waiting for it.
    ending.reset();
    return 0;
}

int vnerror(char* out, const char* severity, const char* message, const char* detail,
            const char* tag) {
    std::string formatted;
    const int written = agent::vnerror(formatted, text(severity), text(message), text(detail),
                                       text(tag));
    if (out) {
        const std::size_t n = std::min(formatted.size(), std::size_t(tandle::kVnerrorBuffer - 1));
        std::memcpy(out, formatted.data(), n);
        out[n] = '\0';
    }
    return written;
}

}  // extern "C"
