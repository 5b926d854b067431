// The emulated pair's state behind the SCSI front, driven through platform/scsi as the
// agent and the window programs drive a controller.
#include <gtest/gtest.h>

#include "platform/scsi/scsi_registry.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/sim/scsi/scsi_client.h"
#include "tests/support/test_support.h"

using namespace kxsim;
using kxtest::describe;

namespace {

struct Attached {
    explicit Attached(Subsystem s = defaultKxr59Subsystem()) {
        pair = std::make_shared<ControllerPair>(std::move(s));
        front = makePairScsiFront(pair);
        reg = platform::attachScsiPort(front->port(), {});
    }
    ~Attached() { platform::detachScsiPort(reg.port); }
    std::unique_ptr<platform::ScsiDevice> open(int controller) {
        auto r = platform::openScsiDevice("BLN" + std::to_string(reg.port) + ":00:0" +
                                          std::to_string(controller) + ":00");
        EXPECT_TRUE(r.device) << r.systemError;
        return std::move(r.device);
    }
    std::shared_ptr<ControllerPair> pair;
    std::shared_ptr<sim::scsi::ControllerScsiFront> front;
    platform::ScsiPortRegistration reg;
};

}  // namespace

TEST(PairScsi, InquiryAndCliComeFromThePairState) {
    Attached a;
    auto dev = a.open(1);
    auto q = kxtest::inquiry(*dev);
    ASSERT_TRUE(q.result.good()) << describe(q.result);
    EXPECT_EQ(q.vendor(), "ORVANE");
    EXPECT_EQ(q.product(), "KXR59");
    EXPECT_EQ(q.revision(), "V86P");
    EXPECT_EQ(q.serial(), "ZG80900190");
    EXPECT_EQ(q.otherSerial(), "ZG80900183");
    EXPECT_EQ(q.data[248] & 1, 1);

    // The agent's form of a CLI exchange, across several pieces.
    auto reply = kxtest::agentCli(*dev, "show this_controller full");
    ASSERT_TRUE(reply.ok) << describe(reply.failure);
    EXPECT_GT(reply.pieces, 2);
    EXPECT_EQ(reply.reply, a.pair->execute(1, "show this_controller full"));
    // The window programs' form changes the state; the next scan shows it.
    auto add = kxtest::windowCli(*dev, "add spare DISK20100\r");
    ASSERT_TRUE(add.ok) << describe(add.failure);
    EXPECT_EQ(add.reply.find("Error"), std::string::npos);
    EXPECT_NE(kxtest::agentCli(*dev, "sho device full").reply.find("SPARESET"), std::string::npos);
    const auto record = a.pair->commands();
    ASSERT_GE(record.size(), 3u);
    EXPECT_EQ(record[0].front, "scsi");
    EXPECT_EQ(record[0].slot, 1);
    EXPECT_EQ(record[2].text, "add spare DISK20100");

    // Status pages: the serials of page 0x2C, a spare's slot in page 0x2A.
    std::vector<std::uint8_t> page;
    ASSERT_TRUE(kxtest::modeSense10(*dev, 0x2C, page).good());
    EXPECT_EQ(std::string(page.begin() + 18, page.begin() + 28), "ZG80900190");
    EXPECT_EQ(std::string(page.begin() + 46, page.begin() + 56), "ZG80900183");
    ASSERT_TRUE(kxtest::modeSense10(*dev, 0x2A, page).good());
    EXPECT_EQ(page[18 + 1 * 15 + 1], 1);  // DISK20100: port 2, target 1, now a spare
    EXPECT_EQ(page[18 + 0 * 15 + 0], 0);
}

TEST(PairScsi, InjectedFaultsMeetTheRequests) {
    kxtest::ManualClockScope clock;
    Attached a;
    auto dev = a.open(0);
    auto faults = [&](auto change) {
        Faults f;
        change(f);
        a.pair->setFaults(0, f);
    };
    faults([](Faults& f) { f.unitAttention = 1; });
    auto r = kxtest::testUnitReady(*dev);
    EXPECT_TRUE(r.checkCondition() && r.senseKey() == platform::kSenseUnitAttention) << describe(r);
    EXPECT_TRUE(kxtest::testUnitReady(*dev).good());
    faults([](Faults& f) { f.busy = true; });
    EXPECT_EQ(kxtest::testUnitReady(*dev).status, platform::kScsiBusy);
    faults([](Faults& f) { f.reservationConflict = true; });
    EXPECT_EQ(kxtest::testUnitReady(*dev).status, platform::kScsiReservationConflict);
    faults([](Faults& f) { f.notReady = true; });
    EXPECT_EQ(kxtest::testUnitReady(*dev).systemError, 21);
    faults([](Faults& f) { f.noLockPage = true; });
    std::vector<std::uint8_t> page;
    r = kxtest::modeSense10(*dev, 0x20, page);
    EXPECT_TRUE(r.checkCondition() && r.senseKey() == platform::kSenseIllegalRequest && r.asc() == 0x18)
        << describe(r);
    faults([](Faults& f) { f.serialFlips = true; });
    auto flipped = kxtest::agentCli(*dev, "sho this");
    EXPECT_FALSE(flipped.ok);
    EXPECT_NE(flipped.serialSeen, "ZG80900183");
    faults([](Faults& f) { f.cutShort = true; });
    auto cut = kxtest::agentCli(*dev, "sho this");
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.reply.find("Battery:"), std::string::npos);
    EXPECT_NE(cut.reply.find("Controller:"), std::string::npos);
    faults([](Faults& f) { f.silent = true; });
    auto silent = kxtest::agentCli(*dev, "sho this");
    EXPECT_FALSE(silent.ok);
    EXPECT_GT(silent.emptyPieces, 100);
    faults([](Faults& f) { f.accessDeviceGone = true; });
    EXPECT_FALSE(kxtest::testUnitReady(*dev).good());
    EXPECT_FALSE(platform::openScsiDevice("BLN" + std::to_string(a.reg.port) + ":00:00:00").device &&
                 kxtest::inquiry(*a.open(0)).result.good());
}

TEST(PairScsi, FirmwareLoadRestartsTheControllerWithTheNewRevision) {
    kxtest::ManualClockScope clock;
    Attached a;
    auto dev = a.open(0);
    auto load = kxtest::loadImage(*dev, sim::scsi::makeFirmwareImage("V87P-0", 3000), 512);
    ASSERT_TRUE(load.good()) << describe(load);
    EXPECT_FALSE(a.pair->running(0));
    // Meanwhile the other controller answers on this access path.
    EXPECT_EQ(kxtest::inquiry(*dev).serial(), "ZG80900190");
    clock.clock().advance(60000);
    EXPECT_TRUE(a.pair->running(0));
    auto q = kxtest::inquiry(*dev);
    EXPECT_EQ(q.serial(), "ZG80900183");
    EXPECT_EQ(q.revision(), "V87P");
    EXPECT_NE(kxtest::agentCli(*dev, "sho this").reply.find("Firmware V87P-0,"), std::string::npos);

    // A restart that never comes back leaves the path to the survivor for good.
    Faults f;
    f.neverReturns = true;
    a.pair->setFaults(0, f);
    kxtest::agentCli(*dev, "restart this");
    clock.clock().advance(600000);
    EXPECT_FALSE(a.pair->running(0));
    EXPECT_EQ(kxtest::inquiry(*dev).serial(), "ZG80900190");
}

// The agent's failover before it loads the second controller of a pair: after "set this
// nopref" the first controller's access path leads to its partner, of the SCSI-host-port and
// the QL families alike, until the preferred targets are given back.
TEST(PairScsi, SetThisNoprefHandsThePathsToThePartnerUntilPref) {
    for (const Subsystem& s : {defaultKxm59Subsystem(), defaultKxb59Subsystem()}) {
        SCOPED_TRACE(s.controllers[0].model);
        Attached a(s);
        auto dev = a.open(0);
        EXPECT_EQ(kxtest::inquiry(*dev).serial(), s.controllers[0].serial);
        ASSERT_TRUE(kxtest::agentCli(*dev, "set this nopref").ok);
        EXPECT_EQ(kxtest::inquiry(*dev).serial(), s.controllers[1].serial);
        EXPECT_NE(kxtest::agentCli(*dev, "sho this").reply.find(s.controllers[1].serial), std::string::npos);
        ASSERT_TRUE(kxtest::agentCli(*dev, "set other pref=(0,1)").ok);
        EXPECT_EQ(kxtest::inquiry(*dev).serial(), s.controllers[0].serial);
    }
}
