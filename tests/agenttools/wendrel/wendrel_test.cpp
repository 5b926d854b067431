// wendrel run as a program against controllers that are kxsim processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "tests/agenttools/scan_tools.h"

namespace {

using kxtest::runTool;

// Runs wendrel with different arguments against an emulated pair and a single controller, and
// compares the one line it prints. The device name is the second argument. Exit code 0 is expected
// for unknown devices and missing arguments too, so only the line tells success from failure.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

TEST(Wendrel, PrintsTheIdentityLineOfTheControllerBehindADevice) {
    setenv("KX_SCSI_SG", "off", 1);
    auto pair = kxtest::startEmulator(kxsim::defaultKxr59Subsystem(), "pair");
    ASSERT_TRUE(pair && pair->ready);
    auto single = kxtest::startEmulator(kxtest::singleController("KXM59", "ZG64100176"), "single");
    ASSERT_TRUE(single && single->ready);
    ASSERT_EQ(pair->commandLuns.size(), 2u);
    ASSERT_FALSE(pair->drives.empty());
    const std::string folder = kxtest::scratchFolder("work");
    // It has six fields like a real identity line, so a caller can split both in the same way.
    const std::string unknown = "0 unk unk unk 0 unk\n";

    // The serial number of the addressed controller comes first, so the pair's two command LUNs
    // give the same numbers in opposite order.
    struct Case {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"x", pair->commandLuns[0]}, "10 ZG80900183 ZG80900190 V86P 0 " + pair->commandLuns[0] + "\n"},
        {{"x", pair->commandLuns[1]}, "10 ZG80900190 ZG80900183 V86P 0 " + pair->commandLuns[1] + "\n"},
        {{"x", single->commandLuns[0]}, "9 ZG64100176 N/A V87S 0 " + single->commandLuns[0] + "\n"},
        {{"x", "NoSuchDevice"}, unknown},
        {{"x", "BLN9:00:00:00"}, unknown},
        {{"x"}, unknown},
        {{}, unknown},
    };
    for (const auto& c : cases) {
        auto run = runTool("agenttools/bin/wendrel", c.args, folder);
        EXPECT_EQ(run.exitCode, 0) << c.line;
        EXPECT_EQ(run.output, c.line);
    }

    // Through an ordinary LUN the controller is known but its command LUN is not.
    auto run = runTool("agenttools/bin/wendrel", {"x", pair->drives[0]}, folder);
    EXPECT_EQ(run.exitCode, 0);
    const auto w = words(run.output);
    ASSERT_EQ(w.size(), 6u) << run.output;
    EXPECT_EQ(w[0], "10");
    // Either controller of the pair may be the one reached through this LUN, so the serial numbers
    // are compared without regard to order.
    EXPECT_EQ((std::set<std::string>{w[1], w[2]}), (std::set<std::string>{"ZG80900183", "ZG80900190"}));
    EXPECT_EQ(w[3], "V86P");
    EXPECT_EQ(w[4], "0");
    EXPECT_EQ(w[5], "unknown");
}

}  // namespace
