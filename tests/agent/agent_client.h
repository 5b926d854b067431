// A client of the agent's request protocol over TCP, as the window programs speak it:
// replies read up to the end marker, and the challenge login.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "protocol/password/vn_passwd.h"
#include "platform/net/net.h"

namespace kxtest {

inline constexpr const char* kEoM = "<EoM>\n";

// One client connection, reading each reply up to the end marker.
class Client {
public:
    explicit Client(int port) : s_(platform::net::connectTcp("127.0.0.1", port)) {}
    // A connection from another loopback address (127.0.0.2 ...), as another host would make.
    Client(int port, const std::string& from) : s_(platform::net::openSocket(platform::net::SocketKind::stream)) {
        auto address = platform::net::IpAddress::parse(from);
        if (!address || !platform::net::bindSocket(s_, 0, *address) ||
            !platform::net::connectSocket(s_, platform::net::IpAddress::loopback(), port))
            close();
    }
    // A connection the caller made (with socket options of its own).
    struct Adopt {};
    Client(Adopt, int socket) : s_(socket) {}
    ~Client() { close(); }
    int socket() const { return s_; }
    bool connected() const { return s_ >= 0; }
    void close() {
        if (s_ >= 0) platform::net::closeSocket(s_);
        s_ = -1;
    }
    bool send(const std::string& text) {
        return platform::net::sendAll(s_, text.data(), text.size()) == static_cast<long>(text.size());
    }
    // The reply up to and including the end marker; nullopt when none came in time or the
    // agent closed first.
    std::optional<std::string> reply(long waitMs = 20'000) {
        for (;;) {
            if (auto at = pending_.find(kEoM); at != std::string::npos) {
                std::string r = pending_.substr(0, at + 6);
                pending_.erase(0, at + 6);
                return r;
            }
            if (platform::net::waitReadable(s_, waitMs) <= 0) return std::nullopt;
            char buffer[4096];
            long n = platform::net::receiveSome(s_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    std::optional<std::string> request(const std::string& text, long waitMs = 20'000) {
        if (!send(text)) return std::nullopt;
        return reply(waitMs);
    }
    // True when the agent closed the connection (nothing more to read).
    bool closedByAgent() {
        if (!pending_.empty()) return false;
        if (platform::net::waitReadable(s_, 5000) <= 0) return false;
        // Data the agent did not read makes the close a reset.
        char c;
        return platform::net::receiveSome(s_, &c, 1) <= 0;
    }
    // The greeting's configured level and challenge.
    std::pair<int, unsigned> greeting() {
        auto g = reply();
        int level = -1;
        unsigned challenge = 0;
        if (g) std::sscanf(g->c_str(), "GENERAL: %d %u", &level, &challenge);
        return {level, challenge};
    }
    std::optional<std::string> login(int level, const std::string& password = "") {
        auto [configured, challenge] = greeting();
        if (configured < 0) return std::nullopt;
        std::string answer = std::to_string(level);
        if (level > 1) answer += " " + kxpass::passkeyFromPassword(password, challenge);
        return request(answer);
    }

private:
    int s_;
    std::string pending_;
};

}  // namespace kxtest
