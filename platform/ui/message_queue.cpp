/*
 * Feeds one pumping thread from three sources: posted window messages, posted functions and
 * timers. Posting threads append under the mutex and signal the condition variable; the pump takes
 * one entry under the same mutex, releases it, and only then runs the handler. Posted entries go
 * before due timers, and in pumpOne a quit request counts only once neither is ready. The pumping
 * thread's identity is stored too, so that work meant for it can run directly when it is already
 * there.
 */
#include "platform/ui/message_queue.h"

#include <future>

#include "platform/ui/post_entry.h"
#include "platform/ui/window.h"

namespace platform::ui {

MessageQueue& MessageQueue::instance() {
    // Never destroyed: threads that serve incoming calls may still post while the process
    // runs its exit handlers.
    static MessageQueue* q = new MessageQueue;
    return *q;
}

void MessageQueue::post(int windowHandle, int msg, WParam w, LParam l) {
    {
        std::lock_guard lk(m_);
        queue_.push_back(Posted{windowHandle, msg, w, l, {}});
    }
    // Signalled after the lock is released, so a woken pump does not at once block on the mutex.
    cv_.notify_all();
}

void MessageQueue::post(std::function<void()> fn) {
    {
        std::lock_guard lk(m_);
        Posted p;
        p.fn = std::move(fn);
        queue_.push_back(std::move(p));
    }
    cv_.notify_all();
}

void MessageQueue::invoke(const std::function<void()>& fn) {
    // Queuing from the pumping thread and then waiting would deadlock, since that thread is the
    // one that has to run the entry.
    if (onPumpThread()) {
        fn();
        return;
    }
    // Shared between both threads: the waiter may return from get() and drop its reference while
    // the pumping thread is still inside set_value.
    auto done = std::make_shared<std::promise<void>>();
    auto fut = done->get_future();
    post([fn, done] {
        try {
            fn();
        } catch (...) {
            // The waiting thread hears of it, and the pumping thread goes on with it.
            done->set_exception(std::current_exception());
            throw;
        }
        done->set_value();
    });
    // Blocks until a pump reaches the entry, with no time limit, and rethrows what fn threw.
    fut.get();
}

void MessageQueue::setTimer(int windowHandle, int timerId, Millis elapse) {
    {
        std::lock_guard lk(m_);
        // With an elapse of 0 the timer would be due again at the very moment it fired, and
        // pumpOne would keep finding it.
        if (elapse < 1) elapse = 1;
        const Millis due = clock().now() + elapse;
        for (auto& t : timers_) {
            if (t.handle == windowHandle && t.id == timerId) {
                t.elapse = elapse;
                t.due = due;
                // A pump may be asleep until the old due time and has to work out its wait again.
                cv_.notify_all();
                return;
            }
        }
        timers_.push_back(Timer{windowHandle, timerId, elapse, due});
    }
    cv_.notify_all();
}

bool MessageQueue::killTimer(int windowHandle, int timerId) {
    std::lock_guard lk(m_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->handle == windowHandle && it->id == timerId) {
            timers_.erase(it);
            return true;
        }
    }
    return false;
}

std::size_t MessageQueue::timerCount() const {
    std::lock_guard lk(m_);
    return timers_.size();
}

// Reads timers_ without locking, so the caller must hold m_.
Millis MessageQueue::nextTimerDue() const {
    Millis best = kInfinite;
    for (const auto& t : timers_)
        if (best == kInfinite || t.due < best) best = t.due;
    return best;
}

// The caller must hold m_. The earliest due timer wins, and on a tie the one set first.
bool MessageQueue::takeDueTimer(Posted& out) {
    const Millis now = clock().now();
    Timer* best = nullptr;
    for (auto& t : timers_)
        if (t.due <= now && (!best || t.due < best->due)) best = &t;
    if (!best) return false;
    out = Posted{best->handle, WM_TIMER, best->id, 0, {}};
    // One WM_TIMER per period at most; a late pump does not get a burst.
    best->due = now + best->elapse;
    return true;
}

// Must run without m_ held: handlers may post or set timers, and killTimer below takes the mutex
// itself, which is not recursive.
void MessageQueue::dispatch(Posted& p) {
    if (p.fn) {
        p.fn();
        return;
    }
    Window* w = Window::fromHandle(p.handle);
    if (!w) {
        // A timer of a window that is gone ends with it.
        if (p.msg == WM_TIMER) killTimer(p.handle, static_cast<int>(p.w));
        return;
    }
    w->sendMessage(p.msg, p.w, p.l);
}

bool MessageQueue::pumpOne(Millis timeout) {
    Posted p;
    {
        std::unique_lock lk(m_);
        // The first thread to pump becomes the pumping thread unless one was bound earlier.
        if (pumpThread_ == std::thread::id{}) pumpThread_ = std::this_thread::get_id();
        Clock& c = clock();
        const Millis deadline = timeout == kInfinite ? kInfinite : c.now() + timeout;
        for (;;) {
            // The queue and the timers are looked at before quit and the deadline, so a timeout of
            // 0 still handles what is ready, and entries already posted are handled even after
            // postQuit.
            if (!queue_.empty()) {
                p = std::move(queue_.front());
                queue_.pop_front();
                break;
            }
            if (takeDueTimer(p)) break;
            if (quit_) return false;
            const Millis now = c.now();
            Millis wakeAt = nextTimerDue();
            // Sleeps until the earlier of deadline and next timer: at 100 with a timeout of 50 and
            // a timer due at 130, it wakes at 130 and not at 150.
            if (deadline != kInfinite && (wakeAt == kInfinite || deadline < wakeAt)) wakeAt = deadline;
            if (deadline != kInfinite && now >= deadline) return false;
            if (wakeAt == kInfinite) {
                // With no timer and no deadline only a signal can end the wait; the loop then
                // checks everything again, so a spurious wake-up does no harm.
                cv_.wait(lk);
                continue;
            }
            const Millis left = wakeAt - now;
            if (dynamic_cast<ManualClock*>(&c)) {
                // Waiting is all this thread would do: let the manual clock jump there, but
                // first give other threads a moment to post.
                cv_.wait_for(lk, std::chrono::milliseconds(1));
                if (queue_.empty() && c.now() < wakeAt) {
                    // The mutex is released while the clock moves so that other threads can still
                    // post; the loop looks at the queue again afterwards.
                    lk.unlock();
                    c.sleep(wakeAt - c.now());
                    lk.lock();
                }
                continue;
            }
            cv_.wait_for(lk, std::chrono::milliseconds(c.realSlice(left)));
        }
    }
    dispatch(p);
    return true;
}

// Quit is not consulted here. The count includes entries that handlers post during the call, up to
// the bound.
int MessageQueue::pumpPending() {
    int handled = 0;
    // Bounded, so that a handler that posts to itself again cannot keep the caller here.
    for (int i = 0; i < 10000; ++i) {
        Posted p;
        bool got = false;
        {
            std::lock_guard lk(m_);
            if (pumpThread_ == std::thread::id{}) pumpThread_ = std::this_thread::get_id();
            if (!queue_.empty()) {
                p = std::move(queue_.front());
                queue_.pop_front();
                got = true;
            } else {
                got = takeDueTimer(p);
            }
        }
        if (!got) break;
        dispatch(p);
        ++handled;
    }
    return handled;
}

int MessageQueue::run() {
    bindToThisThread();
    for (;;) {
        if (quitPosted()) break;
        if (pumpOne(0)) continue;
        // pumpOne also returns false because of a quit, and the idle handler should not run then.
        if (quitPosted()) break;
        bool busy = false;
        if (idle_) busy = idle_();
        if (busy) continue;
        // Idle work is finished, so this blocks until something arrives. postQuit wakes it as
        // well, and the loop then ends at the top.
        pumpOne(kInfinite);
    }
    std::lock_guard lk(m_);
    // The quit flag stays set, so another run returns this code at once unless clearQuit is called
    // first.
    return quitCode_;
}

void MessageQueue::postQuit(int code) {
    {
        std::lock_guard lk(m_);
        quit_ = true;
        quitCode_ = code;
    }
    cv_.notify_all();
}

bool MessageQueue::quitPosted() const {
    std::lock_guard lk(m_);
    return quit_;
}

void MessageQueue::clearQuit() {
    std::lock_guard lk(m_);
    quit_ = false;
    quitCode_ = 0;
}

void MessageQueue::setIdleHandler(std::function<bool()> idle) {
    std::lock_guard lk(m_);
    idle_ = std::move(idle);
}

std::size_t MessageQueue::pendingCount() const {
    std::lock_guard lk(m_);
    return queue_.size();
}

bool MessageQueue::onPumpThread() const {
    std::lock_guard lk(m_);
    return pumpThread_ == std::this_thread::get_id();
}

void MessageQueue::bindToThisThread() {
    std::lock_guard lk(m_);
    pumpThread_ = std::this_thread::get_id();
}

}  // namespace platform::ui

// C linkage and default visibility export this under its plain name, so a caller can look it up
// and post without any C++ types.
extern "C" __attribute__((visibility("default"))) void kx_ui_post_message(int windowHandle, int msg,
                                                                        std::intptr_t w,
                                                                        std::intptr_t l) {
    platform::ui::MessageQueue::instance().post(windowHandle, msg, w, l);
}
