// A manual clock that shows when a thread has begun a wait with a time-out on it: a wait
// takes its deadline before it asks the clock for its first real slice. A test moves the
// clock only after that, so the deadline counts from where the test expects it.
#pragma once
#include <atomic>
#include <thread>

#include "platform/base/clock.h"

namespace kxtest {

class WatchedClock : public platform::ManualClock {
public:
    WatchedClock() { platform::setClock(this); }
    ~WatchedClock() override { platform::setClock(nullptr); }
    WatchedClock(const WatchedClock&) = delete;
    WatchedClock& operator=(const WatchedClock&) = delete;

    platform::Millis realSlice(platform::Millis ms) const override {
        slices_.fetch_add(1);
        return ManualClock::realSlice(ms);
    }
    // Slices asked for so far: a count to compare with one taken before the wait began.
    long slices() const { return slices_.load(); }
    // Waits until some wait asked for a slice after `before` was taken.
    void awaitWaitAfter(long before) const {
        while (slices_.load() == before) std::this_thread::yield();
    }

private:
    mutable std::atomic<long> slices_{0};
};

}  // namespace kxtest
