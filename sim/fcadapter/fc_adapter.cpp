/*
 * Presents the emulated adapter to the driver as PCI config space and register windows, and runs
 * the mailbox commands written through them. A doorbell write to chip attention runs the mailbox
 * and then the rings; results show up as host attention bits and, where due, an interrupt. No
 * thread drives the timing: due events happen when a register is read, the interrupt line is
 * sampled or poll() is called. The expected order is reset, release, ready delay, mailboxes in
 * SLIM, then CONFIG_PORT, after which mailboxes are read from host memory. The mutex m_ guards the
 * state, and interrupts are signalled only once it is released.
 */
#include "sim/fcadapter/fc_adapter.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/adapter/control_interface.h"

namespace fcsim {

using namespace fcadapter;
using platform::scsiport::PciBar;

namespace {
// These indices are positions in the list bars() returns and also subscripts of highWritten_, so
// all three must change together.
constexpr int kBarIndexSlim = 0;
constexpr int kBarIndexRegisters = 1;
constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;
}  // namespace

std::uint32_t MailboxRecord::word(std::size_t i) const {
    return i < 32 ? getWord(request.data(), 4 * i) : 0;
}

// options_ is declared first and so is initialized first; the later initializers must read
// options_, because the parameter has been moved from. The cast fixes the bus master's identity as
// the address of the PciFunction base before it turns into a void pointer.
FcAdapter::FcAdapter(FcAdapterOptions options, platform::scsiport::PhysicalMap& memory)
    : options_(std::move(options)), memory_{memory, static_cast<const platform::scsiport::PciFunction*>(this)}, auth_(authConstants()),
      maskGuard_(setMaskGuard()), world_(options_.world), flash_(options_.flash, options_.deviceId) {
    putWord(config_.data(), 0, static_cast<std::uint32_t>(options_.deviceId) << 16 | adapterVendorId());
    putWord(config_.data(), 4, 0x02100146);   // status, command (memory, master, parity)
    putWord(config_.data(), 8, 0x0C040002);   // Fibre Channel controller, revision 2
    putWord(config_.data(), 0x2C, static_cast<std::uint32_t>(options_.deviceId) << 16 | adapterVendorId());
    config_[0x3D] = 1;  // interrupt pin A
    // With this fault on, read32 and write32 ignore both memory windows until writeConfig has
    // touched the matching upper half.
    if (options_.barHighAllOnes) {
        putWord(config_.data(), kBarSlimHigh, kAllOnes);
        putWord(config_.data(), kBarRegistersHigh, kAllOnes);
    }
    if (options_.biosHint) {
        std::memcpy(slim_.data() + kSlimBiosHint, "BIOS", 4);
        slim_[kSlimBiosHint + 4] = *options_.biosHint;
    }
}

std::vector<PciBar> FcAdapter::bars() const {
    return {{kBarSlim, kSlimSize, false}, {kBarRegisters, kRegisterWindowSize, false},
            {kBarIo, kIoWindowSize, true}};
}

void FcAdapter::readConfig(std::size_t offset, std::span<std::uint8_t> out) {
    std::lock_guard lk(m_);
    // Bytes past the 256 of config space read as 0xFF, so a read across the end gets real data
    // first and then fill.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = offset + i < config_.size() ? config_[offset + i] : 0xFF;
}

void FcAdapter::writeConfig(std::size_t offset, std::span<const std::uint8_t> in) {
    std::lock_guard lk(m_);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::size_t at = offset + i;
        if (at < 4 || at >= config_.size()) continue;  // ids are read-only
        // The skipped range runs through 0x0F, so cache line size, latency timer, header type and
        // BIST also keep their constructed values.
        if (at >= 8 && at < 0x10) continue;            // class and revision too
        if (at >= 0x2C && at < 0x30) continue;         // subsystem ids
        config_[at] = in[i];
        // One byte written anywhere in the upper half is enough, and its value does not matter.
        if (at >= kBarSlimHigh && at < kBarSlimHigh + 4) highWritten_[0] = true;
        if (at >= kBarRegistersHigh && at < kBarRegistersHigh + 4) highWritten_[1] = true;
    }
}

// Needs m_ held. readyAt_ starts at 0, so the adapter is ready before any reset, and neverReady
// takes effect only once a first reset has been seen.
bool FcAdapter::ready() const {
    return !inReset_ && !(options_.neverReady && resetSeen_) && platform::tickMicros() >= readyAt_;
}

// Reads 0 during reset and also from its release until readyAt_. Error bits are added on top of
// whichever state applies.
std::uint32_t FcAdapter::hostStatusLocked() const {
    std::uint32_t hs = 0;
    if (!inReset_) {
        if (options_.neverReady && resetSeen_)
            hs = kHsMailboxReady;  // the mailbox answers but the firmware never starts
        else if (platform::tickMicros() >= readyAt_)
            hs = kHsReady;
    }
    return error_ ? hs | kHsErrorBits : hs;
}

void FcAdapter::evaluateLocked() {
    if (linkDue_ && platform::tickMicros() >= *linkDue_) {
        // Cleared before the event is raised, so one INIT_LINK yields one link attention.
        linkDue_.reset();
        linkUp_ = true;
        linkEventLocked(1);
    }
    flushResponsesLocked();
}

// An attention that is not enabled stays latched in hostAttention_ and asserts as soon as its
// enable bit is set.
bool FcAdapter::assertedLocked() const {
    std::uint32_t enabled = 0;
    if (hostControl_ & kHcErrorInterrupt) enabled |= kHaErrorAttention;
    if (hostControl_ & kHcMailboxInterrupt) enabled |= kHaMailboxAttention;
    if (hostControl_ & kHcLinkInterrupt) enabled |= kHaLinkAttention;
    if (hostControl_ & kHcRing0Interrupt) enabled |= kHaRing0Attention;
    if (hostControl_ & kHcRing1Interrupt) enabled |= kHaRing1Attention;
    return (hostAttention_ & enabled) != 0;
}

bool FcAdapter::interruptAsserted() {
    std::lock_guard lk(m_);
    evaluateLocked();
    return assertedLocked();
}

void FcAdapter::poll() {
    bool asserted;
    {
        std::lock_guard lk(m_);
        evaluateLocked();
        asserted = assertedLocked();
    }
    // m_ is not recursive: an interrupt routine that read a register from inside this call would
    // deadlock if the lock were still held.
    if (asserted) signalInterrupt();
}

// The error stays until a reset; until then runMailboxLocked takes nothing. Unlike poll(), this
// signals without looking at the enable bits.
void FcAdapter::raiseErrorAttention() {
    {
        std::lock_guard lk(m_);
        error_ = true;
        hostAttention_ |= kHaErrorAttention;
    }
    signalInterrupt();
}

// Needs m_ held. Drops what a driver negotiated: SLI-2 mode, link, logins, ring positions and
// queued work. The mailbox log, debug mask, SLIM settings and config space survive.
void FcAdapter::enterReset() {
    inReset_ = true;
    // A RESTART left in SLIM is the reason for the reset: take it as done.
    if (slim_[1] == kMbRestart) {
        MailboxRecord rec;
        rec.command = kMbRestart;
        rec.completed = true;
        std::copy_n(slim_.begin(), rec.request.size(), rec.request.begin());
        log_.push_back(rec);
        // Clearing the first word keeps a second reset from logging the same RESTART again.
        std::fill_n(slim_.begin(), 4, std::uint8_t{0});
    }
    resetSeen_ = true;
    hostAttention_ = 0;
    error_ = false;
    sli2_ = false;
    sliArea_ = 0;
    linkDue_.reset();
    linkUp_ = false;
    logins_.clear();
    for (int i = 0; i < 2; ++i) {
        ringStalled_[i] = false;
        cmdGet_[i] = rspPut_[i] = 0;
        posted_[i].clear();
    }
    pendingResponses_.clear();
    pendingFrames_.clear();
    pendingFcp_.clear();
    loopbacks_.clear();
    held_.clear();
}

void FcAdapter::leaveReset() {
    inReset_ = false;
    flash_.resetEnded(slim_);
    // The delay counts from the release of reset, not its start: with the default, 2000
    // microseconds after the reset bit is cleared.
    readyAt_ = platform::tickMicros() + options_.readyDelay;
}

std::uint32_t FcAdapter::read32(int bar, std::uint32_t offset) {
    std::lock_guard lk(m_);
    // The index test keeps highWritten_, which has two entries, in bounds and leaves the I/O
    // window out of the fault.
    if (bar <= kBarIndexRegisters && options_.barHighAllOnes && !highWritten_[bar])
        return kAllOnes;  // the window sits above 4 GB: nothing answers here
    // Runs before the register is picked, so a driver polling host attention sees a link event
    // that has just come due.
    evaluateLocked();
    if (bar == kBarIndexSlim) return offset + 4 <= slim_.size() ? getWord(slim_.data(), offset) : kAllOnes;
    if (bar == kBarIndexRegisters) {
        switch (offset) {
            case kRegHostAttention: return hostAttention_;
            case kRegChipAttention: return 0;
            case kRegHostStatus: return hostStatusLocked();
            case kRegHostControl: return hostControl_;
            default: return 0;
        }
    }
    return 0;  // the I/O window mirrors nothing the driver reads
}

void FcAdapter::write32(int bar, std::uint32_t offset, std::uint32_t value) {
    bool signal = false;
    {
        std::lock_guard lk(m_);
        if (bar <= kBarIndexRegisters && options_.barHighAllOnes && !highWritten_[bar]) return;
        if (bar == kBarIndexSlim) {
            if (offset + 4 <= slim_.size()) putWord(slim_.data(), offset, value);
            return;
        }
        if (bar != kBarIndexRegisters) return;
        switch (offset) {
            // Writing a one clears that bit: with 0b11 pending, writing 0b01 leaves 0b10.
            case kRegHostAttention: hostAttention_ &= ~value; break;
            case kRegChipAttention:
                if (value & kCaMailbox) signal = runMailboxLocked();
                // The ring service stands left of the ||, so it still runs when the mailbox has
                // already set signal.
                if (value & (kCaRing0 | kCaRing0 << 4)) signal = serviceRingsLocked(value) || signal;
                break;
            case kRegHostControl:
                // Only a change of the reset bit acts; writing it again while in reset does not
                // start over.
                if ((value & kHcReset) && !inReset_) enterReset();
                else if (!(value & kHcReset) && inReset_) leaveReset();
                // The reset bit lives in inReset_ alone, so host control reads back without it
                // even during reset.
                hostControl_ = value & ~kHcReset;
                // Enabling an interrupt whose attention is already latched signals at once.
                signal = assertedLocked();
                break;
            default: break;
        }
    }
    if (signal) signalInterrupt();
}

bool FcAdapter::runMailboxLocked() {
    if (!ready() || error_) return false;
    std::array<std::uint8_t, kMailboxAdapterBytes> mb{};
    // Taken before execute(), since CONFIG_PORT switches modes while it runs: its request comes
    // from SLIM although later ones come from host memory.
    const bool fromHost = sli2_;
    if (fromHost) {
        if (!memory_.read(sliArea_ + kSliMailbox, mb)) return false;
    } else {
        std::copy_n(slim_.begin(), mb.size(), mb.begin());
    }
    auto head = platform::readWire<fcadapter::control::MailboxHead>(mb);
    if (!(head.owner & kOwnerAdapter)) return false;
    MailboxRecord rec;
    rec.command = head.command;
    rec.fromHostMemory = fromHost;
    rec.request = mb;
    // The owner bit stays set and nothing is answered, so the driver sees a command that never
    // finishes. The log entry keeps completed false.
    if ((options_.hangOnCommand && (*options_.hangOnCommand == 0xFF || *options_.hangOnCommand == head.command)) ||
        (stallOnce_ && *stallOnce_ == head.command)) {
        stallOnce_.reset();
        log_.push_back(rec);
        return false;
    }
    if (options_.errorOnCommand && *options_.errorOnCommand == head.command) {
        log_.push_back(rec);
        error_ = true;
        hostAttention_ |= kHaErrorAttention;
        return true;
    }
    bool answerInHost = fromHost;
    const std::uint16_t status = execute(mb.data(), rec, answerInHost);
    // Read again because execute() rewrote the buffer from byte 4 on. Clearing the owner bit hands
    // the mailbox back to the driver.
    head = platform::readWire<fcadapter::control::MailboxHead>(mb);
    head.status.set(status);
    head.owner &= static_cast<std::uint8_t>(~kOwnerAdapter);
    platform::writeWire(std::span(mb), head);
    if (answerInHost) {
        if (!memory_.write(sliArea_ + kSliMailbox, mb)) {
            // The host area cannot be reached: the command is lost, as on the hardware.
            log_.push_back(rec);
            return false;
        }
    } else {
        std::copy(mb.begin(), mb.end(), slim_.begin());
    }
    // Set only after the answer has been stored, so a lost answer is logged with status 0 and
    // completed false.
    rec.status = status;
    rec.completed = true;
    log_.push_back(rec);
    hostAttention_ |= kHaMailboxAttention;
    return true;
}

// mb is both request and answer. The request is copied aside and everything after the first word
// zeroed, so words a command does not fill come back as 0.
std::uint16_t FcAdapter::execute(std::uint8_t* mb, MailboxRecord& rec, bool& answerInHost) {
    const std::uint8_t command = mb[1];
    std::array<std::uint8_t, kMailboxAdapterBytes> request;
    std::copy_n(mb, request.size(), request.begin());
    const auto w = [&](std::size_t i) { return getWord(request.data(), 4 * i); };
    std::fill(mb + 4, mb + kMailboxAdapterBytes, std::uint8_t{0});
    switch (command) {
        case kMbReadNv:
            putWord(mb, 20, options_.nvWord5);
            putWord(mb, 24, options_.nvWord6);
            // Most significant byte first: 0x20000000C9A10001 is stored as 20 00 00 00 C9 A1 00
            // 01.
            for (int i = 0; i < 8; ++i)
                mb[kNvPortName + i] = static_cast<std::uint8_t>(options_.portName >> (56 - 8 * i));
            return kMbStatusSuccess;
        case kMbReadRev: {
            // The top bit is echoed from the request: 0x80000000 comes back as 0xC0000000 when
            // SLI-2 is offered, unchanged when it is not.
            std::uint32_t w1 = w(1) & 0x80000000u;
            if (!options_.noSli2) w1 |= 0x40000000u;
            putWord(mb, 4, w1);
            putWord(mb, 8, options_.interfaceRevision);
            // Only the low half of the check word goes in: 0x07131A29 gives 0x07001A29.
            putWord(mb, 16, 0x07000000u | (options_.revCheckWord & 0xFFFF));
            mb[24] = 6;
            mb[25] = 9;
            mb[kRevFeatureLevel] = options_.offers2Gb ? 2 : 1;
            putWord(mb, kRevCheckWord, options_.revCheckWord);
            mb[kRevModelLetter] = static_cast<std::uint8_t>(options_.modelLetter);
            // At most one byte less than the field is copied; as the buffer was zeroed, the text
            // always ends in a NUL.
            const std::size_t n = std::min(options_.firmwareVersion.size(), kRevFirmwareTextLength - 1);
            std::memcpy(mb + kRevFirmwareText, options_.firmwareVersion.data(), n);
            return kMbStatusSuccess;
        }
        case kMbReadConfig:
            if (options_.offers2Gb) mb[kConfigSpeeds] |= 0x08;
            return kMbStatusSuccess;
        case kMbConfigPort: {
            // Low word first: words 0x1000 and 1 name address 0x100001000.
            const std::uint64_t pcbAt = w(2) | static_cast<std::uint64_t>(w(3)) << 32;
            std::array<std::uint8_t, kPcbSize> pcb{};
            if (!memory_.read(pcbAt, pcb)) return kMbStatusRefused;
            const std::uint64_t area = getWord(pcb.data(), 8) | static_cast<std::uint64_t>(getWord(pcb.data(), 12)) << 32;
            // A trial read shows whether the area can be reached before the answer is directed
            // there. Refusals up to this point go wherever the request came from.
            const bool known = memory_.read32(area).has_value();
            if (!known) return kMbStatusRefused;
            sliArea_ = area;
            answerInHost = true;  // the answer to CONFIG_PORT goes to host memory
            // The inputs are values READ_NV and READ_REV report. A refusal from here on is
            // answered in host memory, yet does not set sli2_, so a first-time caller's next
            // mailbox is still read from SLIM.
            if (w(4) != configPortAuthWord(options_.nvWord5, options_.nvWord6, options_.revCheckWord, auth_))
                return kMbStatusRefused;
            if (getWord(pcb.data(), 4) != kMailboxSize) return kMbStatusRefused;
            sli2_ = true;
            return kMbStatusSuccess;
        }
        case kMbConfigRing:
            return (w(1) & 0xF) <= 1 ? kMbStatusSuccess : kMbStatusRefused;
        case kMbSetMask:
            if (w(1) != maskGuard_) return kMbStatusRefused;
            debugMask_ = w(2);
            return kMbStatusSuccess;
        case kMbSetSlim:
            // Word 3 selects the old bits to keep and word 2 the bits to set: 0xF0F0 with 0xFF00
            // and 0x0001 becomes 0xF001. An address not seen before starts from 0.
            slimSettings_[w(1)] = (slimSettings_[w(1)] & w(3)) | w(2);
            putWord(mb, 124, w(31));  // the driver's own marker comes back
            return kMbStatusSuccess;
        case kMbInitLink: {
            const bool forced = request[9] & 0x08;
            if (forced && options_.refuseForcedSpeed) return kMbStatusSpeedNotOffered;
            // Word 3 counts only when a speed is forced: 1 passes, 2 needs offers2Gb, and anything
            // higher is refused.
            if (forced && w(3) == 2 && !options_.offers2Gb) return kMbStatusSpeedNotOffered;
            if (forced && w(3) > 2) return kMbStatusSpeedNotOffered;
            // Success is returned now and the link comes up later; even with no delay it waits for
            // the next evaluateLocked(). A repeated INIT_LINK restarts the wait.
            if (options_.link) linkDue_ = platform::tickMicros() + options_.linkDelay;
            return kMbStatusSuccess;
        }
        case kMbConfigLink:
        case kMbReadSparm64:
        case kMbRegLogin64:
        case kMbUnregLogin:
        case kMbReadLa64:
        case kMbClearLa:
            return executeLinkCommand(command, request.data(), mb);
        case kMbReadLinkStatus:
            // Link failures, losses of sync and signal, primitive sequence errors, invalid
            // transmission words, CRC errors.
            putWord(mb, 4, linkFailures_);
            return kMbStatusSuccess;
        case kMbResetRing:
            // Checked while still unsigned, because the ring number goes on to index two-element
            // arrays.
            if (w(1) > 1) return kMbStatusRefused;
            resetRingLocked(static_cast<int>(w(1)));
            return kMbStatusSuccess;
        // Only acknowledged here; the state is cleared when the driver sets the reset bit.
        case kMbRestart:
            return kMbStatusSuccess;
        default:
            (void)rec;
            // Commands not handled above are offered to the flash model; an empty result means it
            // does not know them either.
            if (auto status = flash_.execute(command, request.data(), mb, kMailboxAdapterBytes, slim_)) return *status;
            return kMbStatusBadCommand;
    }
}

FcFlash FcAdapter::flash() const {
    std::lock_guard lk(m_);
    return flash_;
}

std::vector<MailboxRecord> FcAdapter::mailboxLog() const {
    std::lock_guard lk(m_);
    return log_;
}

// In the order taken, including commands that hung or raised an error and a RESTART picked up by a
// reset.
std::vector<std::uint8_t> FcAdapter::commandsSeen() const {
    std::lock_guard lk(m_);
    std::vector<std::uint8_t> r;
    for (const auto& e : log_) r.push_back(e.command);
    return r;
}

std::uint32_t FcAdapter::hostControl() const {
    std::lock_guard lk(m_);
    return hostControl_;
}

bool FcAdapter::sli2Active() const {
    std::lock_guard lk(m_);
    return sli2_;
}

// Does not evaluate due events, so a link whose delay has passed still reads as down until a
// register read, an interrupt check or poll().
bool FcAdapter::linkUp() const {
    std::lock_guard lk(m_);
    return linkUp_;
}

std::uint32_t FcAdapter::debugMask() const {
    std::lock_guard lk(m_);
    return debugMask_;
}

std::map<std::uint32_t, std::uint32_t> FcAdapter::slimSettings() const {
    std::lock_guard lk(m_);
    return slimSettings_;
}

}  // namespace fcsim
