// The SCSI request path: mapping a request to its target slot, the request context and its
// tag, the FCP command with its IOCB and buffer list, placing IOCBs on a command ring (with
// the waiting queue of a full ring and the per-LUN queue depth), abort, terminate and
// device reset, and the completion of an FCP command with its status mapping.
#include <algorithm>
#include <cstddef>

#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

// Turns each SRB given to startIo into a tagged context and either answers it on the spot through
// completeHere or sends it to ring 0. buildFcp fills the context and placeIocb puts it on the
// ring, or behind others in the ring's waiting queue, which placeWaiting drains later. When the
// answer arrives, fcpCompletion only decides the SRB status; finishRequest then returns the tag
// and the LUN count and completes the SRB. Tag table, waiting queues and LUN counters are shared
// state, so each tag taken must be given back exactly once. The list holds (256 - 24) / 12 = 19
// data pieces after its two fixed entries.
constexpr std::uint32_t kMaxDataEntries = (256 - 24) / 12;

// Null when no counters exist or the context has no real slot, as with kTestSlot; callers then
// skip queue-depth accounting. LUNs past the last counter of a slot share that last counter, so
// the index never leaves the slot's row.
std::uint32_t* lunCounter(AdapterRecord& r, const RequestContext& c) {
    if (!r.lunCounters || c.slot >= kTargetSlots) return nullptr;
    return &r.lunCounters[c.slot * kLunsPerSlot + std::min<std::uint32_t>(c.lun, kLunsPerSlot - 1)];
}

// Packs one log word: the status in bits 16 to 23, the slot in the top byte (0xFF when there is
// none) and the link state in bits 8 and 9. Status 1 for slot 3 with the link up and discovered
// gives 0x030101FA.
void trace(AdapterRecord& r, const RequestContext* c, std::uint8_t status) {
    if (!(r.nerithOption & (1u << 1))) return;
    const std::uint32_t slot = c && c->slot < kTargetSlots ? c->slot : 0xFF;
    logCode(r, kLogRequestTrace | std::uint32_t{status} << 16 | (slot & 0xFF) << 24 |
                   ((r.rt.flags & kFlagLinkUpDiscovered) ? 0x100u : 0x200u));
}

// Builds the FCP command, the buffer list and the IOCB of a request to a slot. False when
// the request's data has no bus address.
bool buildFcp(void* extension, AdapterRecord& r, RequestContext* c, const TargetSlot& s, std::uint8_t tmFlags) {
    sp::Srb* srb = c->srb;
    // A task management request carries no data and no CDB, so its length is forced to zero
    // whatever the SRB says; read and write then both come out false. If an SRB has both direction
    // flags set, it is treated as a read.
    const std::uint32_t length = tmFlags ? 0 : srb->DataTransferLength;
    const bool read = length && (srb->SrbFlags & sp::kSrbFlagsDataIn);
    const bool write = length && !read && (srb->SrbFlags & sp::kSrbFlagsDataOut);
    std::memset(c->fcpCmnd, 0, sizeof c->fcpCmnd);
    c->fcpCmnd[0] = (s.flags & kSlotFlatLun) ? 0x40 : 0;
    c->fcpCmnd[1] = srb->Lun;
    // FCP task attribute: 1 is head of queue, 2 is ordered, and anything else goes out as simple
    // (0).
    c->fcpCmnd[9] = srb->QueueAction == sp::kQueueActionHeadOfQueueTag ? 1
                    : srb->QueueAction == sp::kQueueActionOrderedTag   ? 2
                                                                       : 0;
    c->fcpCmnd[10] = tmFlags;
    c->fcpCmnd[11] = read ? 2 : write ? 1 : 0;
    if (!tmFlags) std::memcpy(c->fcpCmnd + 12, srb->Cdb, std::min<std::size_t>(srb->CdbLength, 16));
    putBe32(c->fcpCmnd + 28, (read || write) ? length : 0);

    std::memset(c->list, 0, sizeof c->list);
    // The first entry names the 32-byte command, the second a 256-byte response buffer that is
    // this very list. After completion the list therefore holds the FCP response, which is where
    // fcpCompletion reads it, and the data entries can no longer be relied on.
    putWord(c->list, 0, 32);
    putWord(c->list, 4, static_cast<std::uint32_t>(physOf(*c, c->fcpCmnd)));
    putWord(c->list, 8, static_cast<std::uint32_t>(physOf(*c, c->fcpCmnd) >> 32));
    putWord(c->list, 12, 256);
    putWord(c->list, 16, static_cast<std::uint32_t>(physOf(*c, c->list)));
    putWord(c->list, 20, static_cast<std::uint32_t>(physOf(*c, c->list) >> 32));
    std::uint32_t entries = 0;
    // Each pass covers one physically contiguous run. A 6000-byte transfer lying in runs of 4096
    // and 1904 bytes makes two entries at offsets 24 and 36. The build also fails when a twentieth
    // piece would be needed, since it would run past the end of the list.
    for (std::uint32_t at = 0; (read || write) && at < length; ++entries) {
        std::uint32_t contiguous = 0;
        const PhysicalAddress p =
            sp::getPhysicalAddress(extension, srb, static_cast<std::uint8_t*>(srb->DataBuffer) + at, &contiguous);
        if (!p || contiguous == 0 || entries == kMaxDataEntries) return false;
        // The run may reach beyond the transfer, so it is cut to what is left; the adapter must
        // not be given memory after the caller's buffer.
        const std::uint32_t piece = std::min(contiguous, length - at);
        const std::size_t e = 24 + 12 * entries;
        putWord(c->list, e, piece);
        putWord(c->list, e + 4, static_cast<std::uint32_t>(p));
        putWord(c->list, e + 8, static_cast<std::uint32_t>(p >> 32));
        at += piece;
    }

    std::uint8_t* iocb = c->iocb[0];
    std::memset(iocb, 0, 32);
    // The low part is the byte length of the list in use: two data pieces give 24 + 24 = 48.
    putWord(iocb, 0, (24 + 12 * entries) | 0x40u << 24);
    putWord(iocb, 4, static_cast<std::uint32_t>(physOf(*c, c->list)));
    putWord(iocb, 8, static_cast<std::uint32_t>(physOf(*c, c->list) >> 32));
    putWord(iocb, 16, read ? length : 0);
    // Tag and login handle share one word, so a tag has to fit in 16 bits.
    putWord(iocb, 24, c->tag | std::uint32_t{s.loginHandle} << 16);
    const std::uint8_t command = read ? kIocbFcpRead : write ? kIocbFcpWrite : kIocbFcpCommand;
    const std::uint32_t timeout =
        r.has(kOptRetryIoTimeOut) && srb->TimeOutValue < 256 ? r.retryInterval : 0;
    putWord(iocb, 28, kIocbLastEntry | 1u << 2 | std::uint32_t{command} << 8 | classOf(r) << 16 |
                          (read ? 1u << 21 : 0) | ((s.flags & kSlotFcp2) ? 1u << 22 : 0) | timeout << 24);
    c->iocbCount = 1;
    // Keeps the original length, because fcpCompletion may shrink DataTransferLength and has to
    // restore it when the request is to be retried.
    c->requested = srb->DataTransferLength;
    return true;
}

// The request named by an abort or terminate request, when the port driver still has it
// outstanding exactly as named.
RequestContext* namedRequest(void* extension, AdapterRecord& r, sp::Srb* srb) {
    sp::Srb* named = srb->NextSrb;
    if (!named) return nullptr;
    const std::uint8_t tag = (named->SrbFlags & sp::kSrbFlagsQueueActionEnable) ? named->QueueTag : 0xFF;
    if (sp::getSrb(extension, named->PathId, named->TargetId, named->Lun, tag) != named) return nullptr;
    if (named->SrbStatus != sp::kSrbStatusPending || !named->SrbExtension) return nullptr;
    auto* c = static_cast<RequestContext*>(named->SrbExtension);
    if (c->tag == 0 || c->tag >= r.tagCount || r.tags[c->tag].state != kTagInUse) return nullptr;
    return c;
}

// Copies the context's IOCBs to the ring if all of them fit, otherwise changes nothing and returns
// false. On success it also tells the port driver what it may send next.
bool tryPlace(AdapterRecord& r, RequestContext* c, std::uint32_t ring) {
    RingState& g = r.rt.rings[ring];
    const std::uint32_t get = getSharedWord(r.rt.sliArea, kSliAdapterIndices + 8 * ring);
    // One entry stays empty so that equal indices mean an empty ring rather than a full one. With
    // 8 entries, get 2 and put 5, the room is (2 + 8 - 5 - 1) % 8 = 4. A get index outside the
    // ring is refused below before anything is written.
    const std::uint32_t room = (get + g.commandEntries - g.commandPut - 1) % g.commandEntries;
    if (get >= g.commandEntries || room < c->iocbCount) return false;
    for (std::uint32_t i = 0; i < c->iocbCount; ++i) {
        std::memcpy(g.commands + kIocbSize * g.commandPut, c->iocb[i], kIocbSize);
        g.commandPut = (g.commandPut + 1) % g.commandEntries;
        // The put index is published only after the entry has been copied, or the adapter could
        // fetch a stale IOCB.
        putSharedWord(r.rt.sliArea, kSliHostIndices + 8 * ring, g.commandPut);
    }
    c->state = kCtxOnRing;
    ringBell(r, ring);
    if (c->kind == kContextScsi && c->srb) {
        sp::Srb* srb = c->srb;
        if (srb->Function != sp::kSrbFunctionExecuteScsi) {
            sp::nextRequest(&r);
        } else if (std::uint32_t* counter = lunCounter(r, *c)) {
            c->counted = 1;
            // Below the queue depth the same LUN may send another request; on reaching it only
            // other LUNs are invited. With a depth of 2, the first request asks for more from this
            // LUN and the second does not. finishRequest reopens the LUN when the count drops from
            // exactly that depth.
            if (++*counter < r.queueDepth) sp::nextLuRequest(&r, srb->PathId, srb->TargetId, srb->Lun);
            else sp::nextRequest(&r);
        } else {
            sp::nextLuRequest(&r, srb->PathId, srb->TargetId, srb->Lun);
        }
    }
    return true;
}

}  // namespace

TargetSlot* slotOf(AdapterRecord& r, const RequestContext& c) {
    return c.slot < kTargetSlots ? &r.rt.slots[c.slot] : nullptr;
}

// The reverse of the mapping in startIo: slot 133 is on bus 1 with kOptMapBus0 and on bus 2
// without it.
std::uint8_t busOfSlot(const AdapterRecord& r, std::uint32_t slot) {
    return static_cast<std::uint8_t>(slot / 128 + (r.has(kOptMapBus0) ? 0 : 1));
}

// Takes the head of the free list, or returns 0 when the list is empty; 0 is the end marker and so
// is never a usable tag. The link has to be read before setTagContext, which overwrites it with
// the context's address.
std::uint32_t takeTag(AdapterRecord& r, RequestContext* c) {
    const std::uint32_t t = r.rt.freeHead;
    if (t == 0) return 0;
    r.rt.freeHead = r.tags[t].next;
    if (r.rt.freeHead == 0) r.rt.freeTail = 0;
    r.tags[t].state = kTagInUse;
    setTagContext(r.tags[t], c);
    return t;
}

// Ignores tag 0, tags out of range and entries that are free or reserved, so a repeated call
// cannot link an entry twice. Freed tags join at the tail while takeTag takes from the head, which
// puts off the reuse of a tag for as long as possible.
void freeTag(AdapterRecord& r, std::uint32_t t) {
    if (t == 0 || t >= r.tagCount) return;
    TagEntry& e = r.tags[t];
    if (e.state == kTagFree || e.state == kTagReserved) return;
    if (e.state == kTagAborted && r.rt.abortedTags > 0) --r.rt.abortedTags;
    e = TagEntry{};
    e.state = kTagFree;
    if (r.rt.freeTail) r.tags[r.rt.freeTail].next = t;
    else r.rt.freeHead = t;
    r.rt.freeTail = t;
}

void ringBell(AdapterRecord& r, std::uint32_t ring) {
    // Every ring has four bits in this register, so ring 2 shifts the bit by 8.
    sp::writeRegisterUlong(r.registers + kRegChipAttention, kCaRing0 << (4 * ring));
}

// Returns true both when the IOCB reached the ring and when it was queued; callers cannot tell the
// two apart except by the context's state. A context that is already waiting is refused, because
// linking it again would break the queue.
bool placeIocb(AdapterRecord& r, RequestContext* c, std::uint32_t ring) {
    if (c->state == kCtxWaiting) {
        logCode(r, kLogPlacedTwice);
        return false;
    }
    RingState& g = r.rt.rings[ring];
    c->state = kCtxWaiting;
    c->nextWaiting = nullptr;
    // While others wait, a new context goes behind them even if the ring has room by now, which
    // keeps requests in order.
    if (g.waitingHead || !tryPlace(r, c, ring)) {
        if (g.waitingTail) g.waitingTail->nextWaiting = c;
        else g.waitingHead = c;
        g.waitingTail = c;
    }
    return true;
}

void placeWaiting(AdapterRecord& r, std::uint32_t ring) {
    RingState& g = r.rt.rings[ring];
    while (g.waitingHead && tryPlace(r, g.waitingHead, ring)) {
        g.waitingHead = g.waitingHead->nextWaiting;
        if (!g.waitingHead) g.waitingTail = nullptr;
    }
}

// Ends a request without passing through finishRequest, and does not touch the LUN counter. With
// notify false the port driver is not asked for another request.
void completeHere(AdapterRecord& r, sp::Srb* srb, std::uint8_t status, bool notify) {
    auto* c = static_cast<RequestContext*>(srb->SrbExtension);
    srb->SrbStatus = status;
    trace(r, c, status);
    // The tag is freed only if its entry still points to this context. The state is tested first
    // because a free entry holds a list link there, not an address.
    if (c && c->tag && c->tag < r.tagCount && r.tags[c->tag].state != kTagFree &&
        tagContext(r.tags[c->tag]) == c)
        freeTag(r, c->tag);
    if (notify) sp::nextRequest(&r);
    sp::requestComplete(&r, srb);
}

// Expects SrbStatus to be set already. The SRB is completed last, since its extension is this
// context and may not be used afterwards.
void finishRequest(AdapterRecord& r, RequestContext* c) {
    sp::Srb* srb = c->srb;
    if (c->tag && c->tag < r.tagCount) {
        if (r.tags[c->tag].state == kTagAborted && logErrors(r)) logCode(r, kLogLateAnswer);
        freeTag(r, c->tag);
    }
    if (c->counted) {
        c->counted = 0;
        if (std::uint32_t* counter = lunCounter(r, *c); counter && *counter > 0) {
            if ((*counter)-- == r.queueDepth) sp::nextLuRequest(&r, srb->PathId, srb->TargetId, srb->Lun);
        }
    } else if (r.dump && srb) {
        sp::nextLuRequest(&r, srb->PathId, srb->TargetId, srb->Lun);
    }
    if (srb) sp::requestComplete(&r, srb);
}

bool startIo(void* extension, sp::Srb* srb) {
    AdapterRecord& r = recordOf(extension);
    if (r.has(kOptCrfIntrpt)) {
        for (std::uint32_t ring = 0; ring < r.rt.ringCount; ++ring) processRing(r, ring);
    }
    auto* c = static_cast<RequestContext*>(srb->SrbExtension);
    if (!c) {
        completeHere(r, srb, sp::kSrbStatusInvalidRequest);
        return true;
    }
    // Clears only the fields ahead of fcpCmnd; the large buffers keep their old contents and are
    // filled by whoever uses them. Tag and counted must start at zero, as the completion code acts
    // on them.
    std::memset(c, 0, offsetof(RequestContext, fcpCmnd));
    c->kind = srb->Function == sp::kSrbFunctionIoControl ? kContextControl : kContextScsi;
    c->srb = srb;
    // physOf adds field offsets to this address, so it has to be set before any IOCB or list is
    // built.
    c->phys = sp::getPhysicalAddress(extension, srb, c, nullptr);
    c->tag = takeTag(r, c);
    if (c->tag == 0) {
        completeHere(r, srb, sp::kSrbStatusBusy);
        return true;
    }
    // With kOptQueueTarget all LUNs of a target count against LUN 0's counter. The command itself
    // still carries the SRB's own LUN.
    c->lun = r.has(kOptQueueTarget) ? 0 : srb->Lun;
    if (c->kind == kContextControl) {
        c->slot = kTestSlot;
        controlRequest(extension, r, srb, c);
        return true;
    }
    const auto done = [&](std::uint8_t status, bool notify = true) {
        completeHere(r, srb, status, notify);
        return true;
    };

    const bool linkUp = (r.rt.flags & kFlagLinkUpDiscovered) != 0;
    std::uint32_t index;
    // With kOptMapBus0, path 1 target 5 is slot 133; without it, path 2 target 5 is. In that
    // second layout path 0 has no devices once the link is up, but before then it is let through
    // so that an early request can be held below.
    if (r.has(kOptMapBus0)) index = std::uint32_t{srb->PathId} * 128 + srb->TargetId;
    else if (srb->PathId > 0) index = (std::uint32_t{srb->PathId} - 1) * 128 + srb->TargetId;
    else if (linkUp) return done(sp::kSrbStatusSelectionTimeout);
    else index = srb->TargetId;

    // Index 255 is not a real slot; it answers only as the simulated device, at LUN 0 and with the
    // option on.
    if (index >= 255 || c->kind == kContextControl) {
        c->slot = kTestSlot;
        if (r.has(kOptSimulateDevice) && index == 255 && srb->Lun == 0) {
            simulatedDevice(r, srb);
            return done(srb->SrbStatus);
        }
        return done(sp::kSrbStatusSelectionTimeout);
    }
    c->slot = index;
    TargetSlot& s = r.rt.slots[index];
    if (linkUp) {
        if (!(s.flags & kSlotLoggedIn)) {
            // A mapped target that is not logged in may come back, so its request is answered busy
            // and no further one is asked for; kFlagBusyWhileDown records that. An unmapped one is
            // reported as absent.
            if (s.flags & kSlotMapped) {
                r.rt.flags |= kFlagBusyWhileDown;
                return done(sp::kSrbStatusBusy, false);
            }
            return done(sp::kSrbStatusSelectionTimeout);
        }
    } else if (r.rt.discoveryCompletedOnce) {
        if (r.rt.adapterState == kAdapterTakenDown) return done(sp::kSrbStatusBusReset);
        // Requests are answered busy only while both down times are under their limits; once
        // either limit is reached the target counts as gone.
        if (r.rt.linkDownTime < r.linkTimeOut && r.rt.hardLinkDownTime < r.hlinkTimeOut) {
            r.rt.flags |= kFlagBusyWhileDown;
            return done(sp::kSrbStatusBusy, false);
        }
        return done(sp::kSrbStatusSelectionTimeout);
    } else if (srb->PathId == 0 && !r.rt.heldRequest) {
        // Held until the first discovery ends (the timer answers it); its tag goes back now.
        r.rt.heldRequest = srb;
        r.rt.heldWait = 0;
        // The same four values that getSrb takes in namedRequest, kept to identify the SRB later.
        r.rt.heldAddress[0] = srb->PathId;
        r.rt.heldAddress[1] = srb->TargetId;
        r.rt.heldAddress[2] = srb->Lun;
        r.rt.heldAddress[3] = (srb->SrbFlags & sp::kSrbFlagsQueueActionEnable) ? srb->QueueTag : 0xFF;
        freeTag(r, c->tag);
        // Zeroed along with the release, since the tag may soon belong to another request.
        c->tag = 0;
        sp::nextRequest(&r);
        return true;
    } else {
        return done(sp::kSrbStatusSelectionTimeout);
    }

    switch (srb->Function) {
        case sp::kSrbFunctionExecuteScsi: {
            const std::uint32_t action = r.option(kOptQueueActionShift, 3);
            if (action != 0)
                srb->QueueAction = action == 1   ? sp::kQueueActionHeadOfQueueTag
                                   : action == 2 ? sp::kQueueActionOrderedTag
                                                 : sp::kQueueActionSimpleTag;
            if (!buildFcp(extension, r, c, s, 0)) return done(sp::kSrbStatusInvalidRequest);
            placeIocb(r, c, 0);
            return true;
        }
        case sp::kSrbFunctionAbortCommand: {
            RequestContext* victim = namedRequest(extension, r, srb);
            if (!victim) return done(sp::kSrbStatusAbortFailed);
            std::uint8_t* iocb = c->iocb[0];
            std::memset(iocb, 0, 32);
            putWord(iocb, 12, 1);
            // Word 20 names the request to abort, word 24 the abort's own tag, under which its
            // completion comes back.
            putWord(iocb, 20, victim->tag | std::uint32_t{s.loginHandle} << 16);
            putWord(iocb, 24, c->tag | std::uint32_t{s.loginHandle} << 16);
            putWord(iocb, 28, kIocbLastEntry | std::uint32_t{kIocbAbort} << 8 | classOf(r) << 16);
            c->iocbCount = 1;
            placeIocb(r, c, 0);
            return true;
        }
        case sp::kSrbFunctionResetBus:
            done(sp::kSrbStatusSuccess);  // before the reset ends every outstanding request
            resetBus(extension, srb->PathId);
            sp::resetDetected(extension);
            return true;
        case sp::kSrbFunctionResetDevice: {
            // The low byte of a port id is the loop address: 0x0104E8 gives 0xE8.
            std::uint32_t lip = s.portId & 0xFF;
            if (lip == 0xF0) lip = 0xFF;
            if (mailboxFree(r)) initLink(r, lip);
            return done(sp::kSrbStatusSuccess);
        }
        case sp::kSrbFunctionTerminateIo: {
            // The named request serves only as a check here; what goes out is a command with task
            // management flags 0x80 and no CDB.
            if (!namedRequest(extension, r, srb)) return done(sp::kSrbStatusMessageRejected);
            if (!buildFcp(extension, r, c, s, 0x80)) return done(sp::kSrbStatusInvalidRequest);
            placeIocb(r, c, 0);
            return true;
        }
        default:
            return done(sp::kSrbStatusInvalidRequest);
    }
}

// Judges a response IOCB and writes the outcome into the SRB, without freeing or completing
// anything. The direction can still be read from fcpCmnd, as the response overwrites only the
// list.
void fcpCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp) {
    sp::Srb* srb = c->srb;
    TargetSlot* s = slotOf(r, *c);
    const std::uint8_t command = static_cast<std::uint8_t>(rsp[7] >> 8);
    const bool withExchange = (command & 1) != 0;
    const std::uint32_t status = (rsp[7] >> 4) & 0xF;
    const std::uint8_t reason = static_cast<std::uint8_t>(rsp[4]);
    const std::uint8_t abortStatus = r.abortStatus;
    const bool read = (c->fcpCmnd[11] & 2) != 0;
    // Any other outcome breaks the run, so rejectCount counts sequence timeouts in a row for the
    // slot.
    if (s && !(status == kIocbLocalReject && reason == kLrSequenceTimeout)) s->rejectCount = 0;
    srb->ScsiStatus = 0;

    const auto localReject = [&]() -> std::uint8_t {
        switch (reason) {
            case 0x02:
                if (s && ++s->rejectCount >= 2) {
                    if (logErrors(r)) logCode(r, kLogSecondReject);
                    r.rt.flags |= kFlagInitLinkPending;
                }
                return abortStatus;
            case 0x04:
            case 0x1A:
            case 0x1C: {
                // A link attention still pending means that a link change is about to be handled,
                // so the request is just retried. Only with the link up and no attention is a link
                // initialisation requested.
                const bool attention = sp::readRegisterUlong(r.registers + kRegHostAttention) & kHaLinkAttention;
                if ((r.rt.flags & kFlagLinkUpDiscovered) && !attention) {
                    r.rt.flags |= kFlagInitLinkPending;
                    logCode(r, reason == 0x1A ? kLogRejectInitLink1A : kLogRejectInitLink);
                    return abortStatus;
                }
                return sp::kSrbStatusBusy;
            }
            case 0x11:
            case 0x18: return sp::kSrbStatusBusy;
            default: return abortStatus;
        }
    };

    // What the target's FCP response says. The response stays inside its 256-byte buffer
    // and inside what was received.
    const auto fcpResponse = [&]() -> std::uint8_t {
        const std::uint32_t length = std::min<std::uint32_t>(rsp[0] & 0xFFFFFF, 256);
        const std::uint8_t* p = c->list;
        const std::uint8_t flags = p[10];
        const std::uint8_t scsi = p[11];
        const std::uint32_t residual = getBe32(p + 12);
        const std::uint32_t senseLength = getBe32(p + 16);
        const std::uint32_t infoLength = getBe32(p + 20);
        // Added in 64 bits because both lengths come from the target and could wrap in 32. With 8
        // bytes of response info and 18 of sense, 24 + 8 + 18 = 50 bytes must have arrived. Bit 4
        // of nerithOption turns the length check off.
        const std::uint64_t expected = std::min<std::uint64_t>(
            24 + ((flags & 1) ? std::uint64_t{infoLength} : 0) + ((flags & 2) ? std::uint64_t{senseLength} : 0), 256);
        const std::uint32_t whole = rsp[0] & 0xFFFFFF;
        if (!(r.nerithOption & (1u << 4)) &&
            (whole < 12 || ((flags & 0x0C) && whole < 16) || ((flags & 2) && whole < 20) ||
             ((flags & 1) && whole < 24) || whole < expected)) {
            logCode(r, kLogShortResponse | (whole & 0xFF) << 8 | std::uint32_t{scsi} << 16 | std::uint32_t{flags} << 24);
            return abortStatus;
        }
        std::uint8_t st = 0;
        if (flags & 0x0C) {
            st = sp::kSrbStatusDataOverrun;
            // Only the underrun bit shortens the length: 4096 with a residual of 512 becomes 3584.
            // The minimum keeps an oversized residual from wrapping below zero.
            if (flags & 0x08) srb->DataTransferLength -= std::min(residual, srb->DataTransferLength);
        }
        // The response code is the fourth byte of the info, so it is read only if the info is that
        // long and 28 bytes were received. Code 0 falls through to the SCSI status.
        if ((flags & 1) && infoLength >= 4 && length >= 28) {
            const std::uint8_t code = p[27];
            if (code >= 1 && code <= 3) return abortStatus;
            if (code == 4) return sp::kSrbStatusMessageRejected;
            if (code == 5) return sp::kSrbStatusCommandTimeout;
            if (code > 5) return abortStatus;
        }
        if (scsi == 0) {
            if ((flags & 0x08) && read && srb->DataTransferLength != 0 && srb->DataTransferLength != residual) {
                srb->DataTransferLength = c->requested;
                return abortStatus;
            }
            return st ? st : sp::kSrbStatusSuccess;
        }
        // Queue full (0x28) and busy (8) become a plain retry with the full length restored,
        // unless bit 3 or bit 0 of nerithOption asks for the status to be passed up.
        if (scsi == 0x28 || scsi == 8) {
            srb->DataTransferLength = c->requested;
            const std::uint32_t keep = scsi == 0x28 ? 1u << 3 : 1u << 0;
            if (!(r.nerithOption & keep)) return sp::kSrbStatusBusy;
        }
        srb->ScsiStatus = scsi;
        if ((flags & 2) && srb->SenseInfoBuffer && srb->SenseInfoBufferLength &&
            !(srb->SrbFlags & sp::kSrbFlagsDisableAutosense)) {
            // Sense data follows the response info, whose length is capped at 232 so the start
            // stays within the 256 bytes. With 50 bytes received and 8 of info, sense starts at 32
            // and 18 bytes are available; the copy is also limited by the stated sense length and
            // the caller's buffer.
            const std::uint32_t from = 24 + ((flags & 1) ? std::min<std::uint32_t>(infoLength, 232) : 0);
            const std::uint32_t received = length > from ? length - from : 0;
            const std::uint32_t n =
                std::min({senseLength, std::uint32_t{srb->SenseInfoBufferLength}, received});
            std::memcpy(srb->SenseInfoBuffer, p + from, n);
            srb->SenseInfoBufferLength = static_cast<std::uint8_t>(n);
            return sp::kSrbStatusError | sp::kSrbStatusAutosenseValid;
        }
        return sp::kSrbStatusError;
    };

    std::uint8_t st;
    if (!withExchange) {
        if (logErrors(r)) logCode(r, kLogNoExchange | status << 8);
        st = status == kIocbLocalReject ? localReject() : abortStatus;
    } else {
        switch (status) {
            case 0: st = sp::kSrbStatusSuccess; break;
            case 1: st = fcpResponse(); break;
            case 3: st = localReject(); break;
            case 6:
            case 7: st = sp::kSrbStatusBusy; break;
            default: st = abortStatus; break;
        }
        if (status >= 2 && logErrors(r)) logCode(r, kLogFcpStatus | status << 8 | std::uint32_t{reason} << 16);
    }
    if (st == sp::kSrbStatusBusy) srb->ScsiStatus = 0;
    srb->SrbStatus = st;
}

// Answers from constants without touching the adapter and leaves completion to startIo, which
// passes the SrbStatus set here to completeHere.
void simulatedDevice(AdapterRecord&, sp::Srb* srb) {
    srb->SrbStatus = sp::kSrbStatusSuccess;
    if (srb->Function != sp::kSrbFunctionExecuteScsi) {
        srb->SrbStatus = sp::kSrbStatusInvalidRequest;
        return;
    }
    switch (srb->Cdb[0]) {
        case 0x00:
        case 0x03:
        case 0x04: srb->DataTransferLength = 0; break;
        case 0x12: {
            std::uint8_t inq[36] = {};
            inq[0] = 0x0B;
            inq[2] = 2;
            inq[3] = 0x22;
            inq[7] = 0x0A;
            std::memcpy(inq + 8, "Nerith  ", 8);
            std::memcpy(inq + 16, "Utility Ifc Dev.", 16);
            std::memcpy(inq + 32, "NRT2", 4);
            // A shorter request gets a truncated answer and a longer one is told the true size: 5
            // bytes asked returns 5, 255 returns 36.
            const std::uint32_t n = std::min<std::uint32_t>(srb->DataTransferLength, sizeof inq);
            if (srb->DataBuffer) std::memcpy(srb->DataBuffer, inq, n);
            srb->DataTransferLength = n;
            break;
        }
        default: srb->SrbStatus = sp::kSrbStatusInvalidRequest; break;
    }
}

}  // namespace orvvlnqa
