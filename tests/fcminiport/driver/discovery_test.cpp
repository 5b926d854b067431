// Link and discovery of ORVVLNQA against the emulated adapter's Fibre Channel world: the loop
// scan and the fabric's name server, logins and mapping to fixed slots, moves, state changes
// and link events. Requests reach the targets through the adapter's "ScsiN:" port.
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

class FcDiscoveryTest : public kxtest::FcDriverTest {
protected:
    std::shared_ptr<fcsim::FcAdapter> bringUp(fcsim::FcWorld world, const std::string& params = "") {
        fcsim::FcAdapterOptions o;
        o.world = std::move(world);
        auto a = plug(o);
        setParameters("InitialDelay=0; " + params);
        EXPECT_EQ(loadWithClockRunning(), sp::kStatusSuccess);
        EXPECT_TRUE(ready()) << "discovery ended in state " << record().rt.discoveryState;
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
