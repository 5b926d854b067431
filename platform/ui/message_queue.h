// The process's message queue: posted window messages, work handed over from other threads,
// and timers. Every wait is measured on the platform clock, so that under a manual clock a
// pump that has nothing to do but wait for a timer lets the clock jump to it.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/ui/types.h"

namespace platform::ui {

class MessageQueue {
public:
    static MessageQueue& instance();

    // Thread-safe. A message for a window that is gone by the time it is handled is dropped.
    void post(int windowHandle, int msg, WParam w = 0, LParam l = 0);
    // Thread-safe: fn runs on the thread that pumps.
    void post(std::function<void()> fn);
    // Runs fn on the pumping thread and waits until it has run; on that thread it runs at once.
    // What fn throws reaches both the waiting thread and the pumping one.
    void invoke(const std::function<void()>& fn);

    // A timer sends WM_TIMER with its id to the window every `elapse` ms of platform time.
    // Setting an existing id again restarts it.
    void setTimer(int windowHandle, int timerId, Millis elapse);
    bool killTimer(int windowHandle, int timerId);
    std::size_t timerCount() const;

    // Handles one posted message, or one due timer; waits up to `timeout` for one.
    // false when nothing was handled.
    bool pumpOne(Millis timeout = 0);
    // Handles everything posted so far and every timer that is due now.
    int pumpPending();
    // Pumps until postQuit; returns its code. When the queue is idle the idle handler runs;
    // it returns false when it has nothing more to do.
    [[nodiscard]] int run();
    void postQuit(int code);
    bool quitPosted() const;
    void clearQuit();
    void setIdleHandler(std::function<bool()> idle);

    std::size_t pendingCount() const;
    bool onPumpThread() const;
    // Makes the calling thread the one that pumps (the first thread to pump otherwise).
    void bindToThisThread();

private:
    MessageQueue() = default;
    struct Posted {
        int handle = 0;
        int msg = 0;
        WParam w = 0;
        LParam l = 0;
        std::function<void()> fn;
    };
    struct Timer {
        int handle;
        int id;
        Millis elapse;
        Millis due;
    };
    void dispatch(Posted& p);
    bool takeDueTimer(Posted& out);
    Millis nextTimerDue() const;  // kInfinite when none

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Posted> queue_;
    std::vector<Timer> timers_;
    bool quit_ = false;
    int quitCode_ = 0;
    std::thread::id pumpThread_{};
    std::function<bool()> idle_;
};

// Sets or kills a timer of a window, as the programs call them.
inline void setTimer(int windowHandle, int timerId, Millis elapse) {
    MessageQueue::instance().setTimer(windowHandle, timerId, elapse);
}
inline bool killTimer(int windowHandle, int timerId) {
    return MessageQueue::instance().killTimer(windowHandle, timerId);
}

}  // namespace platform::ui
