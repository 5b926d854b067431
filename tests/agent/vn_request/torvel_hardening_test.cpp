// torvel's request protocol as an attacker or a careless client meets it: challenges, failed
// logins, over-long commands, connection floods, spoofed names, silent peers, used-up
// descriptors and a configuration lock whose holder goes silent.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/agent/vn_request/torvel_requests_fixture.h"

namespace {

namespace ev = platform::eventlog;
using kxtest::Client;
using kxtest::eventually;
using kxtest::events;
using kxtest::useHostsFile;
using kxtest::kEoM;
using kxtest::kVector;
using kxtest::logged;
using kxtest::TorvelRequests;
using Clock = std::chrono::steady_clock;

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(TorvelRequests, ChallengesAreNeverSmallAndDifferFromStartToStart) {
    std::vector<unsigned> first;
    for (int run = 0; run < 2; ++run) {
        start("localhost|0|2\n");
        std::vector<unsigned> challenges;
        for (int i = 0; i < 100; ++i) {
            Client c(install_.port);
            auto [level, challenge] = c.greeting();
            ASSERT_EQ(level, 2);
            EXPECT_GE(challenge, 1024u);
            EXPECT_LE(challenge, 32767u);
            challenges.push_back(challenge);
            c.request("0");
        }
        if (run == 0) first = challenges;
        else EXPECT_NE(challenges, first);
        agent_->stop();
        emulator_->child->stop();
    }
}

TEST_F(TorvelRequests, FailedLoginsAreSlowedAndLoggedAsASummary) {
    setenv("KX_WAIT_AGENT_LOGIN_DELAY", "40", 1);
    start("localhost|0|2\n");
    for (int i = 0; i < 40; ++i) {
        // Timed from before the connection: the agent's wait cannot start any earlier.
        const auto before = Clock::now();
        Client c(install_.port);
        auto [level, challenge] = c.greeting();
        ASSERT_EQ(level, 2) << i;
        if (i >= 5) {  // the greetings after five failures in a minute wait
            EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(40)) << i;
        }
        auto r = c.request("2 " + std::string(32, '0'));
        ASSERT_TRUE(r);
        EXPECT_NE(r->find("Validation failed"), std::string::npos);
        // The refusal that ends the connection comes once the failure is counted, so the next
        // greeting is judged with it however the agent's threads are scheduled.
        auto refusal = c.reply();
        ASSERT_TRUE(refusal) << i;
        EXPECT_NE(refusal->find("connection refused"), std::string::npos) << *refusal;
    }
    EXPECT_LE(events("Validation failed"), 2);
    // A login with the password still succeeds.
    connect(2);
}

// Counts still waiting for their window when the agent stops are written by the stop.
TEST_F(TorvelRequests, AStopWritesTheSummariesStillPending) {
    setenv("KX_WAIT_AGENT_LOGIN_DELAY", "1", 1);
    setenv("KX_WAIT_AGENT_LOGIN_WINDOW", "3600000", 1);
    start("localhost|0|2\n");
    for (int i = 0; i < 20; ++i) {
        Client c(install_.port);
        auto r = c.login(2, "wrong");
        ASSERT_TRUE(r && r->find("Validation failed") != std::string::npos) << i;
        ASSERT_TRUE(c.reply()) << i;  // the refusal: the failure has been counted
    }
    EXPECT_FALSE(logged("further failed or abandoned logins"));
    EXPECT_EQ(agent_->stop(SIGTERM), 0);
    // The first failure of the window is written (the start's probe of the port may be it),
    // every other one is in the summary.
    int further = 0;
    for (const auto& e : ev::readEvents(ev::Log::application))
        std::sscanf(e.text.c_str(), "WARNING: Validation failed - %d further failed or abandoned logins from 127.0.0.1",
                    &further);
    EXPECT_GE(further, 19);
    EXPECT_LE(further, 20);
}

// A burst of logins from listed hosts runs more name look-ups at once than the agent lets run:
// a look-up that waits for its turn or cannot run refuses for want of resources, never as an
// unlisted host.
TEST_F(TorvelRequests, ABurstOfLoginsFromListedHostsIsNeverTakenForUnlistedHosts) {
    std::string hosts, clients;
    for (int h = 1; h <= 10; ++h) {
        hosts += "127.0.0." + std::to_string(h + 10) + " h" + std::to_string(h + 10) + "\n";
        clients += "h" + std::to_string(h + 10) + "|0|2\n";
    }
    useHostsFile(hosts);
    start(clients);
    std::vector<std::unique_ptr<Client>> burst;
    for (int i = 0; i < 400; ++i) {
        burst.push_back(std::make_unique<Client>(install_.port, "127.0.0." + std::to_string(11 + i % 10)));
        ASSERT_TRUE(burst.back()->connected()) << i;
    }
    int admitted = 0, refused = 0;
    for (auto& c : burst) {
        auto hello = c->reply(30'000);
        ASSERT_TRUE(hello);
        if (hello->rfind("GENERAL: ", 0) == 0) {
            auto r = c->request("0", 30'000);
            ASSERT_TRUE(r);
            EXPECT_NE(r->find("Validation successful"), std::string::npos) << *r;
            ++admitted;
        } else {
            EXPECT_NE(hello->find("WARNING: Connection refused - "), std::string::npos) << *hello;
            EXPECT_EQ(hello->find("Unauthorized client"), std::string::npos) << *hello;
            ++refused;
        }
    }
    EXPECT_EQ(admitted + refused, 400);
    EXPECT_GT(admitted, 0);
    // The start's probe of the port came from 127.0.0.1, which is not listed.
    EXPECT_FALSE(logged("Unauthorized client (h"));
}

// The agent's peak resident memory (VmHWM), in bytes.
long peakMemory(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    return -1;
}

// A full log of the default size is trimmed by the agent's next event without the agent's
// memory growing by anything like the log's size.
TEST_F(TorvelRequests, AFullLogIsTrimmedInLittleMemory) {
    start("localhost|0|2\n");
    auto c = connect(0);
    ASSERT_TRUE(c->request("abc|x|y"));
    const std::string path = ev::logFilePath(ev::Log::application);
    std::string text;
    ASSERT_TRUE(platform::readFile(path, text));
    const std::string line = text.substr(text.rfind('\n', text.size() - 2) + 1);
    {
        // Filled under the log's lock, as the agent writes it: the event of the start's probe
        // of the port may still be on its way, and lands before or after the filling, never
        // inside one of its lines.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const struct Closer {
            int fd;
            ~Closer() { ::close(fd); }  // gives the lock back
        } closer{fd};
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        auto put = [fd](const std::string& s) {
            return ::write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
        };
        std::string block;
        while (block.size() < (1u << 20)) block += line;
        auto size = static_cast<long>(st.st_size);
        for (; size + static_cast<long>(block.size()) < ev::kDefaultMaxLogBytes; size += static_cast<long>(block.size()))
            ASSERT_TRUE(put(block));
        for (; size + static_cast<long>(line.size()) < ev::kDefaultMaxLogBytes; size += static_cast<long>(line.size()))
            ASSERT_TRUE(put(line));
    }
    const long before = peakMemory(agent_->pid());
    ASSERT_GT(before, 0);
    // An event unlike the filling's.
    const std::string newest = "WARNING: Unknown storage subsystem - localhost: Requested subsystem: trimmed";
    auto r = c->request("103|trimmed");
    ASSERT_TRUE(r && r->rfind(newest, 0) == 0) << r.value_or("none");
    const auto size = std::filesystem::file_size(path);
    EXPECT_LE(size, static_cast<std::uintmax_t>(ev::kDefaultMaxLogBytes));
    EXPECT_GE(size, static_cast<std::uintmax_t>(ev::kDefaultMaxLogBytes) / 2);
    EXPECT_LT(peakMemory(agent_->pid()) - before, 4L << 20) << "the trim held the log in memory";
    // Whole entries kept, the newest request's last of the requests' (the probe's event may
    // come after it). The entries are those of the text read, whatever is written since.
    ASSERT_TRUE(platform::readFile(path, text));
    std::vector<ev::EventEntry> entries;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        if (auto e = ev::parseEventLine(std::string_view(text).substr(at, end - at))) entries.push_back(std::move(*e));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), entries.size());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(0, line.size()), line);
    const auto request = std::find_if(entries.rbegin(), entries.rend(), [](const ev::EventEntry& e) {
        return e.text.ends_with("(VN_TCP: ProcessRequest)");
    });
    ASSERT_NE(request, entries.rend());
    EXPECT_EQ(request->text.rfind(newest, 0), 0u) << request->text;
}

// Ends a connection with a reset rather than an orderly close.
void reset(Client& c) {
    const linger abort{1, 0};
    ::setsockopt(c.socket(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    c.close();
}

// The counts of the summaries in the log whose text starts with `head` ("...%d further").
int summed(const std::string& head) {
    int total = 0;
    for (const auto& e : ev::readEvents(ev::Log::application)) {
        int n = 0;
        if (std::sscanf(e.text.c_str(), (head + " %d").c_str(), &n) == 1) total += n;
    }
    return total;
}

// Whatever a client makes the agent report over and over is written a few times a window per
// host and summed up for the rest: connections reset by a listed host and by an unlisted
// address, and a command that fails each time it is sent. The window outlasts the test, so
// that the lines written do not depend on the machine's speed; the stop writes the sums.
TEST_F(TorvelRequests, ClientCausedEventsAreSummedUpPerHost) {
    setenv("KX_WAIT_AGENT_LOGIN_WINDOW", "3600000", 1);
    setenv("KX_WAIT_AGENT_LOGIN_DELAY", "1", 1);
    useHostsFile("127.0.0.1 localhost\n");
    start("localhost|0|2\n");
    const std::string path = ev::logFilePath(ev::Log::application);
    auto logSize = [&] { return static_cast<long>(std::filesystem::file_size(path)); };
    constexpr int kResets = 100, kFlood = 400;

    long before = logSize();
    for (int i = 0; i < kResets; ++i) {
        Client c(install_.port);
        auto r = c.login(0);
        ASSERT_TRUE(r && r->find("Validation successful") != std::string::npos) << i;
        ASSERT_TRUE(c.send("100||"));
        reset(c);
    }
    for (int i = 0; i < kResets; ++i) {
        Client c(install_.port, "127.0.0.3");
        ASSERT_TRUE(c.connected());
        reset(c);
    }
    // A command page longer than a page can hold: refused by the controller every time.
    // The resets' name look-ups may still be under way: while too many are, a newcomer is
    // refused with a word to try again later.
    std::unique_ptr<Client> viewer;
    ASSERT_TRUE(eventually([&] {
        viewer = std::make_unique<Client>(install_.port);
        auto hello = viewer->reply();
        if (hello && hello->rfind("GENERAL: ", 0) == 0) return true;
        EXPECT_TRUE(hello && hello->find("name look-ups under way") != std::string::npos) << hello.value_or("none");
        return false;
    }, std::chrono::seconds(30)));
    auto in = viewer->request("1");
    ASSERT_TRUE(in && in->find("Validation successful") != std::string::npos) << in.value_or("none");
    for (int i = 0; i < kFlood; ++i) {
        auto r = viewer->request("200|sub1|sho" + std::string(600, ' '));
        ASSERT_TRUE(r && r->find("ScsiExecCli:ScsiSendDiag()") != std::string::npos) << i;
    }
    // A few lines for each host and kind, not one for each event.
    EXPECT_LT(logSize() - before, 10'000) << "one line per event";
    EXPECT_LE(events("Socket error - socket"), 6);  // three for each of the two hosts
    // Every failed command is in the log, written or in the summary the stop writes.
    EXPECT_EQ(agent_->stop(SIGTERM), 0);
    EXPECT_EQ(events("ScsiExecCli:ScsiSendDiag()") + summed("WARNING: Unable to execute command - "), kFlood);
    EXPECT_GT(summed("WARNING: Socket error - "), 0);
    EXPECT_LT(logSize() - before, 10'000);
}

TEST_F(TorvelRequests, OverLongCommandsGetOneReplyWithOneEndMarker) {
    start("localhost|0|2\n");
    auto c = connect(1);
    for (std::size_t length : {520u, 1000u}) {
        const std::string request = "200|sub1|sho " + std::string(length - 13, 'x');
        ASSERT_EQ(request.size(), length);
        auto r = c->request(request);
        ASSERT_TRUE(r) << length;
        EXPECT_EQ(count(*r, "<EoM>"), 1) << *r;
        EXPECT_NE(r->find("WARNING: Device communication error"), std::string::npos) << *r;
        auto next = c->request("100||");
        EXPECT_EQ(next, std::optional<std::string>(std::string("TORVEL Agent, Version 2.3.2, Build 85") + kEoM));
    }
}

TEST_F(TorvelRequests, AHostOverItsConnectionCapIsRefusedAndOthersGoOn) {
    useHostsFile("127.0.0.1 localhost\n127.0.0.2 otherhost\n");
    start("localhost|0|2\notherhost|0|2\n");
    std::vector<std::unique_ptr<Client>> flood;
    int greeted = 0, refused = 0;
    for (int i = 0; i < 600; ++i) {
        flood.push_back(std::make_unique<Client>(install_.port));
        auto r = flood.back()->reply(5000);
        ASSERT_TRUE(r) << i;
        if (r->rfind("GENERAL: ", 0) == 0) ++greeted;
        else if (r->find("WARNING: Connection refused - Too many connections from 127.0.0.1 (at most 64 a host)") !=
                     std::string::npos &&
                 flood.back()->closedByAgent())
            ++refused;
    }
    EXPECT_EQ(greeted, 64);
    EXPECT_EQ(refused, 536);
    Client other(install_.port, "127.0.0.2");
    ASSERT_TRUE(other.connected());
    auto r = other.login(1);
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("Validation successful -  Client: otherhost "), std::string::npos) << *r;
    EXPECT_TRUE(kxtest::listening(install_.port));
}

TEST_F(TorvelRequests, OnlyForwardConfirmedNamesAreListed) {
    // 127.0.0.2's name claims to be another, listed host, whose address is not 127.0.0.2.
    useHostsFile("127.0.0.2 127.0.0.3\n127.0.0.4 confirmed\n");
    start("127.0.0.3|0|2\nconfirmed|0|2\n");
    Client spoofed(install_.port, "127.0.0.2");
    ASSERT_TRUE(spoofed.connected());
    auto r = spoofed.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rfind("WARNING: Validation failed - Unauthorized client (127.0.0.2, access level: -1)", 0), 0u) << *r;
    EXPECT_TRUE(spoofed.closedByAgent());

    Client confirmed(install_.port, "127.0.0.4");
    auto login = confirmed.login(1);
    ASSERT_TRUE(login);
    EXPECT_NE(login->find("Validation successful -  Client: confirmed "), std::string::npos) << *login;
}

TEST_F(TorvelRequests, ASilentPeerDoesNotDelayAnotherLogin) {
    start("localhost|0|2\n");
    Client silent(install_.port);
    ASSERT_TRUE(silent.connected());
    Client second(install_.port);
    // The silent peer holds its listener for the login answer wait (60 s); the second greeting
    // comes well before that, however busy the machine.
    const auto before = Clock::now();
    auto g = second.reply(30'000);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->rfind("GENERAL: 2 ", 0), 0u) << *g;
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(30));
}

// The TCP sockets of the machine as /proc/net/tcp and tcp6 list them.
struct TcpEntry {
    int localPort = 0, remotePort = 0;
    std::string state, inode;  // inode "0": in a listener's backlog, taken up by no process yet
};
std::vector<TcpEntry> tcpEntries() {
    std::vector<TcpEntry> entries;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream table(path);
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, queues, timer, retransmits, uid, timeout;
            TcpEntry e;
            fields >> slot >> local >> remote >> e.state >> queues >> timer >> retransmits >> uid >> timeout >> e.inode;
            auto portOf = [](const std::string& a) { return std::stoi(a.substr(a.rfind(':') + 1), nullptr, 16); };
            e.localPort = portOf(local);
            e.remotePort = portOf(remote);
            entries.push_back(std::move(e));
        }
    }
    return entries;
}

// The descriptors process `pid` has open, and the inodes of its sockets among them.
int descriptorsOpen(pid_t pid, std::set<std::string>* socketInodes = nullptr) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        ++n;
        std::error_code lec;
        const std::string target = std::filesystem::read_symlink(e.path(), lec).string();
        if (socketInodes && !lec && target.rfind("socket:[", 0) == 0)
            socketInodes->insert(target.substr(8, target.size() - 9));
    }
    return n;
}

// The client connections the agent (process `pid`) holds open at its port `port`, its
// listener aside.
int agentConnections(pid_t pid, int port) {
    std::set<std::string> inodes;
    descriptorsOpen(pid, &inodes);
    int n = 0;
    for (const TcpEntry& e : tcpEntries()) n += e.state != "0A" && e.localPort == port && inodes.count(e.inode);
    return n;
}

// Whether the client's connection to `port` waits in the listener's backlog, not yet accepted.
bool inBacklog(int port, const Client& client) {
    sockaddr_in self{};
    socklen_t length = sizeof self;
    if (::getsockname(client.socket(), reinterpret_cast<sockaddr*>(&self), &length) != 0) return false;
    for (const TcpEntry& e : tcpEntries())
        if (e.localPort == port && e.remotePort == ntohs(self.sin_port)) return e.state == "01" && e.inode == "0";
    return false;
}

TEST_F(TorvelRequests, UsedUpDescriptorsDoNotEndTheAgent) {
    setenv("KX_AGENT_MAX_CONNECTIONS_PER_HOST", "1000", 1);
    setenv("KX_AGENT_MAX_CONNECTIONS", "1000", 1);
    start("localhost|0|2\n");
    const int limit = 48;
    rlimit low{limit, limit};
    ASSERT_EQ(prlimit(agent_->pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<std::unique_ptr<Client>> open;
    std::unique_ptr<Client> waiting;
    bool shortage = false;  // a connection refused for want of descriptors
    for (int i = 0; i < 80 && !waiting; ++i) {
        auto c = std::make_unique<Client>(install_.port);
        ASSERT_TRUE(c->connected());
        // Answered once the agent takes it up, however slowly; or accepted by the system, not
        // by the agent, while the agent has no descriptor left to accept it with.
        std::optional<std::string> r;
        bool unaccepted = false;
        ASSERT_TRUE(eventually(
            [&] {
                r = c->reply(50);
                unaccepted = !r && inBacklog(install_.port, *c) && descriptorsOpen(agent_->pid()) >= limit;
                return r || unaccepted;
            },
            std::chrono::seconds(20)))
            << "connection " << i << " neither answered nor left waiting";
        if (unaccepted) waiting = std::move(c);
        else if (r->find("Out of resources") != std::string::npos) shortage = true;
        else open.push_back(std::move(c));
    }
    ASSERT_TRUE(waiting || shortage) << "the agent never ran out of descriptors";
    ASSERT_GE(open.size(), 8u);
    ASSERT_GE(agentConnections(agent_->pid(), install_.port), static_cast<int>(open.size()));
    for (int i = 0; i < 8; ++i) open.pop_back();  // the agent closes their sockets
    // A connection that waited in the backlog is taken up now (greeted, or refused when its
    // look-ups found no descriptor yet); a new client is greeted.
    bool waitingKept = false;
    if (waiting) {
        auto r = waiting->reply(5000);
        ASSERT_TRUE(r) << "the waiting connection was never taken up";
        waitingKept = r->rfind("GENERAL: ", 0) == 0;
    }
    // Each of the closed clients' sockets is closed on its connection's thread once that
    // thread sees the end: the new client comes once all of them have been.
    const int kept = static_cast<int>(open.size()) + (waitingKept ? 1 : 0);
    ASSERT_TRUE(eventually([&] { return agentConnections(agent_->pid(), install_.port) <= kept; },
                           std::chrono::seconds(20)))
        << agentConnections(agent_->pid(), install_.port) << " connections open, " << kept << " clients";
    Client fresh(install_.port);
    auto g = fresh.reply(5000);
    ASSERT_TRUE(g) << "no greeting once descriptors were free again";
    EXPECT_EQ(g->rfind("GENERAL: 2 ", 0), 0u) << *g;
    // Reported once at most in a minute, however often accepting fails and succeeds again.
    EXPECT_LE(events("accept(): "), 1);
    open.clear();
    waiting.reset();
    fresh.close();
    EXPECT_EQ(agent_->stop(SIGTERM), 0);
}

TEST_F(TorvelRequests, ASilentLockHolderGivesTheLockBack) {
    setenv("KX_WAIT_AGENT_LOCK_IDLE", "300", 1);
    start("localhost|0|2\n");
    auto holder = connect(2);
    // The holder's silence starts no earlier than its request is sent, so the other client's
    // take ends at least the idle limit after this, however slowly the logins go.
    const auto before = Clock::now();
    ASSERT_EQ(holder->request("201|sub1"), std::optional<std::string>(kEoM));
    auto other = connect(2);
    EXPECT_EQ(other->request("201|sub1", 10'000), std::optional<std::string>(kEoM));
    // The agent counts whole milliseconds: its limit may end up to one short of ours.
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(299));
    EXPECT_TRUE(logged("WARNING: Configuration lock released - localhost: no request for 0 s while "
                       "holding the configuration lock of subsystem sub1"));
    // The holder's late 202 finds no lock of its own.
    auto late = holder->request("202|sub1");
    ASSERT_TRUE(late);
    EXPECT_NE(late->find("Unable to release lock"), std::string::npos) << *late;
}

}  // namespace
