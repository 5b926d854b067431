/*
 * A recursive lock whose waits can be bounded in time or called off. The owner and depth are plain
 * fields guarded by m_, which is held only briefly and not while the lock is owned; waiters sleep
 * on cv_ until the last unlock wakes them to try again.
 */
#include "platform/base/timed_lock.h"

#include <algorithm>
#include <chrono>

namespace platform {

// Call with m_ held. The owner counts only while depth_ is above 0.
bool TimedCriticalSection::takeFor(std::thread::id self) {
    if (depth_ > 0 && owner_ != self) return false;
    owner_ = self;
    ++depth_;
    return true;
}

bool TimedCriticalSection::tryLock() {
    std::lock_guard lk(m_);
    return takeFor(std::this_thread::get_id());
}

void TimedCriticalSection::unlock() {
    {
        std::lock_guard lk(m_);
        // After two locks by one thread, the first unlock leaves the depth at 1 and wakes nobody.
        if (--depth_ > 0) return;
        owner_ = {};
    }
    cv_.notify_all();
}

int TimedCriticalSection::waiters() {
    std::lock_guard lk(m_);
    return waiters_;
}

bool TimedCriticalSection::lockWithin(Millis timeout, const std::function<bool()>& giveUp) {
    const std::thread::id self = std::this_thread::get_id();
    Clock& c = clock();
    const Millis deadline = timeout == kInfinite ? 0 : c.now() + timeout;
    std::unique_lock lk(m_);
    if (takeFor(self)) return true;
    ++waiters_;
    struct Waiting {
        int& count;
        ~Waiting() { --count; }  // under m_: every way out of the loop holds it
    } waiting{waiters_};
    for (;;) {
        Millis slice = giveUp ? kGiveUpSliceMs : kInfinite;
        if (timeout != kInfinite) {
            const Millis left = deadline - c.now();
            // With a time-out of 0 the lock is tried once, above, and then given up.
            if (left <= 0) return false;
            const Millis real = c.realSlice(left);
            slice = slice == kInfinite ? real : std::min(slice, real);
        }
        if (slice == kInfinite)
            cv_.wait(lk);
        else
            cv_.wait_for(lk, std::chrono::milliseconds(slice));
        if (giveUp) {
            // m_ is not recursive, so giveUp could not call waiters() or tryLock() on this lock if
            // it were still held.
            lk.unlock();
            const bool stop = giveUp();
            lk.lock();
            if (stop) return false;
        }
        if (takeFor(self)) return true;
    }
}

}  // namespace platform
