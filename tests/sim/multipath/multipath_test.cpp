// The pair's units as multipath disks, reached as a host reaches them: a SCSI port per host
// port, each unit behind both controllers.
#include <gtest/gtest.h>

#include "platform/scsi/scsi_registry.h"
#include "sim/multipath/multipath_disks.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/support/test_support.h"

using platform::ScsiRequest;
using platform::ScsiResult;

namespace {

// Drives a pair's disks with raw SCSI command blocks through two host ports and checks who serves
// them, how ownership and reservations behave, and what injected faults return. SetUp gives each
// host port its own front over the one shared pair, and one set of disks is presented on both, so
// a write, a reservation or a change of owner made on one path shows on the others. Tests open
// paths by host port, controller and LUN, send commands with execute or read, and judge the
// status, sense and data that come back.
struct MultipathTest : ::testing::Test {
    std::shared_ptr<kxsim::ControllerPair> pair = std::make_shared<kxsim::ControllerPair>();
    // Must stay declared after pair: members are initialized in declaration order, and this one
    // takes pair in its initializer.
    std::shared_ptr<kxsim::MultipathDisks> disks = std::make_shared<kxsim::MultipathDisks>(pair);
    std::shared_ptr<sim::scsi::ControllerScsiFront> fronts[2];
    int ports[2] = {};

    void SetUp() override {
        for (int p = 0; p < 2; ++p) {
            fronts[p] = kxsim::makePairScsiFront(pair);
            disks->presentOn(p, *fronts[p]);
            ports[p] = platform::attachScsiPort(fronts[p]->port()).port;
        }
    }
    // D1 (LUN 1) is online to controller 0, D2 (LUN 2) to controller 1.
    std::unique_ptr<platform::ScsiDevice> path(int hostPort, int controller, int lun) {
        // The controller number is used as the SCSI target on bus 0, so (1, 0, 2) is LUN 2 behind
        // controller 0 seen from the second host port.
        auto r = platform::openScsiPort(ports[hostPort], platform::ScsiUnit{0, controller, lun});
        EXPECT_TRUE(r.device);
        return std::move(r.device);
    }
    static ScsiResult read(platform::ScsiDevice& d, std::uint32_t block, std::vector<std::uint8_t>& data) {
        // The 0xEE fill keeps data of an earlier read from passing for the result of this one.
        data.assign(512, 0xEE);
        // READ(10) of one 512-byte block. Only the lowest byte of the block address is filled in,
        // so block must stay within 0 to 255.
        return d.execute(ScsiRequest::in({0x28, 0, 0, 0, 0, std::uint8_t(block), 0, 0, 1, 0}, data));
    }
};

}  // namespace

TEST_F(MultipathTest, InquiryTellsTheOwnerAndTheIdentities) {
    std::vector<std::uint8_t> owner(256), other(256), page(24);
    auto a = path(0, 0, 1), b = path(1, 1, 1);
    // The old LUN bits in byte 1 are not looked at.
    ASSERT_TRUE(a->execute(ScsiRequest::in({0x12, 0xE0, 0, 0, 138, 0}, owner)).good());
    ASSERT_TRUE(b->execute(ScsiRequest::in({0x12, 0, 0, 0, 138, 0}, other)).good());
    EXPECT_EQ(platform::scsiTextField(owner, 8, 8), "QTV");
    EXPECT_EQ(platform::scsiTextField(owner, 16, 16), "KXR59");
    EXPECT_EQ(owner[0], 0x00);
    EXPECT_EQ(owner[96] & 0x20, 0x20);
    EXPECT_EQ(owner[97], 0x02);  // bit 1: LUN 1 is this controller's
    EXPECT_EQ(other[97], 0x00);
    EXPECT_NE(platform::scsiTextField(owner, 36, 10), platform::scsiTextField(other, 36, 10));
    EXPECT_TRUE(std::equal(owner.begin() + 130, owner.begin() + 138, other.begin() + 130));
    // The low bit of 0xE1 asks for a vital product data page. It is sent to the controller that
    // does not own LUN 1, so identification does not depend on ownership.
    ASSERT_TRUE(b->execute(ScsiRequest::in({0x12, 0xE1, 0x83, 0, 24, 0}, page)).good());
    EXPECT_EQ(page[1], 0x83);
    // Four bytes of page header and four of descriptor header come before the 16-byte identifier,
    // which therefore fills bytes 8 to 23 of the 24 requested.
    EXPECT_EQ(page[7], 16);
    EXPECT_EQ(page[8], 0x60);  // from the unit's LUN ID 6000-1FE1-...-0001
    EXPECT_EQ(page[23], 0x01);
}

TEST_F(MultipathTest, OnlyTheOwnerServesTheMediaAndStartStopUnitMovesIt) {
    auto owner = path(0, 0, 1), other = path(1, 1, 1), ownerB = path(1, 0, 1);
    std::vector<std::uint8_t> block(512, 0x5A), data;
    ASSERT_TRUE(owner->execute(ScsiRequest::out({0x2A, 0, 0, 0, 0, 3, 0, 0, 1, 0}, block)).good());
    ASSERT_TRUE(read(*ownerB, 3, data).good());  // the other host port, same controller
    EXPECT_EQ(data[0], 0x5A);
    for (const auto& r : {read(*other, 3, data), other->execute(ScsiRequest::none({0x17, 0, 0, 0, 0, 0}))}) {
        EXPECT_EQ(r.status, platform::kScsiCheckCondition);
        EXPECT_EQ(r.senseKey(), platform::kSenseNotReady);
        EXPECT_EQ(r.asc(), 0x04);
        EXPECT_EQ(r.ascq(), 0x00);
    }
    // START STOP UNIT with the start bit in byte 4, sent down the path that was just refused,
    // makes that controller the owner.
    ASSERT_TRUE(other->execute(ScsiRequest::none({0x1B, 0x20, 0, 0, 1, 0})).good());
    EXPECT_EQ(disks->owner("D1"), 1);
    ASSERT_TRUE(read(*other, 3, data).good());
    EXPECT_EQ(data[0], 0x5A);
    EXPECT_EQ(read(*owner, 3, data).senseKey(), platform::kSenseNotReady);
    std::vector<std::uint8_t> capacity(8);
    ASSERT_TRUE(other->execute(ScsiRequest::in({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, capacity)).good());
    // Bytes 4 to 7 hold the block length, high byte first: 512 is 00 00 02 00.
    EXPECT_EQ(capacity[6], 0x02);  // 512-byte blocks
}

TEST_F(MultipathTest, AReservationHoldsTheDiskForItsHostPort) {
    // Both paths lead to the owning controller, so the conflict below can only come from the host
    // port.
    auto a = path(0, 0, 1), b = path(1, 0, 1);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(a->execute(ScsiRequest::none({0x16, 0, 0, 0, 0, 0})).good());
    EXPECT_EQ(read(*b, 0, data).status, platform::kScsiReservationConflict);
    EXPECT_TRUE(read(*a, 0, data).good());
    ASSERT_TRUE(b->execute(ScsiRequest::none({0x17, 0, 0, 0, 0, 0})).good());  // not its own: no effect
    EXPECT_EQ(read(*b, 0, data).status, platform::kScsiReservationConflict);
    ASSERT_TRUE(a->execute(ScsiRequest::none({0x17, 0, 0, 0, 0, 0})).good());
    EXPECT_TRUE(read(*b, 0, data).good());
}

TEST_F(MultipathTest, ADownControllersPathsAreRefusedAndNothingTakesOver) {
    auto owner = path(0, 0, 1), other = path(0, 1, 1);
    pair->shutdown(0);
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(read(*owner, 0, data).refused());
    EXPECT_EQ(read(*other, 0, data).senseKey(), platform::kSenseNotReady);
    // The survivor takes the unit when asked to.
    ASSERT_TRUE(other->execute(ScsiRequest::none({0x1B, 0, 0, 0, 1, 0})).good());
    EXPECT_TRUE(read(*other, 0, data).good());
}

TEST_F(MultipathTest, FaultsAnswerGivenSenseBytesOrMoveFewerBytes) {
    auto owner = path(0, 0, 1);
    kxsim::Faults f;
    // Byte 7 announces 4 further bytes, which would end at byte 11, yet all 14 come back unchanged
    // and the additional sense code is still read from bytes 12 and 13.
    f.diskSense = "70 00 02 00 00 00 00 04 00 00 00 00 04 80";
    f.diskSenseOpcode = 0x28;
    pair->setFaults(0, f);
    std::vector<std::uint8_t> data;
    ScsiResult r = read(*owner, 0, data);
    ASSERT_EQ(r.status, platform::kScsiCheckCondition);
    EXPECT_EQ(r.sense.size(), 14u);
    EXPECT_EQ(r.senseByte(7), 4);
    EXPECT_EQ(r.asc(), 0x04);
    EXPECT_EQ(r.ascq(), 0x80);
    EXPECT_TRUE(owner->execute(ScsiRequest::none({0x00, 0, 0, 0, 0, 0})).good());  // another command
    f = kxsim::Faults{};
    f.diskShortTransfer = 100;
    pair->setFaults(0, f);
    r = read(*owner, 0, data);
    EXPECT_TRUE(r.good());
    // Status stays good, so the byte count is what reveals that only 100 of 512 bytes moved.
    EXPECT_EQ(r.bytesMoved, 100u);
}
