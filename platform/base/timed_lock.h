// A recursive lock whose waits end at a deadline on the platform clock, or when the waiter is
// asked to give up.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/base/clock.h"

namespace platform {

// For a lock that a thread would otherwise wait on for as long as another keeps it.
class TimedCriticalSection {
public:
    void lock() { static_cast<void>(lockWithin(kInfinite)); }
    bool tryLock();
    void unlock();
    bool try_lock() { return tryLock(); }
    // Takes the lock unless `timeout` of platform-clock time passes first (kInfinite: no
    // limit) or `giveUp()` holds. giveUp is asked at least every kGiveUpSliceMs of real time
    // while the wait lasts, with nothing locked. False when the lock was not taken.
    static constexpr Millis kGiveUpSliceMs = 50;
    bool lockWithin(Millis timeout, const std::function<bool()>& giveUp = {});
    // Threads waiting for it now.
    int waiters();

private:
    bool takeFor(std::thread::id self);  // under m_

    std::mutex m_;
    std::condition_variable cv_;
    std::thread::id owner_;
    int depth_ = 0;
    int waiters_ = 0;
};

}  // namespace platform
