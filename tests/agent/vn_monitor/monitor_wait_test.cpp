// The wait between two polls, on the test clock: an interval of 300 polls again after 301
// one-second sleeps, a forced poll ends the wait at once, an interval of 0 waits for one.
#include <gtest/gtest.h>

#include <thread>

#include "agent/vn_monitor/monitor.h"
#include "tests/support/test_support.h"

namespace agent {
namespace {

TEST(MonitorWait, IntervalSleepsAndForcedPolls) {
    kxtest::ManualClockScope scope;
    SubsystemRecord r;
    MonitorState st;
    r.monitorInterval = 300;
    MonitorWait(r, st);
    EXPECT_FALSE(st.firstPoll);
    EXPECT_EQ(scope.clock().now(), 301 * kMonitorSleepMs);

    const platform::Millis before = scope.clock().now();
    r.requestFlags |= kForcedPollFlag;
    MonitorWait(r, st);
    EXPECT_EQ(scope.clock().now(), before);
    EXPECT_EQ(r.requestFlags.load() & kForcedPollFlag, 0);

    // Interval 0: only a forced poll ends the wait, however long it takes.
    r.monitorInterval = 0;
    std::thread client([&] {
        while (scope.clock().now() < before + 1000 * kMonitorSleepMs) std::this_thread::yield();
        r.requestFlags |= kForcedPollFlag;
    });
    MonitorWait(r, st);
    client.join();
    EXPECT_GE(scope.clock().now(), before + 1000 * kMonitorSleepMs);
    EXPECT_EQ(r.requestFlags.load() & kForcedPollFlag, 0);
}

}  // namespace
}  // namespace agent
