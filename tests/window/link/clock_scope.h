// Installs a sped-up clock for one test, so that the links' long waits pass in milliseconds.
#pragma once
#include "platform/base/clock.h"

class ScaledClockScope {
public:
    explicit ScaledClockScope(double factor) : clock_(factor) { platform::setClock(&clock_); }
    ~ScaledClockScope() { platform::setClock(nullptr); }
    platform::ScaledClock& clock() { return clock_; }

private:
    platform::ScaledClock clock_;
};
