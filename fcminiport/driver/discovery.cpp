// Link and discovery: the state machine that follows every link attention (READ_LA64, the
// fabric login and the name server, or the loop scan), the port logins to the candidates
// (PLOGI, REG_LOGIN64, PRLI), mapping found nodes to fixed slots, CLEAR_LA and the end of
// discovery, received ELS requests and the state-change lists they fill.
#include <algorithm>

#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

// The 126 valid loop addresses in ascending order.
constexpr std::uint8_t kLoopAddresses[126] = {
    0x01, 0x02, 0x04, 0x08, 0x0F, 0x10, 0x17, 0x18, 0x1B, 0x1D, 0x1E, 0x1F, 0x23, 0x25, 0x26, 0x27,
    0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x39, 0x3A, 0x3C, 0x43,
    0x45, 0x46, 0x47, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x59,
    0x5A, 0x5C, 0x63, 0x65, 0x66, 0x67, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x71, 0x72, 0x73, 0x74,
    0x75, 0x76, 0x79, 0x7A, 0x7C, 0x80, 0x81, 0x82, 0x84, 0x88, 0x8F, 0x90, 0x97, 0x98, 0x9B, 0x9D,
    0x9E, 0x9F, 0xA3, 0xA5, 0xA6, 0xA7, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xB1, 0xB2, 0xB3, 0xB4,
    0xB5, 0xB6, 0xB9, 0xBA, 0xBC, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xD1,
    0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD9, 0xDA, 0xDC, 0xE0, 0xE1, 0xE2, 0xE4, 0xE8, 0xEF};
constexpr std::uint32_t kLoopTableEntries = 128;  // with two 0xF0 entries at the end
// Marks an ELS context that serves no entry of the work array. Code that uses e.work first tests
// it against kTargetSlots, and this value fails that test.
constexpr std::uint16_t kNoWork = 0xFFFF;
constexpr std::uint32_t kNsGid = 4;  // the name-server step that queries

// Scanning downwards mirrors the index, so 0 gives 0xEF and 125 gives 0x01. From 126 on the result
// is 0xF0 in both directions.
std::uint8_t loopAddressAt(const AdapterRecord& r, std::uint32_t i) {
    if (i >= 126) return 0xF0;
    return r.scanDescending ? kLoopAddresses[125 - i] : kLoopAddresses[i];
}

// The area holds 112 bytes of service parameters without the 4-byte command word before them.
// Offsets counted from the start of a login payload, such as kSparmNodeName, are therefore lowered
// by 4 here.
std::uint8_t* ownSparm(AdapterRecord& r) { return r.uncachedBlock + uncached::kOwnServiceParams; }
std::uint8_t* fabricSparm(AdapterRecord& r) { return r.uncachedBlock + uncached::kFabricServiceParams; }
std::uint8_t* nsSparm(AdapterRecord& r) { return r.uncachedBlock + uncached::kNameServerServiceParams; }
// Valid only for pointers into the uncached block, since the physical address is derived from the
// distance to its start.
PhysicalAddress uncachedPhys(AdapterRecord& r, const std::uint8_t* p) {
    return r.uncachedPhys + static_cast<PhysicalAddress>(p - r.uncachedBlock);
}

// The topology flag alone is not enough: when a fabric login fails the flag stays and
// kFlagNoFabric is added, and discovery then goes the way of a loop.
bool fabric(const AdapterRecord& r) { return (r.rt.flags & kFlagFabric) && !(r.rt.flags & kFlagNoFabric); }

// Takes three words, the size and then the low and high halves of the address. At byte 12 they
// fill bytes 12 to 23.
void putDescriptor(AdapterRecord& r, std::size_t byte, std::uint32_t size, PhysicalAddress at) {
    putWord(r.mailbox, byte, size);
    putWord(r.mailbox, byte + 4, static_cast<std::uint32_t>(at));
    putWord(r.mailbox, byte + 8, static_cast<std::uint32_t>(at >> 32));
}

// Does not wait. The result arrives later in discoveryMailbox, which picks the next step from
// discoveryState, so a caller sets the state before posting.
void post(AdapterRecord& r) {
    if (issueMailbox(r, false) != 0) {
        r.rt.flags |= kFlagLinkReinit;  // the step is lost: start the link afresh
        askTimerSoon(r);
    }
}

// Only fills the mailbox. The caller has to issue it, with post() or waiting.
void regLogin(AdapterRecord& r, std::uint32_t portId, PhysicalAddress sparm) {
    clearMailbox(r, kMbRegLogin64);
    setMbWord(r, 2, portId & 0xFFFFFF);
    putDescriptor(r, 12, 112, sparm);
}

// A busy mailbox and a failed registration both come back as kNoLogin. Because it waits, the
// service parameters may lie in an exchange buffer that is used again right afterwards.
std::uint16_t regLoginWaited(AdapterRecord& r, std::uint32_t portId, PhysicalAddress sparm) {
    if (!mailboxFree(r)) return kNoLogin;
    regLogin(r, portId, sparm);
    if (issueMailbox(r, true) != 0) return kNoLogin;
    return static_cast<std::uint16_t>(mbWord(r, 1));
}

// The outcome is not looked at, and with a busy mailbox nothing is sent. Callers forget the handle
// in either case.
void unregWaited(AdapterRecord& r, std::uint16_t handle) {
    if (!mailboxFree(r) || handle == kNoLogin) return;
    clearMailbox(r, kMbUnregLogin);
    setMbWord(r, 1, handle);
    issueMailbox(r, true);
}

// ---- ELS and name-server exchanges ----------------------------------------------------------

void sendEls(AdapterRecord& r, std::uint32_t i, std::uint32_t destination, std::uint8_t code,
             std::uint32_t length, std::uint16_t handle) {
    RequestContext* c = elsContext(r, i);
    ElsState& e = r.rt.els[i];
    // The busy mark and elsOutstanding go together: whoever clears the mark also lowers the count.
    // The walks take a count of 0 as the sign that they are finished, so a mismatch would end them
    // too early or leave them hanging.
    e.busy = 1;
    e.code = code;
    e.destination = destination;
    e.ctCommand = 0;
    ++r.rt.elsOutstanding;
    // Only the command code is filled in here. The rest of the payload must be in place before the
    // call.
    c->payload[0] = code;
    // Cleared so that nothing from the context's previous exchange can be read as part of this
    // answer.
    std::memset(c->response, 0, sizeof c->response);
    sendElsIocb(r, c, destination, physOf(*c, c->payload), length, physOf(*c, c->response), kElsResponseSize, handle,
                2 * r.rt.raTov);
}

// Returns the length so that the call can stand as an argument of sendEls, where the payload is
// complete before sendEls starts.
std::uint32_t loginPayload(AdapterRecord& r, std::uint32_t i, std::uint8_t code) {
    RequestContext* c = elsContext(r, i);
    std::memset(c->payload, 0, kElsPayloadLogin);
    std::memcpy(c->payload + 4, ownSparm(r), 112);
    c->payload[0] = code;
    return kElsPayloadLogin;
}

void sendCt(AdapterRecord& r, std::uint32_t i, std::uint16_t command, const std::uint8_t* body, std::uint32_t bodyLength) {
    RequestContext* c = elsContext(r, i);
    ElsState& e = r.rt.els[i];
    e.busy = 1;
    // Code 0 marks a name-server request. Its answer does not come with the completion but as a
    // received sequence, and receivedSequence finds the waiting context by this 0 and the busy
    // mark.
    e.code = 0;
    e.ctCommand = command;
    e.destination = kNameServer;
    ++r.rt.elsOutstanding;
    bodyLength = std::min<std::uint32_t>(bodyLength, kElsPayloadSize - 16);
    std::memset(c->payload, 0, 16);
    c->payload[0] = 1;
    c->payload[4] = 0xFC;
    c->payload[5] = 0x02;
    c->payload[8] = static_cast<std::uint8_t>(command >> 8);
    c->payload[9] = static_cast<std::uint8_t>(command);
    c->payload[10] = 0x01;  // answers up to 1,024 bytes
    std::memcpy(c->payload + 16, body, bodyLength);
    std::memset(c->list, 0, 12);
    putWord(c->list, 0, 16 + bodyLength);
    putWord(c->list, 4, static_cast<std::uint32_t>(physOf(*c, c->payload)));
    putWord(c->list, 8, static_cast<std::uint32_t>(physOf(*c, c->payload) >> 32));
    std::uint8_t* iocb = c->iocb[0];
    std::memset(iocb, 0, 32);
    putWord(iocb, 0, 12 | 0x40u << 24);
    putWord(iocb, 4, static_cast<std::uint32_t>(physOf(*c, c->list)));
    putWord(iocb, 8, static_cast<std::uint32_t>(physOf(*c, c->list) >> 32));
    putWord(iocb, 20, 0x02u << 24 | std::uint32_t{kFrameTypeCt} << 16);
    putWord(iocb, 24, c->tag | std::uint32_t{r.rt.nameServer.loginHandle} << 16);
    putWord(iocb, 28, kIocbLastEntry | 1u << 2 | std::uint32_t{kIocbXmitSequence} << 8 | classOf(r) << 16);
    c->iocbCount = 1;
    c->state = kCtxIdle;
    // Restarts the clock that nameServerTick compares with twice raTov.
    r.rt.nsQueryTime = 0;
    placeIocb(r, c, 0);
}

// One call sends one step. Steps 0 to 2 register the port, and receivedSequence raises nsStep
// after each accepted answer. Step 3 logs out, and elsCompletion then logs in again and sets the
// step to kNsGid, which sends the query.
void sendNsStep(AdapterRecord& r) {
    std::uint8_t body[300] = {};
    const std::uint32_t own = r.rt.ownPortId;
    const auto putId = [&](std::uint8_t* p) {
        p[1] = static_cast<std::uint8_t>(own >> 16);
        p[2] = static_cast<std::uint8_t>(own >> 8);
        p[3] = static_cast<std::uint8_t>(own);
    };
    std::uint8_t nodeName[8];
    std::memcpy(nodeName, ownSparm(r) + kSparmNodeName - 4, 8);
    // Without the option the FCP type is not registered, and the sequence goes straight on to the
    // logout.
    if (r.rt.nsStep == 2 && !r.has(kOptRegFcpType)) r.rt.nsStep = 3;
    switch (r.rt.nsStep) {
        case 0:
            r.rt.discoveryState = 41;
            putId(body);
            std::memcpy(body + 4, nodeName, 8);
            sendCt(r, 0, kCtRnnId, body, 12);
            break;
        case 1: {
            std::memcpy(body, nodeName, 8);
            // The length has to fit the single byte before the name. The longest body is 9 + 255 =
            // 264 bytes, inside the 300 reserved.
            const std::size_t n = std::min<std::size_t>(std::strlen(r.rt.symbolicName), 255);
            body[8] = static_cast<std::uint8_t>(n);
            std::memcpy(body + 9, r.rt.symbolicName, n);
            sendCt(r, 0, kCtRsnnNn, body, static_cast<std::uint32_t>(9 + n));
            break;
        }
        case 2:
            putId(body);
            body[4 + 2] = 0x01;  // FCP (type 8) in the type bit map
            sendCt(r, 0, kCtRftId, body, 36);
            break;
        case 3: {  // log out from the name server and in again before the query
            r.rt.discoveryState = 42;
            RequestContext* c = elsContext(r, 0);
            std::memset(c->payload, 0, 16);
            putId(c->payload + 4);
            std::memcpy(c->payload + 8, r.rt.portName, 8);
            sendEls(r, 0, kNameServer, kElsLogo, 16, r.rt.nameServer.loginHandle);
            break;
        }
        default:
            // Both states wait for the port list and are timed by nameServerTick. 47 shows that
            // the query belongs to a state-change rediscovery.
            r.rt.discoveryState = r.rt.rediscovery ? 47 : 41;
            if (r.has(kOptSnsAll)) {
                body[0] = 0x7F;  // the port type: every Nx_Port
                sendCt(r, 0, kCtGidPt, body, 4);
            } else {
                body[3] = 0x08;
                sendCt(r, 0, kCtGidFt, body, 4);
            }
            break;
    }
}

// A name-server phase of its own (the registrations, or a rediscovery's query) gets the
// whole retry count for answers that do not come.
void startNameServer(AdapterRecord& r, std::uint32_t step) {
    r.rt.nsStep = step;
    r.rt.els[0].retries = r.elsRetryCount;
    sendNsStep(r);
}

// Sent on every topology, as the answer decides what follows. An accepted login goes on to the
// name server. A refusal on a fabric topology, or the local "login required", leads to the loop
// scan. Any other failure runs a walk with no candidates.
void sendFlogi(AdapterRecord& r) {
    if (mailboxFree(r)) configLink(r, (r.rt.flags & kFlagFabric) ? r.rt.ownPortId : 0, true);
    r.rt.discoveryState = 31;
    sendEls(r, 0, kFabricPort, kElsFlogi, loginPayload(r, 0, kElsFlogi), 0);
}

// Used for the first login in state 37 and for the renewed one in state 42. elsCompletion tells
// the two apart by the state.
void sendNsPlogi(AdapterRecord& r) {
    sendEls(r, 0, kNameServer, kElsPlogi, loginPayload(r, 0, kElsPlogi), 0);
}

// ---- the candidate walk -----------------------------------------------------------------------

void resetWork(AdapterRecord& r) {
    for (auto& w : r.rt.work) {
        w = TargetSlot{};
        // State 1 tells continueWalk to pass an entry over, so after this call nobody is logged in
        // to until entries are filled.
        w.state = 1;
        w.loginHandle = kNoLogin;
    }
}

// Areas are compared without the low byte: a stored 0x010200 covers 0x010200 to 0x0102FF. Entries
// in the area list must already have that byte cleared.
bool affected(const AdapterRecord& r, std::uint32_t id) {
    for (std::uint32_t i = 0; i < r.rt.affectedCount; ++i)
        if (r.rt.affectedPorts[i] == id) return true;
    for (std::uint32_t i = 0; i < r.rt.areaCount; ++i)
        if ((id & 0xFFFF00) == r.rt.affectedAreas[i]) return true;
    return false;
}

void sendPlogi(AdapterRecord& r, std::uint32_t i, std::uint16_t work) {
    ElsState& e = r.rt.els[i];
    // Links the context to its candidate. elsCompletion finds the node through it, and the PRLI
    // that follows on the same context uses it again.
    e.work = work;
    sendEls(r, i, r.rt.work[work].portId, kElsPlogi, loginPayload(r, i, kElsPlogi), 0);
}

void sendPrli(AdapterRecord& r, std::uint32_t i) {
    ElsState& e = r.rt.els[i];
    RequestContext* c = elsContext(r, i);
    std::memset(c->payload, 0, 20);
    c->payload[1] = 0x10;
    c->payload[3] = 20;
    c->payload[4] = 0x08;
    c->payload[6] = 0x20;  // image pair requested
    std::uint32_t service = 0x20 | 0x02;  // initiator, read transfer-ready disabled
    if (r.rt.flags & kFlagFeatureLevel2) service |= 0x100 | 0x80;
    putBe32(c->payload + 16, service);
    // Destination and login come from the PLOGI that this context has just finished, so this may
    // only follow an accepted and registered login.
    sendEls(r, i, e.destination, kElsPrli, 20, r.rt.work[e.work].loginHandle);
}

void sendLogo(AdapterRecord& r, std::uint32_t i, std::uint32_t destination, std::uint16_t handle) {
    RequestContext* c = elsContext(r, i);
    std::memset(c->payload, 0, 16);
    c->payload[5] = static_cast<std::uint8_t>(r.rt.ownPortId >> 16);
    c->payload[6] = static_cast<std::uint8_t>(r.rt.ownPortId >> 8);
    c->payload[7] = static_cast<std::uint8_t>(r.rt.ownPortId);
    std::memcpy(c->payload + 8, r.rt.portName, 8);
    sendEls(r, i, destination, kElsLogo, 16, handle);
}

void endCandidateWalk(AdapterRecord& r);
void discoveryDone(AdapterRecord& r);
void finishDiscovery(AdapterRecord& r);
void startReportLuns(AdapterRecord& r);

// Third-party process logouts, one ELS context per target, while the state is 46; once
// every target has had one the adapter is ready again.
void continueTprlo(AdapterRecord& r) {
    if (r.rt.discoveryState != 46) return;
    for (std::uint32_t i = 0; i < r.elsContexts; ++i) {
        ElsState& e = r.rt.els[i];
        if (e.busy || e.parked) continue;
        while (r.rt.nextCandidate < kTargetSlots && !(r.rt.slots[r.rt.nextCandidate].flags & kSlotLoggedIn))
            ++r.rt.nextCandidate;
        if (r.rt.nextCandidate >= kTargetSlots) break;
        const TargetSlot& s = r.rt.slots[r.rt.nextCandidate];
        e.work = static_cast<std::uint16_t>(r.rt.nextCandidate++);
        RequestContext* c = elsContext(r, i);
        std::memset(c->payload, 0, 24);
        c->payload[1] = 0x10;  // one 16-byte page
        c->payload[3] = 20;
        c->payload[4] = kFrameTypeFcp;
        c->payload[6] = 0x10;  // global: every image pair of the target
        sendEls(r, i, s.portId, kElsTprlo, 24, s.loginHandle);
    }
    // Reached after each TPRLO that ends, and also when there was no logged-in target at all, so
    // that discovery completes in that case too.
    if (r.rt.elsOutstanding == 0) discoveryDone(r);
}

// ---- REPORT LUNS (NerithOption bit 9) -------------------------------------------------------

// REPORT LUNS goes out through the ELS contexts as an FCP read; this marks the context's
// exchange as one (no ELS has this code).
constexpr std::uint8_t kReportLunsExchange = 0xA0;
constexpr std::uint32_t kReportLunsLength = 16;

// Skips the adapter's own port. During a rediscovery only changed slots are asked, and the others
// keep the addressing found before.
bool asksReportLuns(const AdapterRecord& r, const TargetSlot& s) {
    return (s.flags & kSlotLoggedIn) && (s.portId & 0xFFFFFF) != (r.rt.ownPortId & 0xFFFFFF) &&
           (!r.rt.rediscovery || (s.flags & kSlotChanged));
}

void sendReportLuns(AdapterRecord& r, std::uint32_t i, std::uint32_t slot) {
    RequestContext* c = elsContext(r, i);
    ElsState& e = r.rt.els[i];
    const TargetSlot& s = r.rt.slots[slot];
    e.busy = 1;
    e.code = kReportLunsExchange;
    e.work = static_cast<std::uint16_t>(slot);
    e.destination = s.portId;
    e.ctCommand = 0;
    ++r.rt.elsOutstanding;
    // LUN 0 in peripheral addressing, a read of 16 bytes: the list's header and first entry.
    std::memset(c->fcpCmnd, 0, sizeof c->fcpCmnd);
    // The 32 bytes hold the LUN in bytes 0 to 7, control bits up to byte 11, the CDB from byte 12
    // and the data length from byte 28. The CDB's own allocation length ends in its byte 9 and
    // must agree with that data length.
    c->fcpCmnd[11] = 2;
    c->fcpCmnd[12] = 0xA0;
    c->fcpCmnd[12 + 9] = kReportLunsLength;
    putBe32(c->fcpCmnd + 28, kReportLunsLength);
    std::memset(c->response, 0, sizeof c->response);
    std::memset(c->list, 0, sizeof c->list);
    const PhysicalAddress cmnd = physOf(*c, c->fcpCmnd), list = physOf(*c, c->list), data = physOf(*c, c->response);
    // The list has three entries of 12 bytes: the command, room for the response and the data
    // buffer. They make up the 36 bytes given in word 0 of the IOCB.
    putWord(c->list, 0, sizeof c->fcpCmnd);
    putWord(c->list, 4, static_cast<std::uint32_t>(cmnd));
    putWord(c->list, 8, static_cast<std::uint32_t>(cmnd >> 32));
    putWord(c->list, 12, sizeof c->list);  // the FCP response comes over the list
    putWord(c->list, 16, static_cast<std::uint32_t>(list));
    putWord(c->list, 20, static_cast<std::uint32_t>(list >> 32));
    putWord(c->list, 24, kReportLunsLength);
    putWord(c->list, 28, static_cast<std::uint32_t>(data));
    putWord(c->list, 32, static_cast<std::uint32_t>(data >> 32));
    std::uint8_t* iocb = c->iocb[0];
    std::memset(iocb, 0, 32);
    putWord(iocb, 0, 36 | 0x40u << 24);
    putWord(iocb, 4, static_cast<std::uint32_t>(list));
    putWord(iocb, 8, static_cast<std::uint32_t>(list >> 32));
    putWord(iocb, 16, kReportLunsLength);
    putWord(iocb, 24, c->tag | std::uint32_t{s.loginHandle} << 16);
    // The timeout has only the top 8 bits of the word. An raTov of 10 gives 20, and an raTov of
    // 200 would give 400 and is held at 255.
    putWord(iocb, 28, kIocbLastEntry | 1u << 2 | std::uint32_t{kIocbFcpRead} << 8 | classOf(r) << 16 | 1u << 21 |
                          std::min<std::uint32_t>(2 * r.rt.raTov, 255) << 24);
    c->iocbCount = 1;
    c->state = kCtxIdle;
    placeIocb(r, c, 0);
}

// One REPORT LUNS per free ELS context while targets are left; the discovery finishes
// after the last answer.
void continueReportLuns(AdapterRecord& r) {
    if (r.rt.discoveryState != 45) return;
    for (std::uint32_t i = 0; i < r.elsContexts; ++i) {
        ElsState& e = r.rt.els[i];
        if (e.busy || e.parked) continue;
        while (r.rt.nextCandidate < kTargetSlots && !asksReportLuns(r, r.rt.slots[r.rt.nextCandidate]))
            ++r.rt.nextCandidate;
        if (r.rt.nextCandidate >= kTargetSlots) break;
        const std::uint32_t slot = r.rt.nextCandidate++;
        // Cleared before asking, so a target that fails to answer, or answers with another
        // addressing, does not keep the flag from an earlier discovery.
        r.rt.slots[slot].flags &= static_cast<std::uint16_t>(~kSlotFlatLun);
        sendReportLuns(r, i, slot);
    }
    if (r.rt.elsOutstanding == 0) finishDiscovery(r);
}

void startReportLuns(AdapterRecord& r) {
    if (!(r.nerithOption & kNerithReportLuns)) return finishDiscovery(r);
    if (r.rt.elsOutstanding) {
        // State 40 is a waiting state. The completion that brings the count to 0 calls this
        // function again.
        r.rt.discoveryState = 40;  // after the exchanges still out
        return;
    }
    r.rt.discoveryState = 45;
    r.rt.nextCandidate = 0;
    continueReportLuns(r);
}

// Hands candidates to idle ELS contexts. It is called again whenever a context is done with its
// node, so up to elsContexts logins run side by side.
void continueWalk(AdapterRecord& r) {
    if (r.rt.discoveryState != 44) return;
    for (std::uint32_t i = 0; i < r.elsContexts; ++i) {
        ElsState& e = r.rt.els[i];
        if (e.busy || e.parked) continue;
        while (r.rt.nextCandidate < kTargetSlots && r.rt.work[r.rt.nextCandidate].state == 1) ++r.rt.nextCandidate;
        if (r.rt.nextCandidate >= kTargetSlots) break;
        const std::uint16_t k = static_cast<std::uint16_t>(r.rt.nextCandidate++);
        r.rt.work[k].state = 1;  // taken
        e.rejects = 0;
        // Each candidate starts with fresh counts, so a slow or refusing node does not use up the
        // attempts of the next one on this context.
        e.retries = r.elsRetryCount;
        sendPlogi(r, i, k);
    }
    // A parked context has no exchange out but still holds a candidate that resendParked will try
    // again. Ending the walk now would map the nodes without it.
    bool parked = false;
    for (std::uint32_t i = 0; i < r.elsContexts; ++i) parked = parked || r.rt.els[i].parked;
    if (r.rt.elsOutstanding == 0 && !parked) endCandidateWalk(r);
}

void startWalk(AdapterRecord& r) {
    r.rt.discoveryState = 44;
    // nextCandidate is shared by the login walk, the REPORT LUNS round and the third-party
    // logouts. They run one after another, and each begins by setting it to 0.
    r.rt.nextCandidate = 0;
    continueWalk(r);
}

void startLoopDiscovery(AdapterRecord& r) {
    r.rt.discoveryState = 44;
    for (auto& e : r.rt.els) {
        e.parked = 0;
        e.rejects = 0;
    }
    // The delay is in seconds. Once the adapter has been initialised the timer waits it out.
    // Before that the code stalls here, 3 meaning 3,000,000 microseconds.
    const std::uint32_t delay = r.option(kOptDiscoveryDelayShift, 7);
    if (delay && r.initialisedOnce) {
        r.rt.discoveryDelay = delay;  // the timer builds the list
        return;
    }
    if (delay) sp::stallExecution(delay * 1'000'000);
    buildCandidates(r);
}

// ---- mapping and the end of discovery ----------------------------------------------------------

bool vacant(const TargetSlot& s) {
    static constexpr std::uint8_t none[8] = {};
    // All three must be empty. A slot that still has a name or port ID is reserved for that node
    // and is not given to another while the node is away.
    return !(s.flags & kSlotMapped) && s.portId == 0 && std::memcmp(s.portName, none, 8) == 0;
}

// Works in two passes: nodes first return to the slots that already know them, and then the new
// ones get vacant slots. This order keeps target numbers stable across discoveries.
void mapFound(AdapterRecord& r) {
    bool consumed[kTargetSlots] = {};
    for (std::uint32_t i = 0; i < kTargetSlots; ++i) {
        TargetSlot& s = r.rt.slots[i];
        // Every login is dropped here and comes back only with a matching work entry. gidAnswer
        // therefore copies the unaffected logins of a rediscovery into the work array, or they
        // would be lost at this point.
        s.flags &= static_cast<std::uint16_t>(~kSlotLoginBits);
        s.state = 1;
        s.loginHandle = kNoLogin;
        if (!(s.flags & kSlotNodeTimer)) s.rejectCount = 0;
    }
    if (r.lunCounters) std::memset(r.lunCounters, 0, std::size_t{kTargetSlots} * kLunsPerSlot * 4);
    const auto found = [&](std::uint32_t k) { return !consumed[k] && (r.rt.work[k].flags & kSlotLoggedIn); };
    for (std::uint32_t i = 0; i < kTargetSlots; ++i) {
        TargetSlot& s = r.rt.slots[i];
        if (vacant(s)) continue;
        std::uint32_t match = kTargetSlots;
        for (std::uint32_t k = 0; k < kTargetSlots && match == kTargetSlots; ++k) {
            if (!found(k)) continue;
            const TargetSlot& w = r.rt.work[k];
            // The options choose what identifies a node: its port ID, its node name or, without
            // either option, its port name.
            if (r.has(kOptHardAddress)) {
                if (w.portId == s.portId) match = k;
            } else if (r.has(kOptMapNodeName)) {
                if (std::memcmp(w.nodeName, s.nodeName, 8) == 0) match = k;
            } else if (std::memcmp(w.portName, s.portName, 8) == 0) {
                match = k;
            }
        }
        // The node was not found. Its slot keeps its mapping and names but has no login.
        if (match == kTargetSlots) continue;
        const bool wasMapped = s.flags & kSlotMapped;
        // The slot is about to be overwritten with the work entry, so the flags belonging to the
        // slot's history are saved first. kSlotChanged is set only if the slot was not mapped
        // before, and a known node coming back is not reported as new.
        const std::uint16_t keep = s.flags & (kSlotNodeTimer | kSlotFlatLun);
        s = r.rt.work[match];
        s.flags = static_cast<std::uint16_t>((s.flags & ~(kSlotChanged | kSlotRemovalPending | kSlotNodeTimer)) | keep |
                                             kSlotMapped | (wasMapped ? 0 : kSlotChanged));
        s.state = 2;
        consumed[match] = true;
    }
    for (std::uint32_t k = 0; k < kTargetSlots; ++k) {
        if (!found(k)) continue;
        // The slot with the node's own work index is preferred, so on a loop the slot follows the
        // position in the address table. If it is taken, the first vacant slot is used. Slots from
        // 255 on are not assigned here.
        std::uint32_t slot = k < 255 && vacant(r.rt.slots[k]) ? k : kTargetSlots;
        for (std::uint32_t i = 0; i < 255 && slot == kTargetSlots; ++i)
            if (vacant(r.rt.slots[i])) slot = i;
        // With no slot left the node is logged and stays unmapped, and the remaining nodes are
        // still looked at.
        if (slot == kTargetSlots) {
            logCode(r, kLogNoVacantSlot | (r.rt.work[k].portId & 0xFFFFFF) << 8);
            continue;
        }
        TargetSlot& s = r.rt.slots[slot];
        s = r.rt.work[k];
        s.flags = static_cast<std::uint16_t>(s.flags | kSlotMapped | kSlotChanged);
        s.state = 2;
        consumed[k] = true;
    }
}

void endCandidateWalk(AdapterRecord& r) {
    mapFound(r);
    // State 43 makes discoveryMailbox take the CLEAR_LA completion as the end of the walk. It is
    // set before the mailbox is posted.
    r.rt.discoveryState = 43;
    clearMailbox(r, kMbClearLa);
    setMbWord(r, 1, r.rt.linkEventTag);
    post(r);
    sp::writeRegisterUlong(r.registers + kRegHostAttention, kHaLinkAttention);
    // Allows link interrupts again in the saved host control value, now that the current event has
    // been dealt with.
    r.rt.savedHostControl |= kHcLinkInterrupt;
}

void finishDiscovery(AdapterRecord& r) {
    flushAllWork(r, kFlushDrain);
    if (!r.dump) sp::resetDetected(&r);
    const std::uint32_t reports = r.nerithOption & 0x60;
    for (std::uint32_t i = 0; i < kTargetSlots; ++i) {
        TargetSlot& s = r.rt.slots[i];
        const std::uint8_t bus = busOfSlot(r, i);
        // A mapping is erased only if its node is absent and the slot was marked for removal.
        // Without that mark the slot stays reserved.
        if ((s.flags & kSlotMapped) && !(s.flags & kSlotLoggedIn) && (s.flags & kSlotRemovalPending)) {
            if (logErrors(r)) logCode(r, kLogMappingDropped | (s.portId & 0xFFFFFF) << 8);
            s = TargetSlot{};
            s.state = 1;
            s.loginHandle = kNoLogin;
            if (reports != 0x40) r.rt.busMarks |= static_cast<std::uint8_t>(1u << bus);
        } else if ((s.flags & kSlotLoggedIn) && (s.flags & kSlotChanged)) {
            s.flags &= static_cast<std::uint16_t>(~kSlotChanged);
            // One bit per bus: a change on bus 2 sets 0x04.
            r.rt.busMarks |= static_cast<std::uint8_t>(1u << bus);
        }
    }
    if (r.rt.flags & kFlagTprloPending) {
        startTprlo(r);  // a bus reset asked for logouts: they go out first
        return;
    }
    discoveryDone(r);
}

// The single way out of a completed discovery, reached from finishDiscovery or from the last
// TPRLO. The state is made ready before nextRequest, so that requests arriving from then on find a
// usable link.
void discoveryDone(AdapterRecord& r) {
    r.rt.flags &= ~kFlagTprloPending;
    r.rt.linkDownTime = 0;
    r.rt.resetInProgress = false;
    r.rt.rediscovery = false;
    r.rt.discoveryState = kDiscoveryReady;
    r.rt.flags |= kFlagLinkUpDiscovered;
    r.rt.adapterState = kAdapterReady;
    r.rt.discoveryCompletedOnce = true;
    // The dump instance gives back whatever is outstanding as busy, 0xFF standing for all paths,
    // targets and LUNs.
    if (r.dump) sp::completeRequest(&r, 0xFF, 0xFF, 0xFF, sp::kSrbStatusBusy);
    sp::nextRequest(&r);
    r.rt.flags &= ~kFlagBusyWhileDown;
}

void gidAnswer(AdapterRecord& r, const std::uint8_t* p, std::uint32_t length) {
    const std::uint16_t code = static_cast<std::uint16_t>(p[8] << 8 | p[9]);
    const bool noPorts = code != kCtAccept && p[13] == 9 && p[14] == 7;  // none of that type
    // "No such ports" is a valid, empty answer and goes on with an empty list. Any other rejection
    // restarts the link.
    if (code != kCtAccept && !noPorts) {
        logCode(r, kLogNsAnswerFailed);
        r.rt.flags |= kFlagLinkReinit;
        return;
    }
    resetWork(r);
    if (r.rt.rediscovery) {
        // The ports the change did not name keep their logins: they stand in the work array
        // as found, in their own places (with no ports listed as well, so that the affected
        // ones are not mapped again from the last discovery's entries, on dropped logins).
        for (std::uint32_t i = 0; i < kTargetSlots; ++i) {
            const TargetSlot& s = r.rt.slots[i];
            if ((s.flags & kSlotLoggedIn) && !affected(r, s.portId)) {
                r.rt.work[i] = s;
                // State 1 keeps the walk from logging in to this port again, while the logged-in
                // flag copied with the slot lets mapFound find it.
                r.rt.work[i].state = 1;
            }
        }
    }
    // The list stays inside what was received and inside the work array.
    std::uint32_t next = 0;
    // Port entries of 4 bytes start at byte 16, a control byte and then the 24-bit ID. An answer
    // of 24 bytes holds two of them, at 16 and 20.
    for (std::uint32_t at = 16; !noPorts && at + 4 <= length && next < kTargetSlots; at += 4) {
        const std::uint32_t id = getBe32(p + at) & 0xFFFFFF;
        const bool last = p[at] & 0x80;
        if (id != r.rt.ownPortId && (!r.rt.rediscovery || affected(r, id))) {
            while (next < kTargetSlots && !(r.rt.work[next].state == 1 && r.rt.work[next].portId == 0)) ++next;
            if (next < kTargetSlots) {
                // The entry was chosen as free, with state 1 and port ID 0, so kept logins are not
                // overwritten. State 0 makes it a candidate.
                r.rt.work[next].portId = id;
                r.rt.work[next].state = 0;
            }
        }
        if (last) break;
    }
    // The lists may be emptied only now, since both loops above still ask affected().
    r.rt.affectedCount = r.rt.areaCount = 0;
    startWalk(r);
}

// Only notes the need. startFullRediscovery clears the mark when it does the work.
void fullRediscovery(AdapterRecord& r) {
    r.rt.flags |= kFlagFullRediscovery;
    r.rt.flags &= ~kFlagLinkUpDiscovered;
}

void addAffected(AdapterRecord& r, std::uint32_t id) {
    id &= 0xFFFFFF;
    // A port already covered by a listed area needs no entry of its own.
    if (id == r.rt.ownPortId || affected(r, id)) return;
    // When the list is full the change can no longer be described port by port, so everything is
    // discovered anew.
    if (r.rt.affectedCount >= kAffectedPorts) {
        fullRediscovery(r);
        return;
    }
    r.rt.affectedPorts[r.rt.affectedCount++] = id;
    // Only the logged-in bit goes now. The registration stays until startStateChangeRediscovery
    // flushes the target and unregisters it.
    for (auto& s : r.rt.slots)
        if (s.portId == id) s.flags &= static_cast<std::uint16_t>(~kSlotLoggedIn);
}

void respondEls(AdapterRecord& r, RequestContext* c, std::uint32_t to, std::uint32_t exchange, std::uint32_t length) {
    std::uint8_t* iocb = c->iocb[0];
    std::memset(iocb, 0, 32);
    putWord(iocb, 0, length);
    putWord(iocb, 4, static_cast<std::uint32_t>(physOf(*c, c->response)));
    putWord(iocb, 8, static_cast<std::uint32_t>(physOf(*c, c->response) >> 32));
    putWord(iocb, 20, to);
    // The exchange number from the received frame goes back in the upper half of the word, which
    // ties the response to the sender's request.
    putWord(iocb, 24, c->tag | exchange << 16);
    putWord(iocb, 28, kIocbLastEntry | 1u << 2 | std::uint32_t{kIocbElsResponse} << 8 | classOf(r) << 16);
    c->iocbCount = 1;
    c->state = kCtxIdle;
    placeIocb(r, c, 0);
}

}  // namespace

// ---- entry points ------------------------------------------------------------------------------

void sendReadLa(AdapterRecord& r) {
    r.rt.flags &= ~kFlagReadLaPending;
    clearMailbox(r, kMbReadLa64);
    // The adapter writes the loop map into the uncached block, where buildCandidates reads it
    // later.
    putDescriptor(r, 16, 128, uncachedPhys(r, loopMap(r)));
    post(r);
}

// Handle 0xFFFF stands for all logins at once. When it completes, state 28 goes on to reading the
// service parameters and state 27 to a full rediscovery. In other states nothing follows from it.
void unregisterAll(AdapterRecord& r) {
    clearMailbox(r, kMbUnregLogin);
    setMbWord(r, 1, 0xFFFF);
    post(r);
}

void linkAttention(AdapterRecord& r) {
    const std::uint32_t tag = mbWord(r, 1);
    const std::uint8_t type = r.mailbox[8];
    const std::uint8_t topology = r.mailbox[9];
    const std::uint8_t granted = r.mailbox[10];
    const bool logIt = r.mailbox[11] & 1;
    // An event with the tag already handled brings nothing new. If the link is up the ready state
    // is put back, and no discovery is started.
    if (tag == r.rt.linkEventTag) {
        if (type == 1) {
            r.rt.discoveryState = kDiscoveryReady;
            r.rt.flags |= kFlagLinkUpDiscovered;
            r.rt.adapterState = kAdapterReady;
        }
        r.rt.savedHostControl |= kHcLinkInterrupt;
        return;
    }
    r.rt.linkEventTag = tag;
    // If the tag has reached 121 and no discovery has ever completed, the driver stops trying. It
    // declares itself ready without any logins, so that waiting requests get an answer, and clears
    // the saved interrupt enables.
    if (tag >= 121 && !r.rt.discoveryCompletedOnce) {
        logCode(r, kLogLinkGivenUp);
        for (auto& s : r.rt.slots) {
            s.state = 1;
            s.flags &= static_cast<std::uint16_t>(~kSlotLoginBits);
        }
        r.rt.flags |= kFlagLinkUpDiscovered;
        r.rt.adapterState = kAdapterReady;
        r.rt.discoveryState = kDiscoveryReady;
        r.rt.savedHostControl = 0;
        return;
    }
    if (type == 2) {
        // Remembered for the next link-up, which then writes the SLIM marker. Unregistering is
        // left out there because it is done here.
        r.rt.flags |= kFlagInitLinkIssued;
        flushAllWork(r, kFlushAll);
        r.rt.discoveryState = 26;
        unregisterAll(r);
        r.rt.savedHostControl |= kHcLinkInterrupt;
        if (logIt) logCode(r, kLogLinkDown);
        return;
    }
    r.rt.hardLinkDownTime = 0;
    r.rt.flags |= kFlagLinkPhysicallyUp;
    r.rt.flags &= ~(kFlagFabric | kFlagNoFabric);
    if (topology == 2) r.rt.flags |= kFlagFabric;
    // At this point only the loop address is known. An accepted FLOGI later replaces it with the
    // full 24-bit ID.
    r.rt.ownPortId = granted;
    r.rt.discoveryState = 28;
    // Exchanges of the old link are no longer waited for. With the busy marks gone, elsCompletion
    // ignores their late completions.
    for (auto& e : r.rt.els) e = ElsState{0, 0, 0, 0, kNoWork, 0, 0, 0, 0};
    r.rt.elsOutstanding = 0;
    if (r.rt.flags & kFlagInitLinkIssued) {
        r.rt.flags &= ~kFlagInitLinkIssued;
        clearMailbox(r, kMbSetSlim);
        setMbWord(r, 1, kSlimAddrLinkUp);
        setMbWord(r, 2, 1);
        setMbWord(r, 31, kPostLinkMarker);
        post(r);
    } else {
        unregisterAll(r);
    }
    // The own port's test login went with the others: the next echo or transmit test logs in anew.
    r.rt.testLogin.loginHandle = kNoLogin;
    if (!r.rt.resetInProgress) flushAllWork(r, kFlushMark | kFlushDrain);
}

// Moves the machine on when a posted mailbox ends. With a fabric the states run 28, 29, 31, 33,
// 34, 37, 38, 39, 41 and then 44 for the logins and 43 for CLEAR_LA. Without one, 31 leads to 30
// and then to 44. A completion that does not fit the current state is ignored.
void discoveryMailbox(AdapterRecord& r, std::uint8_t command, std::uint16_t status) {
    const std::uint32_t state = r.rt.discoveryState;
    switch (command) {
        case kMbUnregLogin:
            if (state == 28) {
                r.rt.discoveryState = 29;
                clearMailbox(r, kMbReadSparm64);
                putDescriptor(r, 12, 112, uncachedPhys(r, ownSparm(r)));
                post(r);
            } else if (state == 27) {
                // A full rediscovery keeps the link and needs no new FLOGI. It registers the
                // fabric and the name server again from the service parameters saved at their last
                // logins.
                if (fabric(r)) {
                    r.rt.discoveryState = 35;
                    regLogin(r, kFabricPort, uncachedPhys(r, fabricSparm(r)));
                    post(r);
                } else {
                    startLoopDiscovery(r);
                }
            }
            break;
        case 0x0D:
        case kMbReadSparm64:
            if (state != 29) break;
            if (status != 0) {
                clearMailbox(r, kMbReadSparm64);
                putDescriptor(r, 12, 112, uncachedPhys(r, ownSparm(r)));
                post(r);
                break;
            }
            // The override has to be in place before sendFlogi, because each login payload is
            // copied from this area.
            if (r.frameSizeMsb) ownSparm(r)[kSparmReceiveSize - 4] = r.frameSizeMsb;
            // Starting values, in seconds and in milliseconds, used until an accepted fabric login
            // brings its own. The FLOGI itself is thus sent with a timeout of 4.
            r.rt.raTov = 2;
            r.rt.edTov = 2000;
            // State 32 holds the FLOGI back while older exchanges are out. resumeWaiting sends it
            // when the last of them ends.
            if (r.rt.elsOutstanding) r.rt.discoveryState = 32;
            else sendFlogi(r);
            break;
        case 0x13:
        case kMbRegLogin64: {
            const std::uint16_t handle = static_cast<std::uint16_t>(mbWord(r, 1));
            if (status != 0) {
                r.rt.flags |= kFlagLinkReinit;
                break;
            }
            if (state == 33 || state == 35) {
                r.rt.fabric.loginHandle = handle;
                r.rt.fabric.flags |= kSlotLoginRegistered;
                if (state == 33) {
                    r.rt.discoveryState = 34;
                    configLink(r, r.rt.ownPortId, false);
                } else {
                    r.rt.discoveryState = 36;
                    regLogin(r, kNameServer, uncachedPhys(r, nsSparm(r)));
                    post(r);
                }
            } else if (state == 36 || state == 38) {
                r.rt.nameServer.loginHandle = handle;
                r.rt.nameServer.flags |= kSlotLoginRegistered;
                if (state == 36) {
                    // State 36 belongs to the full rediscovery, where the port is already
                    // registered, so the sequence starts at the query.
                    startNameServer(r, kNsGid);
                } else {
                    r.rt.discoveryState = 39;
                    std::uint8_t* p = elsContext(r, 0)->payload;
                    std::memset(p, 0, 8);
                    p[7] = 3;  // full registration
                    sendEls(r, 0, kFabricController, kElsScr, 8, r.rt.fabric.loginHandle);
                }
            }
            break;
        }
        case kMbConfigLink:
            if (state == 34) {
                r.rt.discoveryState = 37;
                sendNsPlogi(r);
            } else if (state == 30) {
                if (r.rt.elsOutstanding) r.rt.discoveryState = 25;
                else startLoopDiscovery(r);
            }
            break;
        case kMbClearLa:
            if (state != 43) break;
            // A stale tag means that the link changed after the event being cleared. If no
            // attention is raised for the newer event no interrupt will announce it, so it is
            // fetched here with READ_LA.
            if (status == kMbStatusStaleEventTag &&
                !(sp::readRegisterUlong(r.registers + kRegHostAttention) & kHaLinkAttention)) {
                r.rt.discoveryState = 24;
                sendReadLa(r);
                break;
            }
            startReportLuns(r);
            break;
        default: break;
    }
}

void elsCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* w) {
    const std::uint32_t i = c->index;
    if (i >= r.elsContexts) return;
    ElsState& e = r.rt.els[i];
    // Drops completions of exchanges that linkAttention has already written off. Without this test
    // they would lower the count for exchanges of the new link.
    if (!e.busy) return;
    e.busy = 0;
    if (r.rt.elsOutstanding) --r.rt.elsOutstanding;
    const std::uint32_t status = (w[7] >> 4) & 0xF;
    const std::uint8_t reason = static_cast<std::uint8_t>(w[4]);
    const bool withExchange = ((w[7] >> 8) & 0xFF) == kIocbElsRequestCx;
    const std::uint32_t length = std::min<std::uint32_t>(w[0] & 0xFFFFFF, kElsResponseSize);
    const std::uint8_t* p = c->response;
    const bool accepted = status == 0 && length >= 4 && p[0] == kElsLsAcc;
    // The length test also covers the byte with the class 3 bit. A login that is accepted without
    // class 3 is treated as refused.
    const bool loginAccepted = accepted && length >= 100 && (p[kSparmClass3] & 0x80);
    if (!accepted && logErrors(r)) logCode(r, (withExchange ? kLogElsFailed : kLogElsNoExchange) | std::uint32_t{e.code} << 8);
    const std::uint32_t state = r.rt.discoveryState;

    // A waiting step goes on once every exchange has ended.
    const auto resumeWaiting = [&] {
        if (r.rt.elsOutstanding) return;
        if (r.rt.discoveryState == 32) sendFlogi(r);
        else if (r.rt.discoveryState == 25) startLoopDiscovery(r);
        else if (r.rt.discoveryState == 40) startReportLuns(r);
    };

    switch (e.code) {
        case kElsFlogi:
            if (state != 31) break;
            if (loginAccepted) {
                r.rt.ownPortId = w[5] & 0xFFFFFF;
                const std::uint32_t ra = getBe32(p + kSparmRaTov);
                // Milliseconds are rounded up to seconds: 10,000 gives 10 and 1 gives 1. The
                // largest value taken over is 255,000, which gives 255. Anything above it is
                // replaced by 10.
                r.rt.raTov = ra >= 255'001 ? 10 : (ra + 999) / 1000;
                const std::uint32_t ed = getBe32(p + kSparmEdTov);
                if (ed < 65'536) r.rt.edTov = (p[6] & 0x04) ? std::max<std::uint32_t>(ed / 1'000'000, 1) : ed;
                std::memcpy(fabricSparm(r), p + 4, 112);
                r.rt.flags |= kFlagFabric;
                r.rt.flags &= ~kFlagNoFabric;
                r.rt.discoveryState = 33;
                regLogin(r, kFabricPort, uncachedPhys(r, fabricSparm(r)));
                post(r);
            } else if ((status == kIocbLocalReject && reason == kLrLoginRequired) || (r.rt.flags & kFlagFabric)) {
                if (!(status == kIocbLocalReject && reason == kLrLoginRequired)) logCode(r, kLogFlogiFailed);
                r.rt.flags |= kFlagNoFabric;
                r.rt.discoveryState = 30;
                configLink(r, r.rt.ownPortId, false);
            } else {
                logCode(r, kLogFlogiFailed);
                // The walk over an empty work array ends at once, but it still goes through
                // mapping and CLEAR_LA, so the discovery completes without targets.
                resetWork(r);
                startWalk(r);
            }
            return;
        case kElsTprlo:
            continueTprlo(r);
            return;
        case kElsScr:
            // The outcome of the SCR is not tested. A refusal is at most logged, and the
            // name-server steps go on.
            if (state != 39) break;
            startNameServer(r, r.dump ? 3 : 0);  // the dump instance does not register
            return;
        case kElsLogo:
            if (e.destination == kNameServer && state == 42) {
                sendNsPlogi(r);
                return;
            }
            continueWalk(r);
            return;
        case kElsPlogi:
            if (e.destination == kNameServer) {
                if (!loginAccepted) {
                    logCode(r, kLogNsRequestFailed);
                    r.rt.flags |= kFlagLinkReinit;
                    askTimerSoon(r);
                    return;
                }
                std::memcpy(nsSparm(r), p + 4, 112);
                if (state == 37) {
                    r.rt.discoveryState = 38;
                    regLogin(r, kNameServer, uncachedPhys(r, nsSparm(r)));
                    post(r);
                } else if (state == 42) {
                    // This is the renewed login between registration and query, so only the query
                    // is left to send.
                    r.rt.nsStep = kNsGid;
                    sendNsStep(r);
                }
                return;
            }
            if (e.work < kTargetSlots) {
                TargetSlot& node = r.rt.work[e.work];
                if (loginAccepted) {
                    // The adapter reads the service parameters straight from the response buffer.
                    // The call waits for it, so the buffer can be used again afterwards.
                    const std::uint16_t handle = regLoginWaited(r, node.portId, physOf(*c, c->response) + 4);
                    if (handle == kNoLogin) {
                        r.rt.flags |= kFlagLinkReinit;
                    } else {
                        node.loginHandle = handle;
                        node.flags |= kSlotLoginRegistered;
                        // The names must be saved before sendPrli, because sendEls clears this
                        // response buffer for the next exchange.
                        std::memcpy(node.portName, p + kSparmPortName, 8);
                        std::memcpy(node.nodeName, p + kSparmNodeName, 8);
                        sendPrli(r, i);
                        return;
                    }
                } else if (status == 0 && length >= 8 && p[0] == kElsLsRjt &&
                           (p[5] == 5 || (p[5] == 9 && p[6] == 0x19)) && e.rejects < r.elsRjtCount) {
                    ++e.rejects;
                    // During the first initialisation the retry follows a stall of 2 seconds.
                    // Later the context is parked, still holding its candidate, until resendParked
                    // takes it up.
                    if (!r.initialisedOnce) {
                        sp::stallExecution(2'000'000);
                        sendPlogi(r, i, e.work);
                    } else {
                        e.parked = 1;
                    }
                    return;
                } else if (status == kIocbLocalReject && reason == kLrSequenceTimeout) {
                    // With a retry count of 3 the login is sent three times in all: the timeouts
                    // at 3 and 2 send it again, and the one at 1 gives up.
                    if (e.retries > 1) {
                        --e.retries;
                        sendPlogi(r, i, e.work);
                        return;
                    }
                    if (r.has(kOptElsTimeOut)) r.rt.flags |= kFlagLinkReinit;
                }
            }
            // Both calls test the state first, so only the one that fits it does anything.
            resumeWaiting();
            continueWalk(r);
            return;
        case kElsPrli:
            if (e.work < kTargetSlots) {
                TargetSlot& node = r.rt.work[e.work];
                const std::uint32_t service = length >= 20 ? getBe32(p + 16) : 0;
                // The node must confirm the image pair, answer with response code 1 and offer the
                // target function. A port that is an initiator only fails the last test and is
                // logged out.
                if (accepted && length >= 20 && (p[6] & 0x20) && (p[6] & 0x0F) == 1 && (service & 0x10)) {
                    node.flags |= kSlotPrliAccepted | kSlotLoggedIn | kSlotMapped;
                    if ((r.rt.flags & kFlagFeatureLevel2) && (service & 0x300) == 0x300) node.flags |= kSlotFcp2;
                } else {
                    unregWaited(r, node.loginHandle);
                    const std::uint16_t handle = node.loginHandle;
                    node.loginHandle = kNoLogin;
                    node.flags &= static_cast<std::uint16_t>(~kSlotLoginBits);
                    // The context now carries the LOGO. The walk goes on when that completes.
                    sendLogo(r, i, e.destination, handle);
                    return;
                }
            }
            continueWalk(r);
            return;
        default: break;
    }
    resumeWaiting();
}

void reportLunsCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* w) {
    const std::uint32_t i = c->index;
    if (i >= r.elsContexts) return;
    ElsState& e = r.rt.els[i];
    if (!e.busy || e.code != kReportLunsExchange) return;
    e.busy = 0;
    if (r.rt.elsOutstanding) --r.rt.elsOutstanding;
    const std::uint32_t status = (w[7] >> 4) & 0xF;
    const std::uint8_t* list = c->response;
    // A non-empty list whose first LUN begins with 0x40 0x00 shows flat addressing. The buffer was
    // cleared before sending, so a missing answer reads as an empty list.
    if (status == 0 && e.work < kTargetSlots && getBe32(list) != 0 && list[8] == 0x40 && list[9] == 0x00)
        r.rt.slots[e.work].flags |= kSlotFlatLun;
    e.work = 0xFFFF;
    // In state 40 the end of discovery was waiting for this exchange. Otherwise the next target is
    // asked.
    if (r.rt.discoveryState == 40) startReportLuns(r);
    else continueReportLuns(r);
}

void sequenceCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* w) {
    const std::uint32_t status = (w[7] >> 4) & 0xF;
    if (status == 0 || c->index >= r.elsContexts) return;  // the answer follows as a received sequence
    // The send itself failed, so no answer will come. The context is released and the link is
    // restarted by the timer.
    ElsState& e = r.rt.els[c->index];
    if (e.busy) {
        e.busy = 0;
        if (r.rt.elsOutstanding) --r.rt.elsOutstanding;
    }
    logCode(r, kLogNsRequestFailed);
    r.rt.flags |= kFlagLinkReinit;
    askTimerSoon(r);
}

void receivedSequence(AdapterRecord& r, RequestContext* rc, const std::uint32_t* w) {
    const std::uint32_t length = std::min<std::uint32_t>(w[0] & 0xFFFFFF, kReceiveBufferSize);
    std::uint8_t answer[kReceiveBufferSize];
    std::memcpy(answer, rc->receive, length);
    // The answer has been copied to the stack, so the buffer can go back to the adapter at once
    // and is free for the next sequence whatever happens below.
    postReceiveBuffer(r, rc);
    ElsState* e = nullptr;
    // Name-server requests go out on context 0, one at a time, so the first match is the request
    // being answered.
    for (std::uint32_t i = 0; i < r.elsContexts && !e; ++i)
        if (r.rt.els[i].busy && r.rt.els[i].code == 0) e = &r.rt.els[i];
    if (!e) return;  // nobody waits for it
    e->busy = 0;
    if (r.rt.elsOutstanding) --r.rt.elsOutstanding;
    const std::uint32_t state = r.rt.discoveryState;
    if (state != 41 && state != 47) return;
    if (length < 16) {
        logCode(r, kLogNsAnswerFailed);
        r.rt.flags |= kFlagLinkReinit;
        askTimerSoon(r);
        return;
    }
    if (e->ctCommand == kCtGidFt || e->ctCommand == kCtGidPt) {
        gidAnswer(r, answer, length);
        return;
    }
    if (static_cast<std::uint16_t>(answer[8] << 8 | answer[9]) != kCtAccept) {
        logCode(r, kLogNsAnswerFailed);
        r.rt.flags |= kFlagLinkReinit;
        askTimerSoon(r);
        return;
    }
    // A registration was accepted. sendNsStep may raise the step once more, going from 1 to 3 when
    // the type registration is switched off.
    ++r.rt.nsStep;
    sendNsStep(r);
}

void receivedEls(AdapterRecord& r, RequestContext* rc, const std::uint32_t* w) {
    const std::uint32_t length = std::min<std::uint32_t>(w[0] & 0xFFFFFF, kReceiveBufferSize);
    const std::uint8_t* p = rc->receive;
    const std::uint32_t sender = w[5] & 0xFFFFFF;
    const std::uint32_t exchange = w[6] >> 16;
    const std::uint32_t status = (w[7] >> 4) & 0xF;
    const std::uint8_t code = length ? p[0] : 0;
    std::uint8_t* out = rc->response;
    std::memset(out, 0, kElsResponseSize);
    std::uint32_t answer = 8;
    // The answer starts out as a reject, and cases that accept replace it. An unknown command, or
    // one that breaks out early, is thus still answered.
    out[0] = kElsLsRjt;
    out[5] = 0x0B;
    if (status != 0) {
        if (logErrors(r)) logCode(r, kLogElsReceiveError | status << 8);
        respondEls(r, rc, sender, exchange, answer);
        return;
    }
    if (code != kElsPlogi && logErrors(r)) logCode(r, kLogReceivedEls | std::uint32_t{code} << 8);
    const auto accept = [&](std::uint32_t n) {
        std::memset(out, 0, n);
        out[0] = kElsLsAcc;
        answer = n;
    };
    switch (code) {
        case kElsPlogi: {
            // A login shorter than its service parameters has nothing to register: it is
            // refused, so that the sender is never told of a login the adapter does not hold.
            if (length < kElsPayloadLogin) break;
            bool known = false;
            for (auto& s : r.rt.slots) {
                if (s.portId != sender || !(s.flags & kSlotLoginRegistered)) continue;
                known = true;
                // The old registration is given up first and the new parameters are taken straight
                // from the receive buffer. That buffer stays with the driver until elsResponseSent
                // returns it.
                unregWaited(r, s.loginHandle);
                s.loginHandle = regLoginWaited(r, sender, physOf(*rc, rc->receive) + 4);
                if (s.loginHandle == kNoLogin) s.flags &= static_cast<std::uint16_t>(~kSlotLoginBits);
                break;
            }
            // An initiator the driver has no login with reaches the internal target only.
            if (!known && targetModeOn(r)) regLoginWaited(r, sender, physOf(*rc, rc->receive) + 4);
            accept(kElsPayloadLogin);
            std::memcpy(out + 4, ownSparm(r), 112);
            break;
        }
        case kElsLogo:
        case kElsPrlo: {
            // A LOGO too short to name its port speaks for its sender.
            const std::uint32_t id = code == kElsLogo && length >= 8 ? (getBe32(p + 4) & 0xFFFFFF) : sender;
            if (!(r.rt.flags & kFlagFullRediscovery)) {
                if (fabric(r)) {
                    // Its slot also loses the logged-in bit: no command goes to a port that has
                    // logged out while its rediscovery waits for the timer.
                    addAffected(r, id);
                } else {
                    // Without a fabric there is no name server to ask, so the port's slots simply
                    // lose their login here and nothing is put on the change lists.
                    for (auto& s : r.rt.slots)
                        if (s.portId == id && (s.flags & kSlotLoggedIn)) {
                            s.flags &= static_cast<std::uint16_t>(~kSlotLoggedIn);
                            s.state = 0;
                        }
                }
            }
            accept(4);
            break;
        }
        case kElsRscn: {
            // Entries stay inside the payload length the frame gives and what was received.
            const std::uint32_t payload = length >= 4 ? std::min<std::uint32_t>(p[2] << 8 | p[3], length) : 0;
            for (std::uint32_t at = 4; at + 4 <= payload; at += 4) {
                // The low two bits of the first byte give the scope. The entry 0x01010200 has
                // format 1 and marks area 0x010200. Formats other than port and area lead to a
                // full rediscovery.
                const std::uint32_t format = p[at] & 3;
                const std::uint32_t id = getBe32(p + at) & 0xFFFFFF;
                if (format == 0) {
                    addAffected(r, id);
                } else if (format == 1) {
                    const std::uint32_t area = id & 0xFFFF00;
                    bool known = false;
                    for (std::uint32_t k = 0; k < r.rt.areaCount; ++k) known = known || r.rt.affectedAreas[k] == area;
                    if (!known) {
                        if (r.rt.areaCount >= kAffectedAreas) {
                            fullRediscovery(r);
                            continue;
                        }
                        r.rt.affectedAreas[r.rt.areaCount++] = area;
                    }
                    for (auto& s : r.rt.slots)
                        if ((s.portId & 0xFFFF00) == area) s.flags &= static_cast<std::uint16_t>(~kSlotLoggedIn);
                } else {
                    fullRediscovery(r);
                }
            }
            accept(4);
            break;
        }
        case kElsPrli:
            // accept() clears the answer, so it has to come before the fields below.
            accept(20);
            out[1] = 0x10;
            out[3] = 20;
            out[4] = 0x08;
            out[6] = 0x21;
            out[19] = targetModeOn(r) ? 0x32 : 0x22;  // initiator, with target mode a target too
            break;
        default: break;
    }
    respondEls(r, rc, sender, exchange, answer);
}

void elsResponseSent(AdapterRecord& r, RequestContext* c, const std::uint32_t* w) {
    if (((w[7] >> 4) & 0xF) != 0 && logErrors(r)) logCode(r, kLogElsResponseError);
    // Request and response share one context, so its buffer goes back to the adapter only when the
    // response has left.
    if (c->kind == kContextReceive) postReceiveBuffer(r, c);
}

void buildCandidates(AdapterRecord& r) {
    // On a fabric the work array is walked as it stands, and no loop addresses are tried.
    if (fabric(r)) {
        startWalk(r);
        return;
    }
    resetWork(r);
    const std::uint8_t* map = loopMap(r);
    // The first byte of the map is its count. It is held at 127, the number of address bytes in
    // the 128-byte map.
    const std::uint32_t count = std::min<std::uint32_t>(map[0], 127);
    const std::uint8_t own = static_cast<std::uint8_t>(r.targetEnable() ? 0xE9 : r.rt.ownPortId);
    for (std::uint32_t i = 0; i < 127 && i < kLoopTableEntries; ++i) {
        const std::uint8_t a = loopAddressAt(r, i);
        TargetSlot& w = r.rt.work[i];
        // The address is entered for non-candidates too. Entry i thus stands for position i of the
        // table, which mapFound uses to prefer slot i.
        w.portId = a;
        if (count) {
            bool listed = false;
            for (std::uint32_t k = 1; k <= count; ++k) listed = listed || map[k] == a;
            // States 2 and 0 are both walked; only 1 is passed over. With a loop map just the
            // listed addresses are tried, without one all 126 except the adapter's own.
            w.state = listed && a != own ? 2 : 1;
        } else {
            w.state = a != own && a != 0xF0 ? 0 : 1;
        }
    }
    startWalk(r);
}

void startStateChangeRediscovery(AdapterRecord& r) {
    r.rt.discoveryState = 47;
    r.rt.rediscovery = true;
    for (std::uint32_t i = 0; i < kTargetSlots; ++i) {
        TargetSlot& s = r.rt.slots[i];
        if (!(s.flags & kSlotLoginRegistered) || !affected(r, s.portId)) continue;
        // Commands to the target are flushed before its login is taken away, as they depend on
        // that login.
        flushTarget(r, i, kFlushMark);
        unregWaited(r, s.loginHandle);
        s.loginHandle = kNoLogin;
        s.flags &= static_cast<std::uint16_t>(~kSlotLoginBits);
    }
    // The affected lists stay filled, because gidAnswer needs them to sort the reply and clears
    // them itself.
    startNameServer(r, kNsGid);
}

void startFullRediscovery(AdapterRecord& r) {
    r.rt.flags &= ~(kFlagLinkUpDiscovered | kFlagFullRediscovery);
    flushAllWork(r, kFlushMark);
    // With the count byte at 0 a loop is scanned at all its addresses, not just those of the old
    // map.
    std::memset(loopMap(r), 0, 128);
    r.rt.rediscovery = false;
    r.rt.discoveryState = 27;
    unregisterAll(r);
}

void startTprlo(AdapterRecord& r) {
    r.rt.discoveryState = 46;
    r.rt.nextCandidate = 0;
    // A parked context would be passed over, and the login it was waiting to repeat no longer
    // matters here.
    for (auto& e : r.rt.els) e.parked = 0;
    continueTprlo(r);
}

void addAffectedPort(AdapterRecord& r, std::uint32_t id) { addAffected(r, id); }

void resendParked(AdapterRecord& r) {
    for (std::uint32_t i = 0; i < r.elsContexts; ++i) {
        ElsState& e = r.rt.els[i];
        if (!e.parked || e.busy) continue;
        // The context still knows its candidate through e.work and keeps its count of rejects, so
        // elsRjtCount limits all attempts together.
        e.parked = 0;
        if (e.work < kTargetSlots) sendPlogi(r, i, e.work);
    }
}

void nameServerTick(AdapterRecord& r) {
    // A state-change rediscovery's query is timed as well: a lost answer would otherwise hold
    // the machine in state 47, every later state change unheard, until the next link event.
    if (r.rt.discoveryState != 41 && r.rt.discoveryState != 47) {
        r.rt.nsQueryTime = 0;
        return;
    }
    r.rt.nsQueryTime += 2;
    // Each call adds 2, so with an raTov of 10 the tenth call after the query was sent is the
    // first to act.
    if (r.rt.nsQueryTime < 2 * r.rt.raTov) return;
    ElsState& e = r.rt.els[0];
    if (e.retries > 0) {
        --e.retries;
        unregWaited(r, r.rt.nameServer.loginHandle);
        r.rt.nameServer.loginHandle = regLoginWaited(r, kNameServer, uncachedPhys(r, nsSparm(r)));
        // The lost request is written off before the step is repeated, since sendNsStep marks the
        // context busy and counts it again.
        if (e.busy) {
            e.busy = 0;
            if (r.rt.elsOutstanding) --r.rt.elsOutstanding;
        }
        sendNsStep(r);
    } else {
        // The retries are used up. Restarting the link begins the discovery from the start.
        r.rt.nsQueryTime = 0;
        r.rt.flags |= kFlagLinkReinit;
        if (logErrors(r)) logCode(r, kLogNsGaveUp);
    }
}

}  // namespace orvvlnqa
