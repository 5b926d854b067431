// kxkernel as a person runs it: kxsim serving both host ports, then `kxkernel Kxxdisk`
// reading the disks until SIGTERM removes every stack.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/eventlog/eventlog.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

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
    // Every disk is read through its stack: the owner's paths answer, the other's are not ready.
    ASSERT_TRUE(kernel.waitFor("read 1:0:1:5 block 0")) << kernel.output();
    EXPECT_NE(kernel.output().find("read 0:0:0:1 block 0: status 0x00000000 srb 0x01 scsi 0x00 bytes 512"),
              std::string::npos);
    EXPECT_NE(kernel.output().find("read 0:0:1:1 block 0: status 0xC0000185 srb 0x"), std::string::npos);
    EXPECT_EQ(kernel.end(SIGTERM), 0);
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
