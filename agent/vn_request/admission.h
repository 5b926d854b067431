// What stands between a connecting peer and the request protocol: the login challenge, the
// forward-confirmed peer name, the connection caps per host and in all, and the slowing and
// summing up of failed logins per host.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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
// next greeting waits (AGENT_LOGIN_DELAY).
constexpr int kLoginFailuresBeforeDelay = 5;
constexpr platform::Millis kLoginWindowMs = 60'000;
constexpr platform::Millis kLoginDelayMs = 1000;

// True when the challenge makes any group of the stored password's passkey zero (a passkey
// part that does not depend on the password).
bool ChallengeIsWeak(std::string_view storedPassword, unsigned challenge);
// A challenge from the system's random source, uniform in kChallengeMin..kChallengeMax,
// drawn again while it is weak for the stored password.
unsigned DrawChallenge(std::string_view storedPassword);

// The peer's name when its address's name looks up to addresses that contain it; nullopt
// otherwise (the peer is then treated as an unlisted host).
std::optional<std::string> ConfirmedPeerName(const platform::net::IpAddress& peer);

// Connections and failed logins per peer host (by address), for the whole agent.
class HostGuard {
public:
    // Takes a connection place; false when the host or the agent has no place left.
    bool admit(const std::string& host);
    void release(const std::string& host);

    // How long the host's next greeting waits: a second once it failed too often lately.
    platform::Millis greetingDelay(const std::string& host);
    // Reports a failed or abandoned login's event (severity, message, detail, tag): the first
    // of a host's window is written, the others are counted and written as one summary line
    // when the window has passed. `text` gets the formatted text in every case.
    void report(const std::string& host, std::string& text, std::string_view severity,
                std::string_view message, std::string_view detail, std::string_view tag);
    // A failed or abandoned login of the host (counted for the greeting delay).
    void loginFailed(const std::string& host);
    // Writes the summaries of windows that have passed.
    void flush();

private:
    struct Host {
        int connections = 0;
        platform::Millis windowStart = 0;
        int failures = 0;
        int reports = 0;
        int unwritten = 0;  // reports counted but not written
    };
    void roll(const std::string& name, Host& h, platform::Millis now);

    std::mutex m_;
    std::map<std::string, Host> hosts_;
    int connections_ = 0;
};

HostGuard& hostGuard();

}  // namespace agent
