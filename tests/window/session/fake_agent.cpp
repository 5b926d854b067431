/*
 * Plays a storage agent on a local TCP port so that client code can be tested without a real one.
 * A listener thread accepts connections and gives each its own worker, which settles an access
 * level in a login exchange and then answers numbered, bar-separated requests until the client
 * goes or the agent stops. Workers record what they receive and share the subsystem locks under
 * one mutex, and a condition variable wakes those waiting for a lock or a closed connection.
 * Replies pass through one sender that adds the end marker and can cut or delay it to exercise the
 * client's reader.
 */
#include "tests/window/session/fake_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "protocol/password/vn_passwd.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"
#include "tests/support/test_support.h"
#include "platform/base/ascii_text.h"

namespace net = platform::net;

namespace kxtest {
namespace {
// The marker that closes a reply. The split in sendReply and the end test of a file transfer spell
// the same text out again, so a change here has to be made there too.
constexpr const char* kEoM = "<EoM>\n";
// A withheld line feed of the connection this thread serves.
thread_local std::string t_carried;

// The agent's tokeniser: a run of separators counts as one, leading ones are skipped.
std::vector<std::string> tokens(const std::string& text, const char* separators) {
    // Since empty fields vanish, later ones move up: "200||show" gives "200" and "show", and the
    // second is then taken as the subsystem. At the last token end is npos; substr clamps the
    // length and the next search ends the loop.
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = text.find_first_not_of(separators, pos)) != std::string::npos) {
        size_t end = text.find_first_of(separators, pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

using platform::asciiLowered;

// A piece sent to a client of this process is read on its own only if the client takes it
// before the next one comes: waits until the client's end of `socket` holds nothing unread.
// A client of another process cannot be watched; its pieces go at once.
void awaitPeerRead(int socket) {
    // The peer address of the accepted socket is the client's own local address, so a descriptor
    // of this process bound to that address is the client's end.
    sockaddr_storage peer{}, mine{};
    socklen_t peerLen = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) return;
    int client = -1;
    for (int fd = 0; fd < 4096 && client < 0; ++fd) {
        if (fd == socket) continue;
        socklen_t len = sizeof mine;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &len) == 0 && len == peerLen &&
            std::memcmp(&mine, &peer, len) == 0)
            client = fd;
    }
    if (client < 0) return;
    // Up to 30,000 polls of one millisecond, roughly half a minute; after that the caller sends on
    // even if the bytes are still unread.
    for (int i = 0; i < 30'000; ++i) {
        int unread = 0;
        if (::ioctl(client, FIONREAD, &unread) != 0 || unread == 0) return;
        pollfd nothing{-1, 0, 0};
        ::poll(&nothing, 0, 1);  // the reader runs on another thread
    }
}

// One receive is taken as one whole message, at most 1,023 bytes of it. A closed connection and a
// failed receive both give an empty string, which callers treat as the end.
std::string receiveOnce(int socket) {
    char buf[1024];
    long n = net::receiveSome(socket, buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
}  // namespace

FakeAgent::FakeAgent() = default;

FakeAgent::~FakeAgent() { stop(); }

std::string FakeAgent::reportText(const std::string& severity, const std::string& message,
                                  const std::string& detail, const std::string& tag) {
    return severity + ": " + message + " - " + detail + " (" + tag + ")";
}

// The client learns the port either from a "vnagent" line in the services file or from the
// KX_AGENT_PORT setting. The services file is written and selected in both cases, so without the
// service line a lookup finds just the comment. The listener thread starts last, once the port is
// published.
void FakeAgent::start(bool withService) {
    listening_ = net::listenTcp(0);
    port_ = net::localPort(listening_);
    std::string services = "# test services\n";
    if (withService) services += "vnagent " + std::to_string(port_) + "/tcp\n";
    else platform::overrideSetting("KX_AGENT_PORT", std::to_string(port_));
    std::string path = platform::joinPath(scratchFolder("agent"), "services");
    EXPECT_TRUE(platform::writeFileAtomic(path, services));
    platform::overrideSetting("KX_SERVICES_FILE", path);
    listener_ = std::thread([this] { listenLoop(); });
}

// The order matters. Shutting the listening socket down wakes the blocked accept, and joining the
// listener first means no worker is added while the list is walked. Shutting the open sockets down
// and notifying then frees workers blocked in a receive or waiting for a lock. The mutex is
// released before the joins because a worker needs it to finish. A second call, such as the
// destructor's after an explicit stop, returns at once.
void FakeAgent::stop() {
    if (stopping_.exchange(true)) return;
    if (listening_ >= 0) ::shutdown(listening_, SHUT_RDWR);
    if (listener_.joinable()) listener_.join();
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (int s : openSockets_) ::shutdown(s, SHUT_RDWR);
        changed_.notify_all();
    }
    for (auto& w : workers_)
        if (w.joinable()) w.join();
    if (listening_ >= 0) net::closeSocket(listening_);
}

void FakeAgent::listenLoop() {
    // Ids start at 1, which leaves 0 free for lockHolder to mean that nobody holds the lock.
    int id = 0;
    while (!stopping_) {
        int s = net::acceptConnection(listening_);
        if (s < 0) break;
        ++id;
        ++connections_;
        std::lock_guard<std::mutex> g(mutex_);
        openSockets_.push_back(s);
        workers_.emplace_back([this, s, id] { serve(s, id); });
    }
}

// With withholdLineFeed the marker's final line feed stays back and leads the next reply on the
// same connection: "A" then "B" go out as "A<EoM>" and "\nB<EoM>".
bool FakeAgent::sendReply(int socket, const std::string& text) {
    std::string out = t_carried + text + kEoM;
    t_carried.clear();
    if (withholdLineFeed) {
        out.pop_back();
        t_carried = "\n";
    }
    // An empty reply is the bare six-byte marker and goes out whole. "OK" makes eight bytes with
    // the marker at 2, so the cut falls at 5: "OK<Eo", then the rest once the client has read
    // that.
    if (splitReplies && out.size() > 6) {
        // Cut inside the end marker: "<Eo" then "M>\n".
        size_t cut = out.rfind("<EoM>") + 3;
        if (net::sendAll(socket, out.data(), cut) < 0) return false;
        awaitPeerRead(socket);
        return net::sendAll(socket, out.data() + cut, out.size() - cut) >= 0;
    }
    return net::sendAll(socket, out.data(), out.size()) >= 0;
}

// Returns the access level the client asked for and got, or -1 when the connection is to be
// closed. The agent speaks first, offering its highest level and a challenge; the client answers
// with a level and, from level 2 up, a passkey computed from the stored password and that
// challenge.
int FakeAgent::login(int socket) {
    const std::string refusal =
        reportText("WARNING", "Validation failed",
                   "Unauthorized client (localhost, access level: -1); connection refused\n",
                   "VN_TCP: ClientConnect");
    if (!listed) {
        sendReply(socket, refusal);
        return -1;
    }
    if (!greeting.empty()) {
        sendReply(socket, greeting);
        return -1;
    }
    if (!sendReply(socket, "GENERAL: " + std::to_string(grantedLevel) + " " +
                               std::to_string(challenge)))
        return -1;
    std::string answer = receiveOnce(socket);
    {
        std::lock_guard<std::mutex> g(mutex_);
        loginAnswers_.push_back(answer);
    }
    if (answer.empty() || !std::isdigit(static_cast<unsigned char>(answer[0]))) return -1;
    auto words = tokens(answer, " ");
    int level = std::stoi(words[0]);
    // A refused login gets two replies, each with its own end marker: the failed validation, then
    // the same refusal an unlisted host receives.
    auto refuse = [&] {
        sendReply(socket, reportText("INFORMATION", "Validation failed", " Client: localhost ",
                                     "VN_TCP: ValidateClient"));
        sendReply(socket, refusal);
        return -1;
    };
    // Checked ahead of the passkey: with grantedLevel 1, an answer of level 2 is refused even if
    // its passkey is right.
    if (level > grantedLevel) return refuse();
    if (level >= 2) {
        std::string expected = kxpass::passkey(kxpass::storedForm(password), challenge);
        if (words.size() < 2 || words[1] != expected) return refuse();
    }
    sendReply(socket, reportText("INFORMATION", "Validation successful", " Client: localhost ",
                                 "VN_TCP: ValidateClient"));
    return level;
}

std::string FakeAgent::transferBytes() {
    std::lock_guard<std::mutex> g(mutex_);
    return transferBytes_;
}

std::string FakeAgent::transferArgument() {
    std::lock_guard<std::mutex> g(mutex_);
    return transferArgument_;
}

// Runs on the connection's own thread from login to close. Requests have the form
// code|subsystem|argument. A false ok ends the loop, and the cleanup below it also runs for a
// failed login.
void FakeAgent::serve(int socket, int id) {
    t_carried.clear();
    int level = login(socket);
    while (level >= 0 && !stopping_) {
        std::string text = receiveOnce(socket);
        if (text.empty()) break;
        {
            std::lock_guard<std::mutex> g(mutex_);
            requests_.push_back(text);
        }
        auto fields = tokens(text, "|");
        // A request of nothing but bars has no tokens; the filler keeps fields[0][0] valid and
        // yields code -1.
        if (fields.empty()) fields.push_back("x");
        int code = std::isdigit(static_cast<unsigned char>(fields[0][0])) ? std::stoi(fields[0]) : -1;
        std::string subsystem = fields.size() > 1 ? fields[1] : "";
        std::string argument = fields.size() > 2 ? fields[2] : "";
        bool ok = true;
        // The list request names no subsystem, so it is answered ahead of the lookup. A
        // listedCount of 0 or more replaces the true count, letting the announced number differ
        // from the entries that follow.
        if (code == 102) {
            std::string reply =
                std::to_string(listedCount >= 0 ? static_cast<std::size_t>(listedCount) : subsystems.size()) + " ";
            for (auto& s : subsystems)
                reply += s.name + "," + s.model + "," + s.product + "," + s.firmware + "," +
                         s.device + " ";
            ok = sendReply(socket, reply);
            continue;
        }
        const Subsystem* found = nullptr;
        for (auto& s : subsystems)
            if (s.name == subsystem) found = &s;
        if (!found) {
            ok = sendReply(socket, reportText("WARNING", "Unknown storage subsystem",
                                              "localhost: Requested subsystem: " + subsystem,
                                              "VN_TCP: ProcessRequest"));
            if (!ok) break;
            continue;
        }
        if (code == 103) {
            ok = sendReply(socket, found->statusWord);
        } else if (code == 200) {
            // The command is lowered before it is compared, so dropOnCommand matches only when
            // given in lower case, and onCommand sees the lowered text too.
            std::string command = asciiLowered(argument);
            if (!dropOnCommand.empty() && command == dropOnCommand) {
                // A linger time of zero makes the close reset the connection instead of ending it
                // in order.
                if (resetOnDrop) static_cast<void>(net::setLinger(socket, true, 0));
                break;
            }
            // Level 1 may send commands beginning with "sho", "cl" or "loc"; level 0 may send
            // none.
            bool allowed = level >= 2 || (level == 1 && (command.rfind("sho", 0) == 0 ||
                                                         command.rfind("cl", 0) == 0 ||
                                                         command.rfind("loc", 0) == 0));
            if (!allowed)
                ok = sendReply(socket, reportText("WARNING", "Unauthorized CLI command request",
                                                  "(localhost)", "VN_TCP: ProcessRequest"));
            else
                ok = sendReply(socket, onCommand ? onCommand(found->name, command) : "");
        } else if (code == 201) {
            if (!(level & 2) || refuseLocks) {
                ok = sendReply(socket, reportText("WARNING", "Validation failed",
                                                  "localhost: Error validating client configure access",
                                                  "VN_TCP: ProcessRequest"));
                continue;
            }
            {
                std::unique_lock<std::mutex> g(mutex_);
                // Blocks this worker while another connection holds the subsystem; the client
                // simply sees its reply delayed. The connection's own lock does not block it, and
                // a repeated 201 adds a second entry, which takes a second 202 to remove.
                changed_.wait(g, [&] {
                    if (stopping_) return true;
                    for (auto& l : locks_)
                        if (l.first == subsystem && l.second != id) return false;
                    return true;
                });
                locks_.emplace_back(subsystem, id);
            }
            ok = sendReply(socket, "");
        } else if ((code == 211 || code == 304) && !transferRefusal.empty()) {
            sendReply(socket, transferRefusal);
            ok = false;
        } else if (code == 211 || code == 304) {
            // As the agent does: the subsystem is locked for this connection until its 212.
            {
                // Unlike 201, this does not wait for other holders, and it adds no second entry if
                // the connection already has the lock.
                std::lock_guard<std::mutex> g(mutex_);
                if (std::find(locks_.begin(), locks_.end(), std::make_pair(subsystem, id)) == locks_.end())
                    locks_.emplace_back(subsystem, id);
            }
            ok = sendReply(socket, "Begin file transfer");
            std::string bytes;
            // The file arrives in pieces of arbitrary size, so the marker is looked for at the end
            // of the gathered bytes, not in the single piece.
            while (ok && !bytes.ends_with("<EoM>\n")) {
                char piece[4096];
                const long n = net::receiveSome(socket, piece, sizeof piece);
                if (n <= 0) ok = false;
                else bytes.append(piece, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> g(mutex_);
                // Recorded before the answer goes out, so a client that has its answer can count
                // on finding them. The bytes include the end marker, and a transfer broken off
                // midway leaves what had arrived.
                transferBytes_ = bytes;
                transferArgument_ = argument;
            }
            if (ok && !transferAnswer.empty())
                ok = sendReply(socket, transferAnswer);
            else if (ok)
                ok = sendReply(socket, reportText("INFORMATION", "", "Success. Download of codeload file: " +
                                                  argument.substr(0, argument.rfind(':')) + " to subsystem: " +
                                                  subsystem + ".", "VN_TCP: ProcessRequest"));
        } else if (code == 212 || code == 305) {
            // The texts before the last go out raw, without an end marker, each awaited so that
            // the client reads it on its own; the last one carries the marker. With no texts
            // nothing is sent.
            for (std::size_t i = 0; ok && i < codeLoadTexts.size(); ++i) {
                const std::string& t = codeLoadTexts[i];
                ok = i + 1 < codeLoadTexts.size() ? net::sendAll(socket, t.data(), t.size()) == static_cast<long>(t.size())
                                                  : sendReply(socket, t);
                // The client may stop reading at the last text's "Success".
                if (i + 1 < codeLoadTexts.size()) awaitPeerRead(socket);
            }
            std::lock_guard<std::mutex> g(mutex_);
            std::erase(locks_, std::make_pair(subsystem, id));
            changed_.notify_all();
        } else if (code == 202) {
            bool held = false;
            {
                std::lock_guard<std::mutex> g(mutex_);
                auto it = std::find(locks_.begin(), locks_.end(), std::make_pair(subsystem, id));
                if (it != locks_.end()) {
                    // Released before the reply is sent, so once the client has its answer another
                    // connection can already take the lock. A set unlockReply changes the answer
                    // but not the release.
                    locks_.erase(it);
                    held = true;
                    changed_.notify_all();
                }
            }
            ok = !unlockReply.empty() ? sendReply(socket, unlockReply)
                 : held               ? sendReply(socket, "")
                                      : sendReply(socket, reportText("WARNING", "Unable to release lock",
                                                     "localhost: Error during unconfigure on system: " + subsystem,
                                                     "VN_TCP: ProcessRequest"));
        } else {
            ok = sendReply(socket, reportText("WARNING", "Unknown message type", "(localhost)",
                                              "VN_TCP: ProcessRequest"));
        }
        if (!ok) break;
    }
    net::closeSocket(socket);
    // Takes the mutex itself, so it has to come before the guard below. Counting the connection as
    // closed last means that whoever waits for that count finds its locks already gone.
    releaseLocksOf(id);
    std::lock_guard<std::mutex> g(mutex_);
    openSockets_.erase(std::remove(openSockets_.begin(), openSockets_.end(), socket),
                       openSockets_.end());
    ++closed_;
    changed_.notify_all();
}

// Drops whatever locks a vanished client left behind and wakes the 201 requests waiting for them.
void FakeAgent::releaseLocksOf(int id) {
    std::lock_guard<std::mutex> g(mutex_);
    locks_.erase(std::remove_if(locks_.begin(), locks_.end(),
                                [&](auto& l) { return l.second == id; }),
                 locks_.end());
    changed_.notify_all();
}

// Hands out a copy made under the mutex, as workers may still be appending while the test looks at
// it.
std::vector<std::string> FakeAgent::requests() {
    std::lock_guard<std::mutex> g(mutex_);
    return requests_;
}

std::vector<std::string> FakeAgent::loginAnswers() {
    std::lock_guard<std::mutex> g(mutex_);
    return loginAnswers_;
}

int FakeAgent::lockHolder(const std::string& subsystem) {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& l : locks_)
        if (l.first == subsystem) return l.second;
    return 0;
}

// n is the total closed since the agent was created, not the number closed during this call;
// connections refused at login count as well. Returns false if the total is not reached in time.
bool FakeAgent::waitForClosedConnections(int n, int timeoutMs) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return closed_ >= n; });
}

}  // namespace kxtest
