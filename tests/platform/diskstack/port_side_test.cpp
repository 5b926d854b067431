// The port side, the disk class and the Plug and Play manager over a port of units in
// this process: requests complete on the port's thread, refusals become selection
// time-outs on the test clock, errors freeze the queue until it is released, check
// conditions carry their sense, short transfers report an overrun.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

#include "platform/diskstack/disk_class.h"
#include "platform/diskstack/pnp_manager.h"
#include "platform/diskstack/port_side.h"
#include "platform/diskstack/scsi_platform_backend.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "tests/support/test_support.h"

using namespace kernel;

namespace {

// How a TestUnit answers the requests that reach it. Check and Refuse apply to any request, Short
// only to reads; other requests under Short succeed in full.
enum class Mode { Normal, Refuse, Check, Short };

// A unit whose answers the test switches while it runs. The test sets the mode on its own thread
// and the port executes on another, so mode and the counter are atomic.
class TestUnit : public platform::ScsiVirtualUnit {
public:
    explicit TestUnit(std::uint8_t peripheral) : peripheral_(peripheral) {}
    std::atomic<Mode> mode{Mode::Normal};
    std::atomic<int> executed{0};
    platform::ScsiResult execute(const platform::ScsiRequest& r) override {
        // Counted before the mode is looked at, so refused and failed requests count too. A
        // request held in a frozen queue does not get here and leaves the number as it was.
        ++executed;
        switch (mode.load()) {
            case Mode::Refuse: return platform::ScsiResult::refusedWith(21);
            // The key comes back in byte 2 of the sense data and 0x29 in byte 12, which is where
            // the tests look for them.
            case Mode::Check: return platform::ScsiResult::check(platform::kSenseUnitAttention, 0x29, 0x01);
            case Mode::Short:
                // Reports half the length and leaves the buffer unfilled: a read of four 512-byte
                // sectors asks for 2048 bytes and gets 1024.
                if (r.direction == platform::ScsiDirection::In) return platform::ScsiResult::goodWith(r.dataIn.size() / 2);
                break;
            case Mode::Normal: break;
        }
        // Byte i becomes i plus CDB byte 5, modulo 256. That CDB byte is the lowest of the block
        // address in a ten-byte read, so data read from block 7 starts with 7 and shows which
        // block was asked for.
        if (r.direction == platform::ScsiDirection::In)
            for (std::size_t i = 0; i < r.dataIn.size(); ++i) r.dataIn[i] = static_cast<std::uint8_t>(i + r.cdb[5]);
        return platform::ScsiResult::goodWith(r.transferLength());
    }
    // Only byte 0, the peripheral type, carries information; the other 35 bytes are blanks.
    std::vector<std::uint8_t> listedInquiry() override {
        std::vector<std::uint8_t> d(36, ' ');
        d[0] = peripheral_;
        return d;
    }

private:
    std::uint8_t peripheral_;
};

// Builds a port with four units on two buses and a device stack over it. The clock is declared
// first, so it is in place before the port exists and is destroyed after the other members.
struct PortSideTest : ::testing::Test {
    kxtest::ManualClockScope clock;
    std::shared_ptr<platform::ScsiVirtualPort> port = std::make_shared<platform::ScsiVirtualPort>();
    std::shared_ptr<TestUnit> disk = std::make_shared<TestUnit>(0x00);
    std::unique_ptr<PortSide> side;
    PnpManager pnp;
    DeviceObject* diskPdo = nullptr;

    void SetUp() override {
        // The address is bus, target and logical unit. The disk has the lowest one and is expected
        // as the first entry of units(), which SetUp relies on for diskPdo.
        port->addUnit({0, 1, 0}, disk);
        port->addUnit({0, 2, 0}, std::make_shared<TestUnit>(0x05));
        port->addUnit({0, 3, 0}, std::make_shared<TestUnit>(0x01));
        port->addUnit({1, 0, 4}, std::make_shared<TestUnit>(0x08));
        auto reg = platform::attachScsiPort(port);
        side = std::make_unique<PortSide>(reg.port, std::make_shared<ScsiPlatformBackend>(reg.port));
        // Every unit goes to the manager, not just the disk; it is the manager that puts a class
        // device on disks alone.
        for (DeviceObject* d : side->start()) pnp.addDevice(d);
        diskPdo = side->units()[0];
    }
    void TearDown() override {
        // The stacks are taken down while the port side still exists, because the devices came
        // from its start().
        for (DeviceObject* d : pnp.physicalDevices()) pnp.removeDevice(d);
        side.reset();
    }
    // Looked up on each call, since the answer turns null after a removal and changes when the
    // unit is added again.
    DeviceObject* diskClass() { return pnp.diskOf(diskPdo); }
};

}  // namespace

TEST_F(PortSideTest, UnitsGetTheirTypeAndOnlyDisksTheDiskClass) {
    auto units = side->units();
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0]->DeviceType, kDeviceTypeDisk);
    EXPECT_EQ(units[1]->DeviceType, kDeviceTypeCdRom);
    EXPECT_EQ(units[2]->DeviceType, kDeviceTypeTape);
    EXPECT_EQ(units[3]->DeviceType, kDeviceTypeMassStorage);
    ASSERT_NE(diskClass(), nullptr);
    // Two devices: the unit's own at the bottom and the class device attached above it.
    EXPECT_EQ(stackOf(diskPdo).size(), 2u);
    for (std::size_t i = 1; i < units.size(); ++i) EXPECT_EQ(pnp.diskOf(units[i]), nullptr);
    // The class driver claimed its unit; a second claim is refused.
    EXPECT_TRUE(side->claimed(diskPdo));

    // The address structure is a four-byte length followed by port, bus, target and logical unit,
    // one byte each, which makes eight bytes.
    std::vector<std::uint8_t> out(8);
    ASSERT_EQ(diskclass::control(diskClass(), kIoctlScsiGetAddress, {}, out), kStatusSuccess);
    EXPECT_EQ(out[4], side->portNumber());
    EXPECT_EQ(out[6], 1);  // target

    std::vector<std::uint8_t> inq(4096);
    std::uint32_t returned = 0;
    ASSERT_EQ(diskclass::control(diskClass(), kIoctlScsiGetInquiryData, {}, inq, &returned), kStatusSuccess);
    // Only the returned bytes are decoded; the rest of the 4096-byte buffer holds no inquiry data.
    auto buses = decodePortInquiry(inq.data(), returned);
    ASSERT_EQ(buses.size(), 2u);
    ASSERT_EQ(buses[0].Units.size(), 3u);
    EXPECT_TRUE(buses[0].Units[0].Claimed);
    EXPECT_EQ(buses[0].Units[1].Inquiry[0], 0x05);
    ASSERT_EQ(buses[1].Units.size(), 1u);
    EXPECT_EQ(buses[1].Units[0].Lun, 4);
    // Eight bytes cannot hold the inquiry data of four units, so the call must fail and not hand
    // back a cut list.
    std::vector<std::uint8_t> tiny(8);
    EXPECT_EQ(diskclass::control(diskClass(), kIoctlScsiGetInquiryData, {}, tiny), kStatusBufferTooSmall);
}

TEST_F(PortSideTest, RequestsCompleteOnThePortThreadAtDispatchLevel) {
    struct Seen {
        std::thread::id thread;
        Irql level = 0;
        KernelEvent done{EventKind::Notification, false};
    } seen;
    // The request refers to this block by pointer, so it has to stay alive until the completion
    // routine has run.
    ScsiRequestBlock srb;
    srb.Function = kSrbFunctionExecuteScsi;
    srb.CdbLength = 6;
    Irp* irp = allocateIrp(diskPdo->StackSize);
    IoStackLocation* next = nextStackLocation(irp);
    next->MajorFunction = kMajorScsi;
    next->Parameters.Scsi.Srb = &srb;
    // The routine frees the request itself and therefore returns the more-processing status, which
    // stops the completion from touching the freed request.
    setCompletionRoutine(irp, [](DeviceObject*, Irp* i, void* c) {
        auto* s = static_cast<Seen*>(c);
        s->thread = std::this_thread::get_id();
        s->level = currentIrql();
        freeIrp(i);
        // Signalled last: the test may return as soon as the wait ends, and Seen lives on its
        // stack.
        s->done.set();
        return kStatusMoreProcessingRequired;
    }, &seen);
    EXPECT_EQ(callDriver(diskPdo, irp), kStatusPending);
    seen.done.wait();
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    EXPECT_EQ(seen.level, kDispatchLevel);
    EXPECT_EQ(srb.SrbStatus, kSrbStatusSuccess);
}

TEST_F(PortSideTest, ARefusedRequestIsASelectionTimeOutAfterTheDelayAndFreezesTheQueue) {
    std::vector<std::uint8_t> data;
    // Two sectors starting at block 7, so 1024 bytes whose first byte is 7.
    ASSERT_EQ(diskclass::read(diskClass(), 7, 2, data).srbStatus, kSrbStatusSuccess);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(data.size(), 1024u);

    // A request block of its own straight to the unit, so that nobody releases the queue.
    auto send = [&](ScsiRequestBlock& srb) {
        Irp* irp = allocateIrp(diskPdo->StackSize);
        nextStackLocation(irp)->MajorFunction = kMajorScsi;
        nextStackLocation(irp)->Parameters.Scsi.Srb = &srb;
        return sendAndWait(diskPdo, irp).Status;
    };
    disk->mode = Mode::Refuse;
    const platform::Millis before = platform::tickCount();
    ScsiRequestBlock refused;
    refused.CdbLength = 6;
    EXPECT_EQ(send(refused), kStatusDeviceNotConnected);
    EXPECT_EQ(refused.SrbStatus, kSrbStatusSelectionTimeout | kSrbStatusQueueFrozen);
    // The delay passes on the manual clock, so the difference is exact and does not depend on how
    // fast the machine is.
    EXPECT_EQ(platform::tickCount() - before, kSelectionDelayMs);
    EXPECT_TRUE(side->frozen(diskPdo));

    // The next request waits in the frozen queue until the queue is released.
    disk->mode = Mode::Normal;
    // Taken before the reader starts, so a read that slips through the frozen queue would raise
    // the counter above it.
    const int executed = disk->executed;
    ClassScsiResult later;
    std::thread reader([&] {
        std::vector<std::uint8_t> d;
        later = diskclass::read(diskClass(), 3, 1, d);
    });
    while (true) {
        side->drain();
        if (disk->executed == executed && side->frozen(diskPdo)) break;
    }
    // A pause in real time, giving the reader thread a chance to queue its request before the
    // counter is compared again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    side->drain();
    EXPECT_EQ(disk->executed, executed);
    ScsiRequestBlock release;
    // A release passes through the frozen queue that holds back the read. It must come before the
    // join, because the reader returns only once its request has run.
    release.Function = kSrbFunctionReleaseQueue;
    EXPECT_EQ(send(release), kStatusSuccess);
    reader.join();
    EXPECT_EQ(later.srbStatus, kSrbStatusSuccess);
    EXPECT_FALSE(side->frozen(diskPdo));

    // The class driver lets go of the queue itself after its own request fails.
    disk->mode = Mode::Refuse;
    // The returned status still has the frozen bit, although the queue is already released when
    // the call comes back.
    EXPECT_EQ(diskclass::read(diskClass(), 0, 1, data).srbStatus, kSrbStatusSelectionTimeout | kSrbStatusQueueFrozen);
    EXPECT_FALSE(side->frozen(diskPdo));
}

TEST_F(PortSideTest, ACheckConditionCarriesItsSenseAndAShortTransferIsAnOverrun) {
    std::vector<std::uint8_t> data;
    disk->mode = Mode::Check;
    // Six zero bytes are TEST UNIT READY, a command without data. With the no-freeze flag the
    // status lacks the frozen bit and the queue stays open.
    ClassScsiResult r = diskclass::scsi(diskClass(), {0x00, 0, 0, 0, 0, 0}, nullptr, nullptr, kSrbFlagsNoQueueFreeze);
    EXPECT_EQ(r.srbStatus, kSrbStatusError | kSrbStatusAutosenseValid);
    EXPECT_EQ(r.scsiStatus, platform::kScsiCheckCondition);
    EXPECT_EQ(r.senseLength, diskclass::kClassSenseLength);
    EXPECT_EQ(r.sense[2], platform::kSenseUnitAttention);
    EXPECT_EQ(r.sense[12], 0x29);
    EXPECT_FALSE(side->frozen(diskPdo));

    disk->mode = Mode::Short;
    r = diskclass::read(diskClass(), 0, 4, data);
    EXPECT_EQ(srbStatusCode(r.srbStatus), kSrbStatusDataOverrun);
    // Half of the 2048 bytes asked for; the count is still reported although the status is an
    // overrun.
    EXPECT_EQ(r.transferred, 1024u);
}

TEST_F(PortSideTest, BusResetsAreRecordedAndRemovalCanBeMadeToFail) {
    std::vector<std::uint8_t> out;
    // The single input byte is the bus number, and it is what busResets() records.
    EXPECT_EQ(diskclass::control(diskClass(), kIoctlStorageResetBus, {1}, out), kStatusSuccess);
    EXPECT_EQ(side->busResets(), std::vector<std::uint8_t>{1});

    // The failure is used up by one removal. The first attempt is refused and leaves the class
    // device in place, the second goes through.
    side->failNextPnp(diskPdo, kMinorRemoveDevice, kStatusDeviceBusy);
    EXPECT_EQ(pnp.removeDevice(diskPdo), kStatusDeviceBusy);
    EXPECT_NE(diskClass(), nullptr);
    EXPECT_EQ(pnp.removeDevice(diskPdo), kStatusSuccess);
    EXPECT_EQ(diskClass(), nullptr);
    EXPECT_FALSE(side->claimed(diskPdo));
    // Added again, it is claimed again.
    pnp.addDevice(diskPdo);
    EXPECT_TRUE(side->claimed(diskPdo));
}

TEST_F(PortSideTest, APassThroughCarriesItsDataAndSenseInOneBuffer) {
    // One buffer holds the header, then 32 bytes of sense, then 512 bytes of data. Both offsets in
    // the header count from the start of the buffer.
    std::vector<std::uint8_t> buffer(sizeof(ScsiPassThroughHeader) + 32 + 512, 0);
    ScsiPassThroughHeader h;
    h.CdbLength = 10;
    // 0x28 is READ(10): byte 5 is the low byte of the block address and byte 8 that of the sector
    // count, so this reads one sector from block 9.
    h.Cdb[0] = 0x28;
    h.Cdb[5] = 9;
    h.Cdb[8] = 1;
    h.DataIn = kPassThroughDataIn;
    h.DataTransferLength = 512;
    h.SenseInfoLength = 32;
    h.SenseInfoOffset = sizeof h;
    h.DataBufferOffset = sizeof h + 32;
    std::memcpy(buffer.data(), &h, sizeof h);
    std::uint32_t returned = 0;
    ASSERT_EQ(diskclass::control(diskClass(), kIoctlScsiPassThrough, buffer, buffer, &returned), kStatusSuccess);
    EXPECT_EQ(returned, buffer.size());
    EXPECT_EQ(buffer[h.DataBufferOffset], 9);

    disk->mode = Mode::Check;
    // The first call wrote its results over the header, so the request is put back before the
    // buffer is used again.
    std::memcpy(buffer.data(), &h, sizeof h);
    // The control call succeeds although the unit reports a check condition; the SCSI status is
    // found in the returned header.
    ASSERT_EQ(diskclass::control(diskClass(), kIoctlScsiPassThrough, buffer, buffer, &returned), kStatusSuccess);
    std::memcpy(&h, buffer.data(), sizeof h);
    EXPECT_EQ(h.ScsiStatus, platform::kScsiCheckCondition);
    EXPECT_EQ(h.SenseInfoLength, 32);
    EXPECT_EQ(buffer[sizeof h + 2], platform::kSenseUnitAttention);
    EXPECT_FALSE(side->frozen(diskPdo));

    // Offsets outside the buffer are refused before anything runs.
    h.DataBufferOffset = 4000;
    h.DataTransferLength = 512;
    std::memcpy(buffer.data(), &h, sizeof h);
    EXPECT_EQ(diskclass::control(diskClass(), kIoctlScsiPassThrough, buffer, buffer), kStatusInvalidParameter);
}

TEST_F(PortSideTest, ASurpriseRemovalTakesTheWholeStack) {
    EXPECT_EQ(pnp.removeDevice(diskPdo, true), kStatusSuccess);
    EXPECT_EQ(diskClass(), nullptr);
    // Only the unit's own device is left once the class device is gone.
    EXPECT_EQ(stackOf(diskPdo).size(), 1u);
    EXPECT_EQ(irpsLive(), 0u);
}
