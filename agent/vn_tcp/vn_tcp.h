// The agent's TCP side: the listener thread that accepts client connections on the
// services-file entry "vnagent".
#pragma once
#include "platform/base/clock.h"

namespace agent {

// The wait after a transient accept failure ("KX_WAIT_AGENT_ACCEPT_BACKOFF").
constexpr platform::Millis kAcceptBackOffMs = 100;
platform::Millis acceptBackOff();
// A transient accept failure is written to the event log once in this window at most (the
// admission's summary window, "KX_WAIT_AGENT_LOGIN_WINDOW").
constexpr platform::Millis kAcceptReportWindowMs = 60'000;

// Accept failures that pass (descriptors or memory used up for now, an aborted or
// interrupted connection): the listener backs off and goes on.
[[nodiscard]] bool AcceptFailureIsTransient(int socketError);

// The listener thread's body. It only accepts: each connection goes to
// agentHooks().ServeConnection with its address (with no protocol installed it is closed).
// Without a "vnagent" entry, or when accept fails for good, it ends the agent with exit
// code 10.
void ClientConnect();

}  // namespace agent
