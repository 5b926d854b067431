/*
 * Opens the listener and then loops for the life of the agent, handing each accepted socket to the
 * ServeConnection hook. Every turn first waits for the listener to become readable, then accepts,
 * and a failure of either step takes one shared path that backs off or ends the process. The hooks
 * are read anew on each turn.
 */
#include <cstdio>

#include "agent/vn_agent/agent.h"
#include "agent/vn_socket/vn_socket.h"
#include "agent/vn_tcp/vn_tcp.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/exit.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"

namespace agent {

namespace net = platform::net;

bool AcceptFailureIsTransient(int socketError) {
    switch (socketError) {
        case net::kErrTooManySockets:     // EMFILE, ENFILE
        case net::kErrConnectionAborted:  // ECONNABORTED
        case net::kErrInterrupted:        // EINTR
        case net::kErrNoBufferSpace:      // ENOBUFS, ENOMEM
            return true;
        default: return false;
    }
}

platform::Millis acceptBackOff() { return platform::waitSetting("AGENT_ACCEPT_BACKOFF", kAcceptBackOffMs); }

void ClientConnect() {
    // Clears any earlier failure, so LastFailureReport below can only speak of this attempt to
    // listen.
    ForgetFailureReport();
    const int listening = socketCreateByService("vnagent", "tcp");
    if (listening < 0) {
        std::fputs("\n>>  Agent exiting because vnagent service does not exist.\n", stdout);
        // The listener's own report (a taken port, a failed bind, a failed look-up) says why.
        std::string cause = LastFailureReport();
        // A failed look-up adds the state of the service entry, joined with "; " when a report
        // already exists. Other codes print the report alone.
        if (listening == kSockLookupFailed)
            cause = (cause.empty() ? "" : cause + "; ") + net::serviceProblem("vnagent", "tcp");
        if (!cause.empty()) std::printf(">>  Cause: %s\n", cause.c_str());
        std::fflush(stdout);
        platform::exitProcess(kExitListener);
    }
    // A transient failure is reported once a minute at most: under a shortage of descriptors
    // accepting fails and succeeds by turns.
    bool reported = false;
    platform::Millis reportedAt = 0;
    for (;;) {
        // Waits at most a second, so the idle hook runs about once a second while nobody connects.
        // A negative result skips the accept and is handled as a failed one.
        const int ready = net::waitReadable(listening, 1000);
        if (ready == 0) {
            if (agentHooks().ListenerIdle) agentHooks().ListenerIdle();
            continue;
        }
        net::IpAddress peer;
        const int s = ready > 0 ? net::acceptConnection(listening, &peer) : net::kInvalidSocket;
        if (s == net::kInvalidSocket) {
            // Fetched before any other call can replace the error number.
            const int error = net::lastSocketError();
            if (!AcceptFailureIsTransient(error)) {
                ReportMessage("CRITICAL", "Socket error", "accept(): " + socketErrorText(error),
                              "VN_SOCKET: socketAccept");
                platform::exitProcess(kExitListener);
            }
            const platform::Millis now = platform::tickCount();
            // The flag lets the first failure through whatever the tick count is. With a window of
            // 60000 ms and a report at 5000, a failure at 64000 stays silent and one at 65000 is
            // reported.
            if (!reported || now - reportedAt >= platform::waitSetting("AGENT_LOGIN_WINDOW", kAcceptReportWindowMs)) {
                ReportMessage("WARNING", "Socket error",
                              "accept(): " + socketErrorText(error) + "; accepting again shortly",
                              "VN_SOCKET: socketAccept");
                reported = true;
                reportedAt = now;
            }
            // A connection still waiting keeps the listener readable, so without this pause the
            // loop would spin at full speed.
            platform::sleepMs(acceptBackOff());
            continue;
        }
        // The name look-up and the login run on the connection's own thread.
        if (agentHooks().ServeConnection)
            agentHooks().ServeConnection(s, std::string(), peer.toString());
        else
            socketClose(s);
    }
}

}  // namespace agent
