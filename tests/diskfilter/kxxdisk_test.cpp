// Kxxdisk in the kernel host: its settings, devices and messages, and the LUN records it
// builds over the multipath disks of kxsim (a process serving both host ports) and over
// units of other kinds in this process.
#include <gtest/gtest.h>
#include <cstring>
#include <set>

#include "diskfilter/kxxdisk.h"
#include "diskfilter/messages.h"
#include "platform/diskstack/disk_class.h"
#include "platform/eventlog/eventlog.h"
#include "platform/kernel/services.h"
#include "platform/kernel/user_io.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "tests/diskfilter/filter_fixture.h"
#include "tests/support/attached_port.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"
#include "tools/kxkernel/kernel_host.h"

using namespace kernel;
using kxxdisk::driverState;
using namespace kxtest;


// Values outside a setting's range are moved to its nearest limit, not replaced by a default or
// refused. The test also checks that loading logs one start message and that both control devices
// can be opened by name from user mode.
TEST_F(HostTest, SettingsAreReadWithTheirLimits) {
    struct Case {
        const char* name;
        std::uint32_t set, expected;
        std::uint32_t kxxdisk::Settings::*field;
    };
    // RetryDefault 10 rises to its floor of 32 and TimeQuantum 30 to 60, MaximumLuns 100 is cut to
    // 64, and ThrashThreshold 9 is kept as written.
    const Case cases[] = {{"RetryDefault", 10, 32, &kxxdisk::Settings::RetryDefault},
                          {"TimeQuantum", 30, 60, &kxxdisk::Settings::TimeQuantum},
                          {"MaximumLuns", 100, 64, &kxxdisk::Settings::MaximumLuns},
                          {"ThrashThreshold", 9, 9, &kxxdisk::Settings::ThrashThreshold}};
    for (const auto& c : cases) setPathSetting(c.name, c.set);
    start();
    for (const auto& c : cases) EXPECT_EQ(driverState().settings.*c.field, c.expected) << c.name;
    auto started = entries(kxxdisk::kMsgDriverStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].text, "The Driver has been started successfully.\r\n");
    EXPECT_TRUE(UserHandle::open("\\\\.\\tavrelioctlaccess"));
    EXPECT_TRUE(UserHandle::open("\\\\.\\KXMDISKSERVICE"));
}

// The other side of the limits: 40 is above the floor of 32 and stays, while 0 LUNs rises to 1.
TEST_F(HostTest, RetryDefaultAboveItsFloorAndMaximumLunsZero) {
    setPathSetting("RetryDefault", 40);
    setPathSetting("MaximumLuns", 0);
    start();
    EXPECT_EQ(driverState().settings.RetryDefault, 40u);
    EXPECT_EQ(driverState().settings.MaximumLuns, 1u);
}

// Two host ports times two controller targets give four ways to each of LUNs 1 to 5. The driver
// must fold the four into one shared record, so five records stand for twenty paths.
TEST_F(HostTest, TwoHostPortsMakeOneRecordPerLunWithASlotPerPortAndController) {
    Kxsim sim;
    setPathSetting("VerboseEventLogging", 1);
    start();
    // Checked with ASSERT because the next line indexes both ports.
    ASSERT_EQ(host->ports().size(), 2u);
    const int portA = host->ports()[0]->portNumber(), portB = host->ports()[1]->portNumber();
    std::set<kxxdisk::LUN_INFO*> luns;
    for (int lun = 1; lun <= 5; ++lun) {
        kxxdisk::LUN_INFO* record = nullptr;
        for (kxxdisk::PORT_INFO* p = driverState().Ports; p; p = p->Next)
            for (int target = 0; target < 2; ++target) {
                // The table is looked up by bus, target and LUN on each port. The four entries for
                // one LUN must hold the same pointer; the first one found is what the others are
                // compared with.
                kxxdisk::LUN_INFO* l = p->LunTable[kxxdisk::lunTableIndex(0, target, lun)];
                ASSERT_NE(l, nullptr);
                if (!record) record = l;
                EXPECT_EQ(l, record) << "port " << p->PortNumber << " target " << target;
            }
        luns.insert(record);
        EXPECT_EQ(record->B, 0x0F);
        // D2 and D4 are online to the second controller: its paths are the preferred set.
        const bool second = lun == 2 || lun == 4;
        // The low 16 bits of a path word hold the target shifted left by 8, so 0x0100 is target 1,
        // the second controller, and 0 is target 0.
        const std::uint32_t want = second ? 0x000100u : 0;
        for (int s = 0; s < 4; ++s) {
            if (record->F & (1 << s)) {
                EXPECT_EQ(record->Paths[static_cast<std::size_t>(s)].PhysicalPath & 0xFFFF, want);
            }
        }
        EXPECT_EQ(__builtin_popcount(record->F), 2);
        EXPECT_TRUE(record->A & record->F);
        // Collected in a set because the order of the slots does not matter here. Four different
        // words also prove that no path took two slots. With a port number of 2, for example,
        // target 1 gives 0x02000100; the LUN number is not part of the word.
        std::set<std::uint32_t> words;
        for (int s = 0; s < 4; ++s) words.insert(record->Paths[static_cast<std::size_t>(s)].PhysicalPath);
        EXPECT_EQ(words, (std::set<std::uint32_t>{std::uint32_t(portA) << 24, std::uint32_t(portA) << 24 | 0x100,
                                                  std::uint32_t(portB) << 24, std::uint32_t(portB) << 24 | 0x100}));
    }
    EXPECT_EQ(luns.size(), 5u);
    auto subsystem = entries(kxxdisk::kMsgSubsystemConfigured);
    ASSERT_EQ(subsystem.size(), 1u);
    // "Subsystem ID " is 13 characters long and the identifier 16, so the closing full stop must
    // come exactly 29 characters after the start of the phrase.
    EXPECT_EQ(subsystem[0].text.find("Subsystem ID ") + 13 + 16, subsystem[0].text.find(".\r\n"));
    auto configured = entries(kxxdisk::kMsgLunConfigured);
    ASSERT_EQ(configured.size(), 5u);
    EXPECT_NE(configured[0].text.find("LUN ID 60001FE100013F000009123000010001."), std::string::npos) << configured[0].text;

    // Reads reach the disks through the stacks.
    std::vector<std::uint8_t> data;
    for (DeviceObject* disk : host->disks())
        if (diskclass::read(disk, 0, 1, data).srbStatus == kSrbStatusSuccess) return;
    ADD_FAILURE() << "no disk could be read";
}

// Follows one LUN's record while its four paths are removed and one returns. The raw pointer `lun`
// is used throughout, so the record must stay readable even while it is marked free.
TEST_F(HostTest, PathsLeaveAndComeBack) {
    Kxsim sim;
    start();
    kernel::PortSide* a = host->ports()[0];
    kernel::PortSide* b = host->ports()[1];
    DeviceObject* aFirst = a->units()[1];   // 0:0:1 on port A
    DeviceObject* bFirst = b->units()[1];   // 0:0:1 on port B
    kxxdisk::LUN_INFO* lun = filterAbove(aFirst)->LunInfo;
    ASSERT_NE(lun, nullptr);
    const std::uint8_t primaryPort = lun->PrimaryPort;
    // The removal below is meant to hit the primary path, so the test first makes sure that the
    // primary is on port A.
    ASSERT_EQ(primaryPort, a->portNumber());

    // The primary path goes: its slot is retired, the primary passes on.
    ASSERT_EQ(host->pnp().removeDevice(aFirst), kStatusSuccess);
    EXPECT_EQ(filterAbove(aFirst), nullptr);
    EXPECT_EQ(lun->B, 0x0E);
    EXPECT_EQ(lun->C & 1, 1);
    EXPECT_EQ(lun->E & 1, 1);
    // A retired slot keeps its path but loses its filter. It is therefore not empty, which lets a
    // returning path find its old place.
    EXPECT_FALSE(lun->Paths[0].empty());
    EXPECT_EQ(lun->Paths[0].Filter, nullptr);
    EXPECT_EQ(lun->State, 0);
    EXPECT_NE(lun->PrimaryFilter, nullptr);
    // The primary passes to target 1, and the record stays in use with State 0.
    EXPECT_EQ(lun->PrimaryTarget, 1);
    kxxdisk::PORT_INFO* portA = driverState().Ports;
    // Only the removed path's table entry is cleared; the entry for target 1 on the same port
    // still leads to the record.
    EXPECT_EQ(portA->LunTable[kxxdisk::lunTableIndex(0, 0, 1)], nullptr);
    EXPECT_EQ(portA->LunTable[kxxdisk::lunTableIndex(0, 1, 1)], lun);

    // The other paths go too: the record goes free with its last.
    for (DeviceObject* d : {a->units()[7], bFirst, b->units()[7]}) ASSERT_EQ(host->pnp().removeDevice(d), kStatusSuccess);
    EXPECT_EQ(lun->State, 1);

    // One comes back: the same record restarts with it as primary.
    host->pnp().addDevice(bFirst);
    EXPECT_EQ(filterAbove(bFirst)->LunInfo, lun);
    EXPECT_EQ(lun->State, 0);
    EXPECT_EQ(lun->PrimaryPort, b->portNumber());
    EXPECT_EQ(lun->B, 0x01);
    EXPECT_EQ(lun->Paths[1].empty(), true);
}

// Here the removed path is not the primary and the other three stay, so the record remains in use.
// The returning path must get its former slot and must not take over as primary.
TEST_F(HostTest, ARetiredPathTakesItsSlotBackAndThePrimaryStays) {
    Kxsim sim;
    start();
    kernel::PortSide* b = host->ports()[1];
    DeviceObject* bFirst = b->units()[1];
    kxxdisk::LUN_INFO* lun = filterAbove(bFirst)->LunInfo;
    // The slot has to be found before the removal, because it is recognised by the filter that the
    // removal takes away. The -1 for "not found" is caught by the ASSERT before it is used as an
    // index.
    const int slot = [&] {
        for (int s = 0; s < 8; ++s)
            if (lun->Paths[static_cast<std::size_t>(s)].Filter == filterAbove(bFirst)) return s;
        return -1;
    }();
    ASSERT_GE(slot, 0);
    auto* primary = lun->PrimaryFilter;
    ASSERT_EQ(host->pnp().removeDevice(bFirst), kStatusSuccess);
    EXPECT_EQ(lun->Paths[static_cast<std::size_t>(slot)].Filter, nullptr);
    host->pnp().addDevice(bFirst);
    // filterAbove is asked again here because the path has a new filter after its return; a
    // pointer kept from before the removal could not be compared.
    EXPECT_EQ(lun->Paths[static_cast<std::size_t>(slot)].Filter, filterAbove(bFirst));
    EXPECT_EQ(lun->PrimaryFilter, primary);
    EXPECT_EQ(lun->B, 0x0F);
    EXPECT_EQ(lun->C | lun->E, 0);
}

// Seven units that differ in one respect each, at targets 1 to 7, so units[n] is the unit at
// target n + 1. They separate three outcomes: a filter with path slots, a filter on a single path,
// and no filter.
TEST_F(HostTest, RecognitionDecidesWhichDisksGetAFilter) {
    auto port = std::make_shared<platform::ScsiVirtualPort>();
    port->addUnit({0, 1, 0}, std::make_shared<Unit>(arrayInquiry("qtv     kxr59")));
    port->addUnit({0, 2, 0}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59", 0x60)));
    port->addUnit({0, 3, 0}, std::make_shared<Unit>(arrayInquiry("OTHER   DISK")));
    port->addUnit({0, 4, 0}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59", 0x05)));
    port->addUnit({0, 5, 0}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59", 0x00, 0x00)));
    auto kind2 = arrayInquiry("QTV     KXM48");
    // This product's identity comes from two text fields in the inquiry, read as hexadecimal
    // digits: "0000000045" at byte 48 becomes word 1, 0x45, and "0000000123" at byte 38 becomes
    // word 2, 0x123. The bytes at 133 and 137 that arrayInquiry fills do not count for it.
    std::memcpy(kind2.data() + 38, "0000000123", 10);
    std::memcpy(kind2.data() + 48, "0000000045", 10);
    port->addUnit({0, 6, 0}, std::make_shared<Unit>(kind2));
    // The plain inquiry succeeds and names a known product; only the identification page is
    // refused.
    port->addUnit({0, 7, 0}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59"), true));
    kxtest::attachScsiPort(port);
    start();
    auto units = host->ports()[0]->units();
    ASSERT_EQ(units.size(), 7u);
    EXPECT_NE(filterAbove(units[0]), nullptr);                    // letter case ignored
    EXPECT_EQ(filterAbove(units[1]), nullptr);                    // qualifier 3
    EXPECT_EQ(filterAbove(units[2]), nullptr);                    // another vendor
    EXPECT_NE(host->pnp().diskOf(units[2]), nullptr);             // its stack is built without
    // Called directly to see the status. Another vendor's disk is turned down with an error, but
    // the CD-ROM gives success without a filter, so success alone does not mean that a filter was
    // made.
    EXPECT_EQ(kxxdisk::AddFilterDevice(driverState().Driver, units[2]), kStatusNoSuchDevice);
    EXPECT_EQ(kxxdisk::AddFilterDevice(driverState().Driver, units[3]), kStatusSuccess);  // CD-ROM
    EXPECT_EQ(filterAbove(units[3]), nullptr);
    auto* single = filterAbove(units[4]);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->LunInfo->B, 0);                             // single-path: no slot
    EXPECT_EQ(single->LunInfo->State, 0);
    auto* k2 = filterAbove(units[5]);
    ASSERT_NE(k2, nullptr);
    EXPECT_EQ(k2->LunInfo->Subsystem->IdentityWord1, 0x45u);
    EXPECT_EQ(k2->LunInfo->Subsystem->IdentityWord2, 0x123u);
    EXPECT_EQ(filterAbove(units[6]), nullptr);                    // the page could not be read
    auto failed = entries(kxxdisk::kMsgIdentificationFailed);
    ASSERT_EQ(failed.size(), 1u);
    // The dump's first word names the unit: the port in the top byte and target 7 shifted left by
    // 8, 0x0700.
    EXPECT_EQ(dumpWord(failed[0], 0), std::uint32_t(host->ports()[0]->portNumber()) << 24 | 0x0700);
}

// The two limits end differently. The ninth path keeps its filter but gets no LUN record, whereas
// the unit with too high a LUN gets no filter at all. Each leaves one log entry.
TEST_F(HostTest, LimitsOfTheRecords) {
    auto port = std::make_shared<platform::ScsiVirtualPort>();
    // Nine paths to one LUN (one identity), and a LUN above MaximumLuns.
    for (int t = 0; t < 9; ++t) port->addUnit({0, t, 1}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59")));
    port->addUnit({0, 9, 8}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59")));
    kxtest::attachScsiPort(port);
    start();
    auto units = host->ports()[0]->units();
    ASSERT_EQ(units.size(), 10u);
    kxxdisk::LUN_INFO* lun = filterAbove(units[0])->LunInfo;
    EXPECT_EQ(lun->B, 0xFF);
    auto* ninth = filterAbove(units[8]);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(ninth->LunInfo, nullptr);
    auto many = entries(kxxdisk::kMsgTooManyPaths);
    ASSERT_EQ(many.size(), 1u);
    EXPECT_NE(many[0].text.find("more than eight paths to LUN ID "), std::string::npos);
    EXPECT_EQ(filterAbove(units[9]), nullptr);
    auto above = entries(kxxdisk::kMsgLunAboveMaximum);
    ASSERT_EQ(above.size(), 1u);
    // Target 9 gives 0x0900; the LUN number 8, the reason for the refusal, does not appear in this
    // word.
    EXPECT_EQ(dumpWord(above[0], 0), std::uint32_t(host->ports()[0]->portNumber()) << 24 | 0x0900);
}

TEST_F(HostTest, FailedLunRecordAllocationsAreLogged) {
    auto port = std::make_shared<platform::ScsiVirtualPort>();
    port->addUnit({0, 1, 0}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59")));
    kxtest::attachScsiPort(port);
    // Has to come before start(), since the record is allocated while the units are added. The
    // size given is that of a LUN record, the allocation this test is about.
    injectPoolFailures(kxxdisk::kPoolTag, 5, sizeof(kxxdisk::LUN_INFO));
    start();
    // Without a record the unit is left without a filter, and the one log entry carries the
    // allocation site in its first dump word.
    EXPECT_EQ(filterAbove(host->ports()[0]->units()[0]), nullptr);
    auto failed = entries(kxxdisk::kMsgAllocationFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(dumpWord(failed[0], 0), kxxdisk::kSiteLunInfo);
}

TEST_F(HostTest, DeviceControlsRemovalAndPaging) {
    auto port = std::make_shared<platform::ScsiVirtualPort>();
    port->addUnit({0, 1, 0}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59")));
    kxtest::attachScsiPort(port);
    start();
    DeviceObject* unit = host->ports()[0]->units()[0];
    DeviceObject* disk = host->pnp().diskOf(unit);
    ASSERT_NE(filterAbove(unit), nullptr);
    std::vector<std::uint8_t> out(64), in20(20), in28(28);
    // The request begins with a 28-byte header whose first field is its own length. Twenty bytes
    // cannot hold it, 28 bytes that claim a length of 24 have the wrong revision, and a correct
    // header is passed down to the port.
    EXPECT_EQ(diskclass::control(disk, kIoctlScsiMiniport, in20, out), kStatusInvalidParameter);
    in28[0] = 24;
    EXPECT_EQ(diskclass::control(disk, kIoctlScsiMiniport, in28, out), kStatusRevisionMismatch);
    in28[0] = 28;
    EXPECT_EQ(diskclass::control(disk, kIoctlScsiMiniport, in28, out), kStatusInvalidDeviceRequest);  // the port's answer

    // The access and service devices take no SCSI requests.
    for (DeviceObject* d : {driverState().AccessDevice, driverState().ServiceDevice}) {
        ScsiRequestBlock srb;
        EXPECT_EQ(sendDeviceControlAndWait(kIoctlScsiExecuteNone, d, nullptr, 0, nullptr, 0, true), kStatusInvalidDeviceRequest);
        EXPECT_EQ(sendDeviceControlAndWait(kIoctlScsiGetAddress, d, nullptr, 0, out.data(), 8), kStatusInvalidDeviceRequest);
        (void)srb;
    }

    // Paging: the first paging file clears the pageable mark, the last one sets it.
    DeviceObject* filter = filterAbove(unit)->OwnDevice;
    EXPECT_EQ(host->pnp().pagingNotification(unit, true), kStatusSuccess);
    EXPECT_EQ(filterAbove(unit)->PagingCount, 1u);
    EXPECT_EQ(filter->Flags & kDoPowerPageable, 0u);
    // The port fails the next usage notification. The filter's count and flag must stay as they
    // were, so they may change only once the lower driver has succeeded.
    host->ports()[0]->failNextPnp(unit, kMinorDeviceUsageNotification, kStatusDeviceBusy);
    EXPECT_EQ(host->pnp().pagingNotification(unit, false), kStatusDeviceBusy);
    EXPECT_EQ(filterAbove(unit)->PagingCount, 1u);
    EXPECT_EQ(filter->Flags & kDoPowerPageable, 0u);
    // The prepared failure is used up, so the same notification now goes through and the count
    // falls from 1 to 0.
    EXPECT_EQ(host->pnp().pagingNotification(unit, false), kStatusSuccess);
    EXPECT_EQ(filterAbove(unit)->PagingCount, 0u);
    EXPECT_NE(filter->Flags & kDoPowerPageable, 0u);

    // A removal that fails below keeps the filter; the class driver's REMOVE_DEVICE before it
    // has marked the single-path LUN's record free.
    host->ports()[0]->failNextPnp(unit, kMinorRemoveDevice, kStatusDeviceBusy);
    EXPECT_EQ(host->pnp().removeDevice(unit), kStatusDeviceBusy);
    ASSERT_NE(filterAbove(unit), nullptr);
    ASSERT_NE(filterAbove(unit)->LunInfo, nullptr);
    EXPECT_EQ(filterAbove(unit)->LunInfo->State, 1);
    // The second attempt succeeds below, and only then does the filter leave the stack.
    EXPECT_EQ(host->pnp().removeDevice(unit), kStatusSuccess);
    EXPECT_EQ(filterAbove(unit), nullptr);
}

// There is room for 16 subsystems. The seventeenth still gets a filter and a record, but one
// without a subsystem, so its disk remains usable on its one path and the shortage is logged once.
TEST_F(HostTest, WithNoSubsystemEntryLeftALunRunsOnItsSinglePath) {
    auto port = std::make_shared<platform::ScsiVirtualPort>();
    for (int t = 0; t < 17; ++t) {
        auto inquiry = arrayInquiry("QTV     KXR59");
        // Identity bytes 0x40 to 0x50 make 17 subsystems. The units' identification pages are
        // identical, so it is the subsystem that keeps their LUN records apart.
        inquiry[137] = static_cast<std::uint8_t>(0x40 + t);  // a subsystem of its own each
        port->addUnit({0, t, 0}, std::make_shared<Unit>(inquiry));
    }
    kxtest::attachScsiPort(port);
    start();
    auto units = host->ports()[0]->units();
    ASSERT_EQ(units.size(), 17u);
    for (int t = 0; t < 16; ++t) EXPECT_EQ(filterAbove(units[static_cast<std::size_t>(t)])->LunInfo->B, 1) << t;
    auto* last = filterAbove(units[16]);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last->LunInfo, nullptr);
    EXPECT_EQ(last->LunInfo->B, 0);
    EXPECT_EQ(last->LunInfo->Subsystem, nullptr);
    auto full = entries(kxxdisk::kMsgNoLunInfo);
    ASSERT_EQ(full.size(), 1u);
    // The shift binds tighter than the or: target 16 gives 0x1000 below the port's byte.
    EXPECT_EQ(dumpWord(full[0], 0), std::uint32_t(host->ports()[0]->portNumber()) << 24 | 16u << 8);
}

// The same fallback one level down: the subsystem has an entry, but its 64 LUN entries are used
// up. Index 63 is the last unit to get one, and index 64 runs on its single path.
TEST_F(HostTest, WithNoLunEntryLeftInItsSubsystemALunRunsOnItsSinglePath) {
    auto port = std::make_shared<platform::ScsiVirtualPort>();
    // 65 LUNs of one subsystem, each of its own identity.
    for (int t = 0; t < 65; ++t)
        port->addUnit({0, t, 0}, std::make_shared<Unit>(arrayInquiry("QTV     KXR59"), false, static_cast<std::uint8_t>(t)));
    kxtest::attachScsiPort(port);
    start();
    auto units = host->ports()[0]->units();
    ASSERT_EQ(units.size(), 65u);
    EXPECT_EQ(filterAbove(units[63])->LunInfo->B, 1);
    auto* last = filterAbove(units[64]);
    ASSERT_NE(last->LunInfo, nullptr);
    EXPECT_EQ(last->LunInfo->B, 0);
    auto full = entries(kxxdisk::kMsgNoLunInfo);
    ASSERT_EQ(full.size(), 1u);
    // The same message as for a missing subsystem entry, here naming target 64, which is 0x4000.
    EXPECT_EQ(dumpWord(full[0], 0), std::uint32_t(host->ports()[0]->portNumber()) << 24 | 64u << 8);
}
