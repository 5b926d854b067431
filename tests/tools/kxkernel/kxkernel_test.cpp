// kxkernel as a person runs it: kxsim serving both host ports, then `kxkernel Kxxdisk`
// reading the disks until SIGTERM removes every stack.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/base/paths.h"
#include "platform/eventlog/eventlog.h"
#include "platform/kernel/user_io.h"
#include "platform/serial/serial_port.h"
#include "sim/controller/controller_pair.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace {

// The last read of a unit before the stop (which ends the read it finds under way) was good.
void expectLastReadGood(const std::string& output, const std::string& unit) {
    const std::string before = output.substr(0, output.find("status 0xC0000120"));
    const std::string head = "read " + unit + " block 0: ";
    const auto at = before.rfind(head);
    ASSERT_NE(at, std::string::npos) << unit << "\n" << output;
    EXPECT_EQ(before.compare(at + head.size(), 28, "status 0x00000000 srb 0x01 s"), 0) << before.substr(at, 100);
}

}  // namespace

TEST(Kxkernel, LoadsTheFilterBuildsTheStacksReadsAndRemovesEverythingOnSigterm) {
    setenv("KX_SCSI_SG", "off", 1);
    kxtest::ChildProgram sim("sim/kxsim/kxsim", {"--host-ports", "--no-serial", "--fresh", "--no-save"});
    ASSERT_TRUE(sim.waitFor("ready")) << sim.output();
    kxtest::ChildProgram kernel("tools/kxkernel/kxkernel", {"--io-every", "20", "Kxxdisk"});
    ASSERT_TRUE(kernel.waitFor("ready")) << kernel.output();
    // 2 ports x (2 command LUNs + 5 units x 2 controllers)
    EXPECT_NE(kernel.output().find("24 units added"), std::string::npos) << kernel.output();
    EXPECT_NE(kernel.output().find("[\\Driver\\Kxxdisk]"), std::string::npos);
    EXPECT_NE(kernel.output().find("[\\Driver\\Disk]"), std::string::npos);
    EXPECT_NE(kernel.output().find("-> LUN 60001FE100013F000009123000010001"), std::string::npos);
    EXPECT_NE(kernel.output().find("slot 3 path 0x01000100"), std::string::npos);
    // Every disk is read through its stack, the filter taking each read to its owner's path.
    ASSERT_TRUE(kernel.waitFor("read 1:0:1:5 block 0")) << kernel.output();
    for (const char* unit : {"0:0:0:1", "0:0:1:1", "1:0:1:2"})
        EXPECT_NE(kernel.output().find(std::string("read ") + unit + " block 0: status 0x00000000 srb 0x01 scsi 0x00 bytes 512"),
                  std::string::npos) << unit;
    // Its devices from this process: the filter's service device.
    {
        auto service = kernel::UserHandle::open("\\\\.\\kxmDiskService");
        ASSERT_TRUE(service);
        EXPECT_EQ(service->device(), nullptr);
        ASSERT_EQ(service->deviceControl(0x80000008, nullptr, 0, nullptr, 0), kernel::kStatusSuccess);
        std::vector<std::uint8_t> record(284);
        std::uint32_t returned = 0;
        ASSERT_EQ(service->deviceControl(0x80000004, nullptr, 0, record.data(), 284, &returned), kernel::kStatusSuccess);
        EXPECT_EQ(returned, 284u);
        EXPECT_EQ(record[20], 0x03);
        EXPECT_EQ(record[276], 4);
        // A read left waiting ends when its handle is closed.
        kernel::Status waited = kernel::kStatusSuccess;
        std::thread reader([&] { waited = service->deviceControl(0x80000004, nullptr, 0, record.data(), 284); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (service->pendingRequests() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ASSERT_EQ(service->pendingRequests(), 1u);
        service->close();
        reader.join();
        EXPECT_EQ(waited, kernel::kStatusCancelled);
        kernel::Status missing = kernel::kStatusSuccess;
        EXPECT_FALSE(kernel::UserHandle::open("\\\\.\\NoSuchDevice", &missing));
        EXPECT_EQ(missing, kernel::kStatusObjectNameNotFound);
    }
    EXPECT_EQ(kernel.end(SIGTERM), 0) << kernel.output();
    EXPECT_NE(kernel.output().find("SIGTERM received"), std::string::npos);
    EXPECT_NE(kernel.output().find("every stack removed"), std::string::npos);
    bool started = false;
    for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::system))
        started = started || (e.source == "Kxxdisk" && e.eventId == 0x44000201);
    EXPECT_TRUE(started);

    kxtest::ChildProgram unknown("tools/kxkernel/kxkernel", {"--once", "Nosuchdriver"});
    EXPECT_EQ(unknown.end(0), 2);
    EXPECT_NE(unknown.output().find("no driver named Nosuchdriver"), std::string::npos);
}

TEST(Kxkernel, ReadsGoOnWhenAControllerIsShutDownThroughItsMaintenancePort) {
    setenv("KX_SCSI_SG", "off", 1);
    setenv("KX_WAIT_PortSelectionDelay", "20", 1);
    kxtest::ChildProgram sim("sim/kxsim/kxsim", {"--host-ports", "--fresh", "--no-save", "--com", "1"});
    ASSERT_TRUE(sim.waitFor("ready")) << sim.output();
    kxtest::ChildProgram kernel("tools/kxkernel/kxkernel", {"--io-every", "50", "Kxxdisk"});
    ASSERT_TRUE(kernel.waitFor("read 1:0:1:5 block 0")) << kernel.output();

    platform::SerialPort port;
    ASSERT_EQ(port.open("COM1"), 0);
    ASSERT_EQ(port.write("shutdown this\r"), 0);
    // D1, D3 and D5 were controller 0's: each moves to controller 1. The reads' output is
    // taken in meanwhile, so that what comes after this point was printed after it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t done = 0;
    kernel.waitUntil([&](const std::string&) {
        done = 0;
        for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::system))
            if (e.source == "Kxxdisk" && e.eventId == 0xC4000404) ++done;
        return done >= 3 || std::chrono::steady_clock::now() > deadline;
    });
    ASSERT_EQ(done, 3u);
    // Three more reads of every disk, then the last read of every disk is good.
    const char* const units[] = {"0:0:0:1", "0:0:1:3", "1:0:0:5", "1:0:1:2"};
    const std::size_t mark = kernel.output().size();
    const auto readsSince = [&](const std::string& output, const char* unit) {
        std::size_t n = 0;
        const std::string head = std::string("read ") + unit + " block 0: ";
        for (auto at = output.find(head, mark); at != std::string::npos; at = output.find(head, at + 1)) ++n;
        return n;
    };
    ASSERT_TRUE(kernel.waitUntil([&](const std::string& output) {
        return std::all_of(std::begin(units), std::end(units), [&](const char* u) { return readsSince(output, u) >= 3; });
    })) << kernel.output();
    EXPECT_EQ(kernel.end(SIGTERM), 0);
    for (const char* unit : units) expectLastReadGood(kernel.output(), unit);
    unsetenv("KX_WAIT_PortSelectionDelay");
}

TEST(Kxkernel, UnitAttentionsOnBothControllersEndTheirReadsAndTheNextReadsAreGood) {
    // A read that a unit attention ends on the path through the other unit of its LUN
    // froze that unit's queue, which the disk class does not know of: the next read on
    // that path waited for ever.
    setenv("KX_SCSI_SG", "off", 1);
    kxsim::ControllerPair pair;
    kxsim::Faults faults;
    faults.unitAttention = 3;
    pair.setFaults(0, faults);
    pair.setFaults(1, faults);
    const std::string state = platform::joinPath(kxtest::scratchFolder("kxsim"), "pair.state");
    std::string error;
    ASSERT_TRUE(pair.save(state, &error)) << error;
    kxtest::ChildProgram sim("sim/kxsim/kxsim", {"--host-ports", "--no-serial", "--no-save", "--state", state});
    ASSERT_TRUE(sim.waitFor("ready")) << sim.output();
    kxtest::ChildProgram kernel("tools/kxkernel/kxkernel", {"--io-every", "20", "Kxxdisk"});
    // Three rounds: the unit attentions come in the first.
    ASSERT_TRUE(kernel.waitFor("read 1:0:1:5 block 0", 3)) << kernel.output();
    EXPECT_NE(kernel.output().find("srb 0x84 scsi 0x02"), std::string::npos) << kernel.output();
    EXPECT_EQ(kernel.end(SIGTERM), 0) << kernel.output();
    for (const char* unit : {"0:0:0:1", "0:0:0:2", "0:0:1:4", "1:0:0:3", "1:0:1:5"}) expectLastReadGood(kernel.output(), unit);
    EXPECT_NE(kernel.output().find("every stack removed"), std::string::npos);
}

TEST(Kxkernel, SigtermEndsAReadThatWaitsForControllersThatDoNotAnswer) {
    setenv("KX_SCSI_SG", "off", 1);
    setenv("KX_WAIT_PortSelectionDelay", "20", 1);
    kxtest::ChildProgram sim("sim/kxsim/kxsim", {"--host-ports", "--fresh", "--no-save", "--com", "1"});
    ASSERT_TRUE(sim.waitFor("ready")) << sim.output();
    kxtest::ChildProgram kernel("tools/kxkernel/kxkernel", {"--io-every", "20", "Kxxdisk"});
    ASSERT_TRUE(kernel.waitFor("read 1:0:1:5 block 0")) << kernel.output();
    for (const char* com : {"COM1", "COM2"}) {
        platform::SerialPort port;
        ASSERT_EQ(port.open(com), 0) << com;
        ASSERT_EQ(port.write("shutdown this\r"), 0) << com;
    }
    // The filter retries a read that no path answers for half a minute; once it does, the
    // stop must not wait for that.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool retrying = false;
    while (!retrying && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::system))
            retrying = retrying || (e.source == "Kxxdisk" && e.eventId == 0x8400030B);
    }
    ASSERT_TRUE(retrying);
    EXPECT_EQ(kernel.end(SIGTERM), 0) << kernel.output();
    const auto stop = kernel.output().find("SIGTERM received");
    ASSERT_NE(stop, std::string::npos) << kernel.output();
    // The waiting read ends aborted, and the stack goes.
    EXPECT_NE(kernel.output().find("status 0xC0000120 srb 0x02"), std::string::npos) << kernel.output();
    EXPECT_NE(kernel.output().find("every stack removed", stop), std::string::npos);
    unsetenv("KX_WAIT_PortSelectionDelay");
}
