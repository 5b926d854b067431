// torvel's start-up and request protocol run in the test process on the test clock, against
// the emulated pair (kxsim) as its subsystem sub1: the agent's named waits (a send to a peer
// that reads nothing, an idle lock holder, an idle connection at its host's cap) pass only
// as the test moves the clock, however slow the machine.
#pragma once
#include <dirent.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>

#include "agent/scan/pelmore.h"
#include "agent/vn_agent/agent.h"
#include "agent/vn_request/vn_request.h"
#include "tests/agent/vn_request/torvel_requests_fixture.h"
#include "tests/support/watched_clock.h"

namespace kxtest {

// The threads of this process.
inline int threadsOfThisProcess() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

class TorvelOnTestClock : public TorvelRequests {
protected:
    // Starts the agent as torvel's main does, with its listener on a thread of this process.
    void startInProcess(const std::string& clients) {
        prepare(clients);
        if (HasFatalFailure()) return;
        agent::AgentHooks& hooks = agent::agentHooks();
        hooks = agent::AgentHooks{};
        agent::UseScsiScan(hooks);
        agent::UseRequestProtocol(hooks);
        agent::agentState().subsystems.clear();
        threads_ = threadsOfThisProcess();
        hooks.ScsiInitLock();
        ASSERT_EQ(agent::AgentMain(), 0);
        ASSERT_TRUE(eventually([&] { return listening(install_.port); }));
        // The listener, and the look-up and connection threads of the probe above once ended.
        ASSERT_TRUE(eventually([&] { return threadsOfThisProcess() == threads_ + 1; }, std::chrono::seconds(10)));
    }
    // Every connection of the test ended: the agent's threads for them end before the clock
    // and the process's state go (the listener stays, as it would in torvel).
    void TearDown() override {
        EXPECT_TRUE(eventually([&] { return threadsOfThisProcess() <= threads_ + 1; }, std::chrono::seconds(20)))
            << threadsOfThisProcess() << " threads";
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

    WatchedClock clock_;
    int threads_ = threadsOfThisProcess();  // before the agent starts
};

}  // namespace kxtest
