// Run-time control commands on an emulated pair: each changes what the controllers show,
// and bad commands are refused with a reason and change nothing.
#include <gtest/gtest.h>

#include "sim/control/control.h"

namespace kxsim {
namespace {

TEST(RunTimeControl, CommandsChangeThePair) {
    ControllerPair pair;
    auto disk = [&] { return pair.with([](Subsystem& s) { return s.findDevice("DISK20100")->failed; }); };
    auto charge = [&](int c) { return pair.with([c](Subsystem& s) { return s.controllers[c].batteryCharge; }); };

    EXPECT_EQ(runControlCommand(pair, "fail disk20100"), "ok DISK20100 failed");
    EXPECT_TRUE(disk());
    EXPECT_EQ(runControlCommand(pair, "restore DISK20100"), "ok DISK20100 good");
    EXPECT_FALSE(disk());

    EXPECT_EQ(runControlCommand(pair, "gone 0"), "ok controller 0 command LUN gone");
    EXPECT_TRUE(pair.faults(0).accessDeviceGone);
    EXPECT_EQ(runControlCommand(pair, "return 0"), "ok controller 0 command LUN back");
    EXPECT_FALSE(pair.faults(0).accessDeviceGone);

    EXPECT_EQ(runControlCommand(pair, "battery 1 low"), "ok controller 1 battery low");
    EXPECT_EQ(charge(1), kBatteryLowText);
    EXPECT_NE(pair.execute(0, "sho other")->find(kBatteryLowText), std::string::npos);
    EXPECT_EQ(runControlCommand(pair, "battery 1 failed"), "ok controller 1 battery failed");
    EXPECT_EQ(charge(1), kBatteryFailedText);

    EXPECT_EQ(runControlCommand(pair, "stop 1"), "ok controller 1 stopped");
    EXPECT_EQ(pair.state(1), RunState::ShutDown);
    EXPECT_EQ(runControlCommand(pair, "start 0"), "ok controller 0 running");
    EXPECT_EQ(pair.state(0), RunState::Running);
    EXPECT_EQ(runControlCommand(pair, "start 1"), "ok controller 1 starting");
    EXPECT_EQ(pair.state(1), RunState::Restarting);
}

TEST(RunTimeControl, BadCommandsAreRefused) {
    ControllerPair pair;
    const Subsystem before = pair.snapshot();
    for (const char* line : {"", "fail", "fail DISK90900", "gone 2", "gone x", "battery 0",
                             "battery 0 purple", "explode 0", "stop"}) {
        const std::string reply = runControlCommand(pair, line);
        EXPECT_EQ(reply.rfind("error: ", 0), 0u) << line << ": " << reply;
    }
    EXPECT_EQ(pair.snapshot().controllers[0].batteryCharge, before.controllers[0].batteryCharge);
    EXPECT_EQ(pair.state(0), RunState::Running);
}

}  // namespace
}  // namespace kxsim
