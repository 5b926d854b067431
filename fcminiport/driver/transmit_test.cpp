// The transmit test of the control interface (RWTest on): 64 KB sequences of a pattern sent
// to the adapter's own port, several in flight, and counted as they come back on ring 0
// (routing control 4, type 0xF0). One test runs at a time; its request stays pending until
// every sequence came back, an error ends it, or it outlives its time.
#include <algorithm>
#include <cstddef>

#include "fcminiport/adapter/control_interface.h"
#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

using control::TransmitTestData;
// Fields of the request's data, counted and filled in place while the test runs.
constexpr std::size_t kToReceive = offsetof(TransmitTestData, toReceive), kReceived = offsetof(TransmitTestData, received),
                      kInFlight = offsetof(TransmitTestData, inFlight),
                      kTransmitErrors = offsetof(TransmitTestData, transmitErrors),
                      kReceiveErrors = offsetof(TransmitTestData, receiveErrors), kSent = offsetof(TransmitTestData, sent),
                      kExchangeCount = offsetof(TransmitTestData, exchangeCount),
                      kExchanges = offsetof(TransmitTestData, exchanges),
                      kEventTag = offsetof(TransmitTestData, linkEventTag), kMailbox = offsetof(TransmitTestData, mailbox),
                      kOwnId = offsetof(TransmitTestData, ownPortId), kWord = offsetof(TransmitTestData, word),
                      kParameter = offsetof(TransmitTestData, parameter), kResult = offsetof(TransmitTestData, result),
                      kPattern = offsetof(control::TransmitTestRequest, pattern);
constexpr std::uint32_t kExchangeRoom = control::kTransmitExchanges;
constexpr std::uint32_t kPatternSize = control::kTransmitPatternBytes;
constexpr std::uint32_t kResultRunning = control::kTransmitRunning, kResultLinkDown = control::kTransmitLinkDown,
                        kResultError = control::kTransmitError;
constexpr std::uint8_t kRoutingTest = 4;

std::uint8_t* dataOf(RequestContext* c) { return static_cast<std::uint8_t*>(c->srb->DataBuffer) + control::kHeaderBytes; }

// A sequence that failed to go out or to come in counts as an error and ends the test.
bool failed(AdapterRecord& r, std::uint8_t* d, std::size_t counter, const std::uint32_t* w) {
    if (((w[7] >> 4) & 0xF) == 0) return false;
    putWord(d, counter, getWord(d, counter) + 1);
    putWord(d, kResult, kResultError);
    putWord(d, kWord, w[7]);
    putWord(d, kParameter, w[4]);
    endTransmitTest(r);
    return true;
}

std::uint16_t exchangeAt(const std::uint8_t* d, std::uint32_t i) {
    return static_cast<std::uint16_t>(d[kExchanges + 2 * i] | d[kExchanges + 2 * i + 1] << 8);
}

// A recorded exchange no sequence is out on, or -1.
int freeExchange(const AdapterRecord& r, const std::uint8_t* d) {
    const std::uint32_t n = getWord(d, kExchangeCount);
    for (std::uint32_t i = 0; i < n; ++i)
        if (!(r.rt.transmitExchangesOut & (1u << i))) return static_cast<int>(i);
    return -1;
}

// A sequence came back on `exchange`, which it ended: a recorded one is free again, a new
// one is recorded while there is room.
void recordExchange(AdapterRecord& r, std::uint8_t* d, std::uint16_t exchange) {
    const std::uint32_t n = getWord(d, kExchangeCount);
    for (std::uint32_t i = 0; i < n; ++i)
        if (exchangeAt(d, i) == exchange) {
            r.rt.transmitExchangesOut &= static_cast<std::uint16_t>(~(1u << i));
            return;
        }
    if (n >= kExchangeRoom) return;
    d[kExchanges + 2 * n] = static_cast<std::uint8_t>(exchange);
    d[kExchanges + 2 * n + 1] = static_cast<std::uint8_t>(exchange >> 8);
    putWord(d, kExchangeCount, n + 1);
}

// One sequence of the pattern to the own port: on a recorded exchange that is free, else as a
// new one on the test login.
void sendSequence(AdapterRecord& r, RequestContext* c) {
    if (c->state == kCtxWaiting) return;  // the ring is full: it goes out once there is room
    std::uint8_t* d = dataOf(c);
    std::uint8_t command = kIocbXmitSequence;
    std::uint32_t on = r.rt.testLogin.loginHandle;
    if (const int free = freeExchange(r, d); free >= 0) {
        command = kIocbXmitSequenceCx;
        on = exchangeAt(d, static_cast<std::uint32_t>(free));
        r.rt.transmitExchangesOut |= static_cast<std::uint16_t>(1u << free);
    }
    const PhysicalAddress at = r.uncachedPhys + static_cast<PhysicalAddress>(r.rt.testBuffer - r.uncachedBlock);
    std::memset(c->list, 0, 12);
    putWord(c->list, 0, kPatternSize);
    putWord(c->list, 4, static_cast<std::uint32_t>(at));
    putWord(c->list, 8, static_cast<std::uint32_t>(at >> 32));
    std::uint8_t* iocb = c->iocb[0];
    std::memset(iocb, 0, 32);
    putWord(iocb, 0, 12 | 0x40u << 24);
    putWord(iocb, 4, static_cast<std::uint32_t>(physOf(*c, c->list)));
    putWord(iocb, 8, static_cast<std::uint32_t>(physOf(*c, c->list) >> 32));
    putWord(iocb, 20, std::uint32_t{kRoutingTest} << 24 | std::uint32_t{kFrameTypeTest} << kFrameTypeShift);
    putWord(iocb, 24, c->tag | on << 16);
    putWord(iocb, 28, kIocbLastEntry | 1u << 2 | std::uint32_t{command} << 8 | classOf(r) << 16);
    c->iocbCount = 1;
    c->state = kCtxIdle;
    if (placeIocb(r, c, 0)) putWord(d, kSent, getWord(d, kSent) + 1);
}

void complete(AdapterRecord& r, RequestContext* c) {
    r.rt.transmitTest = nullptr;
    sp::Srb* srb = c->srb;
    srb->SrbStatus = sp::kSrbStatusSuccess;
    freeTag(r, c->tag);
    sp::requestComplete(&r, srb);
}

void finish(AdapterRecord& r, RequestContext* c) {
    std::uint8_t* d = dataOf(c);
    readLinkStatus(r, d + kMailbox);
    putWord(d, kEventTag, r.rt.linkEventTag);
    putWord(d, kOwnId, r.rt.ownPortId);
    complete(r, c);
}

}  // namespace

bool transmitTestStart(void* extension, AdapterRecord& r, RequestContext* c) {
    std::uint8_t* d = dataOf(c);
    if (!(r.rt.flags & kFlagLinkUpDiscovered)) {
        putWord(d, kResult, kResultLinkDown);
        putWord(d, kWord, 0x20A3B);
        putWord(d, kParameter, 0x1A);
        putWord(d, kReceived, 0);
        return false;
    }
    if (r.rt.transmitTest || !r.rt.testBuffer) {
        putWord(d, kResult, kResultRunning);
        return false;
    }
    std::uint32_t toReceive = getWord(d, kToReceive);
    if (toReceive == 0) toReceive = 300;
    toReceive = std::min<std::uint32_t>((toReceive + 2) / 3 * 3, 0xFFFFFFFC);
    putWord(d, kToReceive, toReceive);
    if (d[kInFlight] == 0) d[kInFlight] = 6;
    for (std::size_t at : {kReceived, kTransmitErrors, kReceiveErrors, kSent, kExchangeCount, kResult}) putWord(d, at, 0);
    std::memcpy(r.rt.testBuffer, d + kPattern, kPatternSize);
    registerTestLogin(r);
    r.rt.transmitTest = c;
    r.rt.transmitAge = 0;
    r.rt.transmitExchangesOut = 0;
    for (std::uint32_t i = 0; i < d[kInFlight] && getWord(d, kSent) < toReceive && c->state != kCtxWaiting; ++i)
        sendSequence(r, c);
    sp::nextRequest(extension);
    return true;
}

void transmitCompletion(AdapterRecord& r, const std::uint32_t* w) {
    RequestContext* c = r.rt.transmitTest;
    if (!c) return;
    std::uint8_t* d = dataOf(c);
    if (failed(r, d, kTransmitErrors, w)) return;
    if (getWord(d, kSent) < getWord(d, kToReceive)) sendSequence(r, c);
}

void testSequenceReceived(AdapterRecord& r, const std::uint32_t* w) {
    RequestContext* c = r.rt.transmitTest;
    if (!c) return;
    std::uint8_t* d = dataOf(c);
    if (failed(r, d, kReceiveErrors, w)) return;
    const std::uint32_t received = getWord(d, kReceived) + 1;
    putWord(d, kReceived, received);
    recordExchange(r, d, static_cast<std::uint16_t>(w[6] >> 16));
    // The sequences come into ring 0's receive buffers: every third they are all used.
    if (received % 3 == 0) postReceiveBuffers(r);
    if (received >= getWord(d, kToReceive)) {
        putWord(d, kWord, w[7]);
        finish(r, c);
    }
}

void endTransmitTest(AdapterRecord& r) {
    RequestContext* c = r.rt.transmitTest;
    if (!c) return;
    if (mailboxFree(r) && r.rt.testLogin.loginHandle != kNoLogin) {
        clearMailbox(r, kMbUnregLogin);
        setMbWord(r, 1, r.rt.testLogin.loginHandle);
        issueMailbox(r, true);
        r.rt.testLogin.loginHandle = kNoLogin;
    }
    // The sequences still on ring 0 go with the ring; its receive buffers are posted anew.
    if (mailboxFree(r)) {
        clearMailbox(r, kMbResetRing);
        setMbWord(r, 1, 0);
        if (issueMailbox(r, true) == 0) postReceiveBuffers(r);
    }
    finish(r, c);
}

void transmitTestTick(AdapterRecord& r) {
    RequestContext* c = r.rt.transmitTest;
    if (!c) return;
    r.rt.transmitAge += 2;
    const std::uint32_t limit = c->srb->TimeOutValue > 9 ? c->srb->TimeOutValue - 9 : 0;
    if (r.rt.transmitAge >= limit) endTransmitTest(r);
}

}  // namespace orvvlnqa
