// torvel shared by clients of which one misbehaves: a client that never reads its replies, a
// code-load sender that goes silent, a failed device open's text. No client may hold up the
// others for longer than the agent's own named waits.
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "agent/vn_monitor/monitor.h"
#include "agent/vn_request/admission.h"
#include "agent/vn_socket/vn_socket.h"
#include "tests/agent/vn_request/torvel_in_process.h"

namespace {

namespace net = platform::net;
namespace ev = platform::eventlog;
using kxtest::Client;
using kxtest::eventually;
using kxtest::events;
using kxtest::useHostsFile;
using kxtest::kEoM;
using kxtest::logged;
using kxtest::TorvelRequests;
using kxtest::TorvelOnTestClock;
using Clock = std::chrono::steady_clock;

bool starts(const std::optional<std::string>& text, const std::string& head) {
    return text && text->rfind(head, 0) == 0;
}

// A connection that takes its replies in small segments into a 4 KB buffer, as a client that
// means to stall the agent would: the agent's sends fill up after a few replies.
std::unique_ptr<Client> smallWindowClient(int port) {
    const int s = net::openSocket(net::SocketKind::stream);
    const int buffer = 4096, segment = 536;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(s, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    if (!net::connectSocket(s, net::IpAddress::loopback(), port)) {
        net::closeSocket(s);
        return nullptr;
    }
    return std::make_unique<Client>(Client::Adopt{}, s);
}

// The agent's open files that are deleted files (a code-load image is one while it is kept).
int deletedFilesOpen(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code lec;
        const auto target = std::filesystem::read_symlink(e.path(), lec).string();
        n += !lec && target.find("(deleted)") != std::string::npos;
    }
    return n;
}

// The agent's end of a client's connection in /proc/net/tcp: what it has not read yet of the
// client's sends, and its socket's inode; -1 and empty when the connection is gone.
struct AgentEnd {
    long unread = -1;
    std::string inode;
};
AgentEnd agentEnd(int agentPort, int clientSocket) {
    sockaddr_in self{};
    socklen_t length = sizeof self;
    if (::getsockname(clientSocket, reinterpret_cast<sockaddr*>(&self), &length) != 0) return {};
    const int peerPort = ntohs(self.sin_port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        auto portOf = [](const std::string& a) { return std::stoi(a.substr(a.find(':') + 1), nullptr, 16); };
        if (portOf(local) == agentPort && portOf(remote) == peerPort)
            return {std::stol(queues.substr(queues.find(':') + 1), nullptr, 16), inode};
    }
    return {};
}

// The agent's socket of that connection (it runs in this process), or -1.
int agentSocket(int agentPort, int clientSocket) {
    const std::string inode = agentEnd(agentPort, clientSocket).inode;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        if (!inode.empty() && std::filesystem::read_symlink(e.path(), lec).string() == "socket:[" + inode + "]")
            return std::stoi(e.path().filename().string());
    }
    return -1;
}

// A level-1 client that asks and asks and reads nothing. Each request goes once the agent
// has read the one before: requests that piled up would come in as one read, which the agent
// cuts off as too long a request, and the client would stall nothing. However the test ends,
// its thread is stopped and joined.
class Staller {
public:
    explicit Staller(int agentPort) : port_(agentPort), client_(smallWindowClient(agentPort)) {}
    ~Staller() { stop(); }
    Staller(const Staller&) = delete;
    Staller& operator=(const Staller&) = delete;

    bool loggedIn() {
        auto r = client_ ? client_->login(1) : std::nullopt;
        return r && r->find("Validation successful") != std::string::npos;
    }
    // The agent's sends to it at the least buffer the system allows: a reply or two fill
    // them, whatever the system would size them to.
    bool capAgentSends() {
        agentSocket_ = agentSocket(port_, client_->socket());
        const int least = 1;
        return agentSocket_ >= 0 && ::setsockopt(agentSocket_, SOL_SOCKET, SO_SNDBUF, &least, sizeof least) == 0;
    }
    void start(const std::string& request) {
        thread_ = std::thread([this, request] {
            while (!stop_) {
                const AgentEnd end = agentEnd(port_, client_->socket());
                int unacknowledged = -1;
                const bool taken = ::ioctl(client_->socket(), SIOCOUTQ, &unacknowledged) == 0 &&
                                   unacknowledged == 0 && end.unread <= 0;
                if (taken) {
                    if (!client_->send(request)) return;  // the agent has closed the connection
                    ++sent_;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // The agent has no room for a reply to it and its next request waits unread: the agent's
    // thread for it waits in a send that cannot end while the client reads nothing.
    bool agentWaitsOnSend() const {
        pollfd room{agentSocket_, POLLOUT, 0};
        return agentSocket_ >= 0 && ::poll(&room, 1, 0) == 0 && agentEnd(port_, client_->socket()).unread > 0;
    }
    int sent() const { return sent_.load(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    int port_;
    std::unique_ptr<Client> client_;
    int agentSocket_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

// The agent's sends to a client that reads nothing wait on the test clock. A reply streamed to
// it holds the subsystem for at most one send deadline of that clock: every other client is
// answered, and the monitor polls, within less than two; the staller is cut off, not before.
TEST_F(TorvelOnTestClock, AClientThatNeverReadsHoldsNobodyUp) {
    startInProcess("localhost|0|2\n");
    Staller stall(install_.port);
    ASSERT_TRUE(stall.loggedIn());
    auto other = connect(1);
    agent::SubsystemRecord& sub1 = *agent::agentState().subsystems.at(0);
    agent::MonitorState state;
    state.deviceStates.assign(sub1.devices.size(), agent::kDeviceStateUnknown);
    state.previousDeviceStates = state.deviceStates;
    const std::string status = install_.data("sub1.tvl");

    // It asks and asks and reads nothing, until the agent gives up on it.
    stall.start("200|sub1|sho device full");
    const platform::Millis standing = clock_.now();
    auto cutOff = [] { return logged("socketWrite(): the peer took nothing for 60 s; connection closed"); };
    auto ready = [](auto& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    int answered = 0, polls = 0;
    for (int round = 0; round < 500 && !cutOff(); ++round) {
        platform::Millis asked = clock_.now();
        auto answer = std::async(std::launch::async, [&] { return other->request("200|sub1|sho this", 60'000); });
        ASSERT_TRUE(runClockWhileWaitedOn([&] { return ready(answer); }));
        // At worst one send deadline of the staller's, besides the request's own waits.
        EXPECT_LT(clock_.now() - asked, 2 * agent::sendDeadline()) << "held up past the staller's deadline";
        const auto a = answer.get();
        ASSERT_TRUE(a) << "no answer while a client did not read";
        EXPECT_NE(a->find("Controller:"), std::string::npos) << *a;
        ++answered;

        asked = clock_.now();
        std::filesystem::remove(status);
        auto poll = std::async(std::launch::async, [&] { agent::MonitorPoll(sub1, state); });
        ASSERT_TRUE(runClockWhileWaitedOn([&] { return ready(poll); }));
        EXPECT_LT(clock_.now() - asked, 2 * agent::sendDeadline()) << "the monitor held up past it";
        polls += std::filesystem::exists(status);
    }
    EXPECT_TRUE(eventually(cutOff, std::chrono::seconds(20)));
    EXPECT_GE(clock_.now() - standing, agent::sendDeadline()) << "cut off before its send had waited";
    stall.stop();
    EXPECT_GT(stall.sent(), 3);
    EXPECT_EQ(polls, answered) << "a poll of the monitor did not write the status file";
    auto a = other->request("200|sub1|sho this", 20'000);
    ASSERT_TRUE(a);
    EXPECT_NE(a->find("Controller:"), std::string::npos) << *a;
}

// Clients that never read hold the subsystem for no send: their replies go out once it is
// given back. With the test clock standing still their sends wait for ever, and still
// another client is answered and the monitor polls.
TEST_F(TorvelOnTestClock, ClientsThatNeverReadHoldTheSubsystemForNoSend) {
    setenv("KX_WAIT_AGENT_SEND", "5000", 1);
    startInProcess("localhost|0|2\n");
    std::vector<std::unique_ptr<Staller>> stallers;
    for (int i = 0; i < 8; ++i) {
        stallers.push_back(std::make_unique<Staller>(install_.port));
        ASSERT_TRUE(stallers.back()->loggedIn());
        ASSERT_TRUE(stallers.back()->capAgentSends());
    }
    auto other = connect(1);
    agent::SubsystemRecord& sub1 = *agent::agentState().subsystems.at(0);
    agent::MonitorState state;
    state.deviceStates.assign(sub1.devices.size(), agent::kDeviceStateUnknown);
    state.previousDeviceStates = state.deviceStates;
    for (auto& s : stallers) s->start("200|sub1|sho device full");

    // Every one of them has the agent waiting in a send: a reply streamed under the lock
    // would hold the subsystem for ever, and the others would never get it to reply.
    EXPECT_TRUE(eventually([&] {
        return std::all_of(stallers.begin(), stallers.end(), [](auto& s) { return s->agentWaitsOnSend(); });
    }, std::chrono::seconds(30))) << "the agent's sends to them did not all wait";

    auto a = other->request("200|sub1|sho this", 30'000);
    EXPECT_TRUE(a && a->find("Controller:") != std::string::npos) << "held up by a send to a client that reads nothing";
    const std::string status = install_.data("sub1.tvl");
    std::filesystem::remove(status);
    auto poll = std::async(std::launch::async, [&] { agent::MonitorPoll(sub1, state); });
    EXPECT_EQ(poll.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the monitor waited for a send";
    auto ready = [&] { return poll.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    EXPECT_TRUE(runClockWhileWaitedOn(ready));
    EXPECT_TRUE(std::filesystem::exists(status));
    stallers.clear();  // their connections end, and with them the agent's waiting sends
}

// A code-load transfer that goes silent waits on the test clock: the lock stays with it, and
// another client waits for the lock, until the named idle limit has passed on that clock.
TEST_F(TorvelOnTestClock, ASilentCodeLoadTransferGivesTheLockBack) {
    startInProcess("localhost|0|2\n");
    const pid_t agent = getpid();
    auto sender = connect(2);
    ASSERT_EQ(sender->request("211|sub1|x.bin:512"), std::optional<std::string>(std::string("Begin file transfer") + kEoM));
    const long before = clock_.slices();
    ASSERT_TRUE(sender->send(std::string(100, 'A')));  // part of an image, then nothing more
    EXPECT_TRUE(eventually([&] { return deletedFilesOpen(agent) == 1; }, std::chrono::seconds(5)));
    ASSERT_TRUE(eventually([&] { return clock_.slices() > before; }));

    auto other = connect(2);
    ASSERT_TRUE(other->send("201|sub1"));
    // Just short of the limit: the transfer has seen that time (two slices of its wait began
    // after it) and still holds the lock.
    clock_.advance(agent::lockIdleLimit() - 1);
    const long seen = clock_.slices();
    ASSERT_TRUE(eventually([&] { return clock_.slices() >= seen + 2; }));
    EXPECT_EQ(platform::net::waitReadable(other->socket(), 0), 0) << "the lock was given back early";
    EXPECT_EQ(deletedFilesOpen(agent), 1);

    clock_.advance(1);
    EXPECT_EQ(other->reply(20'000), std::optional<std::string>(kEoM));
    auto last = sender->reply(5000);
    ASSERT_TRUE(last);
    EXPECT_NE(last->find("nothing received for 1800 s while transferring codeload file: x.bin"), std::string::npos) << *last;
    EXPECT_TRUE(sender->closedByAgent());
    EXPECT_EQ(deletedFilesOpen(agent), 0);
    EXPECT_TRUE(logged("WARNING:  - Error: nothing received for 1800 s while transferring codeload file: x.bin; "
                       "the partial file is deleted and the lock of subsystem sub1 given back"));
}

TEST_F(TorvelRequests, AFailedDeviceOpenSaysWhy) {
    start("localhost|0|2\n");
    auto c = connect(1);
    emulator_->child->stop();
    auto r = c->request("200|sub1|sho this");
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("Unable to open device"), std::string::npos) << *r;
    EXPECT_EQ(r->find(": Success"), std::string::npos) << *r;
    EXPECT_NE(r->find(": No such file or directory"), std::string::npos) << *r;
}

TEST_F(TorvelRequests, ParallelGuessersOfOneHostGetOneAnsweredGuessADelay) {
    setenv("KX_WAIT_AGENT_LOGIN_DELAY", "200", 1);
    start("localhost|0|2\n");
    const std::string wrong = "2 " + std::string(32, '0');
    for (int i = 0; i < 5; ++i) {
        Client c(install_.port);
        ASSERT_EQ(c.greeting().first, 2);
        c.request(wrong);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, slowed{0};
    std::vector<std::thread> guessers;
    // Timed from before the first guesser starts: on a slow machine the first ones guess
    // while the last are still being started.
    const auto began = Clock::now();
    for (int g = 0; g < 64; ++g)
        guessers.emplace_back([&] {
            while (!stop) {
                Client c(install_.port);
                auto hello = c.reply(5000);
                if (starts(hello, "GENERAL: ")) {
                    auto r = c.request(wrong, 5000);
                    answered += r && r->find("Validation failed") != std::string::npos;
                } else {
                    slowed += hello && hello->find("Too many failed logins from 127.0.0.1") != std::string::npos;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop = true;
    for (auto& t : guessers) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    // One answered guess every 200 ms, whatever the number of connections.
    EXPECT_LE(answered.load(), static_cast<int>(seconds / 0.2) + 3) << seconds;
    EXPECT_GE(answered.load(), 3);
    EXPECT_GT(slowed.load(), 64);
    // The right passkey from the same host gets in soon after.
    const auto after = Clock::now();
    connect(2);
    EXPECT_LT(Clock::now() - after, std::chrono::seconds(2));
}

TEST_F(TorvelRequests, RefusedRequestsAreSummedUpPerHost) {
    setenv("KX_WAIT_AGENT_LOGIN_WINDOW", "1000", 1);
    setenv("KX_EVENTLOG_MAX_SIZE", "32768", 1);
    start("localhost|0|2\n");
    auto c = connect(0);
    constexpr int kFlood = 1500;
    for (int i = 0; i < kFlood; ++i) {
        auto r = c->request("abc|x|y");
        ASSERT_TRUE(r && r->find("Unknown message type") != std::string::npos) << i;
    }
    // Every refusal is in the log: written, or counted in a summary once its window passed.
    auto accounted = [] {
        int summed = 0;
        for (const auto& e : ev::readEvents(ev::Log::application)) {
            int n = 0;
            if (e.source == "torvel" &&
                std::sscanf(e.text.c_str(), "WARNING: Requests refused - %d further refused requests from 127.0.0.1", &n) == 1)
                summed += n;
        }
        return summed + events("Unknown message type");
    };
    EXPECT_TRUE(eventually([&] { return accounted() == kFlood; }, std::chrono::seconds(10))) << accounted();
    EXPECT_LE(events("Unknown message type"), 3 * (events("further refused requests") + 1));
    EXPECT_LE(std::filesystem::file_size(ev::logFilePath(ev::Log::application)), 32768u);
}

// A host at its cap: a newcomer gets the place of a connection idle for the named wait on the
// test clock, and not a moment before; a busy one (holding a lock, or waiting for one) never
// gives its place, however far the clock moves.
TEST_F(TorvelOnTestClock, AHostAtItsCapGivesAnIdlePlaceAwayButNoBusyOne) {
    setenv("KX_AGENT_MAX_CONNECTIONS_PER_HOST", "4", 1);
    startInProcess("localhost|0|2\n");
    const std::string capText = "WARNING: Connection refused - Too many connections from 127.0.0.1 (at most 4 a host)";
    auto refused = [&] {
        Client c(install_.port);
        auto hello = c.reply(20'000);
        return starts(hello, capText);
    };
    {
        std::vector<std::unique_ptr<Client>> idle;
        for (int i = 0; i < 4; ++i) idle.push_back(connect(1));
        // Refused with the cap's own words until one has been idle long enough.
        EXPECT_TRUE(refused());
        clock_.advance(agent::kConnectionIdleMs - 1);
        EXPECT_TRUE(refused());
        clock_.advance(1);
        auto newcomer = std::make_unique<Client>(install_.port);
        auto hello = newcomer->reply(20'000);
        ASSERT_TRUE(starts(hello, "GENERAL: 2 ")) << hello.value_or("none");
        // Exactly one of them was closed to make the place.
        auto ended = [](Client& c) {
            char byte;
            return net::waitReadable(c.socket(), 0) > 0 && ::recv(c.socket(), &byte, 1, MSG_PEEK) <= 0;
        };
        auto closed = [&] {
            int n = 0;
            for (auto& c : idle) n += ended(*c);
            return n;
        };
        EXPECT_TRUE(eventually([&] { return closed() == 1; }, std::chrono::seconds(5)));
        EXPECT_EQ(closed(), 1);
        EXPECT_TRUE(logged("INFORMATION: Idle connection closed - 127.0.0.1: no request for 60 s"));
        auto r = newcomer->request("1");
        ASSERT_TRUE(r);
        EXPECT_NE(r->find("Validation successful"), std::string::npos) << *r;
    }
    // Every place busy: one holds the subsystem's lock, three wait for it.
    std::vector<std::unique_ptr<Client>> busy;
    ASSERT_TRUE(eventually([&] {
        auto c = std::make_unique<Client>(install_.port);
        auto r = c->login(2, kxtest::kVector.password);
        if (r && r->find("Validation successful") != std::string::npos) busy.push_back(std::move(c));
        return busy.size() == 4;
    }));
    ASSERT_EQ(busy[0]->request("201|sub1"), std::optional<std::string>(kEoM));
    for (std::size_t i = 1; i < busy.size(); ++i) {
        ASSERT_TRUE(busy[i]->send("201|sub1"));
        // Taken in by the agent's end (read, or waiting to be read) before the clock moves.
        ASSERT_TRUE(eventually([&] {
            int unacknowledged = -1;
            return ::ioctl(busy[i]->socket(), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
        }));
    }
    // However long they have been so, none is closed for a newcomer.
    for (int i = 0; i < 3; ++i) {
        clock_.advance(agent::kConnectionIdleMs);
        EXPECT_TRUE(refused());
    }
    // They were only waiting: one of them gets the lock once it is given back.
    ASSERT_EQ(busy[0]->request("202|sub1"), std::optional<std::string>(kEoM));
    EXPECT_TRUE(eventually([&] {
        for (std::size_t i = 1; i < busy.size(); ++i)
            if (net::waitReadable(busy[i]->socket(), 0) > 0) return busy[i]->reply() == std::optional<std::string>(kEoM);
        return false;
    }, std::chrono::seconds(10)));
}

TEST_F(TorvelRequests, ASlowNameLookUpHoldsUpOnlyItsOwnConnection) {
    const std::string hosts = useHostsFile("127.0.0.1 localhost\n");
    setenv("KX_WAIT_AGENT_NAME_LOOKUP", "500", 1);
    setenv("KX_WAIT_AGENT_LOGIN_DELAY", "50", 1);
    start("localhost|0|2\n");
    // From now on every look-up hangs: the hosts file is a pipe that nobody writes.
    const std::string pipe = hosts + ".pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(std::rename(pipe.c_str(), hosts.c_str()), 0);
    const auto began = Clock::now();
    std::vector<std::thread> clients;
    std::atomic<int> refused{0};
    for (int i = 0; i < 16; ++i)
        clients.emplace_back([&] {
            Client c(install_.port);
            auto r = c.reply(15'000);
            refused += r && r->find("connection refused") != std::string::npos && c.closedByAgent();
        });
    for (auto& t : clients) t.join();
    // Each waited for its own look-up alone (one after another they would take 8 s).
    EXPECT_EQ(refused.load(), 16);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(4));
    // The hung look-ups end; a listed client gets in again.
    const int writer = ::open(hosts.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(platform::writeFileAtomic(hosts, "127.0.0.1 localhost\n"));
    ::close(writer);
    connect(1);
}

class TorvelHostsFile : public TorvelRequests, public ::testing::WithParamInterface<const char*> {};

// A name on two lines of the hosts file stands for both addresses, as the resolver gives them.
TEST_P(TorvelHostsFile, EveryAddressOfANameConfirmsIt) {
    useHostsFile("127.0.0.5 twolines\n127.0.0.6 twolines\n");
    start("twolines|0|2\n");
    Client c(install_.port, GetParam());
    ASSERT_TRUE(c.connected());
    auto r = c.login(1);
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("Validation successful -  Client: twolines "), std::string::npos) << *r;
}
INSTANTIATE_TEST_SUITE_P(Addresses, TorvelHostsFile, ::testing::Values("127.0.0.5", "127.0.0.6"));

TEST_F(TorvelRequests, UsedUpDescriptorsGetTheirOwnRefusalAndLoseNoEvent) {
    setenv("KX_AGENT_MAX_CONNECTIONS_PER_HOST", "1000", 1);
    setenv("KX_AGENT_MAX_CONNECTIONS", "1000", 1);
    start("localhost|0|2\n");
    rlimit low{40, 40};
    ASSERT_EQ(prlimit(agent_->pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<std::unique_ptr<Client>> open;
    int resources = 0;
    for (int i = 0; i < 60; ++i) {
        auto c = std::make_unique<Client>(install_.port);
        ASSERT_TRUE(c->connected());
        auto r = c->reply(1000);
        if (starts(r, "GENERAL: ")) open.push_back(std::move(c));
        else if (r && r->find("Connection refused - Out of resources (Error=10024") != std::string::npos) ++resources;
        else if (!r) break;  // waiting in the backlog: the agent has not a descriptor to accept it
        else ADD_FAILURE() << *r;
    }
    EXPECT_GT(resources, 0);
    EXPECT_GT(open.size(), 10u);
    open.clear();
    EXPECT_TRUE(eventually([&] {
        Client fresh(install_.port);
        return starts(fresh.reply(2000), "GENERAL: 2 ");
    }));
    // Every event reached the log: the refusal, and none failed to be written.
    EXPECT_GE(events("Connection refused - Out of resources"), 1);
    EXPECT_EQ(agent_->output().find("ReportEvent()"), std::string::npos) << agent_->output();
    EXPECT_EQ(agent_->stop(SIGTERM), 0);
}

}  // namespace

namespace {

// A subsystem left on a name that cannot be opened (an agent name of a port above 9, as a
// restarted emulator may get) fails over to the devices after it and answers.
TEST_F(TorvelOnTestClock, ANameThatCannotBeOpenedIsFailedOverFrom) {
    startInProcess("localhost|0|2\n");
    agent::SubsystemRecord& sub1 = *agent::agentState().subsystems.at(0);
    {
        std::lock_guard hold(sub1.subsystemLock);
        sub1.currentDevice = "BLN25:00:00:00";
        std::vector<agent::AccessDeviceNode> devices{{"BLN25:00:00:00"}};
        for (const auto& d : emulator_->drives) devices.push_back({d});
        sub1.devices = devices;
        sub1.deviceCount = static_cast<int>(devices.size());
    }
    ASSERT_FALSE(emulator_->drives.empty());
    auto c = connect(1);
    auto r = c->request("200|sub1|sho this");
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("Controller:"), std::string::npos) << *r;
    EXPECT_EQ(r->find("Unable to open device"), std::string::npos) << *r;
    EXPECT_TRUE(logged("The controller access device has been changed to " + emulator_->drives[0]));
    // The new device stays the subsystem's.
    auto list = c->request("102");
    ASSERT_TRUE(list);
    EXPECT_NE(list->find("," + emulator_->drives[0] + " "), std::string::npos) << *list;
}

}  // namespace
