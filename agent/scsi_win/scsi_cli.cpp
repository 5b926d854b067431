/*
 * Runs CLI commands on a controller by sending the text in a SEND DIAGNOSTIC page and fetching the
 * reply piece by piece. Both ScsiExecCli forms go through runCli, which takes the controller lock,
 * sends, receives until the last piece and releases the lock; they differ in their sink, one
 * streaming to a connection, the other gathering a string. The lock is a mode page for which
 * several owners may contend: setAgentLock writes it, and record.controllerLock remembers what was
 * written. The record's device must be open beforehand.
 */
#include "agent/scsi_win/scsi_cli.h"

#include <cstring>
#include <new>

#include "protocol/agent/agent_protocol.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_layouts.h"

namespace agent {

namespace {

constexpr const char* kTag = "VN_SCSI: ScsiExecCli";
constexpr std::string_view kEoM = kxproto::kEndMarkerLine;

using platform::LockPage;

// Lock page 0x20 as MODE SENSE(10) reads it: after the header and the block descriptor. Its
// first kLockPageBytes tell whether the owner lives.
constexpr std::size_t kLockPageAt = sizeof(platform::ModeHeader10) + sizeof(platform::BlockDescriptor);
constexpr std::size_t kWatchedBytes = platform::kLockPageBytes;

LockPage lockPageIn(const ModeBuffer& buffer) {
    return platform::readWire<LockPage>(std::span<const std::uint8_t>(buffer).subspan(kLockPageAt));
}
void putLockPage(ModeBuffer& buffer, const LockPage& page) {
    platform::writeWire(std::span<std::uint8_t>(buffer).subspan(kLockPageAt), page);
}
// The mode data length is reserved in MODE SELECT.
void clearModeDataLength(ModeBuffer& buffer) { buffer[0] = buffer[1] = 0; }

// The low four bits of sense byte 2 are the sense key; 6 is UNIT ATTENTION, which reports an event
// such as a reset and not a fault of the command.
bool isUnitAttention(const std::uint8_t* sense) { return (sense[2] & 0x0F) == 6; }

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Commands the controller answers with nothing (or by going away).
bool hasNoReply(std::string_view c) {
    // These are prefixes, so "shutdown this_controller" matches "shutdown this", and "y" matches
    // every command that begins with that letter.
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

int passThrough(SubsystemRecord& record, ScsiRequest& req) {
    if (record.openDevice == nullptr) return -1;
    return ScsiPassThrough(*record.openDevice, req);
}

// Tells at which step an exchange ended, so that each ScsiExecCli form can choose its own message
// and return value.
enum class Outcome { Done, NoReply, InquiryFailed, LockFailed, SendFailed, ReadFailed, SinkFailed };

// One CLI exchange under the controller lock; every piece's text goes to `sink` (false:
// stop, the sink failed). `beforeWait` runs before each pause for an empty piece.
Outcome runCli(SubsystemRecord& record, std::string_view command, bool settle,
               const std::function<bool(const char*, std::size_t)>& sink,
               const std::function<bool()>& beforeWait = {}) {
    // One time stamp serves the whole exchange: refreshes pass it again, and the release
    // recognises its own lock by it.
    const std::uint32_t lockTime = static_cast<std::uint32_t>(platform::wallTime());
    InquiryData inq;
    if (ScsiInquiry(record, inq) != kScsiGood) return Outcome::InquiryFailed;
    const std::string serial = CopyTrimmed(inq + 36, 10);

    // A result of 0 also covers a controller whose lock is disabled or whose lock page cannot be
    // read; the command then runs without a lock.
    if (setAgentLock(record, lockTime, 0, 1) != 0) return Outcome::LockFailed;
    std::uint32_t emptyPolls = 0;
    // Once the lock step has succeeded, every way out of this function must call this, or the held
    // flag stays set on the controller. It reads emptyPolls by reference, so it sees the final
    // count.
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
    // 1 means that more follows and the request for it has been sent, 0 that this was the last
    // piece, -1 a failure. Only 1 stays in the loop.
    while ((r = ScsiRecvDiag(record, piece, sizeof piece, req)) == 1) {
        if (piece[0] != '\0') {
            if (!sink(piece, std::strlen(piece))) {
                release();
                return Outcome::SinkFailed;
            }
        } else {
            if (beforeWait && !beforeWait()) {
                release();
                return Outcome::SinkFailed;
            }
            platform::sleepMs(cliEmptyPollWait());
            // Each kLockRefreshEmptyPolls empty pieces the lock is written again with a higher
            // count. Waiting owners watch the page for change, so a long silent command is not
            // taken for a dead owner.
            if (++emptyPolls % kLockRefreshEmptyPolls == 0)
                setAgentLock(record, lockTime, emptyPolls, 1);
        }
        if (ScsiInquiry(record, inq) != kScsiGood) {
            release();
            return Outcome::InquiryFailed;
        }
        // Another controller behind the access path now: its answers are not this reply.
        if (CopyTrimmed(inq + 36, 10) != serial) {
            // -1 leads past the success branch below, so the lock is released and the exchange
            // ends as ReadFailed.
            r = -1;
            break;
        }
    }
    if (r == 0) {
        // The last piece goes to the sink even when it is empty, so a sink must accept a length of
        // 0.
        bool ok = sink(piece, std::strlen(piece));
        release();
        return ok ? Outcome::Done : Outcome::SinkFailed;
    }
    release();
    return Outcome::ReadFailed;
}

}  // namespace

// The waits are asked for at each use and not kept here.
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

// Returns 0 when the controller accepted the page, else -1. On return the request still points at
// this call's local buffers, so a caller may use only its plain values, such as the status.
int ScsiSendDiag(SubsystemRecord& record, int kind, std::string_view text, ScsiRequest& request) {
    std::uint8_t page[kCliSendBuffer] = {};
    constexpr std::size_t kTextAt = sizeof(platform::DiagPageHeader);
    std::size_t pageLength = 2;
    if (kind == kCliCommand) {
        if (text.size() > kCliCommandMax) return -1;
        // The page length counts two bytes ahead of the text and is rounded up to a multiple of 8,
        // with blanks as filling. "show release_version" has 20 characters: 20 + 2 becomes 24, so
        // 2 blanks follow and the parameter length is 28.
        pageLength = (text.size() + 2 + 7) / 8 * 8;
        std::memcpy(page + kTextAt, text.data(), text.size());
        std::memset(page + kTextAt + text.size(), ' ', pageLength - 2 - text.size());
    }
    platform::DiagPageHeader header;
    header.pageLength.set(static_cast<std::uint32_t>(pageLength));
    header.kind = static_cast<std::uint8_t>(kind);
    platform::writeWire(page, header);
    const std::size_t parameterLength = pageLength + 4;
    platform::SendDiagnosticCdb send;
    send.parameterLength.set(static_cast<std::uint32_t>(parameterLength));
    const auto cdb = platform::wireBytes(send);
    std::uint8_t sense[kSenseLength];
    int tries = 0, attentions = 0;
    while (tries < kSendDiagTries) {
        // Built anew for each attempt, so no status or length of the attempt before is carried
        // over.
        request = ScsiRequest{};
        request.cdb = cdb.data();
        request.cdbLength = static_cast<std::uint8_t>(cdb.size());
        request.direction = kScsiDataOut;
        request.data = page;
        request.transferLength = static_cast<std::uint16_t>(parameterLength);
        request.sense = sense;
        request.senseLength = static_cast<std::uint8_t>(kSenseLength);
        std::memset(sense, 0, sizeof sense);
        if (passThrough(record, request) != 0) return -1;
        if (request.scsiStatus == 0x00) return 0;
        if (request.scsiStatus == 0x02) {
            // A unit attention is repeated without using up a try, until kUnitAttentionRepeats of
            // them have been seen in this call. After that it is handled like other check
            // conditions: the unit must pass ScsiTUR, and a try is counted.
            if (isUnitAttention(sense) && ++attentions < kUnitAttentionRepeats) continue;
            if (ScsiTUR(record) != kScsiGood) return -1;
        }
        ++tries;
    }
    return -1;
}

// Fetches one piece and, unless it is the last, already asks the controller for the next, so the
// caller needs only to call again. An empty text with result 1 means that the controller has
// nothing to say yet.
int ScsiRecvDiag(SubsystemRecord& record, char* text, std::size_t size, ScsiRequest& request) {
    if (size == 0) return -1;
    std::memset(text, 0, size);
    std::uint8_t page[kModeBufferLength] = {};
    platform::ReceiveDiagnosticCdb receive;
    receive.allocation.set(kCliReceiveAllocation);
    const auto cdb = platform::wireBytes(receive);
    std::uint8_t sense[kSenseLength];
    int tries = 0, attentions = 0;
    while (tries < kRecvDiagTries) {
        request = ScsiRequest{};
        request.cdb = cdb.data();
        request.cdbLength = static_cast<std::uint8_t>(cdb.size());
        request.direction = kScsiDataIn;
        request.data = page;
        request.transferLength = kCliReceiveAllocation;
        request.sense = sense;
        request.senseLength = static_cast<std::uint8_t>(kSenseLength);
        std::memset(sense, 0, sizeof sense);
        // A failed transport is tried again after a pause here, whereas ScsiSendDiag gives up on
        // it at once.
        if (passThrough(record, request) != 0) {
            platform::sleepMs(cliRecvRetryWait());
            ++tries;
            continue;
        }
        if (request.scsiStatus == 0x00) {
            const auto header = platform::readWire<platform::DiagPageHeader>(page);
            const std::size_t length = header.pageLength.get();
            // The length counts two bytes ahead of the text, so a length of 34 carries 32
            // characters. With 2 or less the text stays empty, as cleared above.
            if (length > 2) {
                // Bounded by what can have arrived and by the caller's buffer.
                std::size_t n = std::min({length - 2, std::size_t{kCliReceiveAllocation} - sizeof header,
                                          size - 1});
                std::memcpy(text, page + sizeof header, n);
                text[n] = '\0';
            }
            // Checked before the continue request, because after the last piece there is nothing
            // to ask for.
            if (header.kind == platform::kCliKindLast) return 0;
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

// Returns 0 when the reply went out with its end marker, -1 when the command failed and the client
// was sent a message, and -2 when the connection itself failed.
int ScsiExecCli(const CliReplyWriter& connection, SubsystemRecord& record,
                std::string_view command) {
    // Pieces that arrive back to back go out in one write (the last with the end marker);
    // what is held goes out before any pause, so a slow reply still streams.
    std::string pending;
    // Appending before sending keeps the order: held reply text goes out ahead of an end marker or
    // a failure message. The held text is dropped even if the connection fails, so it is not sent
    // twice.
    auto write = [&](std::string_view s) {
        pending.append(s);
        const bool ok = connection(pending.data(), static_cast<int>(pending.size())) >= 0;
        pending.clear();
        return ok;
    };
    auto flush = [&] { return pending.empty() || write({}); };
    // Settling is off for this form. The sink holds text until kCliHeldReply bytes have gathered,
    // and the same flush runs before each pause.
    Outcome o = runCli(
        record, command, false,
        [&](const char* d, std::size_t n) {
            pending.append(d, n);
            return pending.size() < kCliHeldReply || flush();
        },
        flush);
    auto failure = [&](const char* message, const char* detail, bool endMarker) {
        std::string text;
        // A client's own command may fail every time it is sent: counted for its host.
        ReportClientEvent(text, "WARNING", message, detail, kTag);
        // Of the failures, only a broken read ends with the marker; the others send the message
        // alone.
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
    return flush() ? -1 : -2;
}

// Returns the whole reply, or nothing on failure. A command that has no reply gives an empty
// string, so callers must tell that from nullopt.
std::optional<std::string> ScsiExecCli(SubsystemRecord& record, std::string_view command) {
    std::string reply;
    try {
        reply.reserve(512);
    } catch (const std::bad_alloc&) {
        ReportMessage("WARNING", "Unable to execute command", "Malloc() error", kTag);
        return std::nullopt;
    }
    bool outOfMemory = false, pastBound = false;
    const std::size_t bound = platform::replyBound();
    Outcome o = runCli(record, command, true, [&](const char* d, std::size_t n) {
        // A reply kept here is whole or none: past the bound the command fails.
        if (reply.size() + n > bound) {
            pastBound = true;
            return false;
        }
        // The exception is caught inside the sink because it would otherwise leave runCli without
        // releasing the controller lock. Returning false ends the exchange through the normal
        // release.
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
    if (pastBound)
        ReportMessage("WARNING", "Unable to execute command",
                      "Reply longer than " + std::to_string(bound) + " bytes", kTag);
    if (o == Outcome::Done || o == Outcome::NoReply) return reply;
    return std::nullopt;
}

bool LockIsStale(platform::Millis since) {
    return platform::tickCount() - since > lockStaleAfter();
}

// Bytes 0 to 3 are the host address and bytes 4 to 7 the process id in the host's byte order, so
// two processes on one host have different identities. Process id 1234 gives D2 04 00 00 on a
// little-endian host.
std::array<std::uint8_t, 8> MakeLockIdentity(const std::array<std::uint8_t, 4>& address,
                                             std::uint32_t processId) {
    std::array<std::uint8_t, 8> id{};
    std::memcpy(id.data(), address.data(), 4);
    std::memcpy(id.data() + 4, &processId, 4);
    return id;
}

// Takes or refreshes the lock when take is nonzero, else releases it. Taking may block for as long
// as another owner keeps its page changing. On release lockTime and count are not used.
int setAgentLock(SubsystemRecord& record, std::uint32_t lockTime, std::uint32_t count, int take) {
    if (!record.controllerLockEnabled) return 0;
    ModeBuffer page;
    int r = ScsiModeSense(record, platform::kLockPageCode, page);
    if (r != kScsiGood) {
        // ILLEGAL REQUEST, 0x18/0x00: the controller has no lock page; never ask again.
        if (r == kScsiCheckCondition && (page[2] & 0x0F) == 5 && page[12] == 0x18 &&
            page[13] == 0)
            record.controllerLockEnabled = false;
        // Any failed page read ends here, but only the answer tested above turns the lock off for
        // good; after another failure the next call asks again.
        return 0;
    }
    record.controllerLockEnabled = true;
    ControllerLockArea& area = record.controllerLock;
    ModeBuffer copy;
    // The new page is built on the one just read, so fields not set here go back as the controller
    // gave them.
    std::memcpy(copy, page, sizeof copy);
    LockPage mine = lockPageIn(copy);
    if (take)
        mine.flags |= platform::kLockHeld;
    else
        mine.flags &= static_cast<std::uint8_t>(~platform::kLockHeld);
    std::memcpy(&mine.owner, area.identity.data(), sizeof mine.owner);
    clearModeDataLength(copy);

    if (!take) {
        // The time stored when the lock was taken is written back, not the argument.
        mine.lockTime.set(area.lockTime);
        putLockPage(copy, mine);
        if (ScsiModeSelect(record, copy) == kScsiGood) {
            area.held = false;
            return 0;
        }
        if (ScsiModeSense(record, platform::kLockPageCode, page) != kScsiGood) return 0;
        const LockPage now = lockPageIn(page);
        // The release was refused, so the page decides. Owner and time both equal to ours mean
        // that the lock still stands, which is a failure; the time also tells apart two locks of
        // the same owner.
        if (platform::wireBytes(now.owner) == platform::wireBytes(mine.owner) &&
            now.lockTime.get() == area.lockTime)
            return -1;
        area.held = false;  // someone else has the page now
        return 0;
    }

    mine.lockTime.set(lockTime);
    mine.refreshCount.set(count);
    putLockPage(copy, mine);
    // Starts as zeros, so the first page that holds anything else counts as a change and starts
    // the stale clock from that moment.
    std::uint8_t snapshot[kWatchedBytes] = {};
    platform::Millis lastChange = platform::tickCount();
    for (;;) {
        ModeBuffer attempt;
        // Each round sends a new copy, so the prepared page stays the same whatever the call does
        // to its buffer.
        std::memcpy(attempt, copy, sizeof attempt);
        r = ScsiModeSelect(record, attempt);
        if (r == kScsiGood) {
            area.lockTime = lockTime;
            area.refreshCount = count;
            area.held = true;
            return 0;
        }
        // Only these two results mean that somebody else holds the lock; any other is handed to
        // the caller without waiting.
        if (r != kScsiFailed && r != kScsiReservationConflict) return r;
        // Refused: another owner holds the lock. Watch its page.
        r = ScsiModeSense(record, platform::kLockPageCode, page);
        if (r != kScsiGood) return r;
        // A changed page shows a living owner, so the clock starts again. Only a page that stays
        // the same for longer than lockStaleAfter is treated as abandoned.
        if (std::memcmp(page + kLockPageAt, snapshot, kWatchedBytes) != 0) {
            std::memcpy(snapshot, page + kLockPageAt, kWatchedBytes);
            lastChange = platform::tickCount();
            platform::sleepMs(lockRetryWait());
        } else if (LockIsStale(lastChange)) {
            LockPage stale = lockPageIn(page);
            // Clears the held flag but does not take the lock; the owner field stays as read. The
            // next round then tries the normal take, in competition with other waiting owners.
            stale.flags &= static_cast<std::uint8_t>(~platform::kLockHeld);
            stale.refreshCount.set(0);
            putLockPage(page, stale);
            clearModeDataLength(page);
            r = ScsiModeSelect(record, page);
            if (r != kScsiGood) return r;
            // Restarted so that, if another owner gets in first, it is given the full time before
            // its page can count as stale.
            lastChange = platform::tickCount();
        } else {
            platform::sleepMs(lockRetryWait());
        }
    }
}

}  // namespace agent
