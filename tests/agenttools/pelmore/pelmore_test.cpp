// pelmore run as a program on a host whose controllers are kxsim processes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/base/paths.h"
#include "tests/agenttools/scan_tools.h"

namespace {

using kxtest::Emulator;
using kxtest::runTool;

// Starts controller emulators, runs pelmore to its end in a scratch folder and compares its exit
// code, terminal output, data file and pelmore.log with exact texts. The fixture supplies the
// folder, and emulators are started before the tool so that it finds them. With a path argument
// the result goes to that file; without one it is printed as a report. The later tests cover
// failures: an output that cannot be opened, an unknown controller, no device at all and a blocked
// log.
std::string readText(const std::string& path) {
    std::string t;
    platform::readFile(path, t);
    return t;
}

class PelmoreHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 1 replaces a value already in the environment; this has to come before
        // any emulator or tool is started.
        setenv("KX_SCSI_SG", "off", 1);
        folder = kxtest::scratchFolder("work");
    }
    std::string log() { return readText(platform::joinPath(folder, "pelmore.log")); }
    std::string folder;
};

// Builds the block expected on the terminal for one subsystem. It reads commandLuns[0], so the
// emulator must have at least one command LUN. Every device is followed by a space, the last one
// too: devices A and B give "A B " and then an empty line.
std::string report(const std::string& head, const Emulator& e) {
    std::string r = head + "BLN             : " + e.commandLuns[0] + "\nDevices         : ";
    for (const auto& d : kxtest::otherDevices(e)) r += d + " ";
    return r + "\n\n";
}

TEST_F(PelmoreHost, WritesOneLinePerSubsystemOrReportsThem) {
    auto pair = kxtest::startEmulator(kxsim::defaultKxr59Subsystem(), "pair");
    ASSERT_TRUE(pair && pair->ready);
    auto single = kxtest::startEmulator(kxtest::singleController("KXM59", "ZG64100176"), "single");
    ASSERT_TRUE(single && single->ready);
    // The pair shows two command LUNs yet must give a single record below, so the tool has to join
    // both controllers into one subsystem.
    ASSERT_EQ(pair->commandLuns.size(), 2u);
    ASSERT_EQ(single->commandLuns.size(), 1u);

    const std::string data = platform::joinPath(folder, "scandata.tvl");
    auto run = runTool("agenttools/bin/pelmore", {data}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // A controller without a partner gives "N/A" as the other serial number, and the emulator's
    // firmware "V87S-0" is written as "V87S".
    EXPECT_EQ(readText(data), "10|0|ZG80900183|ZG80900190|V86P|" + kxtest::deviceFields(*pair) +
                                  "9|0|ZG64100176|N/A|V87S|" + kxtest::deviceFields(*single));
    EXPECT_EQ(log(), "");

    run = runTool("agenttools/bin/pelmore", {}, folder);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, report("Controller type : KXR59\nVQMU type        : None\n"
                                 "F/W Version     : V86P\nThis serial no. : ZG80900183\n"
                                 "Other serial no.: ZG80900190\n",
                                 *pair) +
                              report("Controller type : KXM59\nVQMU type        : None\n"
                                     "F/W Version     : V87S\nThis serial no. : ZG64100176\n"
                                     "Other serial no.: N/A\n",
                                     *single));

    // An output path that cannot be created: exit 1, the reason in the log.
    const std::string nowhere = platform::joinPath(folder, "no/such/folder/scandata.tvl");
    run = runTool("agenttools/bin/pelmore", {nowhere}, folder);
    EXPECT_EQ(run.exitCode, 1);
    // The whole log is compared, so nothing from the two earlier runs in this folder may stand
    // before these lines.
    EXPECT_EQ(log(), "pelmore: file open error (" + nowhere + ").\npelmore: " + nowhere +
                         ": No such file or directory\npelmore program terminated\n");
}

// A data file that cannot be written: exit code 1, the file and the system's reason on the
// terminal and in the log (the log's own line, then the reason), and nothing left behind or lost where it was to go.
TEST_F(PelmoreHost, ADataFileThatCannotBeWrittenIsNamedWithItsReason) {
    auto single = kxtest::startEmulator(kxtest::singleController("KXM59", "ZG64100176"), "single");
    ASSERT_TRUE(single && single->ready);
    const std::string taken = platform::joinPath(folder, "taken");
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    // This file makes the directory non-empty; its text is read again at the end to show that the
    // failed run did not replace or clear the directory.
    ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(taken, "kept.txt"), "kept\n"));
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{platform::joinPath(folder, "no/such/folder/scandata.tvl"), "No such file or directory"},
                          Case{taken, "Is a directory"}}) {
        SCOPED_TRACE(c.path);
        auto run = runTool("agenttools/bin/pelmore", {c.path}, folder);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("pelmore: file open error (" + c.path + "): " + c.reason + "\npelmore program terminated.\n"),
                  std::string::npos)
            << run.output;
        // Both rounds use one folder, so the second comparison holds only if each run begins the
        // log afresh.
        EXPECT_EQ(log(), "pelmore: file open error (" + c.path + ").\npelmore: " + c.path + ": " + c.reason +
                             "\npelmore program terminated\n");
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
        // A directory iterator gives names in no fixed order, so they are sorted before the
        // comparison.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"pelmore.log", "taken"}));
    }
    EXPECT_EQ(readText(platform::joinPath(taken, "kept.txt")), "kept\n");
}

TEST_F(PelmoreHost, AHostWithOnlyAnUnrecognisedControllerGivesAnEmptyFile) {
    auto other = kxtest::startEmulator(kxtest::singleController("KXM19", "ZG00000019"), "kxm19");
    ASSERT_TRUE(other && other->ready);
    const std::string data = platform::joinPath(folder, "scandata.tvl");
    // Old content is put there first, so an empty file afterwards proves that the run cleared it.
    EXPECT_TRUE(platform::writeFileAtomic(data, "stale\n"));
    auto run = runTool("agenttools/bin/pelmore", {data}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // readText gives the same empty string for a missing file, so existence is checked separately.
    EXPECT_TRUE(platform::fileExists(data));
    EXPECT_EQ(readText(data), "");
}

TEST_F(PelmoreHost, NoCandidateDeviceEndsWithExitCodeTwo) {
    const std::string data = platform::joinPath(folder, "scandata.tvl");
    // No emulator is running here. An unrecognised controller still ends with 0 and an empty file,
    // whereas no device at all ends with 2 and no file.
    auto run = runTool("agenttools/bin/pelmore", {data}, folder);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(log(), "pelmore: unable to obtain list of devices.\npelmore program terminated.\n");
    EXPECT_FALSE(platform::fileExists(data));
}

TEST_F(PelmoreHost, ALogThatCannotBeCreatedEndsWithExitCodeOne) {
    // A directory of that name stops the log from being created. No emulator runs either, so exit
    // code 1 instead of 2 shows that the log is dealt with before the device search.
    ASSERT_EQ(mkdir(platform::joinPath(folder, "pelmore.log").c_str(), 0755), 0);
    auto run = runTool("agenttools/bin/pelmore", {}, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "pelmore: file open error (pelmore.log).\npelmore program terminated.\n");
}

}  // namespace
