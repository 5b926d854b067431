// Time for the whole suite. Every wait goes through the current clock so that tests can
// run minutes of the programs' waits in milliseconds of real time.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>

namespace platform {

using Millis = std::int64_t;
using Micros = std::int64_t;
constexpr Millis kInfinite = -1;

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds (the tick count).
    virtual Millis now() const = 0;
    // Seconds since the epoch.
    virtual std::time_t wallTime() const = 0;
    virtual void sleep(Millis ms) = 0;
    // Real milliseconds that pass while `ms` of this clock's time pass; a manual clock
    // answers a short slice because its time only moves when someone moves it.
    virtual Millis realSlice(Millis ms) const = 0;
    virtual bool isReal() const { return false; }
    // Monotonic microseconds, on the same time line as now().
    virtual Micros nowMicros() const { return now() * 1000; }
    // A busy wait of a driver (a stall): lets `us` microseconds of this clock's time pass.
    virtual void stallMicros(Micros us) { sleep((us + 999) / 1000); }
};

class RealClock : public Clock {
public:
    Millis now() const override;
    std::time_t wallTime() const override;
    void sleep(Millis ms) override;
    Millis realSlice(Millis ms) const override { return ms; }
    bool isReal() const override { return true; }
    Micros nowMicros() const override;
    void stallMicros(Micros us) override;
};

// Time that moves only by advance() or by a sleep() or stall, which moves it at once: a
// countdown of 200 one-second sleeps ends immediately. Threads waiting with a time-out wake when the
// clock passes their deadline.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::time_t wallStart = 1'000'000'000);
    Millis now() const override;
    std::time_t wallTime() const override;
    void sleep(Millis ms) override;
    Millis realSlice(Millis ms) const override;
    Micros nowMicros() const override;
    void stallMicros(Micros us) override;
    void advance(Millis ms);
    void advanceMicros(Micros us);

private:
    std::time_t wallStart_;
    std::atomic<std::int64_t> nowUs_{0};
};

// Real time sped up by a factor: one real millisecond is `factor` milliseconds here.
class ScaledClock : public Clock {
public:
    explicit ScaledClock(double factor);
    Millis now() const override;
    std::time_t wallTime() const override;
    void sleep(Millis ms) override;
    Millis realSlice(Millis ms) const override;
    Micros nowMicros() const override;
    void stallMicros(Micros us) override;

private:
    double factor_;
    Millis startReal_;
    std::time_t wallStart_;
};

Clock& clock();
// Installs a clock for the process (tests); nullptr restores the real one. The caller keeps
// ownership and must keep it alive while it is installed.
void setClock(Clock* c);

inline Millis tickCount() { return clock().now(); }
inline std::time_t wallTime() { return clock().wallTime(); }
inline void sleepMs(Millis ms) { clock().sleep(ms); }
inline Micros tickMicros() { return clock().nowMicros(); }
inline void stallMicros(Micros us) { clock().stallMicros(us); }

}  // namespace platform
