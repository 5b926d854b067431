// What the request path, the interrupt side, discovery and recovery share inside the
// driver: the request context, the tag table and ring placement, and the entry points
// each part offers the others.
#pragma once
#include <cstdint>
#include <cstring>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/driver/orvvlnqa.h"

namespace orvvlnqa {

namespace sp = platform::scsiport;

// Context kinds.
constexpr std::uint32_t kContextScsi = 1;
constexpr std::uint32_t kContextControl = 4;
constexpr std::uint32_t kContextEls = 8;
constexpr std::uint32_t kContextReceive = 9;
constexpr std::uint32_t kContextEcho = 10;    // the timer's periodic echo
constexpr std::uint32_t kContextTarget = 11;  // a receive buffer of ring 1 (target mode)

// Context states.
constexpr std::uint32_t kCtxIdle = 0;
constexpr std::uint32_t kCtxWaiting = 1;
constexpr std::uint32_t kCtxOnRing = 2;
constexpr std::uint32_t kCtxCompleted = 3;

constexpr std::uint32_t kTestSlot = 0xFFFF;  // the test login record stands in for a slot
constexpr std::uint32_t kReceiveBufferSize = 2048;
constexpr std::uint32_t kElsPayloadSize = 512;
constexpr std::uint32_t kElsResponseSize = 128;

// A request context: a request's extension, or one of the driver's own contexts in the
// uncached block. All of it lies in memory the adapter can reach.
struct RequestContext {
    std::uint32_t kind;
    std::uint32_t tag;
    std::uint32_t state;
    std::uint32_t slot;
    std::uint32_t lun;
    std::uint32_t iocbCount;
    std::uint32_t index;      // ELS or receive context number
    std::uint32_t requested;  // the request's data length as it came
    std::uint32_t counted;    // its LUN counter was increased
    std::uint32_t reserved;
    sp::Srb* srb;
    RequestContext* nextWaiting;
    PhysicalAddress phys;
    std::uint8_t fcpCmnd[32];
    std::uint8_t iocb[2][32];
    alignas(8) std::uint8_t list[256];  // the buffer list; the FCP response overwrites it
    alignas(8) std::uint8_t payload[kElsPayloadSize];      // ELS request, or received frame
    alignas(8) std::uint8_t response[kElsResponseSize];    // ELS answer, or our ELS response
    alignas(8) std::uint8_t receive[kReceiveBufferSize];   // receive buffer (ring 0)
};
static_assert(sizeof(RequestContext) <= kRequestExtensionSize);

inline PhysicalAddress physOf(const RequestContext& c, const void* field) {
    return c.phys + static_cast<PhysicalAddress>(static_cast<const std::uint8_t*>(field) -
                                                 reinterpret_cast<const std::uint8_t*>(&c));
}

// A tag in use holds its context's address where a free tag keeps its free-list link.
static_assert(sizeof(void*) <= offsetof(TagEntry, field1));
inline RequestContext* tagContext(const TagEntry& t) {
    RequestContext* p;
    std::memcpy(&p, &t, sizeof p);
    return p;
}
inline void setTagContext(TagEntry& t, RequestContext* p) { std::memcpy(&t, &p, sizeof p); }

inline bool logErrors(const AdapterRecord& r) { return r.has(kOptLogErrors); }
inline std::uint32_t classOf(const AdapterRecord& r) { return r.option(kOptClassShift, 3); }
inline bool mailboxFree(const AdapterRecord& r) { return !(r.rt.flags & kFlagMailboxBusy); }
inline std::uint32_t mbWord(const AdapterRecord& r, std::size_t i) { return fcadapter::getWord(r.mailbox, 4 * i); }
inline void setMbWord(AdapterRecord& r, std::size_t i, std::uint32_t v) { fcadapter::putWord(r.mailbox, 4 * i, v); }
// The driver's own contexts start at the first 8-byte boundary of their 3,172-byte places.
static_assert(sizeof(RequestContext) + 4 <= kRequestExtensionSize);
inline RequestContext* contextAt(AdapterRecord& r, std::uint32_t offset) {
    return reinterpret_cast<RequestContext*>(r.uncachedBlock + (offset + 7) / 8 * 8);
}
inline RequestContext* elsContext(AdapterRecord& r, std::uint32_t i) {
    return contextAt(r, uncached::kElsContexts + i * kRequestExtensionSize);
}
inline RequestContext* receiveContext(AdapterRecord& r, std::uint32_t i) {
    return contextAt(r, uncached::kReceiveContexts + i * kRequestExtensionSize);
}
inline std::uint8_t* loopMap(AdapterRecord& r) { return r.uncachedBlock + uncached::kLoopMap; }

inline RequestContext* echoContext(AdapterRecord& r) { return contextAt(r, uncached::kEchoContext); }

// Places an ELS request of context c on ring 0: the request at `out` and room for the
// answer at `in`, both named in the context's two-entry buffer list.
void sendElsIocb(AdapterRecord& r, RequestContext* c, std::uint32_t destination, PhysicalAddress out,
                 std::uint32_t outLength, PhysicalAddress in, std::uint32_t inLength, std::uint16_t handle,
                 std::uint32_t timeout = 0);

// The slot behind a context (null for the test login record).
TargetSlot* slotOf(AdapterRecord& r, const RequestContext& c);

// Tags.
std::uint32_t takeTag(AdapterRecord& r, RequestContext* c);
void freeTag(AdapterRecord& r, std::uint32_t tag);

// Rings.
bool placeIocb(AdapterRecord& r, RequestContext* c, std::uint32_t ring);
void placeWaiting(AdapterRecord& r, std::uint32_t ring);
void processRing(AdapterRecord& r, std::uint32_t ring);
void ringBell(AdapterRecord& r, std::uint32_t ring);

// Completion of a SCSI request context (step 8 of the FCP completion).
void finishRequest(AdapterRecord& r, RequestContext* c);
void fcpCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
void completeHere(AdapterRecord& r, sp::Srb* srb, std::uint8_t status, bool notify = true);

// Driver-own contexts.
void bindDriverContexts(AdapterRecord& r);
// Posts a receive buffer of a context (part of it) on a ring.
void postBuffer(AdapterRecord& r, RequestContext* c, const std::uint8_t* buffer, std::uint32_t size, std::uint32_t ring);
void postReceiveBuffer(AdapterRecord& r, RequestContext* c);
void postReceiveBuffers(AdapterRecord& r);

// Interrupt side.
void serviceRoutine(void* extension);
void mailboxCompletion(AdapterRecord& r);

// Link and discovery.
void linkAttention(AdapterRecord& r);               // READ_LA64 completion
void discoveryMailbox(AdapterRecord& r, std::uint8_t command, std::uint16_t status);
void elsCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
void sequenceCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
void receivedSequence(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
void receivedEls(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
void elsResponseSent(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
void sendReadLa(AdapterRecord& r);
void unregisterAll(AdapterRecord& r);
void startStateChangeRediscovery(AdapterRecord& r);
void startFullRediscovery(AdapterRecord& r);
void buildCandidates(AdapterRecord& r);
void resendParked(AdapterRecord& r);
void nameServerTick(AdapterRecord& r);
void startTprlo(AdapterRecord& r);  // a process logout to every logged-in target (state 46)
// The answer of a REPORT LUNS that discovery sent on an ELS context.
void reportLunsCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* w);
void addAffectedPort(AdapterRecord& r, std::uint32_t id);  // for a registered state change

// Recovery.
enum FlushParts : unsigned { kFlushMark = 1, kFlushDrain = 2, kFlushComplete = 4, kFlushAll = 7 };
void flushAllWork(AdapterRecord& r, unsigned parts);
void flushTarget(AdapterRecord& r, std::uint32_t slot, unsigned parts);
void linkReinitialise(AdapterRecord& r);
void periodicEchoDone(AdapterRecord& r);
void askTimerSoon(AdapterRecord& r);

// The control interface (function IO_CONTROL) and its echo test's completions.
void controlRequest(void* extension, AdapterRecord& r, sp::Srb* srb, RequestContext* c);
void echoCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
// The login with the own port that the echo and transmit tests send on.
void registerTestLogin(AdapterRecord& r);
// READ_LNK_STAT into a 256-byte area (left zero while the mailbox is busy).
void readLinkStatus(AdapterRecord& r, std::uint8_t* mb);

// The transmit test: started by its control request (true while it stays pending), its
// sequences' completions, the test sequences received, and its end by error or time.
bool transmitTestStart(void* extension, AdapterRecord& r, RequestContext* c);
void transmitCompletion(AdapterRecord& r, const std::uint32_t* rsp);
void testSequenceReceived(AdapterRecord& r, const std::uint32_t* rsp);
void endTransmitTest(AdapterRecord& r);
void transmitTestTick(AdapterRecord& r);  // two-second step: a test past its time is ended

// Target mode: ring 1's receive buffers, a received FCP command and the completions of its
// data and response IOCBs; whether remote logins are taken now.
RequestContext* targetContext(AdapterRecord& r, std::uint32_t i);
void postTargetBuffers(AdapterRecord& r);
RequestContext* targetContextAt(AdapterRecord& r, std::uint32_t low, std::uint32_t high);
void targetCommand(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
void targetCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp);
inline bool targetModeOn(const AdapterRecord& r) {
    return r.targetEnable() == 1 || (r.targetEnable() == 2 && r.targetModeEnabled);
}

// The simulated device of slot index 255.
void simulatedDevice(AdapterRecord& r, sp::Srb* srb);

// The SCSI bus and target id of a slot index.
std::uint8_t busOfSlot(const AdapterRecord& r, std::uint32_t slot);

// Error-log codes of the request path, the interrupt side and discovery.
constexpr std::uint32_t kLogNsRequestFailed = 0xD0;
constexpr std::uint32_t kLogNsAnswerFailed = 0xD1;
constexpr std::uint32_t kLogElsReceiveError = 0xD3;
constexpr std::uint32_t kLogElsResponseError = 0xD4;
constexpr std::uint32_t kLogNoVacantSlot = 0xD5;
constexpr std::uint32_t kLogNsGaveUp = 0xD6;
constexpr std::uint32_t kLogMailboxStuck = 0xD7;
constexpr std::uint32_t kLogResetDeferred = 0xD8;
constexpr std::uint32_t kLogHung = 0xF4;
constexpr std::uint32_t kLogMappingDropped = 0xE0;
constexpr std::uint32_t kLogErrorAttention = 0xE1;
constexpr std::uint32_t kLogMailboxStillOwned = 0xE6;
constexpr std::uint32_t kLogPlacedTwice = 0x300E7;
constexpr std::uint32_t kLogLinkDown = 0xE9;
constexpr std::uint32_t kLogUnknownResponse = 0xEB;
constexpr std::uint32_t kLogLinkGivenUp = 0xEF;
constexpr std::uint32_t kLogReceivedEls = 0xF0;
constexpr std::uint32_t kLogRejectInitLink1A = 0xF1;
constexpr std::uint32_t kLogRejectInitLink = 0xF2;
constexpr std::uint32_t kLogLateAnswer = 0x14F3;
constexpr std::uint32_t kLogNoExchange = 0xF5;
constexpr std::uint32_t kLogFcpStatus = 0xF6;
constexpr std::uint32_t kLogShortResponse = 0xF8;
constexpr std::uint32_t kLogSecondReject = 0xF9;
constexpr std::uint32_t kLogRequestTrace = 0xFA;
constexpr std::uint32_t kLogElsNoExchange = 0xFB;
constexpr std::uint32_t kLogElsFailed = 0xFC;
constexpr std::uint32_t kLogFlogiFailed = 0xFE;

// The marker the post-link SET_SLIM carries in mailbox word 31.
constexpr std::uint32_t kPostLinkMarker = 0x4C4E4B55;

}  // namespace orvvlnqa
