// The controller-resident lock in vendor mode page 0x20, as a window program takes it around
// each CLI command over SCSI. Programs on several hosts (and the host agents) share it: the
// page carries a lock flag, the holder's identity, a time value and a refresh counter, and a
// holder that disappears is recognised because its page stops changing.
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/base/clock.h"
#include "platform/scsi/scsi_layouts.h"
#include "window/link/named_wait.h"

namespace kxwin {

class CScsiDevice;

class CScsiLock {
public:
    static constexpr std::uint8_t kLockPage = platform::kLockPageCode;
    // Page bytes compared to see whether the holder is alive; bytes the lock needs.
    static constexpr size_t kComparedBytes = platform::kLockPageBytes;
    static constexpr size_t kMinPageBytes = platform::kLockPageMinBytes;
    static constexpr LinkWait kRetryWait{"ScsiLockRetry", 1000};
    static constexpr LinkWait kGiveUpWait{"ScsiLockGiveUp", 300000};
    static constexpr LinkWait kStaleWait{"ScsiLockStale", 120000};

    // Reads the page once: a controller without it is used without the lock.
    explicit CScsiLock(CScsiDevice& device);
    // A lock still held is given back.
    ~CScsiLock();
    CScsiLock(const CScsiLock&) = delete;
    CScsiLock& operator=(const CScsiLock&) = delete;

    // 1 taken (or the page is not offered), 0 not taken within the give-up wait.
    [[nodiscard]] int Acquire();
    // 1 given back (or not held), 0 the write failed.
    int Release();
    // 1 still held (or not offered), 0 lost.
    int Refresh();

    bool IsPageOffered() const { return m_pageOffered; }
    bool IsHeld() const { return m_held; }
    std::uint32_t GetRefreshCount() const { return m_refreshCount; }

private:
    enum class AttemptResult { taken, failed, later };

    [[nodiscard]] bool ReadPage();
    [[nodiscard]] int WritePage();
    AttemptResult Attempt();
    bool ForceTake();
    bool IsStale();
    bool holdsPage(const std::vector<std::uint8_t>& page) const;
    platform::LockOwner owner() const;
    // Sets or clears the held flag (with this holder's identity when set) and the counter.
    void editPage(bool held, std::uint32_t count);

    bool m_pageOffered = false;
    std::vector<std::uint8_t> m_page;  // the page as last read, edited before each write
    std::uint32_t m_refreshCount = 0;
    std::time_t m_creationTime = 0;
    platform::Millis m_lastChange = 0;
    bool m_held = false;
    CScsiDevice& m_device;
    bool m_otherHolderSeen = false;
    std::array<std::uint8_t, 4> m_address{};
    std::uint32_t m_processId = 0;
};

}  // namespace kxwin
