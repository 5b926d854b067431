// Ending outstanding work (all of it, or one target's), the link re-initialisation, the
// bus reset and the driver's 1 s timer with its deferred steps.
#include <algorithm>

#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

constexpr std::uint32_t kTickMicros = 1'000'000;
constexpr std::uint32_t kBusyReinit = 0, kBusyInitLink = 1, kBusyReadLa = 2;

// Empties the rings' waiting queues of the requests that `match` names; the driver's own
// contexts stay queued.
template <class Match>
void drain(AdapterRecord& r, Match match) {
    for (std::uint32_t ring = 0; ring < r.rt.ringCount; ++ring) {
        RingState& g = r.rt.rings[ring];
        RequestContext* keep = nullptr;
        RequestContext* keepTail = nullptr;
        for (RequestContext* c = g.waitingHead; c;) {
            RequestContext* next = c->nextWaiting;
            if (c->kind == kContextScsi && match(*c)) {
                c->state = kCtxIdle;
                freeTag(r, c->tag);
                sp::nextRequest(&r);
            } else {
                c->nextWaiting = nullptr;
                if (keepTail) keepTail->nextWaiting = c;
                else keep = c;
                keepTail = c;
            }
            c = next;
        }
        g.waitingHead = keep;
        g.waitingTail = keepTail;
    }
}

}  // namespace

void flushAllWork(AdapterRecord& r, unsigned parts) {
    if (parts & kFlushMark) {
        for (std::uint32_t t = 1; t < r.tagCount; ++t)
            if (r.tags[t].state == kTagInUse) {
                RequestContext* c = tagContext(r.tags[t]);
                if (c && c->state == kCtxWaiting) continue;  // never reached the adapter
                r.tags[t].state = kTagAborted;
                ++r.rt.abortedTags;
            }
    }
    if (parts & kFlushDrain) drain(r, [](const RequestContext&) { return true; });
    if ((parts & kFlushComplete) && !(r.dump && r.rt.dumpLink)) {
        r.rt.heldRequest = nullptr;
        sp::completeRequest(&r, 0xFF, 0xFF, 0xFF, sp::kSrbStatusBusReset);
    }
}

void flushTarget(AdapterRecord& r, std::uint32_t slot, unsigned parts) {
    if (parts & kFlushMark) {
        for (std::uint32_t t = 1; t < r.tagCount; ++t) {
            if (r.tags[t].state != kTagInUse) continue;
            RequestContext* c = tagContext(r.tags[t]);
            if (!c || c->slot != slot || c->state == kCtxWaiting) continue;
            r.tags[t].state = kTagAborted;
            ++r.rt.abortedTags;
        }
    }
    if (parts & kFlushDrain) drain(r, [&](const RequestContext& c) { return c.slot == slot; });
    if (parts & kFlushComplete)
        sp::completeRequest(&r, busOfSlot(r, slot), static_cast<std::uint8_t>(slot % 128), 0xFF,
                            sp::kSrbStatusBusReset);
}

void linkReinitialise(AdapterRecord& r) {
    sp::writeRegisterUlong(r.registers + kRegHostControl, 0);
    if (!mailboxFree(r)) {
        r.rt.flags |= kFlagLinkReinit;
        askTimerSoon(r);
        return;
    }
    r.rt.savedHostControl |= kHcLinkInterrupt;
    initLink(r, r.has(kOptResetFF) ? 0xFF : 0x100);
    flushAllWork(r, kFlushAll);
    sp::writeRegisterUlong(r.registers + kRegHostControl, r.rt.savedHostControl);
}

bool resetBus(void* extension, std::uint32_t) {
    AdapterRecord& r = recordOf(extension);
    if (r.dump || r.rt.resetInProgress || r.rt.adapterState == kAdapterTakenDown) return true;
    // Everything in flight is let go (late answers only free their tags) and every request
    // ends; the logouts and the link re-initialisation that follow a reset come later.
    flushAllWork(r, kFlushAll);
    sp::resetDetected(extension);
    return true;
}

void timerTick(void* extension) {
    AdapterRecord& r = recordOf(extension);
    auto& busy = r.rt.busyCount;

    if (r.rt.flags & kFlagLinkReinit) {
        r.rt.flags &= ~kFlagLinkReinit;
        if (mailboxFree(r)) {
            linkReinitialise(r);
            busy[kBusyReinit] = 0;
        } else {
            r.rt.flags |= kFlagLinkReinit;
            ++busy[kBusyReinit];
        }
    }
    if (r.rt.flags & kFlagInitLinkPending) {
        r.rt.flags &= ~kFlagInitLinkPending;
        if (r.rt.flags & kFlagLinkUpDiscovered) {
            if (mailboxFree(r)) {
                initLink(r);
                busy[kBusyInitLink] = 0;
            } else {
                r.rt.flags |= kFlagInitLinkPending;
                ++busy[kBusyInitLink];
            }
        }
    }
    if (r.rt.flags & kFlagReadLaPending) {
        r.rt.flags &= ~kFlagReadLaPending;
        if (mailboxFree(r)) {
            sendReadLa(r);
            busy[kBusyReadLa] = 0;
        } else {
            r.rt.flags |= kFlagReadLaPending;
            ++busy[kBusyReadLa];
        }
    }
    if (r.rt.flags & (kFlagLinkReinit | kFlagReadLaPending | kFlagInitLinkPending)) {
        askTimerSoon(r);
        return;
    }

    ++r.rt.tickCount;
    const bool twoSecond = (r.rt.tickCount & 1) != 0;
    const bool fourSecond = twoSecond && (r.rt.tickCount & 3) == 3;

    if (r.rt.discoveryDelay > 0 && --r.rt.discoveryDelay == 0) buildCandidates(r);

    if (r.rt.flags & kFlagFullRediscovery) {
        r.rt.affectedCount = r.rt.areaCount = 0;
        const std::uint32_t state = r.rt.discoveryState;
        if (state == kDiscoveryReady && mailboxFree(r)) startFullRediscovery(r);
        else if (state >= 27 && state <= 40) r.rt.flags &= ~kFlagFullRediscovery;
    } else if ((r.rt.affectedCount || r.rt.areaCount) && r.rt.discoveryState == kDiscoveryReady && mailboxFree(r)) {
        startStateChangeRediscovery(r);
    }

    if (twoSecond) {
        resendParked(r);
        // Requests refused busy while the link is down are released when a limit runs out;
        // later ones then end with a selection time-out.
        if (!(r.rt.flags & kFlagLinkPhysicallyUp) && r.rt.hardLinkDownTime < r.hlinkTimeOut) {
            r.rt.hardLinkDownTime = std::min<std::uint32_t>(r.rt.hardLinkDownTime + 2, r.hlinkTimeOut);
            if (r.rt.hardLinkDownTime == r.hlinkTimeOut) {
                sp::nextRequest(extension);
                r.rt.flags &= ~kFlagBusyWhileDown;
                if (logErrors(r)) logCode(r, 0xDA);
            }
        }
        if (!(r.rt.flags & kFlagLinkUpDiscovered) && r.rt.linkDownTime < r.linkTimeOut) {
            r.rt.linkDownTime = std::min<std::uint32_t>(r.rt.linkDownTime + 2, r.linkTimeOut);
            if (r.rt.linkDownTime == r.linkTimeOut) {
                sp::nextRequest(extension);
                r.rt.flags &= ~kFlagBusyWhileDown;
                if (logErrors(r)) logCode(r, 0xD9);
            }
            if (r.rt.linkDownTime == r.linkTimeOut / 2 && r.has(kOptLipFFrecovery)) r.rt.flags |= kFlagLinkReinit;
        }
        nameServerTick(r);
    }

    if (fourSecond && (r.rt.flags & kFlagLinkUpDiscovered) && r.rt.busMarks) {
        if ((r.nerithOption & 0x60) != 0x20)
            for (std::uint8_t bus = 0; bus < 8; ++bus)
                if (r.rt.busMarks & (1u << bus)) sp::busChangeDetected(extension, bus);
        r.rt.busMarks = 0;
    }

    if (sp::Srb* held = r.rt.heldRequest;
        held && sp::getSrb(extension, r.rt.heldAddress[0], r.rt.heldAddress[1], r.rt.heldAddress[2], r.rt.heldAddress[3]) != held)
        r.rt.heldRequest = nullptr;  // the port driver took it back
    if (sp::Srb* held = r.rt.heldRequest) {
        ++r.rt.heldWait;
        const std::uint32_t limit = held->TimeOutValue > 0 ? held->TimeOutValue - 1 : 0;
        if ((r.rt.flags & kFlagLinkUpDiscovered) || r.rt.heldWait >= limit) {
            if (held->TargetId > 30) {
                r.rt.discoveryCompletedOnce = true;
                r.rt.linkDownTime = r.linkTimeOut;
            }
            r.rt.heldRequest = nullptr;
            held->SrbStatus = sp::kSrbStatusSelectionTimeout;
            sp::nextRequest(extension);
            sp::requestComplete(extension, held);
        }
    }

    sp::requestTimerCall(extension, timerTick, kTickMicros);
}

}  // namespace orvvlnqa
