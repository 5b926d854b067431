// Ending outstanding work (all of it, or one target's), the link re-initialisation, the
// bus reset and the driver's 1 s timer with its deferred steps.
#include <algorithm>

#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

constexpr std::uint32_t kTickMicros = 1'000'000;
constexpr std::uint32_t kBusyReinit = 0, kBusyInitLink = 1, kBusyReadLa = 2;

// Empties the rings' waiting queues of the requests that `match` names. The driver's own
// contexts stay queued: a dropped ELS response would never post its receive buffer again,
// an ELS request would stay counted as outstanding and the echo stay busy for good.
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
    if (r.rt.transmitTest) endTransmitTest(r);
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
    // ends; the targets learn of the reset by a process logout, or the link starts afresh.
    r.rt.flags &= ~kFlagLinkUpDiscovered;
    r.rt.resetInProgress = true;
    flushAllWork(r, kFlushAll);
    if (!r.has(kOptResetTprlo)) {
        r.rt.flags |= kFlagLinkReinit;
        askTimerSoon(r);
        return true;
    }
    r.rt.flags |= kFlagTprloPending;
    if (r.rt.discoveryState == kDiscoveryReady) {
        startTprlo(r);
    } else if (r.rt.discoveryState == 26) {
        r.rt.flags |= kFlagLinkReinit;
        askTimerSoon(r);
    } else if (logErrors(r)) {
        // The logouts go out at the end of the discovery that runs.
        logCode(r, kLogResetDeferred | (sp::readRegisterUlong(r.registers + kRegHostStatus) & 0xFF000000) |
                       (r.rt.discoveryState & 0xFF) << 8 | (r.rt.elsOutstanding & 0xFF) << 16);
    }
    return true;
}

void periodicEchoDone(AdapterRecord& r) { r.rt.echoBusy = false; }

namespace {

// The echo the timer sends to the own port every four seconds with SendEcho.
void sendPeriodicEcho(AdapterRecord& r) {
    RequestContext* c = echoContext(r);
    r.rt.echoBusy = true;
    std::memset(c->payload, 0, 8);
    putWord(c->payload, 0, kElsEcho);
    std::memset(c->response, 0, sizeof c->response);
    sendElsIocb(r, c, r.rt.ownPortId, physOf(*c, c->payload), 8, physOf(*c, c->response), kElsResponseSize,
                r.rt.testLogin.loginHandle, 2 * r.rt.raTov);
}

// The mailbox's first word as the adapter left it.
std::uint32_t mailboxFirstWord(const AdapterRecord& r) {
    if ((r.rt.flags & kFlagSli2Active) && r.rt.sliArea) return getWord(r.rt.sliArea, 0);
    return sp::readRegisterUlong(r.slim);
}

// What the hang detection finds: bits 0x01 ring stall, 0x02 link-attention read busy,
// 0x04 INIT_LINK busy, 0x08 re-initialisation busy, 0x10 mailbox stuck.
std::uint32_t hangReasons(const AdapterRecord& r) {
    constexpr std::uint32_t kBusyLimit = 500;
    std::uint32_t reasons = 0;
    if (r.rt.ringStall > 9) reasons |= 0x01;
    if (r.rt.busyCount[kBusyReadLa] >= kBusyLimit) reasons |= 0x02;
    if (r.rt.busyCount[kBusyInitLink] >= kBusyLimit) reasons |= 0x04;
    if (r.rt.busyCount[kBusyReinit] >= kBusyLimit) reasons |= 0x08;
    if (r.rt.mailboxStuck > 8) reasons |= 0x10;
    return reasons;
}

// Four-second step: mapped targets that stay logged out are dropped after NodeTimeOut.
void nodeTimeOuts(AdapterRecord& r) {
    bool counting = false;
    for (std::uint32_t i = 0; i < kTargetSlots; ++i) {
        TargetSlot& s = r.rt.slots[i];
        if (!(s.flags & kSlotMapped)) continue;
        if (s.flags & kSlotLoggedIn) {
            s.flags &= static_cast<std::uint16_t>(~kSlotNodeTimer);  // back in time
            continue;
        }
        if (!(s.flags & kSlotNodeTimer)) {
            s.flags |= kSlotNodeTimer;
            s.rejectCount = 0;
            counting = true;
            continue;
        }
        s.rejectCount = static_cast<std::uint16_t>(s.rejectCount + 4);
        if (s.rejectCount <= r.nodeTimeOut) {
            counting = true;
            continue;
        }
        s.flags &= static_cast<std::uint16_t>(~kSlotNodeTimer);
        if ((r.rt.flags & kFlagFabric) && !(r.rt.flags & kFlagNoFabric)) {
            s.flags |= kSlotRemovalPending;
            addAffectedPort(r, s.portId);
        } else if (r.has(kOptRetryNodePurge)) {
            s.flags |= kSlotRemovalPending;
            r.rt.flags |= kFlagFullRediscovery;
        } else {
            if (logErrors(r)) logCode(r, kLogMappingDropped | (s.portId & 0xFFFFFF) << 8);
            s = TargetSlot{};
            s.state = 1;
            s.loginHandle = kNoLogin;
            r.rt.busMarks |= static_cast<std::uint8_t>(1u << busOfSlot(r, i));
        }
    }
    if (!counting && r.rt.busMarks) {
        if ((r.nerithOption & 0x60) != 0x20)
            for (std::uint8_t bus = 0; bus < 8; ++bus)
                if (r.rt.busMarks & (1u << bus)) sp::busChangeDetected(&r, bus);
        r.rt.busMarks = 0;
    }
}

}  // namespace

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
    if (const std::uint32_t reasons = hangReasons(r)) {
        flushAllWork(r, kFlushDrain | kFlushComplete);
        logCode(r, kLogHung | reasons << 8);
        if (!(r.nerithOption & (1u << 8))) {
            initialize(extension);  // restarts the timer
            return;
        }
        // Left as it is, the adapter keeps its timer (the initialisation would have started
        // it again), and the counts start again, so that a hang that lasts is logged again.
        r.rt.ringStall = r.rt.mailboxStuck = 0;
        busy[kBusyReinit] = busy[kBusyInitLink] = busy[kBusyReadLa] = 0;
        sp::requestTimerCall(extension, timerTick, kTickMicros);
        return;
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
        // A ring whose waiting queue has not moved since the last look.
        if (r.rt.flags & kFlagLinkUpDiscovered) {
            const RequestContext* head = r.rt.rings[0].waitingHead;
            if (head && head == r.rt.ringStallHead) {
                r.rt.ringStall += 2;
                processRing(r, 0);
            } else {
                r.rt.ringStallHead = head;
                r.rt.ringStall = 0;
            }
        }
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
        transmitTestTick(r);
        // A hung mailbox: its first word has not changed since the last look.
        if (r.rt.flags & kFlagMailboxBusy) {
            const std::uint32_t word = mailboxFirstWord(r);
            if (word == r.rt.mailboxSeen) {
                r.rt.mailboxStuck += 2;
                if (r.rt.mailboxStuck > 7 && logErrors(r)) logCode(r, kLogMailboxStuck | word << 8);
            } else {
                r.rt.mailboxSeen = word;
                r.rt.mailboxStuck = 0;
            }
        } else {
            r.rt.mailboxStuck = 0;
        }
    }

    if (fourSecond && (r.rt.flags & kFlagLinkUpDiscovered)) {
        nodeTimeOuts(r);
        if (r.has(kOptSendEcho) && !r.rt.echoBusy) sendPeriodicEcho(r);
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
