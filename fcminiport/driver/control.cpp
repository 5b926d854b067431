// The private control interface: requests of function IO_CONTROL whose buffer begins with
// the "QN2000" header, each code with its least length, and what the driver does for it.
#include <algorithm>
#include <cstddef>
#include <span>

#include "fcminiport/adapter/control_interface.h"
#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

using namespace control;
using platform::readWire;
using platform::writeWire;

// The array takes its size from the literal, so sizeof counts the closing zero too. The
// static_assert in run() relies on that to prove that text and terminator fit the revision area.
constexpr char kRevisionText[] = "QN2/3/4000/450 SW_DATE: 5-4.52a8 01/25/2001 Win2000";
// passThrough polls 10,000 times per second of timeout, which is one second only because each wait
// is 100 microseconds. Change the two numbers together.
constexpr std::uint32_t kMailboxPollMicros = 100;
constexpr std::uint32_t kInterfaceLevel = 4;

// Addresses cross this interface as 32-bit values. snapshot() reports them cut down this way, and
// registerAccess and slimAccess compare against the same cut values, so a caller can add an offset
// to a reported base and send it back.
std::uint32_t low32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

// The echo test's fields, counted and filled in place as its exchanges complete.
constexpr std::size_t kEchoCount = offsetof(EchoTestData, repetitions), kEchoDone = offsetof(EchoTestData, completed),
                      kEchoTag = offsetof(EchoTestData, linkEventTag), kEchoMailbox = offsetof(EchoTestData, mailbox),
                      kEchoOwnId = offsetof(EchoTestData, ownPortId), kEchoWord = offsetof(EchoTestData, word),
                      kEchoParameter = offsetof(EchoTestData, parameter), kEchoPayload = offsetof(EchoTestData, payload),
                      kEchoAnswer = offsetof(EchoTestData, answer);
constexpr std::size_t kEchoBufferSize = sizeof(EchoTestData::answer);
static_assert(sizeof(EchoTestData::payload) == kEchoBufferSize - 4, "the ECHO command word, then the payload");

// One object serves one request and lives only as long as the call to controlRequest. It owns
// nothing. An echo test outlives it, which is why echoSend is static and keeps its state in the
// request context and the caller's buffer.
class Control {
public:
    // A request without a data buffer gets length 0 whatever its transfer length says, so the
    // first length test in run() refuses it before buf_ is used.
    Control(void* extension, AdapterRecord& r, sp::Srb* srb, RequestContext* c)
        : ext_(extension), r_(r), srb_(srb), c_(c), buf_(static_cast<std::uint8_t*>(srb->DataBuffer)),
          length_(srb->DataBuffer ? srb->DataTransferLength : 0) {}

    // Runs the request; completes it unless it stays pending.
    void run() {
        // A request too short to hold the header's fields read below is refused before they
        // are read: nothing past the caller's buffer is looked at.
        if (length_ < offsetof(RequestHeader, returnCode)) return invalid();
        const auto header = readWire<RequestHeader>({buf_, length_});
        if (std::memcmp(header.signature, kSignature, kSignatureCompared) != 0) return invalid();
        // Success is assumed from here on, and the cases that merely break are completed with it
        // at the end. A register or SLIM access outside the windows therefore also ends with
        // success, its buffer as the caller sent it.
        srb_->SrbStatus = sp::kSrbStatusSuccess;
        timeout_ = header.timeoutSeconds.get();
        // Seconds, used by passThrough alone. Zero is taken as "not given" and becomes 10.
        if (timeout_ == 0) timeout_ = 10;
        const std::uint32_t code = header.code.get();
        const CodeRow* row = nullptr;
        for (const CodeRow& k : kCodes)
            if (k.code == code) row = &k;
        // The cases below read and write their data without testing the length again, so the
        // minimum in kCodes has to cover the fixed part of each code's data. A code that is not in
        // the table ends here, which is why the switch has no default.
        if (!row || length_ < row->minimum) return invalid();
        std::uint8_t* d = buf_ + kHeaderBytes;
        switch (code) {
            case kGetRevision:
                static_assert(sizeof kRevisionText <= kRevisionCopied);
                std::memset(d, 0, kRevisionCopied);
                std::memcpy(d, kRevisionText, sizeof kRevisionText);  // then zeros, nothing of the driver's
                break;
            case kReinitialize:
                // The initialisation clears the driver's state: a running transmit test is
                // ended first, so that its request is answered rather than left to time out.
                if (r_.rt.transmitTest) endTransmitTest(r_);
                initialize(ext_);
                srb_->SrbStatus = sp::kSrbStatusSuccess;
                sp::requestComplete(ext_, srb_);  // the initialisation rebuilt the tags
                // This case returns instead of breaking, so it has to answer the request and ask
                // for the next one itself.
                sp::nextRequest(ext_);
                return;
            case kGetAdapterState: snapshot(); break;
            case kIssueMailbox: passThrough(d); break;
            case kTakeAdapterDown:
                // The request is answered before the flush, so that the flush finds it finished
                // and does not end it a second time.
                completeHere(r_, srb_, sp::kSrbStatusSuccess);
                flushAllWork(r_, kFlushAll);
                // Zero takes away the interrupt enables along with everything else in host
                // control. With the discovered flag cleared as well, an echo test is turned down
                // until a discovery has run again.
                sp::writeRegisterUlong(r_.registers + kRegHostControl, 0);
                r_.rt.flags &= ~kFlagLinkUpDiscovered;
                r_.rt.adapterState = kAdapterTakenDown;
                r_.rt.linkDownTime = r_.linkTimeOut;
                return;
            case kReadRegister:
            case kWriteRegister: registerAccess(code == kWriteRegister); break;
            case kReadSlim:
            case kWriteSlim: slimAccess(code == kWriteSlim); break;
            case kGetInterfaceLevel: {
                WordData level;
                level.value.set(kInterfaceLevel);
                writeWire(data(), level);
                break;
            }
            case kEchoTest:
                // True means that an exchange is under way and echoCompletion will answer the
                // request later. False means that the answer is already in the buffer and the
                // request completes below. The transmit test follows the same convention.
                if (echoStart(d)) return;
                break;
            case kTransmitTest:
                if (!r_.has(kOptRwTest)) return invalid();
                if (transmitTestStart(ext_, r_, c_)) return;
                break;
            case kResetBus: {
                // Copied first, because the SRB belongs to the port driver again once it has been
                // completed.
                const std::uint8_t path = srb_->PathId;
                completeHere(r_, srb_, sp::kSrbStatusSuccess);  // before the reset ends the rest
                resetBus(ext_, path);
                sp::resetDetected(ext_);
                return;
            }
            case kResetTarget: {
                // The address comes from the low byte of the test login's port ID, which
                // registerTestLogin sets to the adapter's own. For example 0x0000E8 gives 0xE8,
                // 0xF0 is turned into 0xFF, and 0 is passed on as 0x100.
                std::uint32_t lip = r_.rt.testLogin.portId & 0xFF;
                if (lip == 0xF0) lip = 0xFF;
                if (mailboxFree(r_)) initLink(r_, lip == 0 ? 0x100 : lip);
                srb_->SrbStatus = sp::kSrbStatusSuccess;
                break;
            }
            case kForceLip:
                if (mailboxFree(r_)) initLink(r_, readWire<ForceLipData>(data()).loopAddress);
                srb_->SrbStatus = sp::kSrbStatusSuccess;
                break;
            case kNop: break;
            case kSetTraceWord: g_traceWord = readWire<WordData>(data()).value.get(); break;
            case kGetParameter: {
                auto head = readWire<GetParameterHead>(data());
                const std::uint32_t i = head.index.get();
                head.count.set(kParamCount);
                writeWire(data(), head);
                // The count has been written by now, so an index past the table still succeeds and
                // tells the caller how many parameters there are. An index inside the table needs
                // room for a whole entry, otherwise the request is refused.
                if (i < kParamCount) {
                    const auto entry = entryAt<ParamSummaryEntry>(data(), sizeof head, i);
                    if (entry.size() < sizeof(ParamSummaryEntry)) return invalid();
                    writeWire(entry, summary(i));
                }
                break;
            }
            case kSetParameters: {
                // The parser gets a plain character pointer without a length, so the text must end
                // inside the buffer. A text that fills the buffer completely loses its last
                // character to this zero.
                buf_[length_ - 1] = 0;
                applyParameterText(r_, reinterpret_cast<char*>(d), ParamMode::update);
                break;
            }
            case kListParameters: listParameters(); break;
            case kEnableTargetMode:
                if (r_.targetEnable() == 0) return invalid();
                enableTargetMode();
                break;
            case kListStringParameters: listStringParameters(); break;
            case kGetTargetMapping: targetMapping(); break;
        }
        completeHere(r_, srb_, srb_->SrbStatus);
    }

private:
    // This completes the request, so a caller has to return right after it. Breaking out of the
    // switch instead would complete the same SRB twice.
    void invalid() { completeHere(r_, srb_, sp::kSrbStatusInvalidRequest); }

    std::span<std::uint8_t> data() { return dataOf({buf_, length_}); }

    // The reply is built in a local structure and written in one go. While the SLI-2 area is
    // active slimAccess measures from that area's physical address, so the SLIM base given here is
    // the right starting point only when it is not.
    void snapshot() {
        AdapterSnapshot snap;
        snap.ownPortId.set(r_.rt.ownPortId);
        snap.discoveryState.set(r_.rt.discoveryState);
        snap.adapterState.set(r_.rt.adapterState);
        snap.linkEventTag.set(r_.rt.linkEventTag);
        snap.discoveryCompletedOnce.set(r_.rt.discoveryCompletedOnce ? 1 : 0);
        snap.linkUpDiscovered.set((r_.rt.flags & kFlagLinkUpDiscovered) ? 1 : 0);
        snap.fabricTopology.set((r_.rt.flags & kFlagFabric) ? 1 : 0);
        snap.linkTimeOut.set(r_.linkTimeOut);
        snap.queueDepth.set(r_.queueDepth);
        snap.frameSizeMsb = r_.frameSizeMsb;
        snap.marker.set(kSnapshotMarker);
        std::memcpy(snap.loopMap, loopMap(r_), sizeof snap.loopMap);
        snap.busNumber.set(r_.busNumber);
        snap.slotNumber.set(r_.slotNumber);
        std::memcpy(snap.pciHeader, r_.pciHeader, sizeof snap.pciHeader);
        snap.registerBase.set(low32(r_.registers));
        snap.ioBase.set(low32(r_.ioWindow));
        snap.slimBase.set(low32(r_.slim));
        snap.retryInterval.set(r_.retryInterval);
        writeWire(data(), snap);
    }

    // The index must be below kParamCount: kGetParameter tests it, and listParameters gets its
    // bound from entriesRoom. The current value comes from the adapter record, the other fields
    // from the table.
    ParamSummaryEntry summary(std::uint32_t i) {
        const ParamTableRow& row = kParamTable[i];
        ParamSummaryEntry e;
        std::memcpy(e.name, row.name, sizeof e.name);
        e.minimum.set(row.minimum);
        e.maximum.set(row.maximum);
        e.defaultValue.set(row.defaultValue);
        e.current.set(parameterValue(r_, i));
        return e;
    }

    // As many entries as the request has room for after its header and the count.
    template <class Entry>
    std::uint32_t entriesRoom(std::uint32_t count) const {
        // The subtraction is unsigned and would wrap for a request shorter than header and count,
        // so the minimum length of both list codes has to include them. The division rounds down,
        // so an entry that fits only in part is not written.
        constexpr std::size_t before = kHeaderBytes + sizeof(ListHead);
        return std::min<std::uint32_t>(count, static_cast<std::uint32_t>((length_ - before) / sizeof(Entry)));
    }

    // The count returned is the size of the whole table, not the number of entries written. A
    // caller with a short buffer can read it and come back with enough room.
    void listParameters() {
        ListHead head;
        head.count.set(kParamCount);
        writeWire(data(), head);
        const std::uint32_t n = entriesRoom<DriverParamEntry>(kParamCount);
        for (std::uint32_t i = 0; i < n; ++i) {
            const ParamTableRow& row = kParamTable[i];
            DriverParamEntry e;
            e.summary = summary(i);
            e.firstFlag.set(static_cast<std::uint16_t>(row.firstFlag));
            e.secondFlag.set(static_cast<std::uint16_t>(row.secondFlag));
            std::memcpy(e.description, row.description, sizeof e.description);
            writeWire(entryAt<DriverParamEntry>(data(), sizeof head, i), e);
        }
    }

    void listStringParameters() {
        // The loop below copies r_.hostName whichever row it is on, so a second string parameter
        // needs a source of its own as well as a higher count.
        constexpr std::uint32_t kCount = 1;  // HostName
        ListHead head;
        head.count.set(kCount);
        writeWire(data(), head);
        const std::uint32_t n = entriesRoom<StringParamEntry>(kCount);
        const std::span<std::uint8_t> d = data();
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto at = entryAt<StringParamEntry>(d, sizeof head, i);
            const StringParamRow& row = kStringParamTable[i];
            // The entry is read before it is filled because the caller passes in its destination,
            // and writing the entry back must keep that field.
            auto e = readWire<StringParamEntry>(at);
            const std::uint32_t destination = e.destination.get();
            std::memcpy(e.name, row.name, sizeof e.name);
            e.maximumLength.set(row.maximumLength);
            e.firstFlag.set(static_cast<std::uint16_t>(row.firstFlag));
            e.secondFlag.set(static_cast<std::uint16_t>(row.secondFlag));
            std::memcpy(e.description, row.description, sizeof e.description);
            writeWire(at, e);
            // The value goes only behind the entries and only where it fits in this request.
            const std::size_t entriesEnd = sizeof head + sizeof(StringParamEntry) * n;
            // The destination is an offset from the start of the data, not of the request. It is
            // compared with the size first so that the subtraction cannot wrap. With 1,000 bytes
            // of data and a maximum length of 32, the last offset accepted is 968.
            if (destination != 0 && destination >= entriesEnd && destination <= d.size() &&
                d.size() - destination >= row.maximumLength)
                std::memcpy(d.data() + destination, r_.hostName, std::min<std::size_t>(row.maximumLength, kHostNameLength));
        }
    }

    void targetMapping() {
        auto m = readWire<TargetMappingData>(data());
        const std::uint32_t path = m.path.get(), target = m.target.get();
        m.flags.set(0);  // only the flags: the names stay as the caller sent them until a slot is found
        const auto reply = [&] { writeWire(data(), m); };
        std::uint32_t index = 0xFFFF;
        // With kOptMapBus0 path 1, target 5 is slot 133. Without it path 0 has no slots, and path
        // 1, target 5 is slot 5. The target is also held below 128, since 130 on one path would
        // otherwise name target 2 of the next.
        if (r_.has(kOptMapBus0)) index = path * 128 + target;
        else if (path > 0) index = (path - 1) * 128 + target;
        if (index >= kTargetSlots || target >= 128) return reply();
        const TargetSlot& s = r_.rt.slots[index];
        // A slot counts as in use if it is mapped or at least has a port ID. Anything else is
        // answered with flags 0, like an index out of range.
        if (!(s.flags & kSlotMapped) && s.portId == 0) return reply();
        std::uint32_t flags = kMappingInUse;
        if (s.flags & kSlotLoggedIn) flags |= kMappingLoggedIn;
        if (!(r_.rt.flags & kFlagLinkUpDiscovered)) flags |= kMappingLinkDown;
        m.flags.set(flags);
        m.portId.set(s.portId & 0xFFFFFF);
        std::memcpy(m.nodeName, s.nodeName, sizeof m.nodeName);
        std::memcpy(m.portName, s.portName, sizeof m.portName);
        reply();
    }

    void enableTargetMode() {
        auto t = readWire<TargetModeData>(data());
        r_.targetModeEnabled = true;
        r_.targetBufferBase = t.bufferOffset.get();
        t.capacity.set(r_.targetBlkSize * 512);
        const std::uint8_t* storage = r_.rt.targetStorage ? r_.rt.targetStorage : r_.uncachedBlock;
        // The address is worked out from the storage's distance to the start of the uncached
        // block, so the storage has to lie inside that block. Without separate target storage the
        // distance is 0 and the block's own address is reported.
        t.storageId.set(low32(r_.uncachedPhys + static_cast<PhysicalAddress>(storage - r_.uncachedBlock)));
        // An empty vendor field means that the caller leaves the inquiry data alone. Otherwise
        // vendor, product, peripheral type and revision are replaced together.
        if (t.vendor[0] != 0) {
            std::memcpy(r_.targetVendor, t.vendor, sizeof t.vendor);
            std::memcpy(r_.targetProduct, t.product, sizeof t.product);
            r_.targetPeripheral = t.peripheral;
            std::memcpy(r_.targetRevision, t.revision, sizeof t.revision);
            r_.targetInquirySet = true;
        }
        writeWire(data(), t);
    }

    void registerAccess(bool write) {
        auto a = readWire<RegisterAccess>(data());
        const std::uint32_t at = a.address.get();
        const std::uint32_t selector = a.selector.get();
        const std::uint32_t memoryBase = low32(r_.registers), ioBase = low32(r_.ioWindow);
        MappedAddress target = 0;
        std::uint32_t offset = 0;
        bool port = false;
        // Testing the lower bound first keeps the unsigned distance from wrapping. Offsets 0 to 12
        // are accepted, so with a base of 0xFEB00000 the last address is 0xFEB0000C. An address
        // that fails the memory test is still tried against the I/O window.
        if (selector == 0 && r_.registers && at >= memoryBase && at - memoryBase <= 12) {
            offset = at - memoryBase;
            target = r_.registers + offset;
        } else if (r_.ioWindow && at >= ioBase && at - ioBase <= 12) {
            offset = at - ioBase;
            target = r_.ioWindow + offset;
            port = true;
        }
        if (!target) return;  // outside the driver's windows: nothing is touched
        if (!write) {
            a.value.set(port ? sp::readPortUlong(target) : sp::readRegisterUlong(target));
            writeWire(data(), a);
            return;
        }
        const std::uint32_t value = a.value.get();
        // A reset ends the use of the mailbox in host memory. The flag goes before the write, so
        // that passThrough and slimAccess turn to SLIM from then on.
        if (offset == kRegHostControl && (value & kHcReset)) r_.rt.flags &= ~kFlagSli2Active;
        if (port) sp::writePortUlong(target, value);
        else sp::writeRegisterUlong(target, value);
    }

    void slimAccess(bool write) {
        auto request = readWire<MailboxOrSlimData>(data());
        std::uint8_t* words = data().data();  // the words moved, in place
        const std::uint32_t at = request.address.get();
        const std::uint32_t n = request.count.get();
        // More words than the request's 4,096 bytes hold would be copied past its buffer.
        if (n == 0 || n > sizeof request.bytes / 4) return;
        // Computed in 64 bits so that an address near the top cannot wrap: 0xFFFFFFF0 with 8 words
        // ends at 0x100000010 and fails the range tests below.
        const std::uint64_t end = std::uint64_t{at} + 4ull * n;
        if (r_.rt.flags & kFlagSli2Active) {
            const std::uint64_t base = low32(r_.rt.sliAreaPhys);
            // This is where the uncached block ends, seen from the SLI area's address. An access
            // must stay below both this end and the limit of 31,716 bytes.
            const std::uint64_t blockEnd =
                base + (r_.uncachedSize - static_cast<std::uint64_t>(r_.rt.sliArea - r_.uncachedBlock));
            if (at < base || end > std::min<std::uint64_t>(base + 31'716, blockEnd)) return;
            std::uint8_t* host = r_.rt.sliArea + (at - base);
            if (write) std::memcpy(host, words, 4 * n);
            else std::memcpy(words, host, 4 * n);
            return;
        }
        const std::uint32_t base = low32(r_.slim);
        // end - 4 is the address of the last word, so the window is 4,096 bytes. At the base 1,024
        // words just fit, and at base + 4 the same count is refused.
        if (at < base || end - 4 > std::uint64_t{base} + 4092) return;
        const MappedAddress slim = r_.slim + (at - base);
        // A longer write goes out in a single block call, which needs the words in an array. At
        // the largest count this array takes 4,096 bytes of stack.
        if (write && n > 1) {
            std::uint32_t buffered[sizeof request.bytes / 4];
            for (std::uint32_t i = 0; i < n; ++i) buffered[i] = getWord(words, 4 * i);
            sp::writeRegisterBufferUlong(slim, buffered, n);
            return;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            if (write) sp::writeRegisterUlong(slim + 4 * i, getWord(words, 4 * i));
            else putWord(words, 4 * i, sp::readRegisterUlong(slim + 4 * i));
        }
    }

    // The mailbox of the request handed to the adapter and waited for. Its count
    // (MailboxOrSlimData::count) is in bytes, as the utility sends it.
    void passThrough(std::uint8_t* d) {
        std::uint8_t* mb = d;
        const std::uint32_t bytes = readWire<MailboxOrSlimData>(data()).count.get();
        // Rounded up to whole words: 5 bytes make 2. A count within 3 of the 32-bit limit wraps to
        // 0 words and is dropped by the next test.
        const std::uint32_t n = (bytes + 3) / 4;
        if (n < 1 || n > 1023) return;  // nothing to do
        const bool sli2 = (r_.rt.flags & kFlagSli2Active) != 0;
        const std::uint32_t first = sli2 ? getWord(r_.rt.sliArea, 0) : sp::readRegisterUlong(r_.slim);
        const auto setStatus = [&](std::uint32_t st) {
            mb[2] = static_cast<std::uint8_t>(st);
            mb[3] = static_cast<std::uint8_t>(st >> 8);
        };
        if (first & (kOwnerAdapter | kOwnerHost)) return setStatus(kMailboxBusy);
        // The completion is polled for here, so the mailbox interrupt is masked to keep the
        // interrupt routine from taking it. The value read is kept and written back at the end.
        const std::uint32_t hc = sp::readRegisterUlong(r_.registers + kRegHostControl);
        if (hc & kHcMailboxInterrupt) sp::writeRegisterUlong(r_.registers + kRegHostControl, hc & ~kHcMailboxInterrupt);
        mb[0] |= kOwnerAdapter | kOwnerHost;
        // While the adapter holds it, it reaches only this request's buffer and the mailbox.
        sp::limitDeviceAccess(ext_, {{sp::getPhysicalAddress(ext_, srb_, buf_, nullptr), length_},
                                     {r_.rt.sliAreaPhys, kMailboxSize}});
        if (sli2) {
            std::memcpy(r_.rt.sliArea, mb, kMailboxAdapterBytes);
        } else {
            // No further than the 64 words of the adapter's mailbox, whatever the count.
            for (std::uint32_t i = 1; i < std::min<std::uint32_t>(n, 64); ++i)
                sp::writeRegisterUlong(r_.slim + 4 * i, getWord(mb, 4 * i));
            // Word 0 holds the owner bits and goes last. Written earlier, it would hand the
            // adapter a mailbox whose other words were not there yet.
            sp::writeRegisterUlong(r_.slim, getWord(mb, 0));
        }
        sp::writeRegisterUlong(r_.registers + kRegChipAttention, kCaMailbox);
        bool done = false;
        // A timeout of 10 gives 100,000 polls of 100 microseconds, and the processor is held for
        // the whole wait. The 64-bit product keeps a large timeout from overflowing.
        for (std::uint64_t i = 0; i < std::uint64_t{timeout_} * 10'000 && !done; ++i) {
            const std::uint32_t w = sli2 ? getWord(r_.rt.sliArea, 0) : sp::readRegisterUlong(r_.slim);
            done = !(w & kOwnerAdapter);
            if (!done) sp::stallExecution(kMailboxPollMicros);
        }
        sp::limitDeviceAccess(ext_, {});
        std::uint32_t status = kMailboxTimedOut;
        if (done) {
            // The attention is acknowledged before the interrupt is enabled again, so that it does
            // not surface later as a completion of one of the driver's own mailboxes.
            sp::writeRegisterUlong(r_.registers + kRegHostAttention, kHaMailboxAttention);
            // The whole mailbox comes back: a copy of only max(n, 64) bytes would lose the
            // answer words the utility reads past byte 64 (a revision, a region, memory).
            // From SLIM max(n, 64) words, no further than the mailbox's 64.
            if (sli2) {
                std::memcpy(mb, r_.rt.sliArea, kMailboxSize);
            } else {
                for (std::uint32_t i = 0; i < 64; ++i) putWord(mb, 4 * i, sp::readRegisterUlong(r_.slim + 4 * i));
            }
            status = mailboxStatus(mb);
        }
        if (hc & kHcMailboxInterrupt) sp::writeRegisterUlong(r_.registers + kRegHostControl, hc);
        // Only the host's owner bit is given up. After a timeout the adapter's bit stays set, so
        // the next pass-through is answered with kMailboxBusy until the adapter lets go.
        mb[0] &= static_cast<std::uint8_t>(~kOwnerHost);
        if (sli2) r_.rt.sliArea[0] &= static_cast<std::uint8_t>(~kOwnerHost);
        else sp::writeRegisterUlong(r_.slim, getWord(mb, 0));
        // Set last and only in the caller's copy, since on a timeout the status is the driver's
        // own and not the adapter's.
        setStatus(status);
    }

    // ---- the echo test -----------------------------------------------------------------------
    bool echoStart(std::uint8_t* d) {
        // Without a discovered link no exchange is possible. Fixed result words and a completed
        // count of 0 are the whole answer.
        if (!(r_.rt.flags & kFlagLinkUpDiscovered)) {
            putWord(d, kEchoWord, 0x20A3B);
            putWord(d, kEchoParameter, 0x1A);
            putWord(d, kEchoDone, 0);
            return false;
        }
        if (getWord(d, kEchoCount) == 0) putWord(d, kEchoCount, 1);
        putWord(d, kEchoDone, 0);
        registerTestLogin(r_);
        c_->index = 0;  // the buffer the request goes out from
        echoSend(r_, c_, true);
        // The test stays pending, so the port driver is told here that it may send another request
        // meanwhile.
        sp::nextRequest(ext_);
        return true;
    }

public:
    // The first exchange sends the caller's payload into a cleared answer buffer; each
    // repetition sends what the last answer left in its buffer, both first words ECHO again.
    static void echoSend(AdapterRecord& r, RequestContext* c, bool first) {
        std::uint8_t* data = static_cast<std::uint8_t*>(c->srb->DataBuffer) + kHeaderBytes;
        std::uint8_t* buffers = r.uncachedBlock + uncached::kEchoBuffers;
        // The two buffers lie back to back and index names the one being sent. With index 0 the
        // first goes out and the second receives, and with index 1 it is the other way round.
        std::uint8_t* out = buffers + kEchoBufferSize * c->index;
        std::uint8_t* in = buffers + kEchoBufferSize * (1 - c->index);
        putWord(out, 0, kElsEcho);
        if (first) {
            std::memcpy(out + 4, data + kEchoPayload, kEchoBufferSize - 4);
            std::memset(in, 0, kEchoBufferSize);
        } else {
            putWord(in, 0, kElsEcho);
        }
        const PhysicalAddress outPhys = r.uncachedPhys + static_cast<PhysicalAddress>(out - r.uncachedBlock);
        const PhysicalAddress inPhys = r.uncachedPhys + static_cast<PhysicalAddress>(in - r.uncachedBlock);
        sendElsIocb(r, c, r.rt.ownPortId, outPhys, kEchoBufferSize, inPhys, kEchoBufferSize, r.rt.testLogin.loginHandle);
    }

private:
    void* ext_;
    AdapterRecord& r_;
    sp::Srb* srb_;
    RequestContext* c_;
    std::uint8_t* buf_;
    std::uint32_t length_;
    std::uint32_t timeout_ = 10;
};

}  // namespace

// Logs the adapter in with its own port so that the tests have a login to send on. The port ID is
// refreshed on each call, but an existing handle is kept until linkAttention drops it. If the
// mailbox is busy or the registration fails, the handle stays kNoLogin and a later call tries
// again.
void registerTestLogin(AdapterRecord& r) {
    TargetSlot& test = r.rt.testLogin;
    test.portId = r.rt.ownPortId;
    if (test.loginHandle != kNoLogin || !mailboxFree(r)) return;
    clearMailbox(r, kMbRegLogin64);
    setMbWord(r, 2, r.rt.ownPortId);
    const PhysicalAddress sp = r.uncachedPhys + uncached::kOwnServiceParams;
    putWord(r.mailbox, 12, 112);
    putWord(r.mailbox, 16, static_cast<std::uint32_t>(sp));
    putWord(r.mailbox, 20, static_cast<std::uint32_t>(sp >> 32));
    if (issueMailbox(r, true) == 0) test.loginHandle = static_cast<std::uint16_t>(mbWord(r, 1));
}

void readLinkStatus(AdapterRecord& r, std::uint8_t* mb) {
    // Built in the caller's area; when the mailbox is not free only its command byte is taken
    // back, the rest staying as the caller sent it.
    if (mailboxFree(r)) {
        clearMailbox(r, kMbReadLinkStatus);
        // Any outcome but a busy mailbox is copied, a failed command too, so that the caller finds
        // the adapter's own status in it.
        if (issueMailbox(r, true) != kMailboxBusy) {
            std::memcpy(mb, r.mailbox, 256);
            return;
        }
    }
    mb[1] = 0;
}

void controlRequest(void* extension, AdapterRecord& r, sp::Srb* srb, RequestContext* c) {
    Control(extension, r, srb, c).run();
}

void echoCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* w) {
    sp::Srb* srb = c->srb;
    std::uint8_t* d = static_cast<std::uint8_t*>(srb->DataBuffer) + kHeaderBytes;
    const std::uint32_t status = (w[7] >> 4) & 0xF;
    const bool withExchange = ((w[7] >> 8) & 0xFF) == kIocbElsRequestCx;
    // Failed exchanges are counted as well. The count lives in the caller's buffer, where it
    // serves both as loop counter and as result.
    const std::uint32_t done = getWord(d, kEchoDone) + 1;
    putWord(d, kEchoDone, done);
    // With a count of 3 the first two completions send again and the third falls through to the
    // final answer. An error or a missing exchange ends the test early.
    if (status == 0 && withExchange && done < getWord(d, kEchoCount)) {
        c->index = 1 - c->index;  // the answer's buffer carries the next request
        Control::echoSend(r, c, false);
        return;
    }
    readLinkStatus(r, d + kEchoMailbox);
    putWord(d, kEchoTag, r.rt.linkEventTag);
    putWord(d, kEchoOwnId, r.rt.ownPortId);
    putWord(d, kEchoWord, w[7]);
    putWord(d, kEchoParameter, w[4]);
    // The abort status stands unless the last exchange took place and ended with status 0.
    std::uint8_t st = r.abortStatus;
    if (withExchange) {
        // index still names the buffer sent last, so the answer is in the other one.
        const std::uint8_t* answer = r.uncachedBlock + uncached::kEchoBuffers + kEchoBufferSize * (1 - c->index);
        std::memcpy(d + kEchoAnswer, answer, kEchoBufferSize);
        if (status == 0) st = sp::kSrbStatusSuccess;
    }
    srb->SrbStatus = st;
    // The tag is released while the context may still be read. After requestComplete neither the
    // context nor the SRB may be touched.
    freeTag(r, c->tag);
    sp::requestComplete(&r, srb);
}

}  // namespace orvvlnqa
