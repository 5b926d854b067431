#include "platform/base/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

namespace {
Millis realNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
Micros realNowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
// A stall of a few microseconds spins, since a sleep would wait far longer than asked; a
// longer one sleeps, so that a driver polling for seconds does not hold a processor.
void spinMicros(Micros us) {
    if (us >= 200) {
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return;
    }
    const Micros end = realNowMicros() + us;
    while (realNowMicros() < end) std::this_thread::yield();
}
// The real clock is never destroyed: threads that live as long as the process (an agent's
// listener, a service's signal watcher) may still read the time while the exit handlers run.
union RealClockForever {
    constexpr RealClockForever() : clock() {}
    ~RealClockForever() {}
    RealClock clock;
};
constinit RealClockForever g_real;
std::atomic<Clock*> g_clock{&g_real.clock};
}  // namespace

Millis RealClock::now() const { return realNow(); }
std::time_t RealClock::wallTime() const { return std::time(nullptr); }
void RealClock::sleep(Millis ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Micros RealClock::nowMicros() const { return realNowMicros(); }
void RealClock::stallMicros(Micros us) {
    if (us > 0) spinMicros(us);
}

ManualClock::ManualClock(std::time_t wallStart) : wallStart_(wallStart) {}
Millis ManualClock::now() const { return nowUs_.load() / 1000; }
Micros ManualClock::nowMicros() const { return nowUs_.load(); }
void ManualClock::stallMicros(Micros us) {
    if (us > 0) advanceMicros(us);
}
std::time_t ManualClock::wallTime() const { return wallStart_ + now() / 1000; }
void ManualClock::sleep(Millis ms) {
    if (ms > 0) advance(ms);
    std::this_thread::yield();
}
Millis ManualClock::realSlice(Millis) const { return 1; }
void ManualClock::advance(Millis ms) { nowUs_.fetch_add(ms * 1000); }
void ManualClock::advanceMicros(Micros us) { nowUs_.fetch_add(us); }

ScaledClock::ScaledClock(double factor)
    : factor_(factor > 0 ? factor : 1.0), startReal_(realNow()), wallStart_(std::time(nullptr)) {}
Millis ScaledClock::now() const {
    return static_cast<Millis>(static_cast<double>(realNow() - startReal_) * factor_);
}
std::time_t ScaledClock::wallTime() const { return wallStart_ + now() / 1000; }
void ScaledClock::sleep(Millis ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(realSlice(ms)));
}
Micros ScaledClock::nowMicros() const {
    return static_cast<Micros>(static_cast<double>(realNowMicros() - startReal_ * 1000) * factor_);
}
void ScaledClock::stallMicros(Micros us) {
    if (us > 0) spinMicros(static_cast<Micros>(static_cast<double>(us) / factor_));
}
Millis ScaledClock::realSlice(Millis ms) const {
    Millis r = static_cast<Millis>(static_cast<double>(ms) / factor_);
    return r < 1 ? 1 : r;
}

Clock& clock() { return *g_clock.load(); }
void setClock(Clock* c) { g_clock.store(c ? c : &g_real.clock); }

}  // namespace platform
