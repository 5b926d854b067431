// What stands between a connecting peer and the request protocol: the login challenge, the
// forward-confirmed peer name, the connection caps per host and in all, and the slowing and
// summing up of failed logins per host.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/clock.h"
#include "platform/net/net.h"

namespace agent {

// Challenges are drawn from here: every peer computes the passkey as before, and the small
// values under which the passkey hardly depends on the password are never drawn.
constexpr unsigned kChallengeMin = 1024;
constexpr unsigned kChallengeMax = 32767;

// Connection caps (settings KX_AGENT_MAX_CONNECTIONS_PER_HOST and KX_AGENT_MAX_CONNECTIONS).
constexpr int kMaxConnectionsPerHost = 64;
constexpr int kMaxConnections = 512;
// Failed or abandoned logins of a host within a window (AGENT_LOGIN_WINDOW) beyond which its
// greetings wait (AGENT_LOGIN_DELAY) and follow one another at least that far apart, however
// many connections the host opens.
constexpr int kLoginFailuresBeforeDelay = 5;
constexpr platform::Millis kLoginWindowMs = 60'000;
constexpr platform::Millis kLoginDelayMs = 1000;
// A logged-in connection without a request for this long (AGENT_CONNECTION_IDLE) gives its
// place to a new connection of its host when the host is at its cap.
constexpr platform::Millis kConnectionIdleMs = 60'000;
// The longest a host name look-up is waited for (AGENT_NAME_LOOKUP); a look-up that takes
// longer counts as finding nothing.
constexpr platform::Millis kNameLookUpMs = 5'000;
// Look-ups still running beyond which a new one waits for one of them to end (at most
// AGENT_NAME_LOOKUP) before it is given up as not run.
constexpr int kLookUpsPendingMax = 64;
// Refused requests of a host written to the event log within a window; the rest are counted
// in one summary line. The same number for its socket errors and for its failed commands.
constexpr int kRefusedRequestsWritten = 3;

// True when the challenge makes any group of the stored password's passkey zero (a passkey
// part that does not depend on the password).
[[nodiscard]] bool ChallengeIsWeak(std::string_view storedPassword, unsigned challenge);
// A challenge from the system's random source, uniform in kChallengeMin..kChallengeMax,
// drawn again while it is weak for the stored password.
[[nodiscard]] unsigned DrawChallenge(std::string_view storedPassword);

// A host look-up run on a thread of its own and waited for at most AGENT_NAME_LOOKUP: look-ups
// run side by side, and a slow one holds up nobody but its caller. `shortage` is set when it
// failed for want of descriptors, memory or threads; `busy` when it could not run at all, as
// too many others were under way. Neither says anything about the name.
struct LookUpResult {
    std::optional<platform::net::HostEntry> entry;
    bool shortage = false;
    bool busy = false;
};
LookUpResult LookUpName(const std::string& name);
LookUpResult LookUpAddress(const platform::net::IpAddress& address);
// Look-ups whose threads have not ended yet (given up on by their callers or not).
[[nodiscard]] int LookUpsUnderWay();

// The peer's name when its address's name looks up to addresses that contain it; nullopt
// otherwise (the peer is then treated as an unlisted host).
[[nodiscard]] std::optional<std::string> ConfirmedPeerName(const platform::net::IpAddress& peer, bool* shortage = nullptr,
                                                           bool* busy = nullptr);

// Why a connection was not let in.
enum class Refusal { none, hostCap, agentCap, loginRate, resources, lookUps };

// A logged-in connection as the guard sees it, to choose an idle one to close for a newcomer.
// The connection's thread keeps it up to date without the guard's lock.
struct LiveConnection {
    enum State { idle, busy, closing };
    int socket = -1;
    std::atomic<platform::Millis> lastActive{0};
    std::atomic<int> state{idle};
    std::atomic<int> locksHeld{0};

    // Marks the start of a request; false when the guard closes the connection.
    [[nodiscard]] bool begin() {
        int expected = idle;
        return state.compare_exchange_strong(expected, busy);
    }
    void end() {
        lastActive = platform::tickCount();
        int expected = busy;
        state.compare_exchange_strong(expected, idle);
    }
};

// Connections and failed logins per peer host (by address), for the whole agent.
class HostGuard {
public:
    // Takes a connection place; false when the host or the agent has no place left (`why`
    // says which). A host at its cap gets the place of its longest-idle logged-in
    // connection, when one has been idle for AGENT_CONNECTION_IDLE: that one is closed.
    [[nodiscard]] bool admit(const std::string& host, Refusal* why = nullptr);
    void release(const std::string& host);

    // A logged-in connection of the host, until leave().
    std::shared_ptr<LiveConnection> enter(const std::string& host, int socket);
    void leave(const std::string& host, const std::shared_ptr<LiveConnection>& live);

    // How long the host's next greeting waits: after too many failures lately, greetings of the
    // host come AGENT_LOGIN_DELAY apart and each waits at least that long; nullopt when the
    // host already has a greeting waiting beyond that (the connection is refused).
    [[nodiscard]] std::optional<platform::Millis> greetingDelay(const std::string& host);
    // Reports a failed or abandoned login's event (severity, message, detail, tag): the first
    // of a host's window is written, the others are counted and summed up in one line (the
    // number of failed logins) when the window has passed. `text` gets the formatted text in
    // every case.
    void report(const std::string& host, std::string& text, std::string_view severity,
                std::string_view message, std::string_view detail, std::string_view tag);
    // The same for a refused connection (caps, login rate, resources) and for a refused
    // request: the first few of a window written, the rest counted.
    void reportRefusal(const std::string& host, std::string& text, std::string_view severity,
                       std::string_view message, std::string_view detail, std::string_view tag);
    void reportRequest(const std::string& host, std::string& text, std::string_view severity,
                       std::string_view message, std::string_view detail, std::string_view tag);
    // The same for any other event a client causes on its connection: socket errors (by the
    // tag of the socket layer) and failed commands, each summed up on a line of its own.
    void reportClientEvent(const std::string& host, std::string& text, std::string_view severity,
                           std::string_view message, std::string_view detail, std::string_view tag);
    // A failed or abandoned login of the host (counted for the greeting delay).
    void loginFailed(const std::string& host);
    // Writes the summaries of windows that have passed; with `all` (the agent stops) every
    // summary still pending, whether its window has passed or not.
    void flush(bool all = false);

private:
    enum Kind { login, refusal, request, socketError, commandError, kinds };
    struct Tally {
        int written = 0;
        int unwritten = 0;
    };
    struct Host {
        int connections = 0;
        platform::Millis windowStart = 0;
        int failures = 0;
        platform::Millis lastGreeting = 0;
        bool greeted = false;  // lastGreeting holds a greeting of this window
        Tally tallies[kinds];
        std::vector<std::shared_ptr<LiveConnection>> live;
    };
    void roll(const std::string& name, Host& h, platform::Millis now, bool force = false);
    void count(Kind kind, int limit, const std::string& host, std::string& text, std::string_view severity,
               std::string_view message, std::string_view detail, std::string_view tag);

    std::mutex m_;
    std::map<std::string, Host> hosts_;
    int connections_ = 0;
};

HostGuard& hostGuard();

}  // namespace agent
