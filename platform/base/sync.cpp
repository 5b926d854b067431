#include "platform/base/sync.h"

namespace platform {

namespace {
// One lock and one condition for every waitable object: waits on several objects at once
// need a shared condition, and the programs here have few threads.
// Never destroyed: threads that are not joined (signal watchers, served calls) may still set
// an event while the process runs its exit handlers.
std::mutex& g_m = *new std::mutex;
std::condition_variable& g_cv = *new std::condition_variable;

template <class Pred>
bool waitSync(std::unique_lock<std::mutex>& lk, Millis timeout, Pred pred) {
    return waitOn(g_cv, lk, timeout, pred);
}
}  // namespace

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

void Event::set() {
    {
        std::lock_guard lk(g_m);
        set_ = true;
    }
    g_cv.notify_all();
}

void Event::reset() {
    std::lock_guard lk(g_m);
    set_ = false;
}

bool Event::isSet() const {
    std::lock_guard lk(g_m);
    return set_;
}

bool Event::wait(Millis timeout) { return waitForAny({this}, timeout) == 0; }

Semaphore::Semaphore(long initial, long maximum) : count_(initial), max_(maximum) {}

bool Semaphore::release(long count) {
    {
        std::lock_guard lk(g_m);
        if (count <= 0 || count_ + count > max_) return false;
        count_ += count;
    }
    g_cv.notify_all();
    return true;
}

bool Semaphore::wait(Millis timeout) { return waitForAny({this}, timeout) == 0; }

long Semaphore::count() const {
    std::lock_guard lk(g_m);
    return count_;
}

int waitForAny(const std::vector<Waitable*>& objects, Millis timeout) {
    std::unique_lock lk(g_m);
    int found = kWaitTimeout;
    waitSync(lk, timeout, [&] {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->ready()) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return false;
    });
    if (found != kWaitTimeout) objects[static_cast<size_t>(found)]->consume();
    return found;
}

int waitForAll(const std::vector<Waitable*>& objects, Millis timeout) {
    std::unique_lock lk(g_m);
    bool all = waitSync(lk, timeout, [&] {
        for (auto* o : objects)
            if (!o->ready()) return false;
        return true;
    });
    if (!all) return kWaitTimeout;
    for (auto* o : objects) o->consume();
    return 0;
}

}  // namespace platform
