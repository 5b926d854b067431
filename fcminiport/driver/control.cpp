// The private control interface: requests of function IO_CONTROL whose buffer begins with
// the "QN2000" header, each code with its least length, and what the driver does for it.
#include <algorithm>

#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

constexpr std::size_t kData = 28;  // the data follow the 28-byte header
constexpr char kSignature[] = "QN2000";
constexpr char kRevisionText[] = "QN2/3/4000/450 SW_DATE: 5-4.52a8 01/25/2001 Win2000";
constexpr std::uint32_t kMailboxPollMicros = 100;

enum : std::uint32_t {
    kGetRevision = 0x80000003,
    kReinitialize = 0x80000006,
    kGetAdapterState = 0x80000100,
    kIssueMailbox = 0x80000106,
    kTakeAdapterDown = 0x80000107,
    kReadRegister = 0x80000108,
    kWriteRegister = 0x80000109,
    kReadSlim = 0x8000010A,
    kWriteSlim = 0x8000010B,
    kGetInterfaceLevel = 0x8000010C,
    kEchoTest = 0x8000010E,
    kTransmitTest = 0x8000010F,
    kResetBus = 0x80000110,
    kResetTarget = 0x80000111,
    kForceLip = 0x80000112,
    kNop = 0x80000113,
    kSetTraceWord = 0x80000114,
    kGetParameter = 0x80000115,
    kSetParameters = 0x80000116,
    kListParameters = 0x80000117,
    kEnableTargetMode = 0x80000118,
    kListStringParameters = 0x80000119,
    kGetTargetMapping = 0x8000011A,
};

struct CodeRow {
    std::uint32_t code;
    std::uint32_t minimum;
};
constexpr CodeRow kCodes[] = {
    {kGetRevision, 108},    {kReinitialize, 0},       {kGetAdapterState, 516},   {kIssueMailbox, 4132},
    {kTakeAdapterDown, 0},  {kReadRegister, 40},      {kWriteRegister, 40},      {kReadSlim, 4132},
    {kWriteSlim, 4132},     {kGetInterfaceLevel, 32}, {kEchoTest, 4408},         {kTransmitTest, 65900},
    {kResetBus, 0},         {kResetTarget, 0},        {kForceLip, 516},          {kNop, 0},
    {kSetTraceWord, 32},    {kGetParameter, 36},      {kSetParameters, 29},      {kListParameters, 32},
    {kEnableTargetMode, 72}, {kListStringParameters, 32}, {kGetTargetMapping, 64},
};

std::uint32_t low32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

// Echo test layout (offsets from data+0).
constexpr std::size_t kEchoCount = 0, kEchoDone = 4, kEchoTag = 8, kEchoMailbox = 12, kEchoOwnId = 268,
                      kEchoWord = 272, kEchoParameter = 276, kEchoPayload = 284, kEchoAnswer = 2328;
constexpr std::size_t kEchoBufferSize = 2048;

class Control {
public:
    Control(void* extension, AdapterRecord& r, sp::Srb* srb, RequestContext* c)
        : ext_(extension), r_(r), srb_(srb), c_(c), buf_(static_cast<std::uint8_t*>(srb->DataBuffer)),
          length_(srb->DataBuffer ? srb->DataTransferLength : 0) {}

    // Runs the request; completes it unless it stays pending.
    void run() {
        if (length_ < 20 || std::memcmp(buf_ + 4, kSignature, 6) != 0) return invalid();
        srb_->SrbStatus = sp::kSrbStatusSuccess;
        timeout_ = getWord(buf_, 12);
        if (timeout_ == 0) timeout_ = 10;
        const std::uint32_t code = getWord(buf_, 16);
        const CodeRow* row = nullptr;
        for (const CodeRow& k : kCodes)
            if (k.code == code) row = &k;
        if (!row || length_ < row->minimum) return invalid();
        std::uint8_t* d = buf_ + kData;
        switch (code) {
            case kGetRevision:
                std::memset(d, 0, 70);
                std::memcpy(d, kRevisionText, sizeof kRevisionText);  // then zeros, nothing of the driver's
                break;
            case kReinitialize:
                // The initialisation clears the driver's state: a running transmit test is
                // ended first, so that its request is answered rather than left to time out.
                if (r_.rt.transmitTest) endTransmitTest(r_);
                initialize(ext_);
                srb_->SrbStatus = sp::kSrbStatusSuccess;
                sp::requestComplete(ext_, srb_);  // the initialisation rebuilt the tags
                sp::nextRequest(ext_);
                return;
            case kGetAdapterState: snapshot(d); break;
            case kIssueMailbox: passThrough(d); break;
            case kTakeAdapterDown:
                completeHere(r_, srb_, sp::kSrbStatusSuccess);
                flushAllWork(r_, kFlushAll);
                sp::writeRegisterUlong(r_.registers + kRegHostControl, 0);
                r_.rt.flags &= ~kFlagLinkUpDiscovered;
                r_.rt.adapterState = kAdapterTakenDown;
                r_.rt.linkDownTime = r_.linkTimeOut;
                return;
            case kReadRegister:
            case kWriteRegister: registerAccess(d, code == kWriteRegister); break;
            case kReadSlim:
            case kWriteSlim: slimAccess(d, code == kWriteSlim); break;
            case kGetInterfaceLevel: putWord(d, 0, 4); break;
            case kEchoTest:
                if (echoStart(d)) return;
                break;
            case kTransmitTest:
                if (!r_.has(kOptRwTest)) return invalid();
                if (transmitTestStart(ext_, r_, c_)) return;
                break;
            case kResetBus: {
                const std::uint8_t path = srb_->PathId;
                completeHere(r_, srb_, sp::kSrbStatusSuccess);  // before the reset ends the rest
                resetBus(ext_, path);
                sp::resetDetected(ext_);
                return;
            }
            case kResetTarget: {
                std::uint32_t lip = r_.rt.testLogin.portId & 0xFF;
                if (lip == 0xF0) lip = 0xFF;
                if (mailboxFree(r_)) initLink(r_, lip == 0 ? 0x100 : lip);
                srb_->SrbStatus = sp::kSrbStatusSuccess;
                break;
            }
            case kForceLip:
                if (mailboxFree(r_)) initLink(r_, d[0]);
                srb_->SrbStatus = sp::kSrbStatusSuccess;
                break;
            case kNop: break;
            case kSetTraceWord: g_traceWord = getWord(d, 0); break;
            case kGetParameter: {
                const std::uint32_t i = getWord(d, 0);
                putWord(d, 4, kParamCount);
                if (i < kParamCount) {
                    if (length_ < 68 + 32 * i) return invalid();
                    summary(d + 8 + 32 * i, i);
                }
                break;
            }
            case kSetParameters: {
                buf_[length_ - 1] = 0;
                applyParameterText(r_, reinterpret_cast<const char*>(d), ParamMode::update);
                break;
            }
            case kListParameters: listParameters(d); break;
            case kEnableTargetMode:
                if (r_.targetEnable() == 0) return invalid();
                enableTargetMode(d);
                break;
            case kListStringParameters: listStringParameters(d); break;
            case kGetTargetMapping: targetMapping(d); break;
        }
        completeHere(r_, srb_, srb_->SrbStatus);
    }

private:
    void invalid() { completeHere(r_, srb_, sp::kSrbStatusInvalidRequest); }

    void snapshot(std::uint8_t* d) {
        std::memset(d, 0, 488);
        putWord(d, 0, r_.rt.ownPortId);
        putWord(d, 4, r_.rt.discoveryState);
        putWord(d, 8, r_.rt.adapterState);
        putWord(d, 12, r_.rt.linkEventTag);
        putWord(d, 16, r_.rt.discoveryCompletedOnce ? 1 : 0);
        putWord(d, 20, (r_.rt.flags & kFlagLinkUpDiscovered) ? 1 : 0);
        putWord(d, 24, (r_.rt.flags & kFlagFabric) ? 1 : 0);
        putWord(d, 32, r_.linkTimeOut);
        putWord(d, 48, r_.queueDepth);
        d[52] = r_.frameSizeMsb;
        putWord(d, 60, 0xFF);
        std::memcpy(d + 64, loopMap(r_), 128);
        putWord(d, 192, r_.busNumber);
        putWord(d, 196, r_.slotNumber);
        std::memcpy(d + 200, r_.pciHeader, 256);
        putWord(d, 456, low32(r_.registers));
        putWord(d, 460, low32(r_.ioWindow));
        putWord(d, 464, low32(r_.slim));
        putWord(d, 476, r_.retryInterval);
    }

    void summary(std::uint8_t* e, std::uint32_t i) {
        const ParamTableRow& row = kParamTable[i];
        std::memcpy(e, row.name, 16);
        putWord(e, 16, row.minimum);
        putWord(e, 20, row.maximum);
        putWord(e, 24, row.defaultValue);
        putWord(e, 28, parameterValue(r_, i));
    }

    void listParameters(std::uint8_t* d) {
        putWord(d, 0, kParamCount);
        const std::uint32_t n = std::min<std::uint32_t>(kParamCount, (length_ - 32) / 116);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint8_t* e = d + 4 + 116 * i;
            const ParamTableRow& row = kParamTable[i];
            summary(e, i);
            e[32] = static_cast<std::uint8_t>(row.firstFlag);
            e[33] = static_cast<std::uint8_t>(row.firstFlag >> 8);
            e[34] = static_cast<std::uint8_t>(row.secondFlag);
            e[35] = static_cast<std::uint8_t>(row.secondFlag >> 8);
            std::memcpy(e + 36, row.description, 80);
        }
    }

    void listStringParameters(std::uint8_t* d) {
        putWord(d, 0, 1);
        const std::uint32_t n = std::min<std::uint32_t>(1, (length_ - 32) / 108);
        const std::uint32_t dataLength = length_ - kData;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint8_t* e = d + 4 + 108 * i;
            const StringParamRow& row = kStringParamTable[i];
            const std::uint32_t destination = getWord(e, 24);
            std::memcpy(e, row.name, 16);
            putWord(e, 16, row.maximumLength);
            e[20] = static_cast<std::uint8_t>(row.firstFlag);
            e[21] = static_cast<std::uint8_t>(row.firstFlag >> 8);
            e[22] = static_cast<std::uint8_t>(row.secondFlag);
            e[23] = static_cast<std::uint8_t>(row.secondFlag >> 8);
            std::memcpy(e + 28, row.description, 80);
            // The value goes only behind the entries and only where it fits in this request.
            const std::uint32_t entriesEnd = 4 + 108 * n;
            if (destination != 0 && destination >= entriesEnd && destination <= dataLength &&
                dataLength - destination >= row.maximumLength)
                std::memcpy(d + destination, r_.hostName, std::min<std::size_t>(row.maximumLength, kHostNameLength));
        }
    }

    void targetMapping(std::uint8_t* d) {
        const std::uint32_t path = getWord(d, 0), target = getWord(d, 4);
        std::memset(d + 12, 0, 24);
        std::uint32_t index = 0xFFFF;
        if (r_.has(kOptMapBus0)) index = path * 128 + target;
        else if (path > 0) index = (path - 1) * 128 + target;
        if (index >= kTargetSlots || target >= 128) return;
        const TargetSlot& s = r_.rt.slots[index];
        if (!(s.flags & kSlotMapped) && s.portId == 0) return;
        std::uint32_t flags = 1;
        if (s.flags & kSlotLoggedIn) flags |= 2;
        if (!(r_.rt.flags & kFlagLinkUpDiscovered)) flags |= 4;
        putWord(d, 12, flags);
        putWord(d, 16, s.portId & 0xFFFFFF);
        std::memcpy(d + 20, s.nodeName, 8);
        std::memcpy(d + 28, s.portName, 8);
    }

    void enableTargetMode(std::uint8_t* d) {
        r_.targetModeEnabled = true;
        r_.targetBufferBase = getWord(d, 32);
        putWord(d, 36, r_.targetBlkSize * 512);
        const std::uint8_t* storage = r_.rt.targetStorage ? r_.rt.targetStorage : r_.uncachedBlock;
        putWord(d, 40, low32(r_.uncachedPhys + static_cast<PhysicalAddress>(storage - r_.uncachedBlock)));
        if (d[0] != 0) {
            std::memcpy(r_.targetVendor, d, 8);
            std::memcpy(r_.targetProduct, d + 8, 16);
            r_.targetPeripheral = d[24];
            std::memcpy(r_.targetRevision, d + 25, 4);
            r_.targetInquirySet = true;
        }
    }

    void registerAccess(std::uint8_t* d, bool write) {
        const std::uint32_t at = getWord(d, 0);
        const std::uint32_t selector = getWord(d, 4);
        const std::uint32_t memoryBase = low32(r_.registers), ioBase = low32(r_.ioWindow);
        MappedAddress target = 0;
        std::uint32_t offset = 0;
        if (selector == 0 && r_.registers && at >= memoryBase && at - memoryBase <= 12) {
            offset = at - memoryBase;
            target = r_.registers + offset;
        } else if (r_.ioWindow && at >= ioBase && at - ioBase <= 12) {
            offset = at - ioBase;
            target = r_.ioWindow + offset;
        }
        if (!target) return;  // outside the driver's windows: nothing is touched
        if (!write) {
            putWord(d, 8, sp::readRegisterUlong(target));
            return;
        }
        const std::uint32_t value = getWord(d, 8);
        if (offset == kRegHostControl && (value & kHcReset)) r_.rt.flags &= ~kFlagSli2Active;
        sp::writeRegisterUlong(target, value);
    }

    void slimAccess(std::uint8_t* d, bool write) {
        const std::uint32_t at = getWord(d, 4096);
        const std::uint32_t n = getWord(d, 4100);
        if (n == 0 || n > 1024) return;
        const std::uint64_t end = std::uint64_t{at} + 4ull * n;
        if (r_.rt.flags & kFlagSli2Active) {
            const std::uint64_t base = low32(r_.rt.sliAreaPhys);
            const std::uint64_t blockEnd =
                base + (r_.uncachedSize - static_cast<std::uint64_t>(r_.rt.sliArea - r_.uncachedBlock));
            if (at < base || end > std::min<std::uint64_t>(base + 31'716, blockEnd)) return;
            std::uint8_t* host = r_.rt.sliArea + (at - base);
            if (write) std::memcpy(host, d, 4 * n);
            else std::memcpy(d, host, 4 * n);
            return;
        }
        const std::uint32_t base = low32(r_.slim);
        if (at < base || end - 4 > std::uint64_t{base} + 4092) return;
        for (std::uint32_t i = 0; i < n; ++i) {
            const MappedAddress w = r_.slim + (at - base) + 4 * i;
            if (write) sp::writeRegisterUlong(w, getWord(d, 4 * i));
            else putWord(d, 4 * i, sp::readRegisterUlong(w));
        }
    }

    // The mailbox of the request handed to the adapter and waited for. The count at
    // data+4100 is in bytes, as the utility sends it.
    void passThrough(std::uint8_t* d) {
        std::uint8_t* mb = d;
        const std::uint32_t bytes = getWord(d, 4100);
        const std::uint32_t n = (bytes + 3) / 4;
        if (n < 1 || n > 1023) return;  // nothing to do
        const bool sli2 = (r_.rt.flags & kFlagSli2Active) != 0;
        const std::uint32_t first = sli2 ? getWord(r_.rt.sliArea, 0) : sp::readRegisterUlong(r_.slim);
        const auto setStatus = [&](std::uint32_t st) {
            mb[2] = static_cast<std::uint8_t>(st);
            mb[3] = static_cast<std::uint8_t>(st >> 8);
        };
        if (first & (kOwnerAdapter | kOwnerHost)) return setStatus(kMailboxBusy);
        const std::uint32_t hc = sp::readRegisterUlong(r_.registers + kRegHostControl);
        if (hc & kHcMailboxInterrupt) sp::writeRegisterUlong(r_.registers + kRegHostControl, hc & ~kHcMailboxInterrupt);
        mb[0] |= kOwnerAdapter | kOwnerHost;
        // While the adapter holds it, it reaches only this request's buffer and the mailbox.
        sp::limitDeviceAccess(ext_, {{sp::getPhysicalAddress(ext_, srb_, buf_, nullptr), length_},
                                     {r_.rt.sliAreaPhys, kMailboxSize}});
        if (sli2) {
            std::memcpy(r_.rt.sliArea, mb, kMailboxAdapterBytes);
        } else {
            for (std::uint32_t i = 1; i < std::min<std::uint32_t>(n, 64); ++i)
                sp::writeRegisterUlong(r_.slim + 4 * i, getWord(mb, 4 * i));
            sp::writeRegisterUlong(r_.slim, getWord(mb, 0));
        }
        sp::writeRegisterUlong(r_.registers + kRegChipAttention, kCaMailbox);
        bool done = false;
        for (std::uint64_t i = 0; i < std::uint64_t{timeout_} * 10'000 && !done; ++i) {
            const std::uint32_t w = sli2 ? getWord(r_.rt.sliArea, 0) : sp::readRegisterUlong(r_.slim);
            done = !(w & kOwnerAdapter);
            if (!done) sp::stallExecution(kMailboxPollMicros);
        }
        sp::limitDeviceAccess(ext_, {});
        std::uint32_t status = kMailboxTimedOut;
        if (done) {
            sp::writeRegisterUlong(r_.registers + kRegHostAttention, kHaMailboxAttention);
            if (sli2) {
                std::memcpy(mb, r_.rt.sliArea, kMailboxSize);
            } else {
                for (std::uint32_t i = 0; i < 64; ++i) putWord(mb, 4 * i, sp::readRegisterUlong(r_.slim + 4 * i));
            }
            status = mailboxStatus(mb);
        }
        if (hc & kHcMailboxInterrupt) sp::writeRegisterUlong(r_.registers + kRegHostControl, hc);
        mb[0] &= static_cast<std::uint8_t>(~kOwnerHost);
        if (sli2) r_.rt.sliArea[0] &= static_cast<std::uint8_t>(~kOwnerHost);
        else sp::writeRegisterUlong(r_.slim, getWord(mb, 0));
        setStatus(status);
    }

    // ---- the echo test -----------------------------------------------------------------------
    bool echoStart(std::uint8_t* d) {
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
        echoSend(r_, c_);
        sp::nextRequest(ext_);
        return true;
    }

public:
    static void echoSend(AdapterRecord& r, RequestContext* c) {
        std::uint8_t* data = static_cast<std::uint8_t*>(c->srb->DataBuffer) + kData;
        std::uint8_t* buffers = r.uncachedBlock + uncached::kEchoBuffers;
        std::uint8_t* out = buffers + kEchoBufferSize * c->index;
        std::uint8_t* in = buffers + kEchoBufferSize * (1 - c->index);
        putWord(out, 0, kElsEcho);
        std::memcpy(out + 4, data + kEchoPayload, kEchoBufferSize - 4);
        std::memset(in, 0, kEchoBufferSize);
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
    std::memset(mb, 0, 256);
    if (!mailboxFree(r)) return;
    clearMailbox(r, kMbReadLinkStatus);
    if (issueMailbox(r, true) != kMailboxBusy) std::memcpy(mb, r.mailbox, 256);
}

void controlRequest(void* extension, AdapterRecord& r, sp::Srb* srb, RequestContext* c) {
    Control(extension, r, srb, c).run();
}

void echoCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* w) {
    sp::Srb* srb = c->srb;
    std::uint8_t* d = static_cast<std::uint8_t*>(srb->DataBuffer) + kData;
    const std::uint32_t status = (w[7] >> 4) & 0xF;
    const bool withExchange = ((w[7] >> 8) & 0xFF) == kIocbElsRequestCx;
    const std::uint32_t done = getWord(d, kEchoDone) + 1;
    putWord(d, kEchoDone, done);
    if (status == 0 && withExchange && done < getWord(d, kEchoCount)) {
        c->index = 1 - c->index;  // the answer's buffer carries the next request
        Control::echoSend(r, c);
        return;
    }
    readLinkStatus(r, d + kEchoMailbox);
    putWord(d, kEchoTag, r.rt.linkEventTag);
    putWord(d, kEchoOwnId, r.rt.ownPortId);
    putWord(d, kEchoWord, w[7]);
    putWord(d, kEchoParameter, w[4]);
    std::uint8_t st = r.abortStatus;
    if (withExchange) {
        const std::uint8_t* answer = r.uncachedBlock + uncached::kEchoBuffers + kEchoBufferSize * (1 - c->index);
        std::memcpy(d + kEchoAnswer, answer, kEchoBufferSize);
        if (status == 0) st = sp::kSrbStatusSuccess;
    }
    srb->SrbStatus = st;
    freeTag(r, c->tag);
    sp::requestComplete(&r, srb);
}

}  // namespace orvvlnqa
