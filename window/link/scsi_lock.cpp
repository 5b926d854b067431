#include "window/link/scsi_lock.h"

#include <unistd.h>

#include <algorithm>

#include "platform/net/net.h"
#include "window/link/scsi_device.h"

namespace kxwin {

namespace {
using platform::LockPage;

LockPage lockPageOf(const std::vector<std::uint8_t>& page) { return platform::readWire<LockPage>(page); }
bool heldIn(const std::vector<std::uint8_t>& page) {
    return !page.empty() && (lockPageOf(page).flags & platform::kLockHeld);
}

// The first address of the local host's name, looked up once per process: every command
// makes a lock, and the look-up may go out to the network.
std::array<std::uint8_t, 4> localAddress() {
    static const std::array<std::uint8_t, 4> address = [] {
        std::array<std::uint8_t, 4> a{};
        if (auto name = platform::net::localHostName())
            if (auto host = platform::net::lookUpHostByName(*name)) a = host->addresses.front().bytes;
        return a;
    }();
    return address;
}

bool sameFirstBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const size_t n = CScsiLock::kComparedBytes;
    for (size_t i = 0; i < n; ++i) {
        std::uint8_t x = i < a.size() ? a[i] : 0;
        std::uint8_t y = i < b.size() ? b[i] : 0;
        if (x != y) return false;
    }
    return true;
}
}  // namespace

CScsiLock::CScsiLock(CScsiDevice& device)
    : m_creationTime(platform::wallTime()), m_lastChange(platform::tickCount()), m_device(device) {
    m_address = localAddress();
    m_processId = static_cast<std::uint32_t>(getpid()) & 0xFF;
    m_pageOffered = ReadPage();
}

CScsiLock::~CScsiLock() {
    if (m_held) Release();
}

// A page too short to carry the counter cannot hold the lock, and counts as not offered.
bool CScsiLock::ReadPage() {
    m_page.clear();
    std::vector<std::uint8_t> page;
    if (m_device.ModeSense(kLockPage, page) != 0) return false;
    if (page.size() < kMinPageBytes) return false;
    m_page = page;
    return true;
}

int CScsiLock::WritePage() {
    // The parameter list: a mode parameter header of zeros, then the page.
    std::vector<std::uint8_t> params(sizeof(platform::ModeHeader6), 0);
    params.insert(params.end(), m_page.begin(), m_page.end());
    platform::ModeSelect6Cdb cdb;
    cdb.parameterLength = static_cast<std::uint8_t>(params.size());
    // A controller whose lock another program holds answers RESERVATION CONFLICT: that is a
    // reason to wait and try again, not to resend the write 49 times.
    return m_device.ModeSelect(params.data(), cdb, true);
}

platform::LockOwner CScsiLock::owner() const {
    platform::LockOwner o;
    std::copy(m_address.begin(), m_address.end(), o.address);
    o.processId.set(m_processId);
    return o;
}

bool CScsiLock::holdsPage(const std::vector<std::uint8_t>& page) const {
    if (page.size() < kMinPageBytes || !heldIn(page)) return false;
    const LockPage p = lockPageOf(page);
    return platform::wireBytes(p.owner) == platform::wireBytes(owner()) &&
           p.lockTime.get() == static_cast<std::uint32_t>(m_creationTime);
}

void CScsiLock::editPage(bool held, std::uint32_t count) {
    LockPage p = lockPageOf(m_page);
    if (held) {
        p.flags |= platform::kLockHeld;
        p.owner = owner();
        p.lockTime.set(static_cast<std::uint32_t>(m_creationTime));
    } else {
        p.flags &= static_cast<std::uint8_t>(~platform::kLockHeld);
    }
    p.refreshCount.set(count);
    platform::writeWire(m_page, p);
}

CScsiLock::AttemptResult CScsiLock::Attempt() {
    // The last read failed: without the page there is nothing to write, and waiting would
    // not bring it. Read it again; a controller that still cannot give it fails the take
    // with the read's error.
    if (m_page.size() < kMinPageBytes && !ReadPage()) return AttemptResult::failed;
    editPage(true, m_refreshCount);
    switch (WritePage()) {
        case CScsiDevice::kOk:
            m_held = true;
            return AttemptResult::taken;
        case CScsiDevice::kFailed:
            return AttemptResult::failed;
        case CScsiDevice::kRefused:
        case CScsiDevice::kConflict:
            m_otherHolderSeen = true;
            return AttemptResult::later;
        default:
            return AttemptResult::later;
    }
}

int CScsiLock::Acquire() {
    const platform::Millis start = platform::tickCount();
    if (!m_pageOffered) return 1;
    if (m_held) return Refresh();
    // A page that cannot be read stays empty: the attempts below read it again.
    static_cast<void>(ReadPage());
    m_lastChange = platform::tickCount();
    const platform::Millis giveUp = kGiveUpWait.ms();
    // The wait is judged only after a look at the page: time that passed before the first look
    // (a slow read of the page, a thread held up) never ends the take untried.
    for (bool first = true; first || platform::tickCount() - start < giveUp; first = false) {
        if (!m_otherHolderSeen) {
            switch (Attempt()) {
                case AttemptResult::taken: return 1;
                case AttemptResult::failed: return 0;
                case AttemptResult::later: break;
            }
        } else if (IsStale()) {
            if (ForceTake()) return 1;
            m_lastChange = platform::tickCount();
        }
        platform::sleepMs(kRetryWait.ms());
    }
    return 0;
}

bool CScsiLock::IsStale() {
    std::vector<std::uint8_t> fresh;
    if (m_device.ModeSense(kLockPage, fresh) != 0) fresh.clear();
    if (!heldIn(fresh)) {
        m_otherHolderSeen = false;
        return false;
    }
    if (!sameFirstBytes(fresh, m_page)) {
        // The holder changed: what it holds now, or an empty page the next look reads again.
        static_cast<void>(ReadPage());
        m_lastChange = platform::tickCount();
        return false;
    }
    return platform::tickCount() - m_lastChange > kStaleWait.ms();
}

// The holder has gone: its lock is cleared the way a holder gives it back (the controller
// takes a write that clears the flag from anyone), then taken as a fresh attempt.
bool CScsiLock::ForceTake() {
    if (m_page.size() < kMinPageBytes) return false;
    editPage(false, 0);
    if (WritePage() != CScsiDevice::kOk) return false;
    m_otherHolderSeen = false;
    return Attempt() == AttemptResult::taken;
}

int CScsiLock::Refresh() {
    if (!m_pageOffered) return 1;
    ++m_refreshCount;
    return Attempt() == AttemptResult::taken ? 1 : 0;
}

int CScsiLock::Release() {
    if (!m_held) return 1;
    if (!ReadPage()) return 0;
    // A lock that another program has broken and taken since is not ours to clear.
    if (!holdsPage(m_page)) {
        m_held = false;
        m_otherHolderSeen = false;
        return 1;
    }
    editPage(false, 0);
    if (WritePage() != CScsiDevice::kOk) return 0;
    m_held = false;
    m_otherHolderSeen = false;
    return 1;
}

}  // namespace kxwin
