// Link and discovery of ORVVLNQA against the emulated adapter's Fibre Channel world: the loop
// scan and the fabric's name server, logins and mapping to fixed slots, moves, state changes
// and link events. Requests reach the targets through the adapter's "ScsiN:" port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/driver/io_internal.h"
#include "platform/base/system_error.h"
#include "platform/scsi/scsi_device.h"
#include "tests/fcminiport/driver/fc_fixture.h"

namespace {

using namespace fcadapter;
namespace sp = platform::scsiport;
using orvvlnqa::AdapterRecord;

class FcDiscoveryTest : public kxtest::FcDriverTest {
protected:
    std::shared_ptr<fcsim::FcAdapter> bringUp(fcsim::FcWorld world, const std::string& params = "") {
        fcsim::FcAdapterOptions o;
        o.world = std::move(world);
        auto a = plug(o);
        setParameters("InitialDelay=0; " + params);
        EXPECT_EQ(loadWithClockRunning(), sp::kStatusSuccess);
        const bool up = ready();
        std::uint32_t state = 0;
        sp::runSerialised(ext(), [&] { state = record().rt.discoveryState; });
        EXPECT_TRUE(up) << "discovery ended in state " << state;
        EXPECT_TRUE(scansOver(ext()));
        return a;
    }
    void* ext() { return extensions().at(0); }
    bool ready() {
        return runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48 && (r.rt.flags & 1); });
    }
    // The slot of bus/target (MapBus0 off), read serialised.
    orvvlnqa::TargetSlot slot(int bus, int target) {
        orvvlnqa::TargetSlot s{};
        sp::runSerialised(ext(), [&] { s = record().rt.slots[(bus - 1) * 128 + target]; });
        return s;
    }
    platform::ScsiResult inquiry(int path, int target, std::vector<std::uint8_t>& data, int lun = 0) {
        auto dev = platform::openScsiDevice("Scsi" + std::to_string(sp::portNumberOf(ext())) + ":");
        EXPECT_TRUE(dev.device) << dev.systemError;
        data.assign(36, 0);
        auto r = platform::ScsiRequest::in({0x12, 0, 0, 0, 36, 0}, data);
        r.unit = {path, target, lun};
        return dev.device->execute(r);
    }
    static std::vector<std::uint32_t> plogis(const fcsim::FcAdapter& a, std::size_t from = 0) {
        std::vector<std::uint32_t> r;
        const auto frames = a.frameLog();
        for (std::size_t i = from; i < frames.size(); ++i)
            if (frames[i].els == kElsPlogi && !frames[i].response) r.push_back(frames[i].destination);
        return r;
    }
    static std::string text(const std::vector<std::uint8_t>& d, std::size_t at, std::size_t n) {
        return std::string(d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
};

// NerithOption bit 9: after CLEAR_LA a REPORT LUNS goes to each logged-in target (the
// default world's first target lists its LUNs in flat addressing, the second not) and only
// the flat one's slot addresses its LUNs so; without the bit none is sent.
TEST_F(FcDiscoveryTest, ReportLunsAfterClearLaMarksTheTargetsOfFlatAddressing) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "NerithOption bit 9" : "without it");
        const fcsim::FcWorld w = fcsim::defaultWorld();
        ASSERT_TRUE(w.ports[0].flatLuns && !w.ports[1].flatLuns);
        auto a = bringUp(w, asked ? "NerithOption=512;" : "");
        std::size_t reportLuns = 0;
        for (const auto& e : a->iocbLog())
            if (e.command() == kIocbFcpRead && e.fcpCommand.size() == 32 && e.fcpCommand[12] == 0xA0) {
                ++reportLuns;
                EXPECT_EQ(e.fcpCommand[12 + 9], 16) << "allocation length";
                EXPECT_EQ(e.fcpCommand[1], 0) << "LUN 0";
            }
        EXPECT_EQ(reportLuns, asked ? 2u : 0u);
        for (const auto& p : w.ports) {
            std::uint32_t at = orvvlnqa::kTargetSlots;
            sp::runSerialised(ext(), [&] {
                for (std::uint32_t i = 0; i < orvvlnqa::kTargetSlots; ++i) {
                    const auto& s = record().rt.slots[i];
                    if (!(s.flags & orvvlnqa::kSlotLoggedIn) || s.portId != p.address) continue;
                    at = i;
                    EXPECT_EQ((s.flags & orvvlnqa::kSlotFlatLun) != 0, asked && p.flatLuns) << std::hex << p.address;
                }
            });
            ASSERT_LT(at, orvvlnqa::kTargetSlots) << std::hex << p.address;
            // Requests still reach the target, in the addressing its slot has.
            std::vector<std::uint8_t> data;
            EXPECT_TRUE(inquiry(static_cast<int>(at / 128 + 1), static_cast<int>(at % 128), data).good());
        }
        unplugAll();
    }
}

fcsim::FcWorld loopWithEmptyMap() {
    fcsim::FcWorld w = fcsim::defaultWorld();
    w.loopMapListed = false;
    return w;
}

TEST_F(FcDiscoveryTest, AnEmptyLoopMapIsScannedDownwardsAndTwoTargetsAreMappedOnBus1) {
    auto a = bringUp(loopWithEmptyMap());
    const auto tried = plogis(*a);
    ASSERT_EQ(tried.size(), 125u) << "every valid loop address but the own one";
    EXPECT_EQ(tried.front(), 0xEFu);
    EXPECT_TRUE(std::is_sorted(tried.rbegin(), tried.rend()));
    EXPECT_EQ(std::count(tried.begin(), tried.end(), 0x01u), 0) << "the own address";

    // Each target: PLOGI, REG_LOGIN64, PRLI.
    int prlis = 0;
    for (const auto& f : a->frameLog()) prlis += f.els == kElsPrli;
    EXPECT_EQ(prlis, 2);
    std::vector<std::uint32_t> registered;
    for (const auto& m : a->mailboxLog())
        if (m.command == kMbRegLogin64) registered.push_back(m.word(2) & 0xFFFFFF);
    EXPECT_EQ(registered, (std::vector<std::uint32_t>{0xE8, 0xE4}));

    // Loop-table order: 0xE8 is the second address from the top, 0xE4 the third.
    EXPECT_EQ(slot(1, 1).portId, 0xE8u);
    EXPECT_EQ(slot(1, 2).portId, 0xE4u);
    EXPECT_TRUE(slot(1, 1).flags & orvvlnqa::kSlotLoggedIn);
    EXPECT_EQ(slot(1, 0).portId, 0u);

    std::vector<std::uint8_t> inq;
    auto res = inquiry(1, 2, inq);
    ASSERT_TRUE(res.good()) << res.systemError;
    EXPECT_EQ(text(inq, 8, 8), "QUILLANE");
    EXPECT_EQ(text(inq, 16, 7), "FC DISK");
}

}  // namespace

namespace {

fcsim::FcWorld fabricWorld() {
    fcsim::FcWorld w = fcsim::defaultWorld();
    w.fabric = true;
    w.ownAddress = 0x010100;
    w.ports[0].address = 0x010200;
    w.ports[1].address = 0x010300;
    return w;
}

std::vector<std::uint8_t> mailboxCommands(const fcsim::FcAdapter& a, std::size_t from = 0) {
    auto all = a.commandsSeen();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

TEST_F(FcDiscoveryTest, AFabricLoginRegistersWithTheNameServerAndMapsTheListedPorts) {
    auto a = bringUp(fabricWorld());
    // The frames in order: FLOGI, the name server's login, SCR, the registrations, the
    // renewed login, the query, then the ports.
    std::vector<std::string> seen;
    std::string symbolicName;
    for (const auto& f : a->frameLog()) {
        if (f.response) continue;
        char text[48];
        if (f.els) std::snprintf(text, sizeof text, "%02X>%06X", f.els, f.destination);
        else std::snprintf(text, sizeof text, "CT%04X", f.ctCommand);
        seen.push_back(text);
        if (f.ctCommand == kCtRsnnNn && f.payload.size() > 25)
            symbolicName.assign(f.payload.begin() + 25, f.payload.begin() + 25 + f.payload[24]);
    }
    const std::vector<std::string> expected = {"04>FFFFFE", "03>FFFFFC", "62>FFFFFD", "CT0213", "CT0239",
                                               "05>FFFFFC", "03>FFFFFC", "CT0171", "03>010200", "03>010300",
                                               "20>010200", "20>010300"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(symbolicName, "Nerith QN4000 FV3.92A2 DV5-4.52A8 ");

    // REG_LOGIN for the F_Port, CONFIG_LINK with the assigned identifier, REG_LOGIN for the
    // name server.
    std::vector<std::uint32_t> logins;
    std::uint32_t configured = 0;
    for (const auto& m : a->mailboxLog()) {
        if (m.command == kMbRegLogin64) logins.push_back(m.word(2) & 0xFFFFFF);
        if (m.command == kMbConfigLink) configured = m.word(2);
    }
    ASSERT_GE(logins.size(), 2u);
    EXPECT_EQ(logins[0], kFabricPort);
    EXPECT_EQ(logins[1], kNameServer);
    EXPECT_EQ(configured, 0x010100u);

    EXPECT_EQ(slot(1, 0).portId, 0x010200u);
    EXPECT_EQ(slot(1, 1).portId, 0x010300u);
    std::vector<std::uint8_t> inq;
    EXPECT_TRUE(inquiry(1, 1, inq).good());
}

TEST_F(FcDiscoveryTest, AGidRejectForNoPortsEndsDiscoveryWithoutTargetsOrALinkRestart) {
    auto w = fabricWorld();
    w.gidReject = {{9, 7}};
    auto a = bringUp(w);
    EXPECT_EQ(slot(1, 0).portId, 0u);
    const auto commands = a->commandsSeen();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), kMbInitLink), 1);
    bool reinit = true;
    sp::runSerialised(ext(), [&] { reinit = record().rt.flags & orvvlnqa::kFlagLinkReinit; });
    EXPECT_FALSE(reinit);
    std::vector<std::uint8_t> inq;
    EXPECT_EQ(inquiry(1, 0, inq).systemError, platform::kErrorDeviceNotConnected);
}

// A target that moves to another loop address: matched by port name it keeps its SCSI id;
// with HardAddress 1 it is a new node and takes the slot of its new address.
TEST_F(FcDiscoveryTest, ATargetThatMovesItsLoopAddress) {
    struct Case {
        const char* params;
        int target;        // where it is found afterwards
        bool oldLoggedIn;  // the old slot still logged in
    };
    for (const Case& c : {Case{"HardAddress=0;", 1, true}, Case{"HardAddress=1;", 3, false}}) {
        SCOPED_TRACE(c.params);
        auto a = bringUp(fcsim::defaultWorld(), c.params);
        std::uint32_t tag = 0;
        sp::runSerialised(ext(), [&] { tag = record().rt.linkEventTag; });
        ASSERT_TRUE(a->movePort(0xE8, 0xE2));
        EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) { return r.rt.linkEventTag > tag && r.rt.discoveryState == 48; }));
        EXPECT_EQ(slot(1, c.target).portId, 0xE2u);
        EXPECT_TRUE(slot(1, c.target).flags & orvvlnqa::kSlotLoggedIn);
        EXPECT_EQ(bool(slot(1, 1).flags & orvvlnqa::kSlotLoggedIn), c.oldLoggedIn);
        EXPECT_TRUE(slot(1, 1).flags & orvvlnqa::kSlotMapped);
        std::vector<std::uint8_t> inq;
        EXPECT_TRUE(inquiry(1, c.target, inq).good());
        unplugAll();
    }
}

TEST_F(FcDiscoveryTest, AnRscnForOnePortRediscoversOnlyItAndElevenAreasEverything) {
    auto a = bringUp(fabricWorld());
    auto from = a->frameLog().size();
    auto mailboxFrom = a->commandsSeen().size();
    const auto answeredAfter = [&](std::size_t at) {
        const auto frames = a->frameLog();
        for (std::size_t i = at; i < frames.size(); ++i)
            if (frames[i].response && frames[i].els == kElsLsAcc) return true;
        return false;
    };
    a->sendRscn({0x010200});
    ASSERT_TRUE(settle(ext(), [&](AdapterRecord&) { return answeredAfter(from); })) << "the RSCN is accepted";
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) {
        return r.rt.discoveryState == 48 && r.rt.affectedCount == 0 && (r.rt.slots[0].flags & orvvlnqa::kSlotLoggedIn) &&
               !plogis(*a, from).empty();
    }));
    EXPECT_EQ(plogis(*a, from), (std::vector<std::uint32_t>{0x010200}));
    const auto unregs = mailboxCommands(*a, mailboxFrom);
    EXPECT_EQ(std::count(unregs.begin(), unregs.end(), kMbUnregLogin), 1) << "only its own login";
    EXPECT_TRUE(slot(1, 1).flags & orvvlnqa::kSlotLoggedIn);

    from = a->frameLog().size();
    std::vector<std::uint32_t> areas;
    for (std::uint32_t i = 1; i <= 11; ++i) areas.push_back(1u << 24 | 0x010000 | i << 8);
    a->sendRscn(areas);
    ASSERT_TRUE(settle(ext(), [&](AdapterRecord&) { return answeredAfter(from); }));
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) {
        return r.rt.discoveryState == 48 && !(r.rt.flags & orvvlnqa::kFlagFullRediscovery) && plogis(*a, from).size() >= 2;
    }));
    auto again = plogis(*a, from);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (std::vector<std::uint32_t>{0x010200, 0x010300})) << "the name server's login is registered again, not renewed";
    EXPECT_TRUE(slot(1, 0).flags & orvvlnqa::kSlotLoggedIn);
    EXPECT_TRUE(slot(1, 1).flags & orvvlnqa::kSlotLoggedIn);
}

TEST_F(FcDiscoveryTest, AnRscnIsReadNoFurtherThanWhatWasReceived) {
    auto a = bringUp(fabricWorld());
    const auto from = a->frameLog().size();
    // The payload claims 256 bytes; one entry came.
    a->sendElsRequest({kElsRscn, 4, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00}, kFabricController);
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) {
        return r.rt.discoveryState == 48 && r.rt.affectedCount == 0 && !plogis(*a, from).empty() &&
               (r.rt.slots[0].flags & orvvlnqa::kSlotLoggedIn);
    }));
    EXPECT_EQ(plogis(*a, from), (std::vector<std::uint32_t>{0x010200})) << "no full rediscovery";
}

TEST_F(FcDiscoveryTest, ALinkDownEndsOutstandingRequestsWithABusResetAndAnswersLaterOnesBusy) {
    auto a = bringUp(fcsim::defaultWorld());
    a->injectFcpFault({fcsim::FcpFault::hold});
    auto held = read10(1, 1, 0, 1);
    auto running = start(ext(), *held);
    ASSERT_TRUE(settle(ext(), [&](AdapterRecord&) { return a->heldCount() == 1; }));
    a->dropLink();
    running.get();
    EXPECT_EQ(held->srb.SrbStatus, sp::kSrbStatusBusReset);

    auto later = read10(1, 2, 0, 1);
    execute(ext(), *later);
    EXPECT_EQ(later->srb.SrbStatus, sp::kSrbStatusBusy);

    // The late answer of the flushed command only frees its tag.
    std::uint32_t aborted = 0;
    sp::runSerialised(ext(), [&] { aborted = record().rt.abortedTags; });
    EXPECT_EQ(aborted, 1u);
    a->releaseHeld();
    EXPECT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.abortedTags == 0; }));

    a->raiseLink();
    EXPECT_TRUE(runClockUntil(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 48 && (r.rt.flags & 1); }));
    auto after = read10(1, 2, 7, 1);
    execute(ext(), *after);
    EXPECT_EQ(after->srb.SrbStatus, sp::kSrbStatusSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(after->data.data()), 35), "port 21000020370A0002 lun 0 block 7");
}

}  // namespace

namespace {

TEST_F(FcDiscoveryTest, WithTheLinkDownRequestsAreBusyForLinkTimeOutThenSelectionTimeOut) {
    auto a = bringUp(fcsim::defaultWorld(), "LinkTimeOut=60; HlinkTimeOut=255; LogErrors=1;");
    a->dropLink();
    ASSERT_TRUE(settle(ext(), [](AdapterRecord& r) { return r.rt.discoveryState == 26; }));
    auto first = read10(1, 1, 0, 1);
    execute(ext(), *first);
    EXPECT_EQ(first->srb.SrbStatus, sp::kSrbStatusBusy);
    std::uint32_t at29 = 0;
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) {
        if (r.rt.linkDownTime == 58) at29 = 1;
        return r.rt.linkDownTime == 60;
    }, 1000));
    EXPECT_EQ(at29, 1u) << "counted in two-second steps";
    EXPECT_TRUE(logged(0xD9));
    auto later = read10(1, 1, 0, 1);
    execute(ext(), *later);
    EXPECT_EQ(later->srb.SrbStatus, sp::kSrbStatusSelectionTimeout);
}

}  // namespace

namespace {

class FcReceivedTest : public FcDiscoveryTest {
protected:
    orvvlnqa::TargetSlot slotAt(std::uint32_t address) {
        orvvlnqa::TargetSlot s{};
        sp::runSerialised(ext(), [&] {
            for (const auto& t : record().rt.slots)
                if (t.portId == address && (t.flags & orvvlnqa::kSlotMapped)) s = t;
        });
        return s;
    }
    static std::size_t countOf(const fcsim::FcAdapter& a, std::uint8_t command, std::uint32_t word2 = 0xFFFFFFFF) {
        const auto log = a.mailboxLog();
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const auto& m) {
            return m.command == command && (word2 == 0xFFFFFFFF || (m.word(2) & 0xFFFFFF) == word2);
        }));
    }
    static std::size_t queries(const fcsim::FcAdapter& a, std::size_t from) {
        const auto frames = a.frameLog();
        return static_cast<std::size_t>(std::count_if(frames.begin() + static_cast<std::ptrdiff_t>(from), frames.end(),
                                                      [](const auto& f) { return f.ctCommand == kCtGidFt; }));
    }
    static bool settled(const AdapterRecord& r) {
        return r.rt.discoveryState == 48 && (r.rt.flags & orvvlnqa::kFlagLinkUpDiscovered) && r.rt.affectedCount == 0 &&
               !(r.rt.flags & orvvlnqa::kFlagFullRediscovery);
    }
};

// Every received ELS request is answered (an accept of its own length, or an 8-byte reject
// with reason 0x0B) and acted on: a known port's PLOGI registers its login anew; a LOGO takes
// the port it names out of the logged-in slots (its sender when too short to name one), a
// PRLO its sender. All but PLOGI are logged with LogErrors.
TEST_F(FcReceivedTest, AReceivedElsRequestIsAnsweredAndActedOn) {
    std::vector<std::uint8_t> plogi(kElsPayloadLogin, 0);
    plogi[0] = kElsPlogi;
    std::vector<std::uint8_t> prli(20, 0);
    prli[0] = kElsPrli, prli[1] = 0x10, prli[3] = 20, prli[4] = kFrameTypeFcp, prli[6] = 0x20, prli[19] = 0x22;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
        std::uint32_t sender;
        std::uint8_t answer;
        std::size_t answerLength;
        std::uint32_t loggedOut;  // the port that loses its logged-in bit (0: none)
        bool newLogin;            // the sender's slot holds a new login
    };
    const Case cases[] = {
        {"PLOGI", plogi, 0xE8, kElsLsAcc, 116, 0, true},
        {"PLOGI short of its service parameters", {kElsPlogi, 0, 0, 0, 0, 0, 0, 0}, 0xE8, kElsLsRjt, 8, 0, false},
        {"LOGO naming another port", {kElsLogo, 0, 0, 0, 0, 0, 0, 0xE4, 0x21, 0, 0, 0x20, 0x37, 0x0A, 0, 2}, 0xE8,
         kElsLsAcc, 4, 0xE4, false},
        {"LOGO too short to name one", {kElsLogo, 0, 0, 0}, 0xE4, kElsLsAcc, 4, 0xE4, false},
        {"PRLO", {kElsPrlo, 0x10, 0, 20, kFrameTypeFcp, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0xE8, kElsLsAcc, 4,
         0xE8, false},
        {"PRLI", prli, 0xE8, kElsLsAcc, 20, 0, false},
        {"ADISC, not one the driver takes", {0x52, 0, 0, 0, 0, 0, 0, 0}, 0xE8, kElsLsRjt, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = bringUp(fcsim::defaultWorld(), "LogErrors=1;");
        const auto before = slotAt(c.sender);
        ASSERT_TRUE(slotAt(0xE4).flags & orvvlnqa::kSlotLoggedIn);
        ASSERT_TRUE(before.flags & orvvlnqa::kSlotLoggedIn);
        const auto from = a->frameLog().size();
        a->sendElsRequest(c.payload, c.sender);
        fcsim::FrameRecord answer;
        ASSERT_TRUE(settle(ext(), [&](AdapterRecord&) {
            const auto frames = a->frameLog();
            for (std::size_t i = from; i < frames.size(); ++i)
                if (frames[i].response && frames[i].destination == c.sender) answer = frames[i];
            return answer.response;
        }));
        EXPECT_EQ(answer.els, c.answer);
        EXPECT_EQ(answer.payload.size(), c.answerLength);
        if (c.answer == kElsLsRjt && answer.payload.size() > 5) {
            EXPECT_EQ(answer.payload[5], 0x0B) << "reason";
        }
        if (c.payload[0] == kElsPrli && answer.payload.size() > 4) {
            EXPECT_EQ(answer.payload[4], kFrameTypeFcp);
        }
        EXPECT_EQ(logged(orvvlnqa::kLogReceivedEls | std::uint32_t{c.payload[0]} << 8), c.payload[0] != kElsPlogi);

        const auto after = slotAt(c.sender);
        EXPECT_EQ(after.loginHandle != before.loginHandle, c.newLogin);
        EXPECT_TRUE(a->hasLogin(c.sender));
        for (std::uint32_t port : {0xE8u, 0xE4u})
            EXPECT_EQ(!(slotAt(port).flags & orvvlnqa::kSlotLoggedIn), port == c.loggedOut) << std::hex << port;
        unplugAll();
    }
}

// A name server that lists no ports any more after a state change: the port the change named
// stays logged out (it is not mapped again from the last discovery's entries, on its dropped
// login), and the link is not re-initialised.
TEST_F(FcReceivedTest, ARediscoveryThatFindsNoPortsLeavesTheAffectedPortLoggedOut) {
    auto w = fabricWorld();
    w.ports.resize(1);
    auto a = bringUp(w);
    ASSERT_TRUE(slotAt(0x010200).flags & orvvlnqa::kSlotLoggedIn);
    const auto links = countOf(*a, kMbInitLink);
    const auto from = a->frameLog().size();
    ASSERT_TRUE(a->removePort(0x010200));
    EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) { return queries(*a, from) == 1 && settled(r); }));
    const auto s = slotAt(0x010200);
    EXPECT_EQ(s.flags & (orvvlnqa::kSlotMapped | orvvlnqa::kSlotLoggedIn), orvvlnqa::kSlotMapped);
    EXPECT_EQ(s.loginHandle, orvvlnqa::kNoLogin);
    EXPECT_EQ(countOf(*a, kMbInitLink), links);
    auto q = read10(1, 0, 0, 1);
    execute(ext(), *q);
    EXPECT_EQ(q->srb.SrbStatus, sp::kSrbStatusBusy) << "mapped and away";
}

// The name server is asked for the FCP ports (GID_FT, type 8 in the last byte) or, with
// SnsAll, for every Nx_Port (GID_PT, port type 0x7F in the first byte).
TEST_F(FcReceivedTest, TheQueryAsksForFcpPortsOrWithSnsAllForEveryPort) {
    struct Case {
        const char* params;
        std::uint16_t command;
        std::vector<std::uint8_t> body;
    } cases[] = {{"", kCtGidFt, {0, 0, 0, 0x08}}, {"SnsAll=1;", kCtGidPt, {0x7F, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        auto a = bringUp(fabricWorld(), c.params);
        std::vector<fcsim::FrameRecord> asked;
        for (const auto& f : a->frameLog())
            if (f.ctCommand == kCtGidFt || f.ctCommand == kCtGidPt) asked.push_back(f);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].ctCommand, c.command);
        ASSERT_EQ(asked[0].payload.size(), 20u);
        EXPECT_EQ(std::vector<std::uint8_t>(asked[0].payload.begin() + 16, asked[0].payload.end()), c.body);
        EXPECT_TRUE(slotAt(0x010200).flags & orvvlnqa::kSlotLoggedIn);
        EXPECT_TRUE(slotAt(0x010300).flags & orvvlnqa::kSlotLoggedIn);
        unplugAll();
    }
}

// A query whose answer does not come is sent again, on a renewed name-server login, once its
// time reaches twice R_A_TOV (10 s from the fabric's login), while the retry count lasts
// (ElsRetryCount 1); after that 0xD6 is logged and the link re-initialised. A state-change
// rediscovery's query is timed too.
TEST_F(FcReceivedTest, AQueryWithoutAnswerIsSentAgainAfterTwiceRaTov) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> rscn;
        std::size_t lost;
        std::size_t nameServerLogins;  // REG_LOGIN64 for 0xFFFFFC on the way
        bool reinitialised;
    };
    const Case cases[] = {
        {"full rediscovery (state 41), one answer lost", {3u << 24}, 1, 2, false},
        {"full rediscovery, the answer lost twice", {3u << 24}, 2, 3, true},
        {"state-change rediscovery (state 47), one answer lost", {0x010200}, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = bringUp(fabricWorld(), "LogErrors=1; ElsRetryCount=1;");
        const auto links = countOf(*a, kMbInitLink);
        const auto logins = countOf(*a, kMbRegLogin64, kNameServer);
        const auto gaveUp = loggedValues().size();
        const auto from = a->frameLog().size();
        a->loseNameServerAnswers(kCtGidFt, c.lost);
        a->sendRscn(c.rscn);
        platform::Millis first = -1, second = -1;
        EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) {
            const auto n = queries(*a, from);
            if (n >= 1 && first < 0) first = clock_.clock().now();
            if (n >= 2 && second < 0) second = clock_.clock().now();
            return n == c.lost + 1 && settled(r);
        }));
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        EXPECT_GE(second - first, 18'000);
        EXPECT_LE(second - first, 22'000);
        EXPECT_EQ(countOf(*a, kMbRegLogin64, kNameServer) - logins, c.nameServerLogins);
        EXPECT_EQ(countOf(*a, kMbInitLink) - links, c.reinitialised ? 1u : 0u);
        const auto v = loggedValues();
        EXPECT_EQ(std::count(v.begin() + static_cast<std::ptrdiff_t>(gaveUp), v.end(), orvvlnqa::kLogNsGaveUp),
                  c.reinitialised ? 1 : 0);
        EXPECT_TRUE(slotAt(0x010200).flags & orvvlnqa::kSlotLoggedIn);
        EXPECT_TRUE(slotAt(0x010300).flags & orvvlnqa::kSlotLoggedIn);
        unplugAll();
    }
}

// Each rediscovery's query has the whole retry count: a query answered only on its retry
// (with no port login after it to set the count again) leaves none for the next one, which
// would then give up on its first lost answer.
TEST_F(FcReceivedTest, EveryRediscoveryQueryHasTheWholeRetryCount) {
    auto a = bringUp(fabricWorld(), "LogErrors=1; ElsRetryCount=1;");
    const auto links = countOf(*a, kMbInitLink);
    for (const std::uint32_t change : {0x010500u, 3u << 24}) {  // a port that is not there; then everything
        SCOPED_TRACE(change);
        const auto from = a->frameLog().size();
        a->loseNameServerAnswers(kCtGidFt, 1);
        a->sendRscn({change});
        EXPECT_TRUE(runClockUntil(ext(), [&](AdapterRecord& r) { return queries(*a, from) == 2 && settled(r); }));
    }
    EXPECT_EQ(countOf(*a, kMbInitLink), links);
    EXPECT_FALSE(logged(orvvlnqa::kLogNsGaveUp));
    EXPECT_TRUE(slotAt(0x010300).flags & orvvlnqa::kSlotLoggedIn);
}

}  // namespace
