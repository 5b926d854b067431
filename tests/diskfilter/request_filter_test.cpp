// Kxxdisk's request filter, path changes and disk event interface in the kernel host: the
// units of a scripted port show what reaches the port; the multipath disks of an emulated
// pair in this process fail over when a controller goes down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "diskfilter/kxxdisk.h"
#include "diskfilter/messages.h"
#include "platform/diskstack/disk_class.h"
#include "platform/kernel/user_io.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/multipath/multipath_disks.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/diskfilter/filter_fixture.h"
#include "tests/support/attached_port.h"

using namespace kernel;
using namespace kxtest;
using kxxdisk::driverState;

namespace {

// What this thread looks at while the driver works on another: read under its lock.
bool readPending() {
    // QueueLock guards PendingRead, which the thread issuing the read sets. The answer can be out
    // of date once the lock is released, so callers use it only to spin until a read has arrived.
    auto& g = driverState();
    const Irql old = g.QueueLock.acquire();
    const bool pending = g.PendingRead != nullptr;
    g.QueueLock.release(old);
    return pending;
}
// HeldRequests is guarded by the LUN's own lock, not the driver-wide QueueLock. The IRQL that
// acquire() returns has to go back to release(), so it is kept across the list check.
bool holdsRequests(kxxdisk::LUN_INFO* lun) {
    const Irql old = lun->Lock.acquire();
    const bool held = !isListEmpty(lun->HeldRequests);
    lun->Lock.release(old);
    return held;
}

// A port whose units answer inquiries from their bytes (the identification page from their
// LUN number, so the paths of one LUN share it) and everything else from a script,
// recording what reaches it.
class ScriptedPort : public PortBackend {
public:
    // A copy by value of what a request looked like on arrival. The request block belongs to its
    // sender and is changed by the answer and by retries, so a pointer to it would show later
    // values.
    struct Seen {
        std::uint8_t target = 0, lun = 0, cdb0 = 0, queueAction = 0, senseLength = 0;
        std::uint32_t flags = 0, length = 0;
    };
    // Tests fill this before start(), because enumerate() hands out a copy; a unit's index here is
    // what the fixture's unit(), disk() and lunOf() take.
    std::vector<PortUnitInfo> units;
    // May stay empty, in which case everything but an inquiry succeeds. It runs on whatever thread
    // calls execute(), so variables it captures by reference are shared with that thread.
    std::function<void(const PortUnitInfo&, ScsiRequestBlock&)> answer;

    std::vector<PortUnitInfo> enumerate() override { return units; }
    // Inquiries are answered and returned from before the recording step, so those sent while the
    // host starts never show in seen(). That is why tests can expect exact counts of their own
    // commands.
    void execute(const PortUnitInfo& u, ScsiRequestBlock& srb) override {
        auto* data = static_cast<std::uint8_t*>(srb.DataBuffer);
        if (srb.Cdb[0] == 0x12) {
            std::vector<std::uint8_t> d = u.inquiry;
            // Bit 0 of the second CDB byte asks for a vital product data page. Whatever page code
            // is named, page 83h comes back. Its bytes 8 to 23 count up from lun * 16 + 8, so LUN
            // 1 gives 18h to 27h and LUN 2 gives 28h to 37h. The target plays no part in them.
            if (srb.Cdb[1] & 1) {
                d.assign(24, 0);
                d[1] = 0x83;
                for (int i = 8; i < 24; ++i) d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u.lun * 16 + i);
            }
            // The copy is cut to the caller's buffer, and the transfer length is then lowered to
            // what was really given. A 24-byte page asked for with 4 bytes of room yields 4 bytes
            // and a length of 4.
            const std::size_t n = std::min<std::size_t>(d.size(), srb.DataTransferLength);
            std::memcpy(data, d.data(), n);
            srb.DataTransferLength = static_cast<std::uint32_t>(n);
            srb.SrbStatus = kSrbStatusSuccess;
            return;
        }
        {
            // The lock covers the recording alone and is dropped before the script runs, so a
            // script that sleeps doesn't block seen() on another thread. Recording first also
            // means the length kept is the one requested, not the one the script leaves behind.
            std::lock_guard g(m_);
            seen_.push_back({u.target, u.lun, srb.Cdb[0], srb.QueueAction, srb.SenseInfoBufferLength, srb.SrbFlags,
                             srb.DataTransferLength});
        }
        // Success is set before the script runs, so a script only touches requests it wants to
        // fail; one that returns without writing anything has let the request succeed.
        srb.SrbStatus = kSrbStatusSuccess;
        if (answer) answer(u, srb);
    }
    // Returns a copy taken under the lock, so a test can index it freely while requests are still
    // arriving.
    std::vector<Seen> seen() {
        std::lock_guard g(m_);
        return seen_;
    }

private:
    std::mutex m_;
    std::vector<Seen> seen_;
};

// A preferred unit sets the bit numbered by its LUN in the inquiry data: LUN 1 gives 1 << 1 = 02h.
// Without multipath the 20h flag is left out, which the single-path tests use.
PortUnitInfo arrayUnit(std::uint8_t target, std::uint8_t lun, const std::string& serial, bool preferred,
                       bool multipath = true) {
    return {0, target, lun,
            arrayInquiry("QTV     KXR59", 0x00, multipath ? 0x20 : 0x00,
                         preferred ? static_cast<std::uint8_t>(1u << lun) : 0, serial)};
}

// Ends a request with CHECK CONDITION (SCSI status 02h) and no data moved. The autosense flag
// tells the receiver that the sense buffer is filled. No more is copied than the buffer holds, and
// bytes past the copied sense keep their old content. The request must carry a sense buffer.
void checkCondition(ScsiRequestBlock& srb, std::vector<std::uint8_t> sense) {
    srb.SrbStatus = kSrbStatusError | kSrbStatusAutosenseValid;
    srb.ScsiStatus = 0x02;
    srb.DataTransferLength = 0;
    std::memcpy(srb.SenseInfoBuffer, sense.data(), std::min<std::size_t>(sense.size(), srb.SenseInfoBufferLength));
}

// Fixed-format sense (70h) of 18 bytes. Byte 7 counts the bytes after it: the default 10 gives 8 +
// 10 = 18 and covers everything, while 4 ends at byte 11, before ASC at 12 and ASCQ at 13. The
// vector stays 18 bytes long either way, so only the count tells the two apart.
std::vector<std::uint8_t> fixedSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq, std::uint8_t extra = 10) {
    std::vector<std::uint8_t> s(18, 0);
    s[0] = 0x70;
    s[2] = key;
    s[7] = extra;
    s[12] = asc;
    s[13] = ascq;
    return s;
}

// Shared set-up for both kinds of test: a host with the driver loaded, on top of either the
// scripted port or the ports a derived fixture attached. A test describes its units, settings and
// answers first and calls start() last, since the host enumerates during start().
struct FilterTest : ::testing::Test {
    ManualClockScope clock;
    std::shared_ptr<ScriptedPort> port = std::make_shared<ScriptedPort>();
    std::unique_ptr<kxkernel::KernelHost> host;

    void SetUp() override { setenv("KX_SCSI_SG", "off", 1); }
    // The host goes here and not with the members: a derived fixture's members are destroyed
    // before those of this class, so the emulated pair and its port fronts would otherwise be
    // released while the host still exists.
    void TearDown() override { host.reset(); }
    // The driver is loaded before any port or unit is added, so it is present when the units
    // appear and can put its filter above them. With false the scripted port is left out and only
    // ports found by addScsiPorts() are used.
    void start(bool scriptedPort = true) {
        host = std::make_unique<kxkernel::KernelHost>();
        std::string error;
        ASSERT_TRUE(host->loadDriver("Kxxdisk", error)) << error;
        if (scriptedPort) host->addPort(port);
        host->addScsiPorts();
        host->addAllUnits();
    }
    // The index is the position in the port's list of units, not a target or LUN number. disk()
    // goes from there to the disk class device that requests are sent to, and lunOf() to the
    // record of the filter in between. Paths of one LUN yield the same record.
    DeviceObject* unit(std::size_t i, std::size_t portIndex = 0) { return host->ports()[portIndex]->units()[i]; }
    DeviceObject* disk(std::size_t i, std::size_t portIndex = 0) { return host->pnp().diskOf(unit(i, portIndex)); }
    kxxdisk::LUN_INFO* lunOf(std::size_t i, std::size_t portIndex = 0) {
        return filterAbove(unit(i, portIndex))->LunInfo;
    }
};

}  // namespace

TEST_F(FilterTest, AReadGoesDownItsPathTaggedWithTheEnlargedSenseBuffer) {
    port->units = {arrayUnit(0, 1, "SN0000000A", true), arrayUnit(1, 1, "SN0000000B", false)};
    // Only TEST UNIT READY (opcode 00h) fails, with a unit attention; the read before it succeeds,
    // so one script serves both halves of the test.
    port->answer = [](const PortUnitInfo&, ScsiRequestBlock& srb) {
        if (srb.Cdb[0] == 0x00) checkCondition(srb, fixedSense(0x06, 0x29, 0x02));
    };
    const std::size_t earlier = poolAllocationsLive(kxxdisk::kPoolTag);  // records of earlier hosts in this process
    start();
    ASSERT_EQ(lunOf(0), lunOf(1));
    // The class driver's request of the second unit goes down the LUN's preferred path.
    std::vector<std::uint8_t> data;
    // READ(10) from block 0 with a count of 1 in bytes 7 and 8, which matches the 512-byte buffer.
    std::vector<std::uint8_t> cdb = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    data.assign(512, 0);
    ClassScsiResult r = diskclass::scsi(disk(1), cdb, &data, nullptr, kSrbFlagsDisableDisconnect | kSrbFlagsDisableSynchTransfer);
    EXPECT_EQ(r.srbStatus, kSrbStatusSuccess);
    auto seen = port->seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, 0);
    // The mask 0Eh takes in the two disable flags passed above as well as the queue action flag.
    // Equality therefore proves two things: the filter cleared what the class driver had set, and
    // it turned tagging on.
    EXPECT_EQ(seen[0].flags & 0x0E, kSrbFlagsQueueActionEnable);
    EXPECT_EQ(seen[0].queueAction, kQueueActionSimpleTag);
    // The port sees a 240-byte sense buffer of the filter's, not the class driver's own. The check
    // of r.senseLength below shows that this swap is undone before the request completes.
    EXPECT_EQ(seen[0].senseLength, 240);
    // The class driver's own sense buffer gets the sense bytes, its length back.
    r = diskclass::scsi(disk(1), {0x00, 0, 0, 0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(r.senseLength, diskclass::kClassSenseLength);
    EXPECT_EQ(r.sense[2], 0x06);
    EXPECT_EQ(r.sense[12], 0x29);
    EXPECT_EQ(r.sense[13], 0x02);
    // The error froze the preferred path's queue, which is the first unit's: the filter
    // releases it with a request of its own, which the port serves after the answer.
    host->ports()[0]->drain();
    // Checked only after drain(), because the release is a separate request that may still be
    // queued when the failed command returns to its caller.
    EXPECT_FALSE(host->ports()[0]->frozen(unit(0)));
    EXPECT_EQ(poolAllocationsLive(kxxdisk::kPoolTag) - earlier, 2u);  // port record and LUN record; nothing per request
}

TEST_F(FilterTest, LoadDistributionTakesTurnsOverTheActivePaths) {
    // Written before start(), so the setting is in place when the driver loads and builds its LUN
    // record.
    setPathSetting("LoadDistributionDefault", 1);
    // Both units report the same serial number and the preferred bit, and differ in target alone,
    // so the target recorded for a read tells which path it took.
    port->units = {arrayUnit(0, 1, "SN0000000A", true), arrayUnit(1, 1, "SN0000000A", true)};
    start();
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 4; ++i) diskclass::read(disk(0), 0, 1, data);
    auto seen = port->seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ((std::vector<int>{seen[0].target, seen[1].target, seen[2].target, seen[3].target}),
              (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(FilterTest, WithoutLoadDistributionReadsStayOnOnePath) {
    port->units = {arrayUnit(0, 1, "SN0000000A", true), arrayUnit(1, 1, "SN0000000A", true)};
    start();
    std::vector<std::uint8_t> data;
    // The reads enter at the second unit's disk, yet the port must see target 0 each time: the
    // path is chosen by the LUN record, not by the disk that the request came through.
    for (int i = 0; i < 3; ++i) diskclass::read(disk(1), 0, 1, data);
    const auto seen = port->seen();
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& s : seen) EXPECT_EQ(s.target, 0);
}

TEST_F(FilterTest, ASinglePathRequestIsRetriedForThirtySecondsAfterItsFirstSelectionTimeOut) {
    // The last argument drops the multipath flag, so there is no second path to move to and a
    // failure can only be retried on the same one.
    port->units = {arrayUnit(0, 1, "SN0000000A", true, false)};
    int attempt = 0;
    // The attempts end 0, 10, 29 and 31 s after the first.
    port->answer = [&](const PortUnitInfo&, ScsiRequestBlock& srb) {
        static const platform::Millis waits[] = {0, 10'000, 19'000, 2'000};
        // The index is held at 3, so a fifth attempt would repeat the last wait instead of reading
        // past the array; the attempt count below would then show it.
        platform::sleepMs(waits[std::min(attempt++, 3)]);
        srb.SrbStatus = kSrbStatusSelectionTimeout;
        srb.DataTransferLength = 0;
    };
    start();
    std::vector<std::uint8_t> data;
    ClassScsiResult r = diskclass::read(disk(0), 0, 1, data);
    EXPECT_EQ(srbStatusCode(r.srbStatus), kSrbStatusSelectionTimeout);
    EXPECT_EQ(attempt, 4);
    // The failure at 29 s is still inside the window and is retried, the one at 31 s is not. Every
    // failed attempt logs a retry entry, the last included, so four attempts give four entries,
    // followed by a single give-up entry.
    EXPECT_EQ(entries(kxxdisk::kMsgIoRetry).size(), 4u);
    auto given = entries(kxxdisk::kMsgIoGivenUp);
    ASSERT_EQ(given.size(), 1u);
    // The mask strips the two top bits of the SRB status, which carry the queue-frozen and
    // autosense flags, and leaves the status code.
    EXPECT_EQ(dumpWord(given[0], 0) & 0x3F, kSrbStatusSelectionTimeout);
}

TEST_F(FilterTest, ARetryTakesTheWholeTransferAgain) {
    port->units = {arrayUnit(0, 1, "SN0000000A", true, false)};
    int attempt = 0;
    port->answer = [&](const PortUnitInfo&, ScsiRequestBlock& srb) {
        // Only the first attempt is touched; from the second on, the success preset by the port
        // stands.
        if (attempt++ == 0) {
            srb.DataTransferLength = 4096;  // moved half, then lost the unit
            srb.SrbStatus = kSrbStatusSelectionTimeout;
        }
    };
    start();
    std::vector<std::uint8_t> data;
    EXPECT_EQ(diskclass::read(disk(0), 0, 16, data).srbStatus, kSrbStatusSuccess);
    auto seen = port->seen();
    ASSERT_EQ(seen.size(), 2u);
    // 16 blocks of 512 bytes are 8192. The first attempt left 4096 in the request's length, so a
    // retry that didn't put the original length back would arrive here asking for half.
    EXPECT_EQ(seen[1].length, 8192u);
}

TEST_F(FilterTest, ReservationsSenseRulesAndTheFailsafeEntry) {
    port->units = {arrayUnit(0, 1, "SN0000000A", true)};
    std::vector<std::uint8_t> nextSense;
    bool conflict = false;
    port->answer = [&](const PortUnitInfo&, ScsiRequestBlock& srb) {
        // A reservation conflict (SCSI status 18h) carries no sense data, so the autosense flag
        // stays off. This branch comes first and hides any sense that is set; with neither set,
        // the command succeeds.
        if (conflict) {
            srb.SrbStatus = kSrbStatusError;
            srb.ScsiStatus = 0x18;
        } else if (!nextSense.empty()) {
            checkCondition(srb, nextSense);
        }
    };
    start();
    kxxdisk::LUN_INFO* lun = lunOf(0);
    // RESERVE(6) moves the state to 1, and RELEASE(6), opcode 17h, moves it to 2.
    diskclass::scsi(disk(0), {0x16, 0, 0, 0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(lun->ReservationState, 1u);
    diskclass::scsi(disk(0), {0x17, 0, 0, 0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(lun->ReservationState, 2u);
    // The release above already left the state at 2, which is also what a conflict is expected to
    // produce. Putting it back to 0 makes the next check show a change and not a leftover.
    lun->ReservationState = 0;
    conflict = true;
    diskclass::scsi(disk(0), {0x00, 0, 0, 0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(lun->ReservationState, 2u);
    conflict = false;

    nextSense = fixedSense(0x02, 0x04, 0x80);
    diskclass::scsi(disk(0), {0x00, 0, 0, 0, 0, 0}, nullptr, nullptr);
    auto locked = entries(kxxdisk::kMsgFailsafeLocked);
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_EQ(locked[0].text, "FAILSAFE LOCKED: Missing local or remote mirrorset member.\r\n");
    // An additional length of 4 covers neither ASC nor ASCQ: both are cleared.
    nextSense = fixedSense(0x02, 0x04, 0x80, 4);
    ClassScsiResult r = diskclass::scsi(disk(0), {0x00, 0, 0, 0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(r.sense[12], 0);
    EXPECT_EQ(r.sense[13], 0);
    // Still the one entry from before: with ASC and ASCQ cleared, the second sense no longer
    // matches the failsafe condition although its raw bytes are the same.
    EXPECT_EQ(entries(kxxdisk::kMsgFailsafeLocked).size(), 1u);
}

TEST_F(FilterTest, AStopHoldsRequestsUntilTheNextStart) {
    port->units = {arrayUnit(0, 1, "SN0000000A", true, false)};
    start();
    ASSERT_EQ(host->pnp().stopDevice(unit(0)), kStatusSuccess);
    EXPECT_EQ(filterAbove(unit(0))->DeviceState, kxxdisk::kDeviceStopped);
    ClassScsiResult r;
    // The read blocks until the device starts again, so it needs a thread of its own. Its result
    // is looked at only after join(), which makes the access to r from this thread sound.
    std::thread reader([&] {
        std::vector<std::uint8_t> data;
        r = diskclass::read(disk(0), 0, 1, data);
    });
    kxxdisk::LUN_INFO* lun = lunOf(0);
    while (!holdsRequests(lun)) std::this_thread::yield();
    // Meaningful only after the wait above. Without it the read might not have reached the filter
    // yet, and an empty record would prove nothing about holding.
    EXPECT_TRUE(port->seen().empty());
    ASSERT_EQ(host->pnp().startDevice(unit(0)), kStatusSuccess);
    reader.join();
    EXPECT_EQ(r.srbStatus, kSrbStatusSuccess);
    // The held read is sent once on restart, not repeated.
    EXPECT_EQ(port->seen().size(), 1u);
}

TEST_F(FilterTest, SenseOfInterestBecomesRecordsForTheReader) {
    port->units = {arrayUnit(0, 1, "SN0000000A", true)};
    std::uint8_t marker = 0;
    port->answer = [&](const PortUnitInfo&, ScsiRequestBlock& srb) {
        auto s = fixedSense(0x06, 0x29, 0x00);
        // Byte 17 numbers the event, so each record read back can be matched to the command that
        // caused it; the rest of the sense is the same every time.
        s[17] = marker;
        checkCondition(srb, s);
    };
    start();
    auto reader = UserHandle::open("\\\\.\\kxmDiskService");
    ASSERT_TRUE(reader);
    // Announcing the reader comes before the first event, and each command sent by the helper
    // below then makes one record.
    EXPECT_EQ(reader->deviceControl(kxxdisk::kIoctlServiceAnnounce, nullptr, 0, nullptr, 0), kStatusSuccess);
    auto event = [&](std::uint8_t m) {
        marker = m;
        diskclass::scsi(disk(0), {0x00, 0, 0, 0, 0, 0}, nullptr, nullptr);
    };

    // A pending read is completed by the next event.
    kxxdisk::SenseRecord record{};
    // The pending thread writes record, returned and status, and this thread reads them only after
    // join().
    std::uint32_t returned = 0;
    Status status = kStatusPending;
    std::thread pending([&] {
        status = reader->deviceControl(kxxdisk::kIoctlServiceRead, nullptr, 0, &record, sizeof record, &returned);
    });
    while (!readPending()) std::this_thread::yield();
    // 100 bytes can't hold a record of 284. The refusal is for size although another read is
    // already pending, so the size is examined before the driver looks for a waiting read.
    std::uint8_t small[100];
    EXPECT_EQ(reader->deviceControl(kxxdisk::kIoctlServiceRead, nullptr, 0, small, sizeof small), kStatusBufferTooSmall);
    kxxdisk::SenseRecord second{};
    // With a large enough buffer the refusal has another reason: one read may wait at a time, and
    // a second is turned away rather than queued.
    EXPECT_EQ(reader->deviceControl(kxxdisk::kIoctlServiceRead, nullptr, 0, &second, sizeof second), kStatusDeviceBusy);
    event(0x11);
    pending.join();
    EXPECT_EQ(status, kStatusSuccess);
    EXPECT_EQ(returned, 284u);
    // The product field of the inquiry data is 16 characters, so the 5 of the name come back
    // padded with 11 spaces and without the vendor name in front.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record.ProductId), 16), "KXR59           ");
    // The length is that of the filter's whole sense buffer, not the 18 bytes the script supplied.
    EXPECT_EQ(record.Length, 240u);
    EXPECT_EQ(record.Sense[2], 0x06);
    EXPECT_EQ(record.Sense[17], 0x11);
    EXPECT_EQ(record.Link, 0u);

    // Twelve events with nobody reading leave ten, read in their order.
    for (std::uint8_t m = 1; m <= 12; ++m) event(m);
    // The queue holds ten. The markers read below are 1 to 10, so when it is full a new event is
    // dropped and the oldest ones are kept: 11 and 12 are lost.
    EXPECT_EQ(driverState().QueueCount.load(), 10u);
    for (std::uint8_t m = 1; m <= 10; ++m) {
        ASSERT_EQ(reader->deviceControl(kxxdisk::kIoctlServiceRead, nullptr, 0, &record, sizeof record), kStatusSuccess);
        EXPECT_EQ(record.Sense[17], m);
    }
    // The eleventh waits, until its handle is closed.
    std::thread eleventh([&] { status = reader->deviceControl(kxxdisk::kIoctlServiceRead, nullptr, 0, &record, sizeof record); });
    while (!readPending()) std::this_thread::yield();
    // Closing from this thread is what ends the other thread's read. It has to wait until that
    // read is seen pending, or the handle could be gone before the request is made.
    reader->close();
    eleventh.join();
    EXPECT_EQ(status, kStatusCancelled);
    // The driver must forget the cancelled read, otherwise a later event would try to complete a
    // request that has already ended.
    EXPECT_EQ(driverState().PendingRead, nullptr);

    // The test record of the service device.
    auto service = UserHandle::open("\\\\.\\KXMDISKSERVICE");
    ASSERT_EQ(service->deviceControl(kxxdisk::kIoctlServiceTest, nullptr, 0, nullptr, 0), kStatusSuccess);
    ASSERT_EQ(service->deviceControl(kxxdisk::kIoctlServiceRead, nullptr, 0, &record, sizeof record), kStatusSuccess);
    EXPECT_EQ(std::vector<std::uint8_t>(record.ProductId, record.ProductId + 20), std::vector<std::uint8_t>(20, 0));
    EXPECT_EQ(record.Length, 4u);
    // Five bytes are compared although Length is 4: the fifth shows that the byte after the
    // counted sense is zero.
    EXPECT_EQ((std::vector<std::uint8_t>(record.Sense, record.Sense + 5)), (std::vector<std::uint8_t>{3, 0, 0, 0, 0}));
}

TEST_F(FilterTest, NoRecordsWithASmallSenseBuffer) {
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                              "System\\CurrentControlSet\\Services\\Kxxdisk\\Parameters", key), 0);
    // Has to be in the registry before start(), since the sense buffer size is taken up with the
    // driver's other parameters.
    EXPECT_EQ(key.writeNumber("SenseBufferSize", 128), 0);
    port->units = {arrayUnit(0, 1, "SN0000000A", true)};
    port->answer = [](const PortUnitInfo&, ScsiRequestBlock& srb) { checkCondition(srb, fixedSense(0x06, 0x29, 0x00)); };
    start();
    ClassScsiResult r = diskclass::scsi(disk(0), {0x00, 0, 0, 0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(r.sense[2], 0x06);
    EXPECT_EQ(port->seen()[0].senseLength, 128);
    // With 128 bytes instead of the default 240 the sense still reaches the class driver, as
    // checked above, but no record is queued for a reader.
    EXPECT_EQ(driverState().QueueCount.load(), 0u);
}

// ---- the multipath disks of an emulated pair, in this process ----

namespace {

// Both fronts stand on the same pair, so a controller shut down in a test disappears from both
// ports at once. The tests command the pair directly and watch the result through the driver's LUN
// record and the event log.
struct PairTest : FilterTest {
    std::shared_ptr<kxsim::ControllerPair> pair = std::make_shared<kxsim::ControllerPair>();
    std::shared_ptr<kxsim::MultipathDisks> disks = std::make_shared<kxsim::MultipathDisks>(pair);
    std::shared_ptr<sim::scsi::ControllerScsiFront> fronts[2];

    // The disks are presented on each front before its port is attached, and the host starts last,
    // so that its enumeration finds both ports with their units already there. Faults that a test
    // wants in place from the beginning go in before this call.
    void startPair() {
        for (int p = 0; p < 2; ++p) {
            fronts[p] = kxsim::makePairScsiFront(pair);
            disks->presentOn(p, *fronts[p]);
            kxtest::attachScsiPort(fronts[p]->port());
        }
        start(false);
    }
    // D1: LUN 1 behind controller 0 (target 0) and 1 (target 1) on both ports.
    DeviceObject* d1Disk() { return disk(1); }
    std::string serial(int c) {
        // Read through with(), which gives access to the subsystem that the ports are using at the
        // same time.
        return pair->with([&](kxsim::Subsystem& s) { return s.controllers[c].serial; });
    }
    // A path change runs on through requests completed by the ports, so each round drains them all
    // before it looks at ChangeFlag under the LUN lock. There is no time limit; it returns once
    // the flag is clear, at once if no change is running. The caller must not hold the lock.
    void waitForChange(kxxdisk::LUN_INFO* lun) {
        for (;;) {
            for (auto* p : host->ports()) p->drain();
            Irql old = lun->Lock.acquire();
            const bool running = lun->ChangeFlag;
            lun->Lock.release(old);
            if (!running) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

}  // namespace

TEST_F(PairTest, AControllerGoingDownMovesTheLunToTheOther) {
    startPair();
    kxxdisk::LUN_INFO* lun = lunOf(1);
    std::vector<std::uint8_t> data;
    ASSERT_EQ(diskclass::read(d1Disk(), 0, 1, data).srbStatus, kSrbStatusSuccess);
    EXPECT_EQ(lun->CurrentPath, 0);
    pair->shutdown(0);
    // The caller sees one successful read: the failure, the change of path and the repeat on the
    // other controller all happen below it.
    ClassScsiResult r = diskclass::read(d1Disk(), 0, 1, data);
    EXPECT_EQ(r.srbStatus, kSrbStatusSuccess);
    EXPECT_EQ(disks->owner("D1"), 1);
    EXPECT_EQ(lun->CurrentPath, 1);
    EXPECT_EQ(lun->A, 0x02);
    auto failures = entries(kxxdisk::kMsgPathFailure);
    ASSERT_EQ(failures.size(), 2u);  // both of controller 0's paths
    EXPECT_EQ(dumpWord(failures[0], 0), 0x00000000u);
    EXPECT_EQ(dumpWord(failures[0], 1), kxxdisk::kTagFOD);
    // The two entries differ in the top byte alone, 00 and then 01: controller 0's path on the
    // first port, then its path on the second.
    EXPECT_EQ(dumpWord(failures[1], 0), 0x01000000u);
    auto done = entries(kxxdisk::kMsgFailoverDone);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(dumpWord(done[0], 0), 0x00000001u);
    EXPECT_NE(done[0].text.find("controller SN " + serial(1) + "."), std::string::npos) << done[0].text;
    EXPECT_NE(done[0].text.find("LUN ID 60001FE100013F000009123000010001."), std::string::npos);
    // Further reads stay there; nothing fails back while the path is up.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(diskclass::read(d1Disk(), 0, 1, data).srbStatus, kSrbStatusSuccess);
    EXPECT_EQ(entries(kxxdisk::kMsgFailoverDone).size(), 1u);
    // One change for the whole test, so the three further reads started none.
    EXPECT_EQ(lun->TransitionCount, 1u);
}

// D2 belongs to controller 1: the port lists its path through controller 0 (target 0) first,
// then its preferred one, which takes slot 0 as the primary; a failover still finds the
// other controller's path.
TEST_F(PairTest, ALunSeenFirstOnItsOtherPathTakesItsPreferredPathIntoSlotZeroAndStillFailsOver) {
    startPair();
    ASSERT_EQ(disks->owner("D2"), 1);
    DeviceObject* d2 = nullptr;
    kxxdisk::LUN_INFO* lun = nullptr;
    for (DeviceObject* u : host->ports()[0]->units()) {
        // Looked up by LUN and target, not by index, because the order in which the port lists the
        // units is part of what this test is about. A unit without a filter yields null and is
        // passed over.
        kxxdisk::FILTER_EXTENSION* f = filterAbove(u);
        if (f && f->Lun == 2 && f->TargetId == 1) {
            d2 = host->pnp().diskOf(u);
            lun = f->LunInfo;
        }
    }
    ASSERT_TRUE(d2 && lun);
    ASSERT_NE(lun->Paths[0].Filter, nullptr);
    EXPECT_EQ(lun->Paths[0].Filter->TargetId, 1) << "the preferred path is the primary";
    EXPECT_EQ(lun->Paths[0].Filter->PathId, 0);
    EXPECT_EQ(lun->PrimaryFilter, lun->Paths[0].Filter);
    EXPECT_EQ(lun->PrimaryTarget, 1);
    ASSERT_NE(lun->Paths[1].Filter, nullptr);
    EXPECT_EQ(lun->Paths[1].Filter->TargetId, 0) << "the path seen first moved to the next slot";
    EXPECT_EQ(lun->FirstTarget, 0);
    std::vector<std::uint8_t> data;
    ASSERT_EQ(diskclass::read(d2, 0, 1, data).srbStatus, kSrbStatusSuccess);
    EXPECT_EQ(lun->CurrentPath, 0);

    pair->shutdown(1);
    EXPECT_EQ(diskclass::read(d2, 0, 1, data).srbStatus, kSrbStatusSuccess);
    EXPECT_EQ(disks->owner("D2"), 0);
    // CurrentPath is used as an index on the next line, where a negative value would turn into a
    // huge one. Controller 0 is reachable on either port, so the test checks the target of the
    // chosen path and not its slot.
    ASSERT_GE(lun->CurrentPath, 0);
    EXPECT_EQ(lun->Paths[static_cast<std::size_t>(lun->CurrentPath)].Filter->TargetId, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(diskclass::read(d2, 0, 1, data).srbStatus, kSrbStatusSuccess);
}

TEST_F(PairTest, AChangeWhoseReleaseNeverSucceedsGivesUpAfterItsBudget) {
    // The fault is put on controller 1, where the LUN would move to, and hits RELEASE(6) alone.
    // The sense says not ready, becoming ready (02h, 04h/01h), a condition worth retrying, so the
    // change spends its whole budget before it gives up.
    kxsim::Faults f;
    f.diskSense = "70 00 02 00 00 00 00 0A 00 00 00 00 04 01";
    f.diskSenseOpcode = 0x17;
    pair->setFaults(1, f);
    startPair();
    kxxdisk::LUN_INFO* lun = lunOf(1);
    std::vector<std::uint8_t> data;
    pair->shutdown(0);
    ClassScsiResult r = diskclass::read(d1Disk(), 0, 1, data);
    EXPECT_EQ(srbStatusCode(r.srbStatus), kSrbStatusSelectionTimeout);
    auto failed = entries(kxxdisk::kMsgFailoverFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(dumpWord(failed[0], 0), 0x00000100u);  // controller 1's path on the first port
    EXPECT_EQ(dumpWord(failed[0], 1), kxxdisk::kTagFOD);
    EXPECT_EQ(lun->RetryBudget, 0u);
    EXPECT_EQ(lun->TransitionFailureCount, 1u);
    // The unit never moved: a change that fails leaves the owner as it was.
    EXPECT_EQ(disks->owner("D1"), 0);
    EXPECT_TRUE(entries(kxxdisk::kMsgExcessiveTransitionFailures).empty());

    // Sixteen more give-ups: the seventeenth is one too many.
    kxxdisk::PathTarget target;
    // Names controller 1 by the first 10 characters of its serial number, the same destination as
    // in the failed change above; the mask has every bit set and so excludes no path.
    std::memcpy(target.SerialNumber.data(), serial(1).data(), 10);
    target.PathMask = 0xFFFFFFFFu;
    for (int i = 0; i < 16; ++i) {
        // BeginPathChange is entered with the LUN lock held and the old IRQL stored in the record.
        // This code never releases the lock itself, and waitForChange() takes it again, so the
        // change must have let it go. Each change is waited for before the next begins.
        lun->SavedIrql = lun->Lock.acquire();
        kxxdisk::BeginPathChange(kxxdisk::kTagFOD, lun, nullptr, reinterpret_cast<const std::uint8_t*>(&target), nullptr);
        waitForChange(lun);
    }
    EXPECT_EQ(lun->TransitionFailureCount, 17u);
    // 1 + 16 = 17 failures, and one entry: none was there after the first, and reaching the limit
    // doesn't log one per failure.
    EXPECT_EQ(entries(kxxdisk::kMsgExcessiveTransitionFailures).size(), 1u);
    EXPECT_EQ(entries(kxxdisk::kMsgFailoverFailed).size(), 17u);
}

TEST_F(PairTest, AfterAReleaseAFailureSwitchesMasksWithoutPathCommands) {
    startPair();
    kxxdisk::LUN_INFO* lun = lunOf(1);
    // RESERVE(6) followed by RELEASE(6) leaves the reservation state at 2, which is what separates
    // this failure from the plain one in the first pair test.
    diskclass::scsi(d1Disk(), {0x16, 0, 0, 0, 0, 0}, nullptr, nullptr);
    diskclass::scsi(d1Disk(), {0x17, 0, 0, 0, 0, 0}, nullptr, nullptr);
    ASSERT_EQ(lun->ReservationState, 2u);
    pair->shutdown(0);
    std::vector<std::uint8_t> data;
    ClassScsiResult r = diskclass::read(d1Disk(), 0, 1, data);
    // Controller 1 is on the masks now, but nobody moved the unit there.
    EXPECT_EQ(r.scsiStatus, 0x02);
    // The low four bits of byte 2 are the sense key: 2, not ready. The read does reach controller
    // 1, which refuses it because controller 0 still owns the unit.
    EXPECT_EQ(r.sense[2] & 0x0F, 0x02);
    EXPECT_EQ(lun->A, 0x02);
    EXPECT_EQ(disks->owner("D1"), 0);
    EXPECT_TRUE(entries(kxxdisk::kMsgFailoverDone).empty());
}

TEST_F(PairTest, ABusResetAlsoResetsTheBusBehindTheLunsOtherPort) {
    startPair();
    std::vector<std::uint8_t> out;
    EXPECT_EQ(diskclass::control(d1Disk(), kIoctlStorageResetBus, {0}, out), kStatusSuccess);
    // The reset of the other port's bus is sent as a separate request, so both ports are drained
    // before their records are compared.
    for (auto* p : host->ports()) p->drain();
    EXPECT_EQ(host->ports()[1]->busResets(), std::vector<std::uint8_t>{0});
    // Exactly one reset here as well: the one passed on to the second port doesn't come back to
    // the first.
    EXPECT_EQ(host->ports()[0]->busResets(), std::vector<std::uint8_t>{0});
}

// The reset's 1-byte buffer is tried as often as every other allocation before the walk ends.
TEST_F(PairTest, TheBusResetBufferIsTriedFiveTimes) {
    startPair();
    // With four failures the fifth try gets the buffer and the second port is reset. With five
    // every try is used up, no reset is sent there and one allocation failure is logged.
    struct Case {
        int failures;
        bool otherPortReset;
    } cases[] = {{4, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        // The log and the list of resets grow across the cases, so each case is measured against
        // the counts from just before it.
        const std::size_t logged = entries(kxxdisk::kMsgAllocationFailed).size();
        const std::size_t resets = host->ports()[1]->busResets().size();
        injectPoolFailures(kxxdisk::kPoolTag, c.failures, 1);
        std::vector<std::uint8_t> out;
        // Success in both cases: the caller's own reset doesn't depend on whether the other port
        // could be reached.
        EXPECT_EQ(diskclass::control(d1Disk(), kIoctlStorageResetBus, {0}, out), kStatusSuccess);
        // Cleared before the drain, so that no injected failure left over can hit later work or
        // the next case.
        clearPoolFailures();
        for (auto* p : host->ports()) p->drain();
        EXPECT_EQ(host->ports()[1]->busResets().size(), resets + (c.otherPortReset ? 1 : 0));
        const auto failed = entries(kxxdisk::kMsgAllocationFailed);
        ASSERT_EQ(failed.size(), logged + (c.otherPortReset ? 0 : 1));
        if (!c.otherPortReset) {
            EXPECT_EQ(dumpWord(failed.back(), 0), kxxdisk::kSiteBusReset);
        }
    }
}

TEST_F(PairTest, WithBothControllersDownAReadFailsAfterItsWindowInsteadOfWaitingForever) {
    startPair();
    kxxdisk::LUN_INFO* lun = lunOf(1);
    // Both go down before the first read, so the driver still counts every path as usable and
    // finds out one failure at a time.
    pair->shutdown(0);
    pair->shutdown(1);
    std::vector<std::uint8_t> data;
    ClassScsiResult r = diskclass::read(d1Disk(), 0, 1, data);
    EXPECT_EQ(srbStatusCode(r.srbStatus), kSrbStatusSelectionTimeout);
    // Controller 0's two paths, then controller 1's first: with no path left to try, the
    // change ends and the read takes its 30 s on the primary path.
    EXPECT_FALSE(lun->ChangeFlag);
    EXPECT_EQ(lun->E, 0x07);
    // There are four paths, two controllers on two ports, but only three failures are logged;
    // controller 1's second path gets no entry of its own.
    EXPECT_EQ(entries(kxxdisk::kMsgPathFailure).size(), 3u);
    EXPECT_EQ(entries(kxxdisk::kMsgIoGivenUp).size(), 1u);
}
