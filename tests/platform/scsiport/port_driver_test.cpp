// The port stand-in with a small miniport of the test's own on a small PCI function: one
// register window whose word 0 raises the interrupt line and whose word 4 is a DMA
// address the function writes a pattern to.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstring>
#include <string>

#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_device.h"
#include "platform/base/system_error.h"
#include "platform/scsiport/port_host.h"
#include "tests/support/test_support.h"

namespace {

namespace sp = platform::scsiport;

// Tests write its registers from their own threads while other threads poll `dmaDone`, so the line
// and that flag are atomics. The config bytes are plain memory, filled in by the constructor.
class TestFunction : public sp::PciFunction {
public:
    // PCI ids are stored low byte first: 0x34, 0x12 at bytes 0 and 1 read as vendor 0x1234, and a
    // device of 0x0042 puts 0x42 in byte 2. Byte 3 stays zero, so a device id given here must fit
    // in 8 bits.
    explicit TestFunction(std::uint16_t device) { config_[2] = static_cast<std::uint8_t>(device); config_[0] = 0x34; config_[1] = 0x12; }
    std::vector<sp::PciBar> bars() const override { return {{0x10, 256, false}}; }
    // The span must end within the 256 config bytes: `off + out.size()` may not exceed 256, and
    // the same holds for writeConfig.
    void readConfig(std::size_t off, std::span<std::uint8_t> out) override {
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = config_[off + i];
    }
    void writeConfig(std::size_t off, std::span<const std::uint8_t> in) override {
        for (std::size_t i = 0; i < in.size(); ++i) config_[off + i] = in[i];
    }
    std::uint32_t read32(int, std::uint32_t off) override { return off == 0 ? line_.load() : 0; }
    // Both registers act before the write returns. Word 0 sets the level of the line, and word 4
    // takes a bus address and performs the transfer at once, leaving in `dmaDone` whether the map
    // accepted it.
    void write32(int, std::uint32_t off, std::uint32_t v) override {
        if (off == 0) {
            line_ = v;
            // The line is stored first, so an interrupt routine woken by this signal reads a
            // nonzero word 0. Writing 0 lowers the line without signalling, which keeps the
            // routine's own acknowledgement from raising another interrupt.
            if (v) signalInterrupt();
        } else if (off == 4) {
            const std::uint8_t pattern[4] = {0xDE, 0xAD, 0xBE, 0xEF};
            dmaDone = sp::physicalMemory().write(v, pattern);
        }
    }
    bool interruptAsserted() override { return line_ != 0; }
    std::atomic<bool> dmaDone{false};

private:
    std::uint8_t config_[256] = {};
    std::atomic<std::uint32_t> line_{0};
};

// The miniport: its record holds the mapped window and what it saw.
struct Record {
    // Register offsets are added to this base: +0 is the interrupt word, +4 the DMA address. It
    // tests false when the mapping failed, which findAdapter reports as not found.
    sp::MappedAddress window;
    char argument[64];
    int finds;
    int interrupts;
    int ticks;
    // Bus addresses of the latest request that startIo completed. They outlive the request on
    // purpose, so a test can check afterwards that they lead nowhere.
    std::uint32_t dataPhysical;
    std::uint32_t sensePhysical;
    std::uint32_t contiguous;
    // The latest TEST UNIT READY. It is not reset on completion, so after that it is good for
    // comparing only, not for following.
    sp::Srb* held;
    int starts;  // requests handed to the miniport
};

bool initialize(void*) { return true; }
// Returning false tells the port that the interrupt was not this adapter's. Otherwise the write of
// 0 lowers the line before the count goes up; without it the level would stay asserted after the
// routine returned.
bool interruptRoutine(void* ext) {
    auto& r = *static_cast<Record*>(ext);
    if (sp::readRegisterUlong(r.window) == 0) return false;
    sp::writeRegisterUlong(r.window, 0);
    ++r.interrupts;
    return true;
}
void tick(void* ext) { ++static_cast<Record*>(ext)->ticks; }
// A count of the adapter's routines, read serialised with them.
int counted(void* ext, int Record::*what) {
    // `n` is captured by reference and returned straight after, so this relies on runSerialised
    // having run the lambda by the time it returns. The member pointer lets one helper serve
    // `interrupts`, `ticks` and `starts`.
    int n = 0;
    sp::runSerialised(ext, [&] { n = static_cast<Record*>(ext)->*what; });
    return n;
}
// The opcode picks the behaviour: 0x00 is kept unfinished, 0x01 also reports a bus change, 0x08
// claims that nothing moved, and other opcodes simply succeed. Apart from 0x00, a request is
// finished before this returns, so its addresses are looked up and used while it is still active.
bool startIo(void* ext, sp::Srb* srb) {
    auto& r = *static_cast<Record*>(ext);
    ++r.starts;
    if (srb->Cdb[0] == 0x00) {  // TEST UNIT READY is held until someone completes it
        r.held = srb;
        // Asking for the next request without completing this one leaves it outstanding while the
        // port may hand over more. The test later ends it through completeRequest.
        sp::nextRequest(ext);
        return true;
    }
    if (srb->Cdb[0] == 0x01) sp::busChangeDetected(ext, 0);
    // `contiguous` receives how many bytes from the start of the data buffer lie in one piece on
    // the bus; a 512-byte read is expected to give 512.
    r.dataPhysical = static_cast<std::uint32_t>(sp::getPhysicalAddress(ext, srb, srb->DataBuffer, &r.contiguous));
    r.sensePhysical = static_cast<std::uint32_t>(sp::getPhysicalAddress(ext, srb, srb->SenseInfoBuffer, nullptr));
    // This has to come before requestComplete: the transfer happens inside the register write, and
    // the data's bus address stops being valid once the request is completed.
    sp::writeRegisterUlong(r.window + 4, r.dataPhysical);  // the function writes the data
    srb->SrbStatus = sp::kSrbStatusSuccess;
    // The pattern has already been written to the buffer at this point. Setting the length to 0 is
    // what makes the port report no data, and the test uses that to tell reported bytes from
    // transferred ones.
    if (srb->Cdb[0] == 0x08) {  // READ(6) answers as a read that moved nothing, with no sense
        srb->SrbStatus = sp::kSrbStatusDataOverrun;
        srb->DataTransferLength = 0;
        srb->SenseInfoBufferLength = 0;
    }
    // The delay is in microseconds, so 1'000'000 is the one second by which the timer test
    // advances its clock.
    sp::requestTimerCall(ext, tick, 1'000'000);
    sp::nextRequest(ext);
    // Completion comes last because it gives the request back to the port; `srb` must not be
    // touched after it.
    sp::requestComplete(ext, srb);
    return true;
}
// Setting `*again` asks the port to go on looking after this adapter, which is how one
// initializePort call can claim two functions. Each adapter has a record of its own, so `finds` is
// 1 in each rather than 2 in a shared one.
std::uint32_t findAdapter(void* ext, void*, void*, const char* argument, sp::PortConfiguration* config, bool* again) {
    auto& r = *static_cast<Record*>(ext);
    *again = true;
    ++r.finds;
    // A missing argument is recorded as "(none)", which a test can tell from real text. Text
    // longer than 63 characters is cut to fit the array with its terminator.
    std::snprintf(r.argument, sizeof r.argument, "%s", argument ? argument : "(none)");
    const auto& range = config->accessRanges.at(0);
    // The last argument says whether the range is in I/O space, hence the negation of `inMemory`.
    // The range comes from the function's single 256-byte window.
    r.window = sp::getDeviceBase(ext, 0, range.start, range.length, !range.inMemory);
    config->numberOfBuses = 1;
    // Two targets with one unit each is what the bus scan covers, so it finds two units, and the
    // tests can address targets 0 and 1.
    config->maximumNumberOfTargets = 2;
    config->maximumNumberOfLogicalUnits = 1;
    return r.window ? sp::kFindFound : sp::kFindNotFound;
}

// The ids are hexadecimal text that must agree with the config bytes of TestFunction: "1234" and
// "0042" match a function built with 0x0042 but not one built with 0x0099. The extension size must
// cover Record, since the routines cast the extension to it.
sp::MiniportInitData initData() {
    sp::MiniportInitData d;
    d.initialize = initialize;
    d.startIo = startIo;
    d.interrupt = interruptRoutine;
    d.findAdapter = findAdapter;
    d.deviceExtensionSize = sizeof(Record);
    d.srbExtensionSize = 64;
    d.numberOfAccessRanges = 1;
    d.vendorId = "1234";
    d.deviceId = "0042";
    return d;
}

struct PortStandIn : ::testing::Test {
    // As the first member it is built before the others and destroyed after them, so the manual
    // clock is in force from before the port starts until after TearDown has shut it down.
    kxtest::ManualClockScope clock;
    // Its value is not used; its address is the driver's identity, given to initializePort and
    // then to adapterExtensions to find that driver's adapters.
    int driver = 0;
    // The last component, TestPort, is the name the tests expect in the port's registry entry and
    // as the source of its log events.
    std::string path = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\TestPort";
    std::vector<std::shared_ptr<TestFunction>> functions;
    std::vector<sp::PciLocation> slots;
    // Call this before initializePort, which looks for matching functions when it is called. The
    // slot is remembered so that TearDown can unplug it.
    std::shared_ptr<TestFunction> plug(std::uint16_t device) {
        functions.push_back(std::make_shared<TestFunction>(device));
        slots.push_back(sp::pciBus().plug(functions.back()));
        return functions.back();
    }
    void TearDown() override {
        // The adapters go first, because they still have the functions' registers mapped;
        // unplugging first would pull the hardware from under running ports.
        sp::shutdownAllInstances();
        for (auto& s : slots) sp::pciBus().unplug(s);
    }
    // `i` counts the driver's adapters in the order they were found, not the functions plugged in;
    // `at` throws when there is no such adapter.
    Record& record(std::size_t i) { return *static_cast<Record*>(sp::adapterExtensions(&driver).at(i)); }
};

TEST(PhysicalMap, TransfersStayInsideOneRegisteredRange) {
    sp::PhysicalMap map;
    std::uint8_t a[100] = {}, b[5000] = {};
    const auto pa = map.add(a, sizeof a, "a").value();
    const auto pb = map.add(b, sizeof b, "b").value();
    EXPECT_EQ(pa % 4096, 0u);
    // The 100 bytes of `a` take up one whole page and the next is left free, so `b` starts at
    // least 8192 bytes after `a`. An overrun then lands in the gap instead of in the next range.
    EXPECT_GE(pb, pa + 4096 + 4096) << "a free page between ranges";
    std::size_t left = 0;
    // `left` gets the bytes from the address to the end of its range: 5000 - 10 = 4990. The
    // address one past the end belongs to no range.
    EXPECT_EQ(map.physicalOf(b + 10, &left), pb + 10);
    EXPECT_EQ(left, sizeof b - 10);
    EXPECT_FALSE(map.physicalOf(b + sizeof b));

    const std::uint8_t four[4] = {1, 2, 3, 4};
    // Offsets 96 to 99 are the last four of 100 bytes, so this just fits; starting at 97 would
    // need byte 100 and is refused whole.
    EXPECT_TRUE(map.write(pa + 96, four));
    EXPECT_EQ(a[99], 4);
    EXPECT_FALSE(map.write(pa + 97, four)) << "runs over the end of the range";
    EXPECT_FALSE(map.write(pa + 4096, four)) << "between ranges";
    EXPECT_EQ(map.read32(pb + 4996), 0u);
    // The two refused writes count. The failed physicalOf lookup does not, and neither does the
    // read of the last word of `b`, at 4996 to 4999.
    EXPECT_EQ(map.refusedTransfers(), 2u);
    map.removeHost(a);
    // Removing a range by its host pointer makes its bus address dead, while `b` keeps its own.
    EXPECT_FALSE(map.write(pa, four));
    EXPECT_EQ(map.describe(pb + 1), "b");
}

TEST_F(PortStandIn, FindsEachMatchingFunctionWithItsArgumentTextAndPublishesItsPort) {
    plug(0x0042);
    plug(0x0099);  // another device id: not this miniport's
    plug(0x0042);
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                              "System\\CurrentControlSet\\Services\\TestPort\\Parameters\\Device1", key),
              0);
    EXPECT_EQ(key.writeString("DriverParameter", "for the second"), 0);
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                              "System\\CurrentControlSet\\Services\\TestPort\\Parameters\\Device", key),
              0);
    EXPECT_EQ(key.writeString("DriverParameter", "for any"), 0);

    EXPECT_EQ(sp::initializePort(&driver, &path, initData(), nullptr), sp::kStatusSuccess);
    ASSERT_EQ(sp::adapterExtensions(&driver).size(), 2u);
    // The key with a number wins over the plain `Device` key, which serves adapters without one of
    // their own. Numbers count claimed adapters from 0, so the 0x0099 function plugged in between
    // takes none and the last function is number 1.
    EXPECT_EQ(std::string(record(0).argument), "for any");
    EXPECT_EQ(std::string(record(1).argument), "for the second");
    EXPECT_EQ(record(0).finds, 1);
    EXPECT_EQ(sp::initializePort(&driver, &path, initData(), nullptr), sp::kStatusNoSuchDevice)
        << "a second call finds no function that is not claimed";

    const int port = sp::portNumberOf(sp::adapterExtensions(&driver)[0]);
    ASSERT_GE(port, 0);
    platform::registry::Key map;
    std::string name;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::localMachine,
                                            "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port " + std::to_string(port), map),
              0);
    EXPECT_EQ(map.readString("Driver", name), 0);
    EXPECT_EQ(name, "TestPort");
    // The bus scan found both targets (the miniport answers every request with success).
    EXPECT_EQ(sp::scannedUnits(sp::adapterExtensions(&driver)[0]).size(), 2u);
}

TEST_F(PortStandIn, ARequestsMemoryHasABusAddressOnlyWhileItRuns) {
    auto f = plug(0x0042);
    ASSERT_EQ(sp::initializePort(&driver, &path, initData(), nullptr), sp::kStatusSuccess);
    auto dev = platform::openScsiDevice("Scsi" + std::to_string(sp::portNumberOf(sp::adapterExtensions(&driver)[0])) + ":");
    ASSERT_TRUE(dev);
    struct Case {
        const char* what;
        std::uint8_t opcode;
        std::size_t moved;
    };
    // The miniport shortens the lengths of the second: its memory goes all the same.
    for (const Case& c : {Case{"a read that moved it all", 0x28, 512}, Case{"a read that moved nothing", 0x08, 0}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> data(512);
        // Byte 8 holds the block count of a ten-byte read, here 1, which goes with the 512-byte
        // buffer. The opcode is all that differs between the two cases.
        auto request = platform::ScsiRequest::in({c.opcode, 0, 0, 0, 0, 0, 0, 0, 1, 0}, data);
        request.cdbLength = 10;
        request.unit = {0, 1, 0};
        // The scan's requests, or the previous case, may already have set the flag, so it is
        // cleared to make the check below speak for this request.
        f->dmaDone = false;
        const auto res = dev.device->execute(request);
        EXPECT_TRUE(res.good());
        EXPECT_EQ(res.bytesMoved, c.moved);
        EXPECT_TRUE(f->dmaDone);
        EXPECT_EQ(record(0).contiguous, 512u);
        EXPECT_NE(record(0).sensePhysical, 0u);
        // The function wrote its pattern in both cases, as `dmaDone` shows. A 0 here therefore
        // means that the caller's buffer follows the length reported by the miniport, not what the
        // hardware wrote.
        EXPECT_EQ(data[0], c.moved ? 0xDE : 0) << "the caller gets what moved";
        EXPECT_EQ(data[3], c.moved ? 0xEF : 0);
        // Once completed, the same bus addresses no longer reach anything.
        EXPECT_EQ(sp::physicalMemory().describe(record(0).dataPhysical), "") << "data";
        EXPECT_EQ(sp::physicalMemory().describe(record(0).sensePhysical), "") << "sense";
    }
}

TEST_F(PortStandIn, InterruptsAndTheTimerRunSerialisedOnThePlatformClock) {
    auto f = plug(0x0042);
    ASSERT_EQ(sp::initializePort(&driver, &path, initData(), nullptr), sp::kStatusSuccess);
    void* ext = sp::adapterExtensions(&driver)[0];
    sp::runSerialised(ext, [&] { sp::writeRegisterUlong(record(0).window, 1); });
    // The interrupt is served on another thread in real time, so this polls for about two seconds
    // at most instead of expecting the count at once.
    for (int i = 0; i < 2000 && counted(ext, &Record::interrupts) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(counted(ext, &Record::interrupts), 1);
    EXPECT_FALSE(f->interruptAsserted());

    // The scan's requests asked for the timer in 1 s: nothing happens until the clock moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counted(ext, &Record::ticks), 0);
    // The clock counts milliseconds: 1000 here equals the timer's 1'000'000 microseconds. Several
    // scan requests asked for the timer, yet one tick is expected, since a later call replaces the
    // pending one.
    clock.clock().advance(1000);
    for (int i = 0; i < 2000 && counted(ext, &Record::ticks) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(counted(ext, &Record::ticks), 1);

    // An address outside every mapped window reads all ones.
    EXPECT_EQ(sp::readRegisterUlong(record(0).window + 0x1000), 0xFFFFFFFFu);
}

TEST_F(PortStandIn, HeldRequestsAreFoundAndCompletedAllAtOnce) {
    plug(0x0042);
    ASSERT_EQ(sp::initializePort(&driver, &path, initData(), nullptr), sp::kStatusSuccess);
    void* ext = sp::adapterExtensions(&driver)[0];
    auto dev = platform::openScsiDevice("Scsi" + std::to_string(sp::portNumberOf(ext)) + ":");
    ASSERT_TRUE(dev);
    // execute blocks until the request ends, so it needs a thread of its own. The manual clock is
    // not moved in this test, which means the 60-second timeout cannot be what ends it.
    std::thread waiter([&] {
        auto request = platform::ScsiRequest::none({0, 0, 0, 0, 0, 0});
        request.unit = {0, 1, 0};
        request.timeout = 60'000;
        const auto res = dev.device->execute(request);
        EXPECT_EQ(res.systemError, platform::kErrorIoDevice) << "ended by the bus reset";
    });
    sp::Srb* held = nullptr;
    for (int i = 0; i < 2000 && !held; ++i) {
        sp::runSerialised(ext, [&] { held = record(0).held; });
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(held, nullptr);
    // Lookup, completion and second lookup share one serialised section, so no routine of the
    // miniport can change the set of requests between them.
    sp::runSerialised(ext, [&] {
        EXPECT_EQ(sp::getSrb(ext, 0, 1, 0, 0xFF), held);
        EXPECT_EQ(sp::getSrb(ext, 0, 0, 0, 0xFF), nullptr);
        // 0xFF for bus, target and unit matches them all, so the request held on target 1 is
        // completed without being named. Its bus reset status reaches the waiting caller as an I/O
        // device error.
        sp::completeRequest(ext, 0xFF, 0xFF, 0xFF, sp::kSrbStatusBusReset);
        EXPECT_EQ(sp::getSrb(ext, 0, 1, 0, 0xFF), nullptr);
    });
    waiter.join();
}

TEST_F(PortStandIn, ARequestThatTimesOutBeforeTheMiniportIsFreeNeverReachesIt) {
    plug(0x0042);
    ASSERT_EQ(sp::initializePort(&driver, &path, initData(), nullptr), sp::kStatusSuccess);
    void* ext = sp::adapterExtensions(&driver)[0];
    auto dev = platform::openScsiDevice("Scsi" + std::to_string(sp::portNumberOf(ext)) + ":");
    ASSERT_TRUE(dev);
    // The bus scan has already handed requests to the miniport, so the check at the end compares
    // against this count rather than against zero.
    const int startsBefore = counted(ext, &Record::starts);
    platform::ScsiResult late;
    sp::runSerialised(ext, [&] {
        // A routine of the miniport runs all the while: the request's time runs out before the
        // miniport could take it, and its caller has its memory back.
        std::atomic<bool> ended{false};
        std::thread caller([&] {
            auto request = platform::ScsiRequest::none({0x02, 0, 0, 0, 0, 0});
            request.unit = {0, 1, 0};
            request.timeout = 1000;
            late = dev.device->execute(request);
            ended = true;
        });
        // The clock moves in small steps, so the port's own threads have every chance to
        // act on the request before its second is up.
        for (int i = 0; i < 3000 && !ended; ++i) {
            // At 10 ms a step the 1000 ms timeout is due after about 100 steps. The limit of 3000
            // only keeps a request that fails to end from looping for ever.
            clock.clock().advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Joining inside the serialised section proves that the request ended while the miniport
        // was still busy. It also makes `late` readable afterwards without a lock.
        caller.join();
    });
    EXPECT_EQ(late.systemError, platform::kErrorSemTimeout);
    // The next request goes through, and it is the only one the miniport was handed: the one
    // that timed out (its memory gone with its caller) never reached it.
    auto next = platform::ScsiRequest::none({0x03, 0, 0, 0, 0, 0});
    next.unit = {0, 1, 0};
    EXPECT_TRUE(dev.device->execute(next).good());
    EXPECT_EQ(counted(ext, &Record::starts), startsBefore + 1);
}

TEST_F(PortStandIn, ABusChangeScansTheBusesAgain) {
    plug(0x0042);
    ASSERT_EQ(sp::initializePort(&driver, &path, initData(), nullptr), sp::kStatusSuccess);
    void* ext = sp::adapterExtensions(&driver)[0];
    const int port = sp::portNumberOf(ext);
    platform::registry::Key map;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::localMachine,
                                            "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port " + std::to_string(port), map),
              0);
    // With the entry for target 1 deleted, its return can only come from a new scan. Target 5 is
    // the opposite case: the adapter has targets 0 and 1 only, so a scan must remove it.
    ASSERT_EQ(map.deleteSubkeyTree("Scsi Bus 0\\Target Id 1"), 0);
    platform::registry::Key gone;
    ASSERT_EQ(map.createSubkey("Scsi Bus 0\\Target Id 5\\Logical Unit Id 0", gone), 0);  // a unit no longer there
    auto dev = platform::openScsiDevice("Scsi" + std::to_string(port) + ":");
    // Opcode 0x01 makes startIo report a bus change and then succeed as usual. The rescan follows
    // on its own time, which is why the result is polled for below.
    auto request = platform::ScsiRequest::none({0x01, 0, 0, 0, 0, 0});
    request.unit = {0, 0, 0};
    EXPECT_TRUE(dev.device->execute(request).good());
    platform::registry::Key unit;
    bool back = false, away = false;
    for (int i = 0; i < 3000 && !(back && away); ++i) {
        // A tool reading the map meanwhile finds the port's driver all along.
        std::string name;
        EXPECT_EQ(map.readString("Driver", name), 0) << "the port's entry went during the rescan";
        back = map.openSubkey("Scsi Bus 0\\Target Id 1\\Logical Unit Id 0", unit) == 0;
        away = map.openSubkey("Scsi Bus 0\\Target Id 5", unit) != 0;
        if (!(back && away)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(back) << "the rescan wrote the units again";
    EXPECT_TRUE(away) << "the rescan took the unit that is gone away";
}

TEST_F(PortStandIn, ErrorLogEntriesGoToTheSystemLogUnderTheDriversName) {
    plug(0x0042);
    ASSERT_EQ(sp::initializePort(&driver, &path, initData(), nullptr), sp::kStatusSuccess);
    void* ext = sp::adapterExtensions(&driver)[0];
    sp::logError(ext, nullptr, 0, 0, 0, sp::kErrorInternalAdapter, 0x004000E1);
    const auto events = platform::eventlog::readEvents(platform::eventlog::Log::system);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, "TestPort");
    EXPECT_EQ(events[0].type, platform::eventlog::EventType::error);
    EXPECT_EQ(events[0].text, "The driver detected a controller error on \\Device\\ScsiPort" +
                                  std::to_string(sp::portNumberOf(ext)) + " (unique value 0x004000E1).");
    ASSERT_GE(events[0].data.size(), 8u);
    // The unique value starts at byte 4 of the event data, low byte first, so 0x004000E1 puts 0xE1
    // there; the value takes bytes 4 to 7, hence the size check of 8.
    EXPECT_EQ(events[0].data[4], 0xE1);
}

}  // namespace
