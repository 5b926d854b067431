// A mutex named across processes of one user, like the suite's "zelt kx_controller ..."
// mutex: a lock file in the runtime folder. The holding thread may take it again freely;
// a holder that dies releases it.
#pragma once
#include <memory>
#include <string>

#include "platform/base/clock.h"

namespace platform {

class NamedSystemMutex {
public:
    explicit NamedSystemMutex(std::string name);
    ~NamedSystemMutex();
    NamedSystemMutex(const NamedSystemMutex&) = delete;
    NamedSystemMutex& operator=(const NamedSystemMutex&) = delete;

    // Waits without limit (or up to `timeout`); false on time-out or when the lock file
    // cannot be made.
    [[nodiscard]] bool lock(Millis timeout = kInfinite);
    [[nodiscard]] bool tryLock() { return lock(0); }
    void unlock();
    const std::string& name() const { return name_; }
    // The lock file that stands for the name.
    std::string lockFilePath() const;

    struct Shared;

private:
    std::string name_;
    std::shared_ptr<Shared> shared_;
    int held_ = 0;  // this object's own nesting, released in the destructor
};

}  // namespace platform
