/*
 * Checks the microsecond clock: a stall on the manual clock moves its time without waiting, and
 * one on the real clock lasts at least as long as asked.
 */
#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "tests/support/test_support.h"

namespace {

TEST(ManualClockMicros, StallsMoveTheClockAtOnceOnBothTimeLines) {
    kxtest::ManualClockScope scope;
    const auto startUs = platform::tickMicros();
    const auto startMs = platform::tickCount();
    // 60,000 stalls of 500 us make 30,000,000 us, which the millisecond count must show as 30,000.
    for (int i = 0; i < 60'000; ++i) platform::stallMicros(500);  // a 30 s poll
    EXPECT_EQ(platform::tickMicros() - startUs, 30'000'000);
    EXPECT_EQ(platform::tickCount() - startMs, 30'000);
    scope.clock().advance(2);
    scope.clock().advanceMicros(25);
    // 30,000,000 us, plus 2 ms as 2,000 us, plus 25 us.
    EXPECT_EQ(platform::tickMicros() - startUs, 30'002'025);
}

TEST(RealClockMicros, AStallWaitsAtLeastItsTime) {
    platform::RealClock real;
    const auto start = real.nowMicros();
    real.stallMicros(300);
    EXPECT_GE(real.nowMicros() - start, 300);
    EXPECT_LT(real.nowMicros() - start, 1'000'000);
}

}  // namespace
