// Events, semaphores, critical sections and the waits on them, with time-outs measured on
// the platform clock.
#pragma once
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/clock.h"

namespace platform {

constexpr int kWaitTimeout = -1;

class Waitable {
public:
    virtual ~Waitable() = default;

protected:
    friend int waitForAny(const std::vector<Waitable*>&, Millis);
    friend int waitForAll(const std::vector<Waitable*>&, Millis);
    // Called with the sync lock held: is the object signalled, and if so take it (an
    // auto-reset event resets, a semaphore counts down).
    virtual bool ready() const = 0;
    virtual void consume() = 0;
};

class Event : public Waitable {
public:
    explicit Event(bool manualReset, bool initiallySet = false);
    void set();
    void reset();
    bool isSet() const;
    // true when signalled, false on time-out.
    bool wait(Millis timeout = kInfinite);

protected:
    bool ready() const override { return set_; }
    void consume() override {
        if (!manual_) set_ = false;
    }

private:
    bool manual_;
    bool set_;
};

class Semaphore : public Waitable {
public:
    Semaphore(long initial, long maximum);
    // false (and no change) when the count would pass the maximum.
    bool release(long count = 1);
    bool wait(Millis timeout = kInfinite);
    long count() const;

protected:
    bool ready() const override { return count_ > 0; }
    void consume() override { --count_; }

private:
    long count_;
    long max_;
};

// Index of the first signalled object (taking it), or kWaitTimeout.
int waitForAny(const std::vector<Waitable*>& objects, Millis timeout = kInfinite);
// 0 when all were signalled at once (taking all), or kWaitTimeout.
int waitForAll(const std::vector<Waitable*>& objects, Millis timeout = kInfinite);

// A recursive lock held by one thread at a time.
class CriticalSection {
public:
    void lock() { m_.lock(); }
    bool tryLock() { return m_.try_lock(); }
    void unlock() { m_.unlock(); }
    // For std::lock_guard / std::unique_lock.
    bool try_lock() { return tryLock(); }

private:
    std::recursive_mutex m_;
};

// As waitOn, until `deadline` on the platform clock (its now() plus a time-out), for a caller
// that keeps the deadline it waits for.
template <class Pred>
bool waitOnUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Millis deadline,
                 Pred pred) {
    Clock& c = clock();
    while (!pred()) {
        const Millis left = deadline - c.now();
        if (left <= 0) return pred();
        cv.wait_for(lock, std::chrono::milliseconds(c.realSlice(left)));
    }
    return true;
}

// Waits on a condition variable for at most `timeout` of platform-clock time until pred()
// holds; returns pred(). For code that keeps its own mutex and condition.
template <class Pred>
bool waitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Millis timeout,
            Pred pred) {
    if (timeout == kInfinite) {
        cv.wait(lock, pred);
        return true;
    }
    return waitOnUntil(cv, lock, clock().now() + timeout, std::move(pred));
}

}  // namespace platform
