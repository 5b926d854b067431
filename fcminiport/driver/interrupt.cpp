// The interrupt side: the interrupt routine and the service routine it runs (directly or
// deferred), the walk of a response ring with the dispatch of each response to its owner,
// the completion of a mailbox the driver did not wait for, and the driver's own contexts
// (ring-0 receive buffers, ELS contexts) with their tags.
#include <algorithm>

#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

std::uint32_t readReg(const AdapterRecord& r, std::uint32_t off) { return sp::readRegisterUlong(r.registers + off); }
void writeReg(const AdapterRecord& r, std::uint32_t off, std::uint32_t v) { sp::writeRegisterUlong(r.registers + off, v); }

// The last step of a deferred service: interrupt() set the control register to zero, and this
// writes back the saved value, including any change serviceRoutine made to it.
void restoreHostControl(void* extension) {
    AdapterRecord& r = recordOf(extension);
    writeReg(r, kRegHostControl, r.rt.savedHostControl);
}

// Some responses name the buffer that was filled by its physical address and not by a tag. The two
// halves are joined to 64 bits and compared with the three receive contexts; null means the
// address belongs to none of them.
RequestContext* receiveByAddress(AdapterRecord& r, std::uint32_t low, std::uint32_t high) {
    const PhysicalAddress at = low | static_cast<PhysicalAddress>(high) << 32;
    for (std::uint32_t i = 0; i < 3; ++i) {
        RequestContext* c = receiveContext(r, i);
        if (physOf(*c, c->receive) == at) return c;
    }
    return nullptr;
}

// Turns the adapter's answer to an abort or close into an SRB status and completes the request.
// The status is in bits 4 to 7 of word 7, the reason in the low byte of word 4. A shortage of
// resources becomes busy, which is a temporary condition, and other failures become abort failed.
void abortCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* rsp) {
    if (!c->srb) return;
    const std::uint8_t command = static_cast<std::uint8_t>(rsp[7] >> 8) & 0x7F;
    const std::uint32_t status = (rsp[7] >> 4) & 0xF;
    const std::uint8_t reason = static_cast<std::uint8_t>(rsp[4]);
    std::uint8_t st;
    if (command == (kIocbAbort & 0x7F)) {
        st = status == kIocbLocalReject && reason == kLrNoResources ? sp::kSrbStatusBusy : sp::kSrbStatusAbortFailed;
    } else if (status == 0) {
        st = sp::kSrbStatusSuccess;
    } else {
        st = status == kIocbLocalReject && (reason == kLrNoResources || reason == kLrLoginRequired)
                 ? sp::kSrbStatusBusy
                 : sp::kSrbStatusAbortFailed;
    }
    c->srb->SrbStatus = st;
    finishRequest(r, c);
}

// Finds the context a response belongs to, marks it completed and passes the response on by
// command and kind of context. A response that leads to no context is dropped.
void dispatchResponse(AdapterRecord& r, const std::uint32_t* w) {
    if (!(w[7] & kIocbLastEntry)) return;  // a continuation: the last entry speaks for it
    const std::uint8_t command = static_cast<std::uint8_t>(w[7] >> 8) & 0x7F;
    RequestContext* c = nullptr;
    // Received data (0x01) and received ELS requests (0x0D) are matched by buffer address, and
    // everything else by tag. For 0x01 the frame type decides which set of buffers is searched;
    // test frames go to their own handler without a context.
    if (command == 0x01) {
        const std::uint8_t type = static_cast<std::uint8_t>(w[5] >> kFrameTypeShift);
        if (type == kFrameTypeTest) return testSequenceReceived(r, w);
        if (type == kFrameTypeCt) c = receiveByAddress(r, w[1], w[2]);
        else if (type == kFrameTypeFcp) c = targetContextAt(r, w[1], w[2]);
    } else if (command == 0x0D) {
        c = receiveByAddress(r, w[1], w[2]);
    } else {
        // The tag is the low half of word 6; sendElsIocb puts a handle in the upper half, so it
        // must be masked off.
        const std::uint32_t tag = w[6] & 0xFFFF;
        // The driver's own tags lie above the tagCount request tags, so the limit includes both
        // groups. The check must come before the table is indexed with a number from the adapter.
        if (tag >= r.tagCount + kTagsAboveN) return;
        TagEntry& t = r.tags[tag];
        if (t.state == kTagAborted) {
            // The request was completed by a flush; its late answer only frees the tag.
            if (logErrors(r)) logCode(r, kLogLateAnswer);
            freeTag(r, tag);
            return;
        }
        // No request is waiting under this tag, so its context must not be touched.
        if (t.state != kTagInUse) return;
        c = tagContext(t);
    }
    if (!c) return;
    // Set before the handler runs: postBuffer and sendElsIocb put the state back to kCtxIdle, and
    // a later assignment here would overwrite that if a handler posts the context again.
    c->state = kCtxCompleted;
    const std::uint32_t status = (w[7] >> 4) & 0xF;
    const std::uint8_t reason = static_cast<std::uint8_t>(w[4]);
    // The adapter refused the request for lack of a login. The slot loses its logged-in mark here,
    // and the request itself still goes through its normal completion below.
    if (status == kIocbLocalReject && reason == kLrLoginRequired && c->kind == kContextScsi) {
        if (TargetSlot* s = slotOf(r, *c)) {
            s->flags &= static_cast<std::uint16_t>(~kSlotLoggedIn);
            s->state = 0;  // to be logged in again
        }
    }
    switch (command) {
        case 0x01:
            if (c->kind == kContextTarget) targetCommand(r, c, w);
            else receivedSequence(r, c, w);
            break;
        case 0x02:
        case 0x03:
            if (c->kind == kContextControl) transmitCompletion(r, w);
            else if (c->kind == kContextEls) sequenceCompletion(r, c, w);
            break;
        case 0x0A:
        case 0x0B:
            if (c->kind == kContextEls) elsCompletion(r, c, w);
            else if (c->kind == kContextEcho) periodicEchoDone(r);
            else if (c->kind == kContextControl && c->srb) echoCompletion(r, c, w);
            break;
        case 0x0D: receivedEls(r, c, w); break;
        case 0x0E:
        case 0x0F: abortCompletion(r, c, w); break;
        case 0x15: elsResponseSent(r, c, w); break;
        // Accepted without action, so that it is not logged as unknown.
        case 0x17: break;
        case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D:
            if (c->kind == kContextScsi && c->srb) {
                // The result has to be worked out before finishRequest completes the request.
                fcpCompletion(r, c, w);
                finishRequest(r, c);
            } else if (c->kind == kContextEls) {
                reportLunsCompletion(r, c, w);
            }
            break;
        case 0x1F: case 0x21: case 0x23:
            if (c->kind == kContextTarget) targetCompletion(r, c, w);
            break;
        default: logCode(r, kLogUnknownResponse | std::uint32_t{command} << 8); break;
    }
}

}  // namespace

// Called when a flag has been left set for work that was not done on the spot.
void askTimerSoon(AdapterRecord& r) { sp::requestTimerCall(&r, timerTick, 10'000); }

// Takes responses from the adapter's ring until the host's get index meets the adapter's put
// index, then uses the occasion to place waiting requests.
void processRing(AdapterRecord& r, std::uint32_t ring) {
    if (ring >= r.rt.ringCount || !r.rt.sliArea) return;
    RingState& g = r.rt.rings[ring];
    // Bounded, and an index past the ring ends the walk: an adapter whose put index runs
    // wild cannot hold the driver in its interrupt or send it outside the ring.
    for (std::uint32_t guard = 0; guard < 4 * kRing0Entries; ++guard) {
        // Each ring has two index words, 8 bytes in all, and the second is for responses: ring 1
        // is read at offset 12 from the start of the indices.
        const std::uint32_t put = getSharedWord(r.rt.sliArea, kSliAdapterIndices + 8 * ring + 4);
        if (put >= g.responseEntries || g.responseGet == put) break;
        std::uint32_t w[8];
        // The entry is copied before the get index is published below, because from then on the
        // adapter may reuse that place in the ring.
        for (std::size_t i = 0; i < 8; ++i) w[i] = getWord(g.responses + kIocbSize * g.responseGet, 4 * i);
        // Wraps at the end: in a ring of 32 entries, 31 is followed by 0.
        g.responseGet = (g.responseGet + 1) % g.responseEntries;
        putSharedWord(r.rt.sliArea, kSliHostIndices + 8 * ring + 4, g.responseGet);
        dispatchResponse(r, w);
    }
    // Done after the walk, when the completions may have made room, and held back until discovery
    // has marked the link as up.
    if (g.waitingHead && (r.rt.flags & kFlagLinkUpDiscovered)) placeWaiting(r, ring);
    if (r.rt.flags & (kFlagLinkReinit | kFlagInitLinkPending)) askTimerSoon(r);
}

// Returns false when the adapter has nothing pending, which leaves a shared interrupt to other
// devices. Otherwise it silences the adapter and runs serviceRoutine now or deferred, depending on
// enableDpc.
bool interrupt(void* extension) {
    AdapterRecord& r = recordOf(extension);
    const std::uint32_t hc = readReg(r, kRegHostControl);
    std::uint32_t pending = readReg(r, kRegHostAttention);
    // serviceRoutine turns the link interrupt off while a link event is being handled; a link bit
    // seen in that time must not count as a reason for this interrupt.
    if (!(hc & kHcLinkInterrupt)) pending &= ~kHaLinkAttention;
    if (pending == 0) return false;
    r.rt.savedHostControl = hc;
    writeReg(r, kRegHostControl, 0);
    if (r.enableDpc) {
        sp::callEnableInterrupts(extension, serviceRoutine);
    } else {
        serviceRoutine(extension);
        // Reads the saved value again instead of using hc, since serviceRoutine may have cleared
        // the link bit in it or replaced it after a restart.
        writeReg(r, kRegHostControl, r.rt.savedHostControl);
    }
    return true;
}

void serviceRoutine(void* extension) {
    AdapterRecord& r = recordOf(extension);
    std::uint32_t ha = readReg(r, kRegHostAttention);
    const bool linkEnabled = (r.rt.savedHostControl & kHcLinkInterrupt) != 0;
    // Acknowledged before the work starts, so that an event arriving meanwhile raises attention
    // again. Error attention is left out, and so is link attention while its interrupt is off,
    // which keeps that event pending.
    std::uint32_t ack = ha & ~kHaErrorAttention;
    if (!linkEnabled) ack &= ~kHaLinkAttention;
    writeReg(r, kRegHostAttention, ack);
    if (ha & kHaErrorAttention) {
        logCode(r, kLogErrorAttention | (readReg(r, kRegHostStatus) & 0xFFFFFF00));
        // Outstanding work is flushed before the adapter is initialized again. The other attention
        // bits are not looked at on this path.
        flushAllWork(r, kFlushDrain | kFlushComplete);
        initialize(extension);
        // Initialization may have set the register anew, and the value saved before the error
        // would otherwise be written back over it.
        r.rt.savedHostControl = readReg(r, kRegHostControl);
    } else {
        // Comes before the link event: it clears the busy flag, so a mailbox that has just
        // finished can carry the read command sent below.
        if (ha & kHaMailboxAttention) mailboxCompletion(r);
        if ((ha & kHaLinkAttention) && linkEnabled) {
            if (r.dump) r.rt.dumpLink = true;
            r.rt.flags &= ~(kFlagLinkUpDiscovered | kFlagLinkPhysicallyUp);
            // Changed in the saved copy because the register itself is zero at this point; the bit
            // takes effect when the copy is written back.
            r.rt.savedHostControl &= ~kHcLinkInterrupt;
            r.rt.discoveryState = 24;
            r.rt.adapterState = kAdapterLinkDown;
            if (mailboxFree(r)) {
                sendReadLa(r);
            } else {
                r.rt.discoveryDelay = 0;
                // The mailbox is in use, so the read is noted as pending and the timer is asked to
                // come soon.
                r.rt.flags |= kFlagReadLaPending;
                askTimerSoon(r);
            }
        }
        // The rings are served even after a link event, but with kFlagLinkUpDiscovered cleared
        // processRing places no waiting requests.
        if (ha & kHaRing0Attention) processRing(r, 0);
        if (ha & kHaRing1Attention) processRing(r, 1);
    }
    if (r.enableDpc) sp::callDisableInterrupts(extension, restoreHostControl);
}

// Copies the finished mailbox into the record, from adapter memory or from the shared host area if
// SLI-2 is active, then releases it and passes the result to link or discovery handling.
void mailboxCompletion(AdapterRecord& r) {
    if (!(r.rt.flags & kFlagSli2Active)) {
        for (std::uint32_t i = 0; i < 32; ++i) setMbWord(r, i, sp::readRegisterUlong(r.slim + 4 * i));
        r.mailbox[0] &= static_cast<std::uint8_t>(~kOwnerHost);
        sp::writeRegisterUlong(r.slim, mbWord(r, 0));
    } else {
        std::memcpy(r.mailbox, r.rt.sliArea, kMailboxSize);
        r.rt.sliArea[0] &= static_cast<std::uint8_t>(~kOwnerHost);
    }
    ++r.mailboxCompletions;
    std::uint8_t command = r.mailbox[1];
    std::uint16_t status = mailboxStatus(r.mailbox);
    // A marker in the last of the 32 words overrides what the adapter reported: the command is
    // handled as a successful kMbUnregLogin.
    if (mbWord(r, 31) == kPostLinkMarker) {
        command = kMbUnregLogin;
        status = 0;
    }
    // The adapter has not finished with the mailbox, so it stays marked busy and its contents are
    // not used.
    if (r.mailbox[0] & kOwnerAdapter) {
        logCode(r, kLogMailboxStillOwned | std::uint32_t{command} << 8);
        return;
    }
    r.rt.flags &= ~kFlagMailboxBusy;
    // The log code carries the command from bit 8 and the status from bit 16. The commands
    // excluded here go to their handlers without a log entry.
    if (status != 0 && command != 0x15 && command != kMbClearLa && command != kMbReadLa64 && command != kMbUnregLogin)
        logCode(r, kLogMailboxStatus | std::uint32_t{command} << 8 | std::uint32_t{status} << 16);
    switch (command) {
        case 0x15:
        case kMbReadLa64:
            linkAttention(r);
            break;
        case kMbClearLa:
        case kMbConfigLink:
        case 0x0D:
        case kMbReadSparm64:
        case 0x13:
        case kMbRegLogin64:
        case kMbUnregLogin:
            discoveryMailbox(r, command, status);
            break;
        default: break;
    }
    if (r.rt.flags & (kFlagLinkReinit | kFlagInitLinkPending)) askTimerSoon(r);
}

// Clears and numbers the driver's own contexts and enters them in the tag table above the request
// tags. With a tagCount of 500, the third receive context gets tag 500 + kTagRing0Receive + 2.
// Anything a context held before is lost, and this must run before a buffer is posted, since
// posting uses the tag and physical address set here.
void bindDriverContexts(AdapterRecord& r) {
    const std::uint32_t n = r.tagCount;
    const auto bind = [&](RequestContext* c, std::uint32_t tag, std::uint32_t kind, std::uint32_t index) {
        std::memset(c, 0, sizeof *c);
        c->kind = kind;
        c->tag = tag;
        c->index = index;
        c->slot = kTestSlot;
        // The physical address follows from the distance to the start of the uncached block, so
        // each context has to lie inside that block.
        c->phys = r.uncachedPhys + static_cast<PhysicalAddress>(reinterpret_cast<std::uint8_t*>(c) - r.uncachedBlock);
        setTagContext(r.tags[tag], c);
    };
    for (std::uint32_t i = 0; i < 3; ++i) bind(receiveContext(r, i), n + kTagRing0Receive + i, kContextReceive, i);
    for (std::uint32_t i = 0; i < r.elsContexts; ++i) bind(elsContext(r, i), n + kTagEls + i, kContextEls, i);
    bind(echoContext(r), n + kTagEcho, kContextEcho, 0);
    if (r.rt.targetReceive)
        for (std::uint32_t i = 0; i < 8; ++i) bind(targetContext(r, i), n + kTagTargetReceive + i, kContextTarget, i);
    for (auto& e : r.rt.els) e.work = 0xFFFF;
}

// Builds a list of two 12-byte entries, first the outgoing and then the incoming buffer, each as
// length, low address and high address. The command then points to that list, and the answer comes
// back under the context's tag.
void sendElsIocb(AdapterRecord& r, RequestContext* c, std::uint32_t destination, PhysicalAddress out,
                 std::uint32_t outLength, PhysicalAddress in, std::uint32_t inLength, std::uint16_t handle,
                 std::uint32_t timeout) {
    std::memset(c->list, 0, 24);
    putWord(c->list, 0, outLength);
    putWord(c->list, 4, static_cast<std::uint32_t>(out));
    putWord(c->list, 8, static_cast<std::uint32_t>(out >> 32));
    putWord(c->list, 12, inLength);
    putWord(c->list, 16, static_cast<std::uint32_t>(in));
    putWord(c->list, 20, static_cast<std::uint32_t>(in >> 32));
    std::uint8_t* iocb = c->iocb[0];
    std::memset(iocb, 0, 32);
    putWord(iocb, 0, 24 | 0x40u << 24);
    putWord(iocb, 4, static_cast<std::uint32_t>(physOf(*c, c->list)));
    putWord(iocb, 8, static_cast<std::uint32_t>(physOf(*c, c->list) >> 32));
    putWord(iocb, 20, destination);
    putWord(iocb, 24, c->tag | std::uint32_t{handle} << 16);
    // The time-out has eight bits at the top of the word. It is capped because 300 shifted as it
    // is would arrive as 44; with the cap it becomes 255.
    putWord(iocb, 28, kIocbLastEntry | 1u << 2 | std::uint32_t{kIocbElsRequest} << 8 | classOf(r) << 16 |
                          std::min<std::uint32_t>(timeout, 255) << 24);
    c->iocbCount = 1;
    c->state = kCtxIdle;
    placeIocb(r, c, 0);
}

// Hands a buffer to the adapter to be filled later. The buffer must be part of the context,
// because its physical address is worked out from the context's own, and that address is what
// receiveByAddress later compares.
void postBuffer(AdapterRecord& r, RequestContext* c, const std::uint8_t* buffer, std::uint32_t size, std::uint32_t ring) {
    std::uint8_t* iocb = c->iocb[0];
    std::memset(iocb, 0, 32);
    const PhysicalAddress at = physOf(*c, buffer);
    putWord(iocb, 0, size);
    putWord(iocb, 4, static_cast<std::uint32_t>(at));
    putWord(iocb, 8, static_cast<std::uint32_t>(at >> 32));
    putWord(iocb, 24, c->tag);
    putWord(iocb, 28, kIocbLastEntry | 1u << 2 | std::uint32_t{kIocbQueueBuffer} << 8);
    c->iocbCount = 1;
    c->state = kCtxIdle;
    placeIocb(r, c, ring);
}

void postReceiveBuffer(AdapterRecord& r, RequestContext* c) { postBuffer(r, c, c->receive, kReceiveBufferSize, 0); }

// Needs bindDriverContexts to have run, and posts every receive context once.
void postReceiveBuffers(AdapterRecord& r) {
    for (std::uint32_t i = 0; i < 3; ++i) postReceiveBuffer(r, receiveContext(r, i));
}

}  // namespace orvvlnqa
