#include <cstdio>

#include "agent/vn_agent/agent.h"
#include "agent/vn_socket/vn_socket.h"
#include "agent/vn_tcp/vn_tcp.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/exit.h"

namespace agent {

void ClientConnect() {
    const int listening = socketCreateByService("vnagent", "tcp");
    if (listening < 0) {
        std::fputs("\n>>  Agent exiting because vnagent service does not exist.\n", stdout);
        std::fflush(stdout);
        platform::exitProcess(kExitListener);
    }
    for (;;) {
        std::string peer, address;
        const int s = socketAccept(listening, peer, address);
        if (s == kSockCreateFailed) platform::exitProcess(kExitListener);
        if (s < 0) {
            // A peer without a name cannot be matched with the client list.
            char detail[160];
            std::snprintf(detail, sizeof detail,
                          "Unauthorized client (%s, access level: %d); connection refused\n",
                          address.empty() ? "Unknown Client" : address.c_str(), -1);
            ReportMessage("WARNING", "Validation failed", detail, "VN_TCP: ClientConnect");
            continue;
        }
        if (agentHooks().ServeConnection)
            agentHooks().ServeConnection(s, peer, address);
        else
            socketClose(s);
    }
}

}  // namespace agent
