// ORVVLNQA's timer and bus reset against the emulated adapter, on the test clock: a target
// that stays away past NodeTimeOut, a hung mailbox or ring, the periodic echo, and the
// process logouts a bus reset sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/driver/io_internal.h"
#include "platform/scsi/scsi_device.h"
#include "tests/fcminiport/driver/fc_fixture.h"

namespace {

using namespace fcadapter;
namespace sp = platform::scsiport;
using orvvlnqa::AdapterRecord;

// Brings an adapter up on the test clock and gives the tests their views of it: the driver's
// record, the event log, and the emulated adapter's mailbox and frame logs. The record changes
// under the running timer, so it is read inside runSerialised() or in a runClockUntil() predicate.
// The logs keep growing, so the tests take a count before an action and compare with it
// afterwards.
class FcRecoveryTest : public kxtest::FcDriverTest {
protected:
    // Returns once discovery has ended and the port's scans are over, so a test starts from a
    // quiet adapter. The fixed settings stand before params, and the parser keeps the first
    // accepted setting of a name; params therefore cannot override InitialDelay, nor LogErrors
    // while logErrors is true.
    std::shared_ptr<fcsim::FcAdapter> bringUp(const std::string& params = "", fcsim::FcAdapterOptions o = {},
                                              bool logErrors = true) {
        auto a = plug(o);
        setParameters(std::string("InitialDelay=0; ") + (logErrors ? "LogErrors=1; " : "") + params);
        EXPECT_EQ(load(), sp::kStatusSuccess);
        EXPECT_TRUE(ready());
        EXPECT_TRUE(scansOver(ext()));
        return a;
    }
    void* ext() { return extensions().at(0); }
    // Both conditions are needed: state 48 for discovery at rest, and flag bit 0 beside it.
    // Returns false if they do not come together in the time runClockUntil() allows.
    bool ready() {
        return runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48 && (r.rt.flags & 1); });
    }
    // Copies the slot out under serialisation, so callers can test several of its flags without
    // the timer changing them in between.
    orvvlnqa::TargetSlot slot(std::uint32_t index) {
        orvvlnqa::TargetSlot s{};
        sp::runSerialised(ext(), [&] { s = record().rt.slots[index]; });
        return s;
    }
    static std::size_t times(std::uint32_t value) {
        const auto v = loggedValues();
        return static_cast<std::size_t>(std::count(v.begin(), v.end(), value));
    }
    static std::size_t count(const fcsim::FcAdapter& a, std::uint8_t command) {
        const auto log = a.mailboxLog();
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.command == command; }));
    }
    // Lists the destinations of the requests of one ELS type, leaving out responses. from is an
    // index into the whole frame log, so passing the log's earlier size limits the result to
    // frames sent since.
    static std::vector<std::uint32_t> framesOf(const fcsim::FcAdapter& a, std::uint8_t els, std::size_t from = 0) {
        std::vector<std::uint32_t> r;
        const auto frames = a.frameLog();
        for (std::size_t i = from; i < frames.size(); ++i)
            if (frames[i].els == els && !frames[i].response) r.push_back(frames[i].destination);
        return r;
    }
    // Sends the reset as an application would, through the port's device. The buffer is a 28-byte
    // header laid out like SRB_IO_CONTROL plus 4 data bytes: its own length at offset 0, the
    // signature at 4 and the control code at 16. The result is -1 if the device does not open, so
    // a comparison with 0 fails.
    int resetBusThroughThePort() {
        auto dev = platform::openScsiDevice("\\\\.\\Scsi" + std::to_string(sp::portNumberOf(ext())) + ":");
        EXPECT_TRUE(dev.device);
        std::vector<std::uint8_t> b(28 + 4, 0);
        putWord(b.data(), 0, 28);
        std::memcpy(b.data() + 4, "QN2000\0\0", 8);
        putWord(b.data(), 16, 0x80000110);
        return dev.device ? dev.device->miniportControl(b, 1) : -1;
    }
};

// Follows one target through its three stages: away but still mapped (busy), counted against
// NodeTimeOut, then unmapped by a rediscovery (selection timeout).
TEST_F(FcRecoveryTest, ATargetAwayPastNodeTimeOutIsDroppedOnTheSixthFourSecondStep) {
    auto a = bringUp("NodeTimeOut=20;");
    ASSERT_TRUE(slot(2).flags & orvvlnqa::kSlotLoggedIn) << "0xE4 on bus 1, target 2";
    const auto changes = sp::notificationsOf(ext()).busChange;
    ASSERT_TRUE(a->removePort(0xE4));
    ASSERT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) {
        return r.rt.discoveryState == 48 && (r.rt.flags & 1) && !(r.rt.slots[2].flags & orvvlnqa::kSlotLoggedIn);
    }));
    EXPECT_EQ(slot(2).flags & (orvvlnqa::kSlotMapped | orvvlnqa::kSlotLoggedIn), orvvlnqa::kSlotMapped);
    auto away = read10(1, 2, 0, 1);
    execute(ext(), *away);
    EXPECT_EQ(away->srb.SrbStatus, sp::kSrbStatusBusy) << "a mapped target that is away is busy";

    // The moments are caught inside the predicate because the flags that mark them are passing
    // states. Zero stands for "not seen yet", which is why started is checked against it before
    // the subtraction.
    std::uint32_t started = 0, acted = 0, countAtAct = 0;
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) {
        const auto& s = r.rt.slots[2];
        if (!started && (s.flags & orvvlnqa::kSlotNodeTimer)) started = r.rt.tickCount;
        if (!acted && (s.flags & orvvlnqa::kSlotRemovalPending)) {
            acted = r.rt.tickCount;
            // Here rejectCount holds the time the target has been away, the number that is
            // compared with NodeTimeOut.
            countAtAct = s.rejectCount;
        }
        return acted && !(s.flags & orvvlnqa::kSlotMapped) && r.rt.discoveryState == 48;
    }));
    ASSERT_NE(started, 0u);
    // The count goes 4, 8, 12, 16, 20, 24. At 20 it equals NodeTimeOut and nothing happens yet; 24
    // is the first value above it.
    EXPECT_EQ(acted - started, 24u) << "six four-second steps after the count started";
    EXPECT_EQ(countAtAct, 24u) << "the first count above 20";
    EXPECT_TRUE(logged(0xE0 | 0xE4u << 8)) << "the mapping dropped by the rediscovery";
    EXPECT_TRUE(scansOver(ext()));
    EXPECT_GT(sp::notificationsOf(ext()).busChange, changes);
    EXPECT_EQ(slot(1).flags & orvvlnqa::kSlotLoggedIn, orvvlnqa::kSlotLoggedIn) << "the other target stays";
    auto gone = read10(1, 2, 0, 1);
    execute(ext(), *gone);
    EXPECT_EQ(gone->srb.SrbStatus, sp::kSrbStatusSelectionTimeout);
}

// Without RetryNodePurge the mapping goes at once, logged only with LogErrors.
TEST_F(FcRecoveryTest, WithoutRetryNodePurgeATargetAwayLosesItsMappingAtOnce) {
    for (bool logErrors : {false, true}) {
        SCOPED_TRACE(logErrors);
        auto a = bringUp("NodeTimeOut=4; RetryNodePurge=0;", {}, logErrors);
        // The event log carries over from the first pass to the second, so the entry is counted
        // relative to this point.
        const std::size_t before = times(0xE0 | 0xE4u << 8);
        ASSERT_TRUE(a->removePort(0xE4));
        EXPECT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) {
            return r.rt.discoveryState == 48 && !(r.rt.slots[2].flags & orvvlnqa::kSlotMapped);
        }));
        EXPECT_EQ(slot(2).flags & orvvlnqa::kSlotRemovalPending, 0) << "dropped, not marked for a rediscovery";
        EXPECT_EQ(times(0xE0 | 0xE4u << 8), before + (logErrors ? 1 : 0));
        unplugAll();
    }
}

TEST_F(FcRecoveryTest, AStuckMailboxIsLoggedAndReinitialisesUnlessNerithOptionBit8) {
    struct Case {
        const char* what;
        const char* params;
        bool reinitialised;
    } cases[] = {{"re-initialised", "", true}, {"left as it is", "NerithOption=0x100;", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = bringUp(c.params);
        const auto configPorts = count(*a, kMbConfigPort);
        // The logged value has the event code 0xD7 in its low byte and the low part of the
        // mailbox's first word above it: the owner bits in the next byte, then the command.
        const std::uint32_t stuck = 0xD7 | (std::uint32_t{kOwnerAdapter | kOwnerHost} | kMbReadLa64 << 8) << 8;
        const auto stuckBefore = times(stuck), hangsBefore = times(0x10F4);
        // The stall must be in place before the link is raised, or READ_LA64 could complete first.
        a->stallMailbox(kMbReadLa64);
        a->raiseLink();  // its link attention's READ_LA64 never completes
        EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord&) { return times(0x10F4) > hangsBefore; }));
        EXPECT_GT(times(stuck), stuckBefore) << "the stuck count above 7, with the mailbox's first word";
        if (c.reinitialised) {
            EXPECT_TRUE(ready());
            // CONFIG_PORT is sent once in an initialisation, so one more of them means exactly one
            // re-initialisation.
            EXPECT_EQ(count(*a, kMbConfigPort), configPorts + 1);
            auto q = read10(1, 1, 0, 1);
            // The request needs time on the test clock to finish, so the loop waits 1 ms of real
            // time and then moves that clock on until the future is ready.
            auto running = start(ext(), *q);
            while (running.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock_.clock().advance(250);
            EXPECT_EQ(q->srb.SrbStatus, sp::kSrbStatusSuccess);
        } else {
            // The timer lives on (no initialisation starts it again): a hang that lasts is
            // logged again.
            EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord&) { return times(0x10F4) > hangsBefore + 1; }));
            EXPECT_EQ(count(*a, kMbConfigPort), configPorts);
        }
        unplugAll();
    }
}

TEST_F(FcRecoveryTest, LipFFrecoveryReinitialisesTheLinkAtHalfOfLinkTimeOut) {
    auto a = bringUp("LinkTimeOut=60; HlinkTimeOut=255; LipFFrecovery=1;");
    const auto links = count(*a, kMbInitLink);
    a->dropLink();
    // Stays 0 if the count of 28 is never observed. That cannot pass for links, which holds at
    // least the INIT_LINK of the bring-up.
    std::size_t at28 = 0;
    std::uint32_t longest = 0;
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) {
        if (r.rt.linkDownTime == 28) at28 = count(*a, kMbInitLink);
        longest = std::max(longest, r.rt.linkDownTime);
        return count(*a, kMbInitLink) > links;
    }));
    EXPECT_EQ(at28, links) << "nothing before the link has been down 30 s";
    EXPECT_TRUE(ready()) << "the link came back";
    // The predicate sees the count only at the moments it is called, so it is read once more after
    // recovery to catch a later maximum.
    sp::runSerialised(ext(), [&] { longest = std::max(longest, record().rt.linkDownTime); });
    EXPECT_LE(longest, 30u) << "re-initialised when the count reached 30";
}

TEST_F(FcRecoveryTest, ARingThatStopsMovingIsAHang) {
    // The depth is set above the 100 requests, so that the ring and not the default depth of 32 is
    // what runs out.
    auto a = bringUp("QueueDepth=128;");
    a->stallRing(0);
    // 99 commands fill the ring; the 100th waits for room that never comes.
    std::vector<std::unique_ptr<Request>> qs;
    std::vector<std::future<void>> running;
    for (std::uint32_t i = 0; i < 100; ++i) {
        qs.push_back(read10(1, 1, i, 1));
        // Past the port's own time-out the port resets the bus itself; on a busy machine the
        // timer's ticks fall behind the clock and that could come before the hang is seen.
        qs.back()->srb.TimeOutValue = 3600;
        running.push_back(start(ext(), *qs.back()));
    }
    // A waiting entry shows that the ring is full, which has to be so before the clock runs on
    // towards the hang.
    ASSERT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.rings[0].waitingHead != nullptr; }));
    EXPECT_TRUE(runClockUntil(ext(), [](AdapterRecord&) { return logged(0x1F4); }));
    // Every future is waited for before the statuses are read, and before the requests they use go
    // out of scope.
    for (auto& f : running) {
        while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock_.clock().advance(250);
    }
    EXPECT_TRUE(std::all_of(qs.begin(), qs.end(), [](const auto& q) { return q->srb.SrbStatus == sp::kSrbStatusBusReset; }));
    EXPECT_TRUE(ready()) << "re-initialised";
}

TEST_F(FcRecoveryTest, SendEchoSendsAnEchoToTheOwnPortEveryFourSeconds) {
    auto a = bringUp("SendEcho=1;");
    const auto before = framesOf(*a, kElsEcho).size();
    std::uint32_t ticks = 0;
    sp::runSerialised(ext(), [&] { ticks = record().rt.tickCount; });
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) { return r.rt.tickCount >= ticks + 12; }));
    const auto echoes = framesOf(*a, kElsEcho);
    // Twelve seconds hold three four-second steps. One more or one less is allowed, because the
    // window need not begin on a step and the clock may run a little past its end.
    EXPECT_GE(echoes.size() - before, 2u);
    EXPECT_LE(echoes.size() - before, 4u);
    EXPECT_TRUE(std::all_of(echoes.begin(), echoes.end(), [](std::uint32_t d) { return d == 0x01; }));
}

TEST_F(FcRecoveryTest, ABusResetSendsTprloToEachLoggedInTarget) {
    auto a = bringUp();
    const auto frames = a->frameLog().size();
    const auto links = count(*a, kMbInitLink);
    const auto resets = sp::notificationsOf(ext()).resetDetected;
    EXPECT_EQ(resetBusThroughThePort(), 0);
    EXPECT_TRUE(ready());
    EXPECT_EQ(sp::notificationsOf(ext()).resetDetected, resets + 1) << "reported once, by the request";
    auto tprlos = framesOf(*a, kElsTprlo, frames);
    // Sorted because the order in which the targets are logged out is not part of the check.
    std::sort(tprlos.begin(), tprlos.end());
    EXPECT_EQ(tprlos, (std::vector<std::uint32_t>{0xE4, 0xE8}));
    const auto f = a->frameLog();
    auto it = std::find_if(f.begin() + static_cast<std::ptrdiff_t>(frames), f.end(), [](auto& e) { return e.els == kElsTprlo; });
    ASSERT_NE(it, f.end());
    // An assertion and not an expectation, since the bytes at 4 and 6 are read from the payload
    // next.
    ASSERT_EQ(it->payload.size(), 24u);
    EXPECT_EQ(it->payload[4], 0x08) << "the FCP page";
    EXPECT_EQ(it->payload[6] & 0x10, 0x10) << "global";
    EXPECT_EQ(count(*a, kMbInitLink), links) << "no link re-initialisation";
    // A read that succeeds shows the target is usable again after its logout.
    auto q = read10(1, 2, 3, 1);
    execute(ext(), *q);
    EXPECT_EQ(q->srb.SrbStatus, sp::kSrbStatusSuccess);
}

TEST_F(FcRecoveryTest, WithoutResetTprloABusResetReinitialisesTheLink) {
    auto a = bringUp("ResetTPRLO=0;");
    const auto frames = a->frameLog().size();
    const auto links = count(*a, kMbInitLink);
    EXPECT_EQ(resetBusThroughThePort(), 0);
    // The INIT_LINK count belongs in the condition: state 48 and flag bit 0 already hold before
    // the reset takes effect, so without it the wait could end at once.
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) {
        return count(*a, kMbInitLink) > links && r.rt.discoveryState == 48 && (r.rt.flags & 1);
    }));
    EXPECT_TRUE(framesOf(*a, kElsTprlo, frames).empty());
}

// The dump instance has no port of its own to open a device on, so resetBus() is called directly.
// It reports success while sending no frame and leaving discovery at rest.
TEST_F(FcRecoveryTest, ABusResetInTheDumpInstanceDoesNothing) {
    auto a = plug();
    ASSERT_EQ(loadDump(), sp::kStatusSuccess);
    void* dump = extensions(true).at(0);
    const auto frames = a->frameLog().size();
    bool result = false;
    std::uint32_t state = 0, flags = 0;
    sp::runSerialised(dump, [&] {
        result = orvvlnqa::resetBus(dump, 1);
        state = orvvlnqa::recordOf(dump).rt.discoveryState;
        flags = orvvlnqa::recordOf(dump).rt.flags;
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(state, 48u);
    EXPECT_TRUE(flags & orvvlnqa::kFlagLinkUpDiscovered);
    EXPECT_FALSE(flags & orvvlnqa::kFlagTprloPending);
    EXPECT_EQ(a->frameLog().size(), frames);
}

}  // namespace
