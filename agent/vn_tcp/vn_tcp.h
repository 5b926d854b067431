// The agent's TCP side: the listener thread that accepts client connections on the
// services-file entry "vnagent".
#pragma once

namespace agent {

// The listener thread's body. Without a "vnagent" entry, or when accept fails, it ends the
// agent with exit code 10. Each accepted, named connection goes to
// agentHooks().ServeConnection; with no protocol installed the connection is closed.
void ClientConnect();

}  // namespace agent
