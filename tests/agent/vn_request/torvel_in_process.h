// torvel's start-up and request protocol run in the test process on the test clock, against
// the emulated pair (kxsim) as its subsystem sub1: the agent's named waits (a send to a peer
// that reads nothing, an idle lock holder, an idle connection at its host's cap) pass only
// as the test moves the clock, however slow the machine.
#pragma once
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "agent/scan/pelmore.h"
#include "agent/vn_agent/agent.h"
#include "agent/vn_request/vn_request.h"
#include "tests/agent/vn_request/torvel_requests_fixture.h"
#include "tests/support/watched_clock.h"

namespace kxtest {

// TCP connections of this process with one end at `port` (either end: the clients' and the
// agent's), listening sockets aside.
inline int connectionsAt(int port) {
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lec;
        const std::string target = std::filesystem::read_symlink(e.path(), lec).string();
        if (!lec && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    int n = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        auto portOf = [](const std::string& address) { return std::stoi(address.substr(address.find(':') + 1), nullptr, 16); };
        if (state != "0A" && inodes.count(inode) && (portOf(local) == port || portOf(remote) == port)) ++n;
    }
    return n;
}

// The test clock of an agent in this process. The agent's listener stays as long as the
// process (as in torvel) and may read the clock at any time: it is made once and never goes.
inline WatchedClock& agentTestClock() {
    static WatchedClock* clock = new WatchedClock;
    return *clock;
}

class TorvelOnTestClock : public TorvelRequests {
protected:
    TorvelOnTestClock() { platform::setClock(&clock_); }

    // Starts the agent as torvel's main does, with its listener on a thread of this process.
    void startInProcess(const std::string& clients) {
        prepare(clients);
        if (HasFatalFailure()) return;
        agent::AgentHooks& hooks = agent::agentHooks();
        hooks = agent::AgentHooks{};
        agent::UseScsiScan(hooks);
        agent::UseRequestProtocol(hooks);
        agent::agentState().subsystems.clear();
        hooks.ScsiInitLock();
        ASSERT_EQ(agent::AgentMain(), 0);
        ASSERT_TRUE(eventually([&] { return listening(install_.port); }));
        ASSERT_TRUE(eventually([&] { return connectionsAt(install_.port) == 0; }, std::chrono::seconds(20)));
    }
    // Every connection of the test ends, and the agent's end of it, before the next test.
    void TearDown() override {
        EXPECT_TRUE(eventually([&] { return connectionsAt(install_.port) == 0; }, std::chrono::seconds(20)))
            << connectionsAt(install_.port) << " connections left";
        platform::setClock(nullptr);
        TorvelRequests::TearDown();
    }

    // Moves the test clock a step at a time, each time only after a wait on it has seen the
    // last step (asked for a slice since), until `done` holds: the clock runs as far as the
    // agent's waits take it and no further, however slow the machine. False when `done`
    // still does not hold after a minute of real time.
    static constexpr platform::Millis kClockStep = 1000;
    bool runClockWhileWaitedOn(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        long seen = clock_.slices();
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (clock_.slices() == seen) continue;
            clock_.advance(kClockStep);
            seen = clock_.slices();
        }
        return true;
    }

    WatchedClock& clock_ = agentTestClock();
};

}  // namespace kxtest
