#include "agent/vn_request/admission.h"

#include <sys/random.h>

#include <random>

#include "agent/vn_agent/agent.h"
#include "agent/vn_win/vn_win.h"
#include "agenttools/password/vn_passwd.h"
#include "platform/base/settings.h"

namespace agent {

namespace net = platform::net;

namespace {

std::uint32_t randomWord() {
    std::uint32_t v = 0;
    if (getrandom(&v, sizeof v, 0) == static_cast<ssize_t>(sizeof v)) return v;
    return std::random_device{}();  // a fresh device per draw when getrandom is not there
}

int setting(const char* key, int fallback) {
    const long v = platform::settingNumber(key, fallback);
    return v > 0 ? static_cast<int>(v) : fallback;
}

std::string format(const char* fmt, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

}  // namespace

bool ChallengeIsWeak(std::string_view stored, unsigned challenge) {
    const std::string key = kxpass::passkey(stored, challenge);
    if (key.size() != kxpass::kPasskeyDigits) return true;
    for (std::size_t g = 0; g < key.size(); g += 8)
        if (key.compare(g, 8, "00000000") == 0) return true;
    return false;
}

unsigned DrawChallenge(std::string_view stored) {
    constexpr std::uint32_t range = kChallengeMax - kChallengeMin + 1;
    constexpr std::uint32_t limit = UINT32_MAX - UINT32_MAX % range;  // uniform: no modulo bias
    for (;;) {
        const std::uint32_t v = randomWord();
        if (v >= limit) continue;
        const unsigned challenge = kChallengeMin + v % range;
        if (!ChallengeIsWeak(stored, challenge)) return challenge;
    }
}

std::optional<std::string> ConfirmedPeerName(const net::IpAddress& peer) {
    std::lock_guard g(agentState().lookupLock);
    auto reverse = net::lookUpHostByAddress(peer);
    if (!reverse || reverse->officialName.empty()) return std::nullopt;
    auto forward = net::lookUpHostByName(reverse->officialName);
    if (!forward) return std::nullopt;
    for (const auto& a : forward->addresses)
        if (a == peer) return reverse->officialName;
    return std::nullopt;
}

bool HostGuard::admit(const std::string& host) {
    std::lock_guard g(m_);
    Host& h = hosts_[host];
    if (h.connections >= setting("KX_AGENT_MAX_CONNECTIONS_PER_HOST", kMaxConnectionsPerHost) ||
        connections_ >= setting("KX_AGENT_MAX_CONNECTIONS", kMaxConnections))
        return false;
    ++h.connections;
    ++connections_;
    return true;
}

void HostGuard::release(const std::string& host) {
    std::lock_guard g(m_);
    auto it = hosts_.find(host);
    if (it == hosts_.end() || it->second.connections == 0) return;
    --it->second.connections;
    --connections_;
}

void HostGuard::roll(const std::string& name, Host& h, platform::Millis now) {
    if (now - h.windowStart < platform::waitSetting("AGENT_LOGIN_WINDOW", kLoginWindowMs)) return;
    if (h.unwritten > 0)
        ReportMessage("WARNING", "Validation failed",
                      format("%d further reports of failed or abandoned logins from %s within a minute",
                             h.unwritten, name.c_str()),
                      "VN_TCP: ClientConnect");
    h.windowStart = now;
    h.failures = h.reports = h.unwritten = 0;
}

platform::Millis HostGuard::greetingDelay(const std::string& host) {
    std::lock_guard g(m_);
    Host& h = hosts_[host];
    roll(host, h, platform::tickCount());
    return h.failures >= kLoginFailuresBeforeDelay ? platform::waitSetting("AGENT_LOGIN_DELAY", kLoginDelayMs) : 0;
}

void HostGuard::loginFailed(const std::string& host) {
    std::lock_guard g(m_);
    Host& h = hosts_[host];
    roll(host, h, platform::tickCount());
    ++h.failures;
}

void HostGuard::report(const std::string& host, std::string& text, std::string_view severity,
                       std::string_view message, std::string_view detail, std::string_view tag) {
    bool write;
    {
        std::lock_guard g(m_);
        Host& h = hosts_[host];
        roll(host, h, platform::tickCount());
        write = h.reports++ == 0;
        if (!write) ++h.unwritten;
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

void HostGuard::flush() {
    std::lock_guard g(m_);
    const platform::Millis now = platform::tickCount();
    for (auto& [name, h] : hosts_) roll(name, h, now);
    std::erase_if(hosts_, [](const auto& e) { return e.second.connections == 0 && e.second.reports == 0; });
}

HostGuard& hostGuard() {
    static HostGuard* guard = new HostGuard;  // lives until the process ends
    return *guard;
}

}  // namespace agent
