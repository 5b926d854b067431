// The agent's request protocol: admission of a connecting host by the client list, the
// challenge login with its access levels, and one thread per admitted connection serving
// "code|subsystem|argument" requests whose replies end with "<EoM>\n".
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/vn_agent/agent.h"
#include "platform/base/clock.h"

namespace agent {

constexpr int kRequestMax = kxproto::kRequestMax;

// How long the listener waits for the answer to a greeting (AGENT_LOGIN_ANSWER); a silent
// peer would otherwise hold up every other login.
constexpr platform::Millis kLoginAnswerMs = 60'000;
platform::Millis loginAnswerWait();

struct RequestFields {
    std::string code;  // first field as sent
    std::optional<std::string> subsystem;
    std::optional<std::string> argument;
};

// Splits at "|": a run of separators counts as one, leading separators are skipped, and
// fields after the third are ignored.
RequestFields SplitRequest(std::string_view request);

// The decimal value of the code's leading digits; -1 when it does not begin with a digit.
[[nodiscard]] int RequestCode(const std::string& code);

// The answer to the greeting: the level asked for and, for modify access, the passkey (up to
// the next blank or line end). nullopt when it does not begin with a digit.
struct LoginAnswer {
    int level = -1;
    std::string passkey;
};
[[nodiscard]] std::optional<LoginAnswer> ParseLoginAnswer(std::string_view answer);

// Whether a connection of `level` may run the (lower-case) CLI command.
[[nodiscard]] bool CliCommandAllowed(int level, std::string_view command);

// Admits and logs in one connection: the granted level (0 or more), -1 refused, -2 the
// connection failed during the exchange, -3 a name look-up failed for want of resources, -4
// a name look-up could not run (too many under way). With the peer's `host` (its address), a
// refusal's event is counted for that host (HostGuard) rather than written each time.
[[nodiscard]] int ValidateClient(const std::string& peerName, int socket, const std::string& host = {});

struct LiveConnection;

struct ConnectionSlot {
    int socket = -1;
    std::string peer;  // host name cut at its first '.'
    int level = 0;
    std::string host;  // the peer's address: its refused requests are counted for it
    std::shared_ptr<LiveConnection> live;  // its entry with the host guard, if any
};

// The connection thread: serves requests until the peer closes or a send fails, then gives
// back every subsystem lock the connection held and closes the socket.
void ProcessRequest(ConnectionSlot slot);

// Formats with ReportMessage, appends the end marker and sends; 1 when the send failed.
int ReplyMessage(int socket, std::string_view severity, std::string_view message,
                 std::string_view detail, std::string_view tag);

// A connection that holds a configuration lock and sends nothing for this long gives the
// lock back with a warning ("KX_WAIT_AGENT_LOCK_IDLE").
constexpr platform::Millis kLockIdleMs = 30 * 60'000;
platform::Millis lockIdleLimit();

// The listener's part for one accepted connection: the caps per host and in all, then a
// thread of its own for the peer's name look-up, the login and the requests. An empty
// `peerName` is looked up (forward-confirmed) on that thread.
void ServeConnection(int socket, const std::string& peerName, const std::string& address);

// Installs ServeConnection as the agent's connection hook.
void UseRequestProtocol(AgentHooks& hooks);

}  // namespace agent
