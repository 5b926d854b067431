/*
 * Keeps a run state for each controller of a pair and ends a restart without a timer: state()
 * compares the platform clock with the end time restart() stored. The stored value stays
 * Restarting after that; just the answer becomes Running. One mutex guards states and end times
 * together.
 */
#include "sim/scsi/run_states.h"

#include "platform/base/settings.h"

namespace sim::scsi {

platform::Millis controllerRestartDelay() {
    return platform::waitSetting("SimControllerRestart", kControllerRestartMs);
}

RunState ControllerRunStates::state(int c) const {
    if (c < 0 || c > 1) return RunState::Down;
    std::lock_guard lk(m_);
    auto i = static_cast<size_t>(c);
    if (state_[i] == RunState::Restarting && until_[i] != platform::kInfinite &&
        platform::tickCount() >= until_[i])
        return RunState::Running;
    return state_[i];
}

void ControllerRunStates::restart(int c, platform::Millis delay) {
    if (c < 0 || c > 1) return;
    std::lock_guard lk(m_);
    auto i = static_cast<size_t>(c);
    state_[i] = RunState::Restarting;
    // kInfinite is stored without adding the tick count, so that state() can recognise it.
    until_[i] = delay == platform::kInfinite ? platform::kInfinite : platform::tickCount() + delay;
}

void ControllerRunStates::shutdown(int c) {
    if (c < 0 || c > 1) return;
    std::lock_guard lk(m_);
    state_[static_cast<size_t>(c)] = RunState::Down;
}

void ControllerRunStates::setRunning(int c) {
    if (c < 0 || c > 1) return;
    std::lock_guard lk(m_);
    state_[static_cast<size_t>(c)] = RunState::Running;
}

}  // namespace sim::scsi
