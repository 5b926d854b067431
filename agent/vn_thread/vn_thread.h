// Thread and lock wrappers of the agent. Threads are detached and never joined; a thread
// ends by returning from its start routine.
#pragma once
#include <functional>

#include "platform/base/sync.h"

namespace agent {

// Starts `start` on a detached thread; 0, or -1 after a CRITICAL "Thread error" report.
[[nodiscard]] int vnthread_create(std::function<void()> start);

using AgentLock = platform::CriticalSection;
inline int LockInit(AgentLock&) { return 0; }
inline int LockEnter(AgentLock& lock) {
    lock.lock();
    return 0;
}
inline int LockLeave(AgentLock& lock) {
    lock.unlock();
    return 0;
}

}  // namespace agent
