/*
 * Adds to the system mutex a record of the holding thread and its number of holds.
 */
#include "window/link/named_mutex.h"

namespace kxwin {

std::string CNamedMutex::NameForConnection(const std::string& connectionName) {
    return "zelt kx_controller " + connectionName;
}

CNamedMutex::CNamedMutex(const std::string& name) : m_mutex(name) {}

CNamedMutex::~CNamedMutex() = default;  // the system mutex gives back what is still held

bool CNamedMutex::Lock() {
    if (!m_mutex.lock()) return false;
    // Taken only after the system mutex, so a long wait there does not keep Unlock from m_guard.
    std::lock_guard lk(m_guard);
    m_owner = std::this_thread::get_id();
    ++m_count;
    return true;
}

bool CNamedMutex::TryLock() {
    if (!m_mutex.tryLock()) return false;
    std::lock_guard lk(m_guard);
    m_owner = std::this_thread::get_id();
    ++m_count;
    return true;
}

bool CNamedMutex::Unlock() {
    {
        std::lock_guard lk(m_guard);
        if (m_count == 0 || m_owner != std::this_thread::get_id()) return false;
        // Cleared before the system mutex is released; afterwards it could wipe the next holder's
        // entry.
        if (--m_count == 0) m_owner = {};
    }
    m_mutex.unlock();
    return true;
}

}  // namespace kxwin
