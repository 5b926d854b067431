// The mutex that serialises, across the processes of one host, the controller traffic of all
// programs that use the same connection name.
#pragma once
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/named_mutex.h"
#include "window/link/lockable.h"

namespace kxwin {

class CNamedMutex : public CLockable {
public:
    // The name every program builds for a connection: serial port, SCSI device or agent host.
    static std::string NameForConnection(const std::string& connectionName);

    explicit CNamedMutex(const std::string& name);
    ~CNamedMutex() override;
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // Waits without limit; false only when the wait itself fails. A holder that ended
    // without unlocking does not block the next taker.
    bool Lock() override;
    // Releases one Lock of the calling thread; false when that thread holds none.
    bool Unlock() override;
    // Takes the mutex only when it is free at once (or already the caller's).
    bool TryLock() override;

    const std::string& GetName() const { return m_mutex.name(); }
    // The lock file that stands for the name (inside the runtime folder, whatever the name).
    std::string GetLockFilePath() const { return m_mutex.lockFilePath(); }

private:
    platform::NamedSystemMutex m_mutex;
    // Which thread holds it through this object and how often, so that Unlock can refuse a
    // thread that holds nothing, as the system mutex does.
    std::mutex m_guard;
    std::thread::id m_owner;
    int m_count = 0;
};

}  // namespace kxwin
