// Clients that wait on each other's subsystem locks: each holds one subsystem and asks for
// the next one's, in a ring of two or three. Neither a client that leaves while it waits nor
// one that stays silent may hold a subsystem for good, and the monitor, which cannot poll a
// subsystem held so, never shows it as good meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "agent/vn_monitor/monitor.h"
#include "tests/agent/vn_request/torvel_in_process.h"

namespace {

using kxtest::Client;
using kxtest::eventually;
using kxtest::events;
using kxtest::kEoM;
using kxtest::logged;
using kxtest::TorvelOnTestClock;
using kxtest::TorvelRequests;

const std::string kNotKnown = std::string(11, '9') + kEoM;
const std::string kNotKnownLine = "9 9 9 9 9 9 9 9 9 9 9 ";

// The ring's k-th subsystem, counted round.
std::string sub(int k, int n) { return "sub" + std::to_string(k % n + 1); }

std::string firstLine(const std::string& path) {
    std::string text;
    platform::readFile(path, text);
    return text.substr(0, text.find('\n'));
}

class TorvelCrossedLocks : public TorvelRequests, public ::testing::WithParamInterface<int> {};

// Each leaves while it waits: its wait ends with its connection, what it held is given back
// at once with a warning, another client is answered on every subsystem, and the monitor,
// which waited for them too, polls them again.
TEST_P(TorvelCrossedLocks, ClientsThatLeaveWhileWaitingOnEachOtherFreeEverySubsystem) {
    const int n = GetParam();
    subsystemCount_ = n;
    monitorInterval_ = 1;
    setenv("KX_WAIT_AGENT_MONITOR_SLEEP", "20", 1);
    start("localhost|0|2\n");
    std::vector<std::unique_ptr<Client>> ring;
    for (int i = 0; i < n; ++i) {
        ring.push_back(connect(2));
        ASSERT_EQ(ring[i]->request("201|" + sub(i, n)), std::optional<std::string>(kEoM));
    }
    for (int i = 0; i < n; ++i) ASSERT_TRUE(ring[i]->send("201|" + sub(i + 1, n)));
    for (auto& c : ring) c->close();

    auto other = connect(1);
    for (int k = 0; k < n; ++k) {
        auto r = other->request("200|" + sub(k, n) + "|sho this");
        ASSERT_TRUE(r) << sub(k, n) << " is still held";
        EXPECT_NE(r->find("Controller:"), std::string::npos) << *r;
    }
    // Each but the last to leave was still waiting when it left: the next one's subsystem is
    // given back only once its holder, who left after it, has gone. The last may have got
    // the first one's before it left, and then gave it back as any holder does.
    for (int i = 0; i + 1 < n; ++i)
        EXPECT_TRUE(logged("WARNING: Configuration lock released - localhost: the connection ended while waiting "
                           "for subsystem " + sub(i + 1, n) + "; the configuration lock of subsystem " + sub(i, n) +
                           " is given back"))
            << i;
    for (int k = 0; k < n; ++k) {
        const std::string status = install_.data(sub(k, n) + ".tvl");
        std::filesystem::remove(status);
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(status); })) << status;
    }
}
INSTANTIATE_TEST_SUITE_P(Rings, TorvelCrossedLocks, ::testing::Values(2, 3));

class TorvelCrossedLocksOnTestClock : public TorvelOnTestClock, public ::testing::WithParamInterface<int> {
protected:
    // One poll of the k-th subsystem by the monitor's own code, the clock run as far as its
    // waits take it.
    bool poll(int k) {
        agent::SubsystemRecord& r = *agent::agentState().subsystems.at(static_cast<std::size_t>(k));
        if (states_.size() <= static_cast<std::size_t>(k)) states_.resize(static_cast<std::size_t>(k) + 1);
        agent::MonitorState& st = states_[static_cast<std::size_t>(k)];
        st.deviceStates.resize(r.devices.size(), agent::kDeviceStateUnknown);
        st.previousDeviceStates.resize(r.devices.size(), agent::kDeviceStateUnknown);
        auto done = std::async(std::launch::async, [&] { agent::MonitorPoll(r, st); });
        return runClockWhileWaitedOn([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    // Moves the clock to `at`; with `looked`, until the agent's waits have looked at it at
    // least twice (before a check that nothing happened).
    void advanceTo(platform::Millis at, bool looked = false) {
        clock_.advance(at - clock_.now());
        const long seen = clock_.slices();
        if (looked) {
            ASSERT_TRUE(eventually([&] { return clock_.slices() >= seen + 2; }));
        }
    }
    std::vector<agent::MonitorState> states_;
};

// They stay and say nothing. The locks they hold go back at the idle limit although they
// wait, and each then gets what it asked for, for a whole idle limit of its own. The monitor
// meanwhile cannot have the subsystem: its status is not known, never an old good one.
TEST_P(TorvelCrossedLocksOnTestClock, SilentClientsWaitingOnEachOtherFreeEachOtherAtTheIdleLimit) {
    const int n = GetParam();
    subsystemCount_ = n;
    startInProcess("localhost|0|2\n");
    auto& subsystems = agent::agentState().subsystems;
    ASSERT_EQ(subsystems.size(), static_cast<std::size_t>(n));
    const std::string status1 = install_.data("sub1.tvl");
    auto other = connect(1);
    ASSERT_TRUE(poll(0));
    const auto polled = other->request("103|sub1");
    ASSERT_TRUE(polled);
    EXPECT_NE(*polled, kNotKnown);
    EXPECT_NE(firstLine(status1), kNotKnownLine);

    std::vector<std::unique_ptr<Client>> ring;
    for (int i = 0; i < n; ++i) {
        ring.push_back(connect(2));
        ASSERT_EQ(ring[i]->request("201|" + sub(i, n)), std::optional<std::string>(kEoM));
    }
    const platform::Millis asked = clock_.now();
    for (int i = 0; i < n; ++i) ASSERT_TRUE(ring[i]->send("201|" + sub(i + 1, n)));
    ASSERT_TRUE(eventually([&] {
        for (auto& r : subsystems)
            if (r->subsystemLock.waiters() != 1) return false;
        return true;
    })) << "not every one of them waits";

    // Polls that cannot have sub1 within their wait make its status not known, with one
    // warning for the stretch.
    ASSERT_TRUE(poll(0));
    ASSERT_TRUE(poll(0));
    EXPECT_EQ(other->request("103|sub1"), std::optional<std::string>(kNotKnown));
    EXPECT_EQ(firstLine(status1), kNotKnownLine);
    EXPECT_EQ(events("WARNING: Subsystem not polled - sub1: its lock was not free for 60 s; its status is not "
                     "known until a poll runs"),
              1);

    const platform::Millis limit = agent::lockIdleLimit();
    advanceTo(asked + limit - 1, true);
    for (auto& c : ring) EXPECT_EQ(platform::net::waitReadable(c->socket(), 0), 0) << "given back early";
    advanceTo(asked + limit);
    // One whose next came free just as its limit passed got that one first, and gives its own
    // back as it returns to its connection: the warning may follow the reply.
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(ring[i]->reply(), std::optional<std::string>(kEoM)) << i << " did not get " << sub(i + 1, n);
        EXPECT_TRUE(eventually([&] {
            return logged("WARNING: Configuration lock released - localhost: no request for 1800 s while holding "
                          "the configuration lock of subsystem " + sub(i, n));
        }));
    }

    // Each now holds what it asked for, from the moment it got it: still no poll, in the
    // same stretch.
    ASSERT_TRUE(poll(0));
    EXPECT_EQ(other->request("103|sub1"), std::optional<std::string>(kNotKnown));
    EXPECT_EQ(events("Subsystem not polled - sub1"), 1);
    ASSERT_TRUE(other->send("200|sub1|sho this"));
    advanceTo(asked + 2 * limit - 1, true);
    EXPECT_EQ(platform::net::waitReadable(other->socket(), 0), 0) << "sub1 was given back early";
    advanceTo(asked + 2 * limit);
    const auto answer = other->reply();
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find("Controller:"), std::string::npos) << *answer;
    EXPECT_TRUE(eventually([&] { return events("no request for 1800 s while holding") == 2 * n; }))
        << events("no request for 1800 s while holding");

    for (int k = 0; k < n; ++k) {
        ASSERT_TRUE(poll(k));
        EXPECT_NE(other->request("103|" + sub(k, n)), std::optional<std::string>(kNotKnown)) << k;
        EXPECT_NE(firstLine(install_.data(sub(k, n) + ".tvl")), kNotKnownLine) << k;
    }
    EXPECT_EQ(events("Subsystem not polled"), 1);
}
INSTANTIATE_TEST_SUITE_P(Rings, TorvelCrossedLocksOnTestClock, ::testing::Values(2, 3));

}  // namespace
