// Message-driven sockets: one poll thread watches sockets and reports readiness through a
// callback, which a window program turns into a message on its queue.
//
// As with the platform's message-driven sockets, a read (or accept) notice is given once
// and then held back until the program calls receiveSome (or acceptConnection) on that
// socket, so that data waiting in a window queue does not bring a flood of notices. A
// close notice ends the watch of that socket; closeSocket ends it too.
#pragma once
#include <functional>
#include <memory>

#include "platform/net/net.h"

namespace platform::net {

enum SocketNotice : unsigned {
    kNoticeRead = 1,
    kNoticeAccept = 2,
    kNoticeClose = 4,
};

// socket, the one notice being reported, and a socket error number (0, or why a close
// came).
using SocketNoticeHandler = std::function<void(Socket, SocketNotice, int error)>;

class SocketNotifier {
public:
    SocketNotifier();
    // Stops the poll thread; no callback runs after it returns.
    ~SocketNotifier();
    SocketNotifier(const SocketNotifier&) = delete;
    SocketNotifier& operator=(const SocketNotifier&) = delete;

    // Asks for the notices in `notices` (a SocketNotice mask) on `s`, replacing an earlier
    // request for it; 0 cancels. The handler runs on the poll thread. A cancel from another
    // thread waits for a callback of that socket that is running at the time.
    bool watch(Socket s, unsigned notices, SocketNoticeHandler handler);
    void cancel(Socket s) { watch(s, 0, nullptr); }
    // Returns once the poll thread has looked at every watched socket after the call and run
    // the callbacks that look brought: readiness that came before the call has been reported
    // by then, so a caller can tell that a notice did not come without waiting for time.
    void flush();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform::net
