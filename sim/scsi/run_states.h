// Run states of the controllers of an emulated pair with their restarts on the platform
// clock, for the state model behind ControllerBackend: a restart makes a controller
// Restarting until its delay has passed (a restart that never comes back has no end),
// a shutdown makes it Down until it is restarted.
#pragma once
#include <array>
#include <mutex>

#include "platform/base/clock.h"
#include "sim/scsi/controller_backend.h"

namespace sim::scsi {

// How long an emulated controller takes to start again; wait setting "SimControllerRestart".
constexpr platform::Millis kControllerRestartMs = 60'000;
platform::Millis controllerRestartDelay();

class ControllerRunStates {
public:
    RunState state(int controller) const;
    // Restarting until now + delay (platform::kInfinite: it never comes back).
    void restart(int controller, platform::Millis delay = controllerRestartDelay());
    void shutdown(int controller);
    void setRunning(int controller);

private:
    mutable std::mutex m_;
    std::array<RunState, 2> state_{RunState::Running, RunState::Running};
    std::array<platform::Millis, 2> until_{0, 0};
};

}  // namespace sim::scsi
