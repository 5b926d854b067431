// kxsim as a person or another program uses it: started as a process, reached through the
// serial and SCSI device maps of the platform root, ended with SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/base/paths.h"
#include "platform/serial/serial_map.h"
#include "platform/serial/serial_port.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/controller/state_file.h"
#include "tests/sim/scsi/scsi_client.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace {

// kxsim as a child process.
struct Program : kxtest::ChildProgram {
    explicit Program(std::vector<std::string> args) : ChildProgram("sim/kxsim/kxsim", std::move(args)) {}
};

std::string serialCommand(platform::SerialPort& port, const std::string& command) {
    EXPECT_EQ(port.write(command + "\r"), 0);
    std::string reply;
    char buf[512];
    // Up to the prompt that ends the reply; a busy machine may pause the emulator for seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        auto r = port.read(buf, sizeof buf, 250);
        if (r.count > 0) {
            reply.append(buf, r.count);
        } else if (reply.size() > 2 && reply.substr(reply.size() - 2) == "> ") {
            break;
        }
    }
    return reply;
}

}  // namespace

TEST(Kxsim, HelpSaysHowToUseIt) {
    Program p({"--help"});
    EXPECT_EQ(p.end(0), 0);
    EXPECT_NE(p.output().find("Usage: kxsim"), std::string::npos);
    EXPECT_NE(p.output().find("--state FILE"), std::string::npos);
    Program bad({"--frobnicate"});
    EXPECT_EQ(bad.end(0), 2);
}

TEST(Kxsim, ServesThePairOnItsPtysAndSocketAndSavesItsStateOnExit) {
    const std::string dir = kxtest::scratchFolder("kxsim");
    const std::string state = dir + "/pair.state";
    const std::string log = dir + "/commands.log";
    Program p({"--state", state, "--log", log, "--burst", "4096"});
    ASSERT_TRUE(p.waitFor("kxsim: ready")) << p.output();
    EXPECT_NE(p.output().find("maintenance port /dev/pts/"), std::string::npos);
    ASSERT_EQ(platform::serialDeviceMap().size(), 2u);

    platform::SerialPort port;
    ASSERT_EQ(port.open("COM1"), 0);
    const std::string reply = serialCommand(port, "sho this");
    EXPECT_NE(reply.find("KXR59 ZG80900183 Firmware V86P-0, Hardware E01"), std::string::npos);
    EXPECT_NE(serialCommand(port, "add spare DISK20100").find("KXR59> "), std::string::npos);
    port.close();

    // The other controller through the SCSI device map, as the agent reaches it.
    auto dev = platform::openScsiDevice("BLN0:00:01:00").device;
    ASSERT_TRUE(dev);
    EXPECT_EQ(kxtest::inquiry(*dev).serial(), "ZG80900190");
    auto cli = kxtest::agentCli(*dev, "sho device full");
    ASSERT_TRUE(cli.ok);
    EXPECT_NE(cli.reply.find("SPARESET"), std::string::npos);
    EXPECT_TRUE(platform::openScsiDevice("PhysicalDrive0").device);
    dev.reset();

    EXPECT_EQ(p.end(SIGTERM), 0) << p.output();
    EXPECT_NE(p.output().find("state written to " + state), std::string::npos);
    EXPECT_TRUE(platform::serialDeviceMap().empty());
    EXPECT_TRUE(platform::scsiPortNumbers().empty());
    kxsim::Subsystem saved;
    std::string error;
    ASSERT_TRUE(kxsim::loadStateFile(state, saved, &error)) << error;
    EXPECT_EQ(saved.findSet("SPARESET")->members,
              (std::vector<std::string>{"DISK40100", "DISK20100"}));
    std::string logged;
    ASSERT_TRUE(platform::readFile(log, logged));
    EXPECT_NE(logged.find("0 serial sho this\n"), std::string::npos);
    EXPECT_NE(logged.find("0 serial add spare DISK20100\n"), std::string::npos);
    EXPECT_NE(logged.find("1 scsi sho device full\n"), std::string::npos);

    // Started again, it goes on from the saved state.
    Program again({"--state", state, "--no-scsi", "--no-save"});
    ASSERT_TRUE(again.waitFor("kxsim: ready")) << again.output();
    EXPECT_NE(again.output().find("subsystem read from " + state), std::string::npos);
    EXPECT_EQ(again.end(SIGINT), 0);
}

// A second emulator in the same platform root never takes the first one's names: told to
// use COM numbers a running emulator holds, it refuses, naming them, and writes nothing;
// left to choose, it takes free COM numbers and SCSI names. Neither removes the other's
// entries when it ends.
TEST(Kxsim, ASecondEmulatorLeavesTheFirstOnesNamesAlone) {
    Program first({"--com", "5", "--no-save", "--single"});
    ASSERT_TRUE(first.waitFor("kxsim: ready")) << first.output();
    std::string serialMap, scsiMap;
    ASSERT_TRUE(platform::readFile(platform::serialDeviceMapPath(), serialMap));
    ASSERT_TRUE(platform::readFile(platform::scsiDeviceMapPath(), scsiMap));
    const auto firstPty = platform::serialDevicePath("COM5");
    ASSERT_TRUE(firstPty);
    auto unchanged = [&] {
        std::string serialNow, scsiNow;
        platform::readFile(platform::serialDeviceMapPath(), serialNow);
        platform::readFile(platform::scsiDeviceMapPath(), scsiNow);
        return serialNow == serialMap && scsiNow == scsiMap;
    };

    const std::string state = platform::joinPath(kxtest::scratchFolder("kxsim"), "second.state");
    Program refused({"--com", "4", "--state", state});
    EXPECT_EQ(refused.end(0), 2) << refused.output();
    EXPECT_NE(refused.output().find("kxsim: COM5 is taken: " + platform::serialDeviceMapPath() + " stands for " +
                                    *firstPty + ", a device in use"),
              std::string::npos)
        << refused.output();
    EXPECT_EQ(refused.output().find("kxsim: ready"), std::string::npos);
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(platform::fileExists(state)) << "a start that failed writes no state";

    Program second({"--no-save"});
    ASSERT_TRUE(second.waitFor("kxsim: ready")) << second.output();
    const auto serial = platform::serialDeviceMap();
    ASSERT_EQ(serial.size(), 3u);
    EXPECT_EQ(serial[0], (std::pair<std::string, std::string>{"COM5", *firstPty}));
    EXPECT_EQ(serial[1].first, "COM1");
    EXPECT_EQ(serial[2].first, "COM2");
    EXPECT_EQ(platform::scsiPortNumbers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(second.end(SIGTERM), 0) << second.output();
    EXPECT_TRUE(unchanged());
    // The first still serves through its names.
    auto dev = platform::openScsiDevice("BLN0:00:00:00").device;
    ASSERT_TRUE(dev);
    EXPECT_EQ(kxtest::inquiry(*dev).serial(), "ZG80900183");
    dev.reset();
    EXPECT_EQ(first.end(SIGTERM), 0) << first.output();
    EXPECT_TRUE(platform::serialDeviceMap().empty());
    EXPECT_TRUE(platform::scsiPortNumbers().empty());
}

// "--model" picks the built-in pair: its inquiry data and its controllers' replies name the
// model, as the agent's bus scan and the window programs' device lists read them.
TEST(Kxsim, ModelPicksTheBuiltInPair) {
    struct Case {
        const char* option;
        const char* model;
        const char* firstSerial;
    };
    for (const Case& c : {Case{"KXR38", "KXR38", "ZG91000412"}, Case{"kxr59", "KXR59", "ZG80900183"}}) {
        SCOPED_TRACE(c.model);
        Program p({"--model", c.option, "--no-serial", "--no-save", "--fresh"});
        ASSERT_TRUE(p.waitFor("kxsim: ready")) << p.output();
        auto dev = platform::openScsiDevice("BLN0:00:00:00").device;
        ASSERT_TRUE(dev);
        const auto inquiry = kxtest::inquiry(*dev);
        const std::string model = c.model;
        EXPECT_EQ(inquiry.product(), model);
        EXPECT_EQ(inquiry.serial(), c.firstSerial);
        auto cli = kxtest::agentCli(*dev, "sho this");
        ASSERT_TRUE(cli.ok);
        EXPECT_NE(cli.reply.find(model + " " + c.firstSerial + " Firmware V86P-0"), std::string::npos) << cli.reply;
        dev.reset();
        EXPECT_EQ(p.end(SIGTERM), 0) << p.output();
    }
    Program bad({"--model", "KXR37"});
    EXPECT_EQ(bad.end(0), 1);
    EXPECT_NE(bad.output().find("--model takes"), std::string::npos);
}
