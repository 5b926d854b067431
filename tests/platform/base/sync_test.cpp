/*
 * Checks events, semaphores, waits on several objects and the timed critical section, then the
 * clocks, the wait settings and process exit. Where a thread waits on the test clock, the test
 * notes the clock's slice count, starts the thread, and advances only after a newer wait has been
 * seen. That order matters: time moved before the thread has read its start would not count
 * towards its deadline.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/base/settings.h"
#include "platform/base/sync.h"
#include "platform/base/timed_lock.h"
#include "tests/support/test_support.h"
#include "tests/support/watched_clock.h"

using namespace platform;

TEST(Sync, AutoResetEventWakesOneWaiterAndResets) {
    Event e(false);
    std::atomic<int> woke{0};
    std::thread a([&] { if (e.wait(2000)) ++woke; });
    std::thread b([&] { if (e.wait(300)) ++woke; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A thread that is late to wait loses nothing, as the event stays set until one wait takes it.
    // The other thread then runs into its own limit, 300 or 2,000 ms.
    e.set();
    a.join();
    b.join();
    EXPECT_EQ(woke.load(), 1);
    EXPECT_FALSE(e.isSet());
}

TEST(Sync, ManualResetEventStaysSetUntilReset) {
    // True asks for manual reset: a successful wait leaves the event set, so the second wait
    // passes too.
    Event e(true);
    e.set();
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.wait(0));
    e.reset();
    EXPECT_FALSE(e.wait(0));
}

TEST(Sync, SemaphoreRefusesToPassItsMaximum) {
    Semaphore s(0, 1024);
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(s.release());
    // The count stands at its maximum of 1,024, so one more release is refused and changes
    // nothing.
    EXPECT_FALSE(s.release());
    EXPECT_EQ(s.count(), 1024);
    EXPECT_TRUE(s.wait(0));
    EXPECT_EQ(s.count(), 1023);
}

TEST(Sync, WaitForAnyReturnsTheSignalledIndexAndTakesOnlyIt) {
    Event stop(true), data(false);
    data.set();
    stop.set();
    // Both are set, and the first in the list wins. The wait resets data, which is auto reset, and
    // leaves stop alone, so the next call finds only stop and gives 1.
    EXPECT_EQ(waitForAny({&data, &stop}, 0), 0);
    EXPECT_FALSE(data.isSet());
    EXPECT_TRUE(stop.isSet());
    EXPECT_EQ(waitForAny({&data, &stop}, 0), 1);
    Event never(false);
    EXPECT_EQ(waitForAny({&never}, 0), kWaitTimeout);
}

TEST(Sync, WaitForAllNeedsEveryObject) {
    Event a(true), b(false);
    a.set();
    EXPECT_EQ(waitForAll({&a, &b}, 0), kWaitTimeout);
    b.set();
    EXPECT_EQ(waitForAll({&a, &b}, 0), 0);
    // The successful wait has taken the auto reset event.
    EXPECT_FALSE(b.isSet());
}

// Held by one thread (re-entrant for it), a timed critical section keeps another waiting
// until its deadline on the test clock, until it gives up, or until the holder lets go.
TEST(Sync, TimedCriticalSectionWaitsEndOnTheClockOnGivingUpOrOnRelease) {
    kxtest::WatchedClock clock;
    TimedCriticalSection lock;
    lock.lock();
    ASSERT_TRUE(lock.lockWithin(0));  // its holder takes it again at once
    // Undoes only the second lock. The first stays in force through the timed and the abandoned
    // wait, until the unlock that lets the last thread in.
    lock.unlock();
    platform::Millis waited = -1;
    // Read before the thread starts, so that its wait is sure to count as a later one.
    const long before = clock.slices();
    std::thread timed([&] {
        const platform::Millis start = platform::tickCount();
        EXPECT_FALSE(lock.tryLock());
        EXPECT_FALSE(lock.lockWithin(60'000));
        waited = platform::tickCount() - start;
    });
    clock.awaitWaitAfter(before);
    clock.advance(60'000);
    timed.join();
    EXPECT_EQ(waited, 60'000);

    std::atomic<bool> stop{false}, taken{false};
    // With no deadline, the wait can end only by getting the lock, which this test still holds, or
    // by the question turning true.
    std::thread givingUp([&] { taken = lock.lockWithin(kInfinite, [&] { return stop.load(); }); });
    stop = true;  // no clock moves: only the question ends the wait
    givingUp.join();
    EXPECT_FALSE(taken.load());

    std::thread waiting([&] {
        lock.lock();
        taken = true;
        lock.unlock();
    });
    lock.unlock();
    waiting.join();
    EXPECT_TRUE(taken.load());
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(Clock, ManualClockTimesOutWaitsOnlyWhenAdvanced) {
    kxtest::WatchedClock clock;
    Event e(false);
    std::atomic<bool> done{false};
    platform::Millis waited = 0;
    const long before = clock.slices();
    std::thread t([&] {
        const platform::Millis start = platform::tickCount();
        EXPECT_FALSE(e.wait(300'000));
        waited = platform::tickCount() - start;
        done = true;
    });
    // The clock moves only once the thread has taken its deadline.
    clock.awaitWaitAfter(before);
    EXPECT_FALSE(done.load());
    // One millisecond short of the deadline, the wait must go on.
    clock.advance(299'999);
    EXPECT_FALSE(done.load());
    clock.advance(1);
    t.join();
    EXPECT_EQ(waited, 300'000);  // it ended on the deadline, not at the first move
}

TEST(Clock, ManualClockSleepsPassAtOnce) {
    kxtest::ManualClockScope scope;
    auto real0 = std::chrono::steady_clock::now();
    Millis t0 = tickCount();
    // 200 sleeps of 1,000 ms must add up to exactly 200,000 ms on the manual clock.
    for (int i = 0; i < 200; ++i) sleepMs(1000);  // a 200-second countdown
    EXPECT_EQ(tickCount() - t0, 200'000);
    // Far less than the 200 s it counts, even when a busy machine makes each turn slow.
    EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(20));
}

TEST(Clock, ScaledClockRunsFaster) {
    ScaledClock c(1000);
    setClock(&c);
    Millis t0 = tickCount();
    sleepMs(5000);
    EXPECT_GE(tickCount() - t0, 5000);
    // The clock is a local object, so it must be taken out of use before the test returns.
    setClock(nullptr);
}

TEST(Settings, WaitsDefaultToTheProgramsValueAndTestsOverrideThem) {
    EXPECT_EQ(waitSetting("SerialFirstText", 300'000), 300'000);
    // The override is named after the setting with KX_WAIT_ in front. Text that is no number, as
    // below, brings back the caller's 300,000.
    overrideSetting("KX_WAIT_SerialFirstText", "50");
    EXPECT_EQ(waitSetting("SerialFirstText", 300'000), 50);
    overrideSetting("KX_WAIT_SerialFirstText", "junk");
    EXPECT_EQ(waitSetting("SerialFirstText", 300'000), 300'000);
    // Overrides outlive the test unless cleared, and would reach later ones.
    clearSettingOverrides();
}

TEST(Exit, EndsTheProcessWithItsCodeFromAnyThread) {
    // The exit must end only a child. If exitProcess ended just its own thread, join would return
    // and the child would leave with 1 instead of 7.
    pid_t pid = fork();
    if (pid == 0) {
        endProcessAtOnce();
        std::thread([] { exitProcess(7); }).join();
        _exit(1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 7);
}
