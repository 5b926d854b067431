/*
 * Decides whether a peer gets a connection and how soon it may try to log in. It draws the login
 * challenge, confirms a peer's name by a reverse and then a forward look-up on detached threads,
 * and keeps one record per host, all behind one mutex. A connection takes its place with admit,
 * asks greetingDelay before its greeting, is listed by enter once logged in, and ends with leave
 * and release. Reported events are tallied per host and window; roll turns what was not written
 * into summary lines, at the host's next event or at a flush.
 */
#include "agent/vn_request/admission.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <random>
#include <system_error>
#include <thread>

#include "agent/vn_agent/agent.h"
#include "agent/vn_win/vn_win.h"
#include "protocol/password/vn_passwd.h"
#include "platform/base/settings.h"

namespace agent {

namespace net = platform::net;

namespace {

std::uint32_t randomWord() {
    std::uint32_t v = 0;
    // A failed or short read is not used: a partly filled word would not be uniform.
    if (getrandom(&v, sizeof v, 0) == static_cast<ssize_t>(sizeof v)) return v;
    return std::random_device{}();  // a fresh device per draw when getrandom is not there
}

// Zero or a negative value falls back to the default, so a setting cannot turn a cap into "none
// allowed".
int setting(const char* key, int fallback) {
    const long v = platform::settingNumber(key, fallback);
    return v > 0 ? static_cast<int>(v) : fallback;
}

// Text beyond 511 characters is cut.
std::string format(const char* fmt, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

}  // namespace

bool ChallengeIsWeak(std::string_view stored, unsigned challenge) {
    const std::string key = kxpass::passkey(stored, challenge);
    // A key of another length cannot be judged by its groups, so it counts as weak and
    // DrawChallenge draws again.
    if (key.size() != kxpass::kPasskeyDigits) return true;
    for (std::size_t g = 0; g < key.size(); g += 8)
        if (key.compare(g, 8, "00000000") == 0) return true;
    return false;
}

unsigned DrawChallenge(std::string_view stored) {
    constexpr std::uint32_t range = kChallengeMax - kChallengeMin + 1;
    // The range holds 31744 values and UINT32_MAX % 31744 is 4095, so the limit is 4294963200,
    // exactly 135300 whole ranges. The 4096 words from there up are drawn again, which happens
    // about once in a million draws.
    constexpr std::uint32_t limit = UINT32_MAX - UINT32_MAX % range;  // uniform: no modulo bias
    for (;;) {
        const std::uint32_t v = randomWord();
        if (v >= limit) continue;
        const unsigned challenge = kChallengeMin + v % range;
        if (!ChallengeIsWeak(stored, challenge)) return challenge;
    }
}

namespace {

// Look-ups under way; they end on detached threads, which may outlive any static object.
struct LookUpPlaces {
    std::mutex m;
    std::condition_variable freed;
    // Places taken, counted from before the thread starts until its look-up ends, even when the
    // caller has long given up.
    int pending = 0;
};
LookUpPlaces& lookUpPlaces() {
    static auto* places = new LookUpPlaces;  // lives until the process ends
    return *places;
}
void lookUpEnded() {
    LookUpPlaces& p = lookUpPlaces();
    {
        std::lock_guard g(p.m);
        --p.pending;
    }
    // One place came free, so one waiter is enough; it is woken after the lock is dropped and need
    // not wait for it.
    p.freed.notify_one();
}

// After a failed look-up: whether the process has no descriptor left (the resolver's errors
// do not always say so).
bool descriptorsUsedUp() {
    // Duplicating descriptor 2 is only a probe: it needs a free descriptor but no file. A failure
    // for another reason, such as descriptor 2 being closed, does not count as a shortage.
    const int fd = ::fcntl(2, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno == EMFILE || errno == ENFILE;
    ::close(fd);
    return false;
}

// Waits at most twice, once for a place and once for the answer, so with the default of 5 s a
// caller may be held for about 10 s. The outcomes stay apart: busy when it never ran, shortage
// when resources were lacking, and an empty result without flags when nothing was found in time.
template <class LookUp>
LookUpResult runLookUp(LookUp lookUp) {
    // Shared by caller and thread: whichever finishes last frees it, as the thread may still store
    // its result after the caller has timed out.
    struct Pending {
        std::mutex m;
        std::condition_variable done;
        bool finished = false;
        LookUpResult result;
    };
    const auto wait = std::chrono::milliseconds(platform::waitSetting("AGENT_NAME_LOOKUP", kNameLookUpMs));
    {
        LookUpPlaces& places = lookUpPlaces();
        std::unique_lock g(places.m);
        // A burst of logins queues here for a moment; a look-up that never ran is no answer.
        if (!places.freed.wait_for(g, wait, [&] { return places.pending < kLookUpsPendingMax; }))
            return {std::nullopt, false, true};
        // Counted under the same lock as the check, so two callers cannot both take the last
        // place.
        ++places.pending;
    }
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([pending, lookUp] {
            LookUpResult r;
            r.entry = lookUp();
            if (!r.entry) {
                // Read straight after the look-up and on its own thread, before another call can
                // replace the error.
                const int e = net::lastSocketError();
                r.shortage = e == net::kErrTooManySockets || e == net::kErrNoBufferSpace || descriptorsUsedUp();
            }
            {
                std::lock_guard g(pending->m);
                pending->result = std::move(r);
                pending->finished = true;
            }
            pending->done.notify_all();
            lookUpEnded();
        }).detach();
    } catch (const std::system_error&) {
        // The thread never started and so will not give its place back; without this each failure
        // would lower the number of look-ups that can run.
        lookUpEnded();
        return {std::nullopt, true};
    }
    std::unique_lock g(pending->m);
    // On a timeout neither flag is set, so the caller sees a name that was not found. The thread
    // runs on and keeps its place until it ends.
    if (!pending->done.wait_for(g, wait, [&] { return pending->finished; })) return {};
    return std::move(pending->result);
}

}  // namespace

int LookUpsUnderWay() {
    LookUpPlaces& p = lookUpPlaces();
    std::lock_guard g(p.m);
    return p.pending;
}

LookUpResult LookUpName(const std::string& name) {
    // The name is captured by value because the thread may outlive the caller's string.
    return runLookUp([name] { return net::lookUpHostByName(name); });
}

LookUpResult LookUpAddress(const net::IpAddress& address) {
    return runLookUp([address] { return net::lookUpHostByAddress(address); });
}

// Whoever runs the reverse zone of an address can enter any name there, so the name counts only if
// its own forward look-up lists the same address. Two look-ups in a row can take up to four waits.
std::optional<std::string> ConfirmedPeerName(const net::IpAddress& peer, bool* shortage, bool* busy) {
    auto fail = [&](const LookUpResult& r) -> std::optional<std::string> {
        if (shortage) *shortage = r.shortage;
        if (busy) *busy = r.busy;
        return std::nullopt;
    };
    // Cleared first, so a name that merely does not match leaves both flags false and is not taken
    // for a shortage.
    if (shortage) *shortage = false;
    if (busy) *busy = false;
    const LookUpResult reverse = LookUpAddress(peer);
    if (!reverse.entry || reverse.entry->officialName.empty()) return fail(reverse);
    const LookUpResult forward = LookUpName(reverse.entry->officialName);
    if (!forward.entry) return fail(forward);
    for (const auto& a : forward.entry->addresses)
        if (a == peer) return reverse.entry->officialName;
    return std::nullopt;
}

bool HostGuard::admit(const std::string& host, Refusal* why) {
    // Holds the chosen connection beyond the lock, for the message at the end.
    std::shared_ptr<LiveConnection> closed;
    platform::Millis idleFor = 0;
    {
        std::lock_guard g(m_);
        // Creates the record of a new host, even if it is then refused; flush removes it once it
        // is quiet.
        Host& h = hosts_[host];
        const bool hostFull = h.connections >= setting("KX_AGENT_MAX_CONNECTIONS_PER_HOST", kMaxConnectionsPerHost);
        const bool agentFull = connections_ >= setting("KX_AGENT_MAX_CONNECTIONS", kMaxConnections);
        if (hostFull || agentFull) {
            // The place of the host's longest-idle connection, one that is neither serving a
            // request nor holding a lock, nor has a request come in that its thread has not
            // read yet (it would be lost).
            const platform::Millis now = platform::tickCount();
            const platform::Millis limit = platform::waitSetting("AGENT_CONNECTION_IDLE", kConnectionIdleMs);
            // Only this host's connections are candidates, even when the agent as a whole is full:
            // a host cannot push out another's connection.
            for (const auto& c : h.live) {
                const platform::Millis idle = now - c->lastActive.load();
                if (c->state.load() == LiveConnection::idle && c->locksHeld.load() == 0 && idle >= limit &&
                    (!closed || idle > idleFor) && net::waitReadable(c->socket, 0) == 0) {
                    closed = c;
                    idleFor = idle;
                }
            }
            // The connection's thread may have called begin() since the scan. Both exchange the
            // state from idle, so just one of them wins; if the request won, the newcomer is
            // refused and no second candidate is sought.
            int expected = LiveConnection::idle;
            if (!closed || !closed->state.compare_exchange_strong(expected, LiveConnection::closing)) {
                if (why) *why = hostFull ? Refusal::hostCap : Refusal::agentCap;
                return false;
            }
            // Its thread sees the end of its connection and gives the place back; the socket
            // stays open until then, as the connection is still entered here.
            net::shutdownSocket(closed->socket);
        }
        // After a replacement the count is one above the cap for a moment, say 65 of 64, until the
        // closed connection's thread calls release.
        ++h.connections;
        ++connections_;
    }
    if (why) *why = Refusal::none;
    // Written after the lock is dropped, so a slow event log does not hold up other hosts here.
    if (closed)
        ReportMessage("INFORMATION", "Idle connection closed",
                      format("%s: no request for %lld s; its place goes to a new connection", host.c_str(),
                             static_cast<long long>(idleFor / 1000)),
                      "VN_TCP: ClientConnect");
    return true;
}

void HostGuard::release(const std::string& host) {
    std::lock_guard g(m_);
    auto it = hosts_.find(host);
    // A release without a place taken is ignored, which keeps the host's count and the total in
    // step.
    if (it == hosts_.end() || it->second.connections == 0) return;
    --it->second.connections;
    --connections_;
}

std::shared_ptr<LiveConnection> HostGuard::enter(const std::string& host, int socket) {
    auto live = std::make_shared<LiveConnection>();
    live->socket = socket;
    // Set before the connection is listed; left at 0 it would look idle since the clock began and
    // could be closed at once.
    live->lastActive = platform::tickCount();
    std::lock_guard g(m_);
    hosts_[host].live.push_back(live);
    return live;
}

// Must come before the socket is closed. admit shuts sockets down under this same lock, so once
// this returns it can no longer hit a descriptor number that has been reused.
void HostGuard::leave(const std::string& host, const std::shared_ptr<LiveConnection>& live) {
    std::lock_guard g(m_);
    auto it = hosts_.find(host);
    if (it != hosts_.end()) std::erase(it->second.live, live);
}

// The caller holds m_. There is no timer: a window that has passed is closed here when the host is
// next touched or flushed.
void HostGuard::roll(const std::string& name, Host& h, platform::Millis now, bool force) {
    if (!force && now - h.windowStart < platform::waitSetting("AGENT_LOGIN_WINDOW", kLoginWindowMs)) return;
    const char* tag = "VN_TCP: ClientConnect";
    // Failed logins are counted as logins: one may have written more than one line.
    const Tally& logins = h.tallies[login];
    // A single wrong passkey reports two lines, one from ValidateClient and one from the refusal:
    // written 1, unwritten 1, failures 1. That leaves 0 further logins and no summary; five such
    // logins give 4.
    const int furtherLogins = h.failures - (logins.written > 0 ? 1 : 0);
    if (logins.unwritten > 0 && furtherLogins > 0)
        ReportMessage("WARNING", "Validation failed",
                      format("%d further failed or abandoned logins from %s within a minute", furtherLogins,
                             name.c_str()),
                      tag);
    if (h.tallies[refusal].unwritten > 0)
        ReportMessage("WARNING", "Connection refused",
                      format("%d further connections from %s refused within a minute",
                             h.tallies[refusal].unwritten, name.c_str()),
                      tag);
    if (h.tallies[request].unwritten > 0)
        ReportMessage("WARNING", "Requests refused",
                      format("%d further refused requests from %s within a minute", h.tallies[request].unwritten,
                             name.c_str()),
                      "VN_TCP: ProcessRequest");
    if (h.tallies[socketError].unwritten > 0)
        ReportMessage("WARNING", "Socket error",
                      format("%d further socket errors on connections from %s within a minute",
                             h.tallies[socketError].unwritten, name.c_str()),
                      "VN_TCP: ProcessRequest");
    if (h.tallies[commandError].unwritten > 0)
        ReportMessage("WARNING", "Unable to execute command",
                      format("%d further failed commands of requests from %s within a minute",
                             h.tallies[commandError].unwritten, name.c_str()),
                      "VN_TCP: ProcessRequest");
    // The next window starts now, not where the old one ended, so a long silence is not made up
    // window by window.
    h.windowStart = now;
    h.failures = 0;
    h.greeted = false;
    for (Tally& t : h.tallies) t = Tally{};
}

std::optional<platform::Millis> HostGuard::greetingDelay(const std::string& host) {
    std::lock_guard g(m_);
    Host& h = hosts_[host];
    const platform::Millis now = platform::tickCount();
    // Rolled first, so failures of a window that has passed no longer slow the host.
    roll(host, h, now);
    if (h.failures < kLoginFailuresBeforeDelay) return 0;
    const platform::Millis delay = platform::waitSetting("AGENT_LOGIN_DELAY", kLoginDelayMs);
    platform::Millis at = now + delay;
    // With a delay of 1000 ms and three greetings asked for at the same moment, the first waits
    // 1000, the second 2000, and the third would wait 3000, which is over 2 * delay and is
    // refused.
    if (h.greeted && h.lastGreeting + delay > at) at = h.lastGreeting + delay;
    // One greeting waits its turn behind the next; more would only queue up guesses that an
    // honest client then waits behind.
    if (at - now > 2 * delay) return std::nullopt;
    // Only a granted greeting moves the queue on; refused connections do not push the next one
    // further back.
    h.lastGreeting = at;
    h.greeted = true;
    return at - now;
}

void HostGuard::loginFailed(const std::string& host) {
    std::lock_guard g(m_);
    Host& h = hosts_[host];
    roll(host, h, platform::tickCount());
    ++h.failures;
}

// Chooses under the lock between writing and counting, then does the event's own work without it.
// The text is filled either way, because callers send it to the peer even when the log gets
// nothing.
void HostGuard::count(Kind kind, int limit, const std::string& host, std::string& text, std::string_view severity,
                      std::string_view message, std::string_view detail, std::string_view tag) {
    bool write;
    {
        std::lock_guard g(m_);
        Host& h = hosts_[host];
        roll(host, h, platform::tickCount());
        Tally& t = h.tallies[kind];
        // With a limit of 3 the first three events of a window are written, and the fourth is the
        // first to be counted.
        write = t.written < limit;
        ++(write ? t.written : t.unwritten);
    }
    if (write) {
        ReportMessage(text, severity, message, detail, tag);
    } else {
        text = detail.empty() ? format("%.*s: %.*s (%.*s)", int(severity.size()), severity.data(),
                                       int(message.size()), message.data(), int(tag.size()), tag.data())
                              : format("%.*s: %.*s - %.*s (%.*s)", int(severity.size()), severity.data(),
                                       int(message.size()), message.data(), int(detail.size()),
                                       detail.data(), int(tag.size()), tag.data());
    }
}

void HostGuard::report(const std::string& host, std::string& text, std::string_view severity,
                       std::string_view message, std::string_view detail, std::string_view tag) {
    count(login, 1, host, text, severity, message, detail, tag);
}

void HostGuard::reportRefusal(const std::string& host, std::string& text, std::string_view severity,
                              std::string_view message, std::string_view detail, std::string_view tag) {
    count(refusal, 1, host, text, severity, message, detail, tag);
}

void HostGuard::reportRequest(const std::string& host, std::string& text, std::string_view severity,
                              std::string_view message, std::string_view detail, std::string_view tag) {
    count(request, kRefusedRequestsWritten, host, text, severity, message, detail, tag);
}

void HostGuard::reportClientEvent(const std::string& host, std::string& text, std::string_view severity,
                                  std::string_view message, std::string_view detail, std::string_view tag) {
    // The tag alone tells the two kinds apart, so a socket layer tag must keep this prefix to be
    // summed up as a socket error.
    const Kind kind = tag.starts_with("VN_SOCKET") ? socketError : commandError;
    count(kind, kRefusedRequestsWritten, host, text, severity, message, detail, tag);
}

void HostGuard::flush(bool all) {
    std::lock_guard g(m_);
    const platform::Millis now = platform::tickCount();
    for (auto& [name, h] : hosts_) roll(name, h, now, all);
    // A host is forgotten only when it has no connection and nothing left in its window, so its
    // failures cannot be shed by disconnecting. References into the map are held only under m_, so
    // none is left dangling.
    std::erase_if(hosts_, [](const auto& e) {
        const Host& h = e.second;
        bool quiet = h.connections == 0 && h.live.empty() && h.failures == 0 && !h.greeted;
        for (const Tally& t : h.tallies) quiet = quiet && t.written == 0 && t.unwritten == 0;
        return quiet;
    });
}

HostGuard& hostGuard() {
    static HostGuard* guard = new HostGuard;  // lives until the process ends
    return *guard;
}

}  // namespace agent
