#include "agent/scsi_win/scsi_cli.h"

#include <cstring>
#include <new>

#include "agent/vn_win/vn_win.h"
#include "platform/base/settings.h"

namespace agent {

namespace {

constexpr const char* kTag = "VN_SCSI: ScsiExecCli";
constexpr const char* kEoM = "<EoM>\n";

// Lock page 0x20 as read with header and block descriptor.
constexpr std::size_t kLockFlag = 18;
constexpr std::size_t kLockOwner = 19;     // 8 bytes: address, process id
constexpr std::size_t kLockTime = 27;      // 4 bytes
constexpr std::size_t kLockCounter = 36;   // 4 bytes
constexpr std::size_t kWatchedFrom = 16;   // bytes 16-49 tell whether the owner lives
constexpr std::size_t kWatchedBytes = 34;

bool isUnitAttention(const std::uint8_t* sense) { return (sense[2] & 0x0F) == 6; }

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Commands the controller answers with nothing (or by going away).
bool hasNoReply(std::string_view c) {
    for (const char* p : {"y", "restart this", "restart other", "shutdown this",
                          "set this mirrored_cache", "set this nomirrored_cache"})
        if (startsWith(c, p)) return true;
    return false;
}

// Commands after which the controller needs a moment before it answers.
bool needsSettling(std::string_view c) {
    for (const char* p : {"set this nopref", "set other pref", "run config"})
        if (startsWith(c, p)) return true;
    return false;
}

void put32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

int passThrough(SubsystemRecord& record, ScsiRequest& req) {
    if (record.openDevice == nullptr) return -1;
    return ScsiPassThrough(*record.openDevice, req);
}

enum class Outcome { Done, NoReply, InquiryFailed, LockFailed, SendFailed, ReadFailed, SinkFailed };

// One CLI exchange under the controller lock; every piece's text goes to `sink` (false:
// stop, the sink failed).
Outcome runCli(SubsystemRecord& record, std::string_view command, bool settle,
               const std::function<bool(const char*, std::size_t)>& sink) {
    const std::uint32_t lockTime = static_cast<std::uint32_t>(platform::wallTime());
    InquiryData inq;
    if (ScsiInquiry(record, inq) != kScsiGood) return Outcome::InquiryFailed;
    const std::string serial = CopyTrimmed(inq + 36, 10);

    if (setAgentLock(record, lockTime, 0, 1) != 0) return Outcome::LockFailed;
    std::uint32_t emptyPolls = 0;
    auto release = [&] { setAgentLock(record, lockTime, emptyPolls, 0); };

    ScsiRequest req;
    if (ScsiSendDiag(record, kCliCommand, command, req) != 0) {
        release();
        return Outcome::SendFailed;
    }
    if (hasNoReply(command)) {
        release();
        return Outcome::NoReply;
    }
    if (settle && needsSettling(command)) platform::sleepMs(cliSettleWait());

    char piece[kCliPieceText];
    int r;
    while ((r = ScsiRecvDiag(record, piece, sizeof piece, req)) == 1) {
        if (piece[0] != '\0') {
            if (!sink(piece, std::strlen(piece))) {
                release();
                return Outcome::SinkFailed;
            }
        } else {
            platform::sleepMs(cliEmptyPollWait());
            if (++emptyPolls % kLockRefreshEmptyPolls == 0)
                setAgentLock(record, lockTime, emptyPolls, 1);
        }
        if (ScsiInquiry(record, inq) != kScsiGood) {
            release();
            return Outcome::InquiryFailed;
        }
        // Another controller behind the access path now: its answers are not this reply.
        if (CopyTrimmed(inq + 36, 10) != serial) {
            r = -1;
            break;
        }
    }
    if (r == 0) {
        bool ok = sink(piece, std::strlen(piece));
        release();
        return ok ? Outcome::Done : Outcome::SinkFailed;
    }
    release();
    return Outcome::ReadFailed;
}

}  // namespace

platform::Millis cliEmptyPollWait() {
    return platform::waitSetting("AGENT_CLI_EMPTY_POLL", kCliEmptyPollMs);
}
platform::Millis cliRecvRetryWait() {
    return platform::waitSetting("AGENT_CLI_RECV_RETRY", kCliRecvRetryMs);
}
platform::Millis cliSettleWait() {
    return platform::waitSetting("AGENT_CLI_SETTLE", kCliSettleMs);
}
platform::Millis lockRetryWait() {
    return platform::waitSetting("AGENT_LOCK_RETRY", kLockRetryMs);
}
platform::Millis lockStaleAfter() {
    return platform::waitSetting("AGENT_LOCK_STALE", kLockStaleMs);
}

int ScsiSendDiag(SubsystemRecord& record, int kind, std::string_view text, ScsiRequest& request) {
    std::uint8_t page[kCliSendBuffer] = {};
    std::size_t pageLength = 2;
    if (kind == kCliCommand) {
        if (text.size() > kCliCommandMax) return -1;
        pageLength = (text.size() + 2 + 7) / 8 * 8;
        std::memcpy(page + 6, text.data(), text.size());
        std::memset(page + 6 + text.size(), ' ', pageLength - 2 - text.size());
    }
    page[0] = 0x80;
    page[2] = static_cast<std::uint8_t>(pageLength >> 8);
    page[3] = static_cast<std::uint8_t>(pageLength);
    page[4] = static_cast<std::uint8_t>(kind);
    const std::size_t parameterLength = pageLength + 4;
    const std::uint8_t cdb[6] = {0x1D, 0x10, 0, static_cast<std::uint8_t>(parameterLength >> 8),
                                 static_cast<std::uint8_t>(parameterLength), 0};
    std::uint8_t sense[kSenseLength];
    int tries = 0, attentions = 0;
    while (tries < kSendDiagTries) {
        request = ScsiRequest{};
        request.cdb = cdb;
        request.cdbLength = 6;
        request.direction = kScsiDataOut;
        request.data = page;
        request.transferLength = static_cast<std::uint16_t>(parameterLength);
        request.sense = sense;
        request.senseLength = static_cast<std::uint8_t>(kSenseLength);
        std::memset(sense, 0, sizeof sense);
        if (passThrough(record, request) != 0) return -1;
        if (request.scsiStatus == 0x00) return 0;
        if (request.scsiStatus == 0x02) {
            if (isUnitAttention(sense) && ++attentions < kUnitAttentionRepeats) continue;
            if (ScsiTUR(record) != kScsiGood) return -1;
        }
        ++tries;
    }
    return -1;
}

int ScsiRecvDiag(SubsystemRecord& record, char* text, std::size_t size, ScsiRequest& request) {
    if (size == 0) return -1;
    std::memset(text, 0, size);
    std::uint8_t page[kModeBufferLength] = {};
    static const std::uint8_t cdb[6] = {0x1C, 0, 0, kCliReceiveAllocation >> 8,
                                        kCliReceiveAllocation & 0xFF, 0};
    std::uint8_t sense[kSenseLength];
    int tries = 0, attentions = 0;
    while (tries < kRecvDiagTries) {
        request = ScsiRequest{};
        request.cdb = cdb;
        request.cdbLength = 6;
        request.direction = kScsiDataIn;
        request.data = page;
        request.transferLength = kCliReceiveAllocation;
        request.sense = sense;
        request.senseLength = static_cast<std::uint8_t>(kSenseLength);
        std::memset(sense, 0, sizeof sense);
        if (passThrough(record, request) != 0) {
            platform::sleepMs(cliRecvRetryWait());
            ++tries;
            continue;
        }
        if (request.scsiStatus == 0x00) {
            const std::size_t length = (std::size_t{page[2]} << 8) | page[3];
            if (length > 2) {
                // Bounded by what can have arrived and by the caller's buffer.
                std::size_t n = std::min({length - 2, std::size_t{kCliReceiveAllocation} - 6,
                                          size - 1});
                std::memcpy(text, page + 6, n);
                text[n] = '\0';
            }
            if (page[4] == 2) return 0;
            ScsiRequest next;
            return ScsiSendDiag(record, kCliContinue, {}, next) == 0 ? 1 : -1;
        }
        if (request.scsiStatus == 0x02 && isUnitAttention(sense) &&
            ++attentions < kUnitAttentionRepeats)
            continue;
        if (ScsiTUR(record) != kScsiGood) return -1;
        ++tries;
    }
    return -1;
}

int ScsiExecCli(const CliReplyWriter& connection, SubsystemRecord& record,
                std::string_view command) {
    auto write = [&](const std::string& s) {
        return connection(s.data(), static_cast<int>(s.size())) >= 0;
    };
    Outcome o = runCli(record, command, false, [&](const char* d, std::size_t n) {
        return n == 0 || connection(d, static_cast<int>(n)) >= 0;
    });
    auto failure = [&](const char* message, const char* detail, bool endMarker) {
        std::string text;
        ReportMessage(text, "WARNING", message, detail, kTag);
        if (endMarker) text += kEoM;
        return write(text) ? -1 : -2;
    };
    switch (o) {
        case Outcome::Done:
        case Outcome::NoReply: return write(kEoM) ? 0 : -2;
        case Outcome::InquiryFailed:
            return failure("Device communication error", "ScsiExecCli1:ScsiInquiry()", false);
        case Outcome::LockFailed:
            return failure("Unable to execute command", "ScsiExecCli:setAgentLock()", false);
        case Outcome::SendFailed:
            return failure("Unable to execute command", "ScsiExecCli:ScsiSendDiag()", false);
        case Outcome::ReadFailed:
            return failure("Device communication error", "ScsiExecCli1:ScsiRecvDiag()", true);
        case Outcome::SinkFailed: return -2;
    }
    return -1;
}

std::optional<std::string> ScsiExecCli(SubsystemRecord& record, std::string_view command) {
    std::string reply;
    try {
        reply.reserve(512);
    } catch (const std::bad_alloc&) {
        ReportMessage("WARNING", "Unable to execute command", "Malloc() error", kTag);
        return std::nullopt;
    }
    bool outOfMemory = false;
    Outcome o = runCli(record, command, true, [&](const char* d, std::size_t n) {
        try {
            reply.append(d, n);
            return true;
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return false;
        }
    });
    if (outOfMemory)
        ReportMessage("WARNING", "Unable to execute command", "Realloc() error", kTag);
    if (o == Outcome::Done || o == Outcome::NoReply) return reply;
    return std::nullopt;
}

bool LockIsStale(platform::Millis since) {
    return platform::tickCount() - since > lockStaleAfter();
}

std::array<std::uint8_t, 8> MakeLockIdentity(const std::array<std::uint8_t, 4>& address,
                                             std::uint32_t processId) {
    std::array<std::uint8_t, 8> id{};
    std::memcpy(id.data(), address.data(), 4);
    std::memcpy(id.data() + 4, &processId, 4);
    return id;
}

int setAgentLock(SubsystemRecord& record, std::uint32_t lockTime, std::uint32_t count, int take) {
    if (!record.controllerLockEnabled) return 0;
    ModeBuffer page;
    int r = ScsiModeSense(record, 0x20, page);
    if (r != kScsiGood) {
        // ILLEGAL REQUEST, 0x18/0x00: the controller has no lock page; never ask again.
        if (r == kScsiCheckCondition && (page[2] & 0x0F) == 5 && page[12] == 0x18 &&
            page[13] == 0)
            record.controllerLockEnabled = false;
        return 0;
    }
    record.controllerLockEnabled = true;
    ControllerLockArea& area = record.controllerLock;
    ModeBuffer copy;
    std::memcpy(copy, page, sizeof copy);
    if (take)
        copy[kLockFlag] |= 1;
    else
        copy[kLockFlag] &= static_cast<std::uint8_t>(~1u);
    std::memcpy(copy + kLockOwner, area.identity.data(), 8);
    copy[0] = copy[1] = 0;

    if (!take) {
        put32(copy + kLockTime, area.lockTime);
        if (ScsiModeSelect(record, copy) == kScsiGood) {
            area.held = false;
            return 0;
        }
        if (ScsiModeSense(record, 0x20, page) != kScsiGood) return 0;
        std::uint8_t mine[12];
        std::memcpy(mine, area.identity.data(), 8);
        put32(mine + 8, area.lockTime);
        if (std::memcmp(page + kLockOwner, mine, sizeof mine) == 0) return -1;
        area.held = false;  // someone else has the page now
        return 0;
    }

    put32(copy + kLockTime, lockTime);
    put32(copy + kLockCounter, count);
    std::uint8_t snapshot[kWatchedBytes] = {};
    platform::Millis lastChange = platform::tickCount();
    for (;;) {
        ModeBuffer attempt;
        std::memcpy(attempt, copy, sizeof attempt);
        r = ScsiModeSelect(record, attempt);
        if (r == kScsiGood) {
            area.lockTime = lockTime;
            area.refreshCount = count;
            area.held = true;
            return 0;
        }
        if (r != kScsiFailed && r != kScsiReservationConflict) return r;
        // Refused: another owner holds the lock. Watch its page.
        r = ScsiModeSense(record, 0x20, page);
        if (r != kScsiGood) return r;
        if (std::memcmp(page + kWatchedFrom, snapshot, kWatchedBytes) != 0) {
            std::memcpy(snapshot, page + kWatchedFrom, kWatchedBytes);
            lastChange = platform::tickCount();
            platform::sleepMs(lockRetryWait());
        } else if (LockIsStale(lastChange)) {
            page[kLockFlag] &= static_cast<std::uint8_t>(~1u);
            page[0] = page[1] = 0;
            put32(page + kLockCounter, 0);
            r = ScsiModeSelect(record, page);
            if (r != kScsiGood) return r;
            lastChange = platform::tickCount();
        } else {
            platform::sleepMs(lockRetryWait());
        }
    }
}

}  // namespace agent
