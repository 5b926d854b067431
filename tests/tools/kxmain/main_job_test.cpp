// The main job as a user runs it: kxmain starts the emulator, the agent against it and the
// window program through the agent, prints the main window and ends all three.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "sim/controller/state_file.h"
#include "tests/agent/agent_process.h"

namespace {

using kxtest::Child;

// The platform root a job names in its first lines.
std::string jobRoot(const std::string& output) {
    const std::string head = "platform root ";
    const auto at = output.find(head);
    if (at == std::string::npos) return {};
    return output.substr(at + head.size(), output.find('\n', at) - at - head.size());
}

// The last line a job printed.
std::string lastLine(const std::string& output) {
    std::string text = output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const auto at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

// Process ids of this user's processes that run in the platform root: every program the
// job starts has it in its environment.
std::vector<std::string> processesIn(const std::string& root) {
    std::vector<std::string> found;
    const std::string mark = "KX_PLATFORM_ROOT=" + root;
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        std::string environment;
        if (!platform::readFile(std::string("/proc/") + e->d_name + "/environ", environment)) continue;
        std::replace(environment.begin(), environment.end(), '\0', '\n');
        if (("\n" + environment).find("\n" + mark + "\n") != std::string::npos) found.emplace_back(e->d_name);
    }
    if (proc) closedir(proc);
    return found;
}

TEST(MainJob, TwoJobsAtOnceEachPrintTheirOwnWindowThroughTheAgentAndLeaveNothingBehind) {
    // The jobs make their platform roots below this test's own.
    setenv("TMPDIR", kxtest::scratchFolder("jobs").c_str(), 1);
    // The second job's emulator serves a subsystem with one virtual disk fewer.
    kxsim::Subsystem smaller = kxsim::defaultKxr59Subsystem();
    auto d5 = std::find_if(smaller.units.begin(), smaller.units.end(), [](const kxsim::Unit& u) { return u.name == "D5"; });
    ASSERT_NE(d5, smaller.units.end());
    smaller.units.erase(d5);
    const std::string state = platform::joinPath(kxtest::scratchFolder("kxsim"), "smaller.state");
    ASSERT_TRUE(kxsim::saveStateFile(smaller, state));

    Child first("tools/kxmain", {});
    Child second("tools/kxmain", {"--state", state});
    // Bounded, both together well inside the test's time: a job that hangs is killed, and the
    // processes it started end with it.
    const int firstCode = first.waitAtMost(std::chrono::seconds(120));
    const int secondCode = second.waitAtMost(std::chrono::seconds(120));
    const std::string a = first.output(), b = second.output();
    EXPECT_EQ(firstCode, 0) << a;
    EXPECT_EQ(secondCode, 0) << b;

    const std::vector<std::string> road = {
        "$ kxsim", "kxsim: ready", "$ torvel   (vnagent on port ", "GetStgParms>> Scanning the bus for devices",
        "$ Kxr59Window -n localhost subsys1", "frame \"Tessaly for localhost, subsys1\"", "Virtual disks ("};
    EXPECT_EQ(kxtest::foundInOrder(a, road), road) << a;
    EXPECT_EQ(kxtest::foundInOrder(b, road), road) << b;
    const std::vector<std::string> disks = {"Virtual disks (5):", "\"D5\"", "\"D4\"", "\"D3\"", "\"D2\"", "\"RcD1\"",
                                            "Kxr59Window ended with exit code 0"};
    EXPECT_EQ(kxtest::foundInOrder(a, disks), disks) << a;
    const std::vector<std::string> fewer = {"Virtual disks (4):", "\"D4\"", "\"D3\"", "\"D2\"", "\"RcD1\"",
                                            "Kxr59Window ended with exit code 0"};
    EXPECT_EQ(kxtest::foundInOrder(b, fewer), fewer) << b;
    EXPECT_EQ(b.find("\"D5\""), std::string::npos) << b;

    const std::string rootA = jobRoot(a), rootB = jobRoot(b);
    ASSERT_FALSE(rootA.empty());
    ASSERT_FALSE(rootB.empty());
    EXPECT_NE(rootA, rootB);
    for (const auto& r : {rootA, rootB}) {
        EXPECT_FALSE(std::filesystem::exists(r)) << r;
        EXPECT_EQ(processesIn(r), std::vector<std::string>{}) << r;
    }
}

TEST(MainJob, ArgumentsBeginningWithDashSTakeTheDirectScsiRoadWithoutTheAgent) {
    setenv("TMPDIR", kxtest::scratchFolder("jobs").c_str(), 1);
    Child job("tools/kxmain", {"-s", "PhysicalDrive0"});
    const int code = job.waitAtMost(std::chrono::seconds(120));
    const std::string out = job.output();
    EXPECT_EQ(code, 0) << out;
    const std::vector<std::string> road = {"$ kxsim", "kxsim: ready", "$ Kxr59Window -s PhysicalDrive0",
                                           "frame \"Tessaly for PhysicalDrive0, Direct SCSI\"",
                                           "Virtual disks (5):", "Kxr59Window ended with exit code 0"};
    EXPECT_EQ(kxtest::foundInOrder(out, road), road) << out;
    EXPECT_EQ(out.find("$ torvel"), std::string::npos) << out;
    const std::string root = jobRoot(out);
    ASSERT_FALSE(root.empty());
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(processesIn(root), std::vector<std::string>{});
    EXPECT_EQ(lastLine(out), "platform root " + root + " removed") << out;
}

TEST(MainJob, KeepSaysInItsLastLineWhereTheRootWasKept) {
    setenv("TMPDIR", kxtest::scratchFolder("jobs").c_str(), 1);
    Child job("tools/kxmain", {"--keep", "-s", "PhysicalDrive0"});
    const int code = job.waitAtMost(std::chrono::seconds(120));
    const std::string out = job.output();
    EXPECT_EQ(code, 0) << out;
    const std::string root = jobRoot(out);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(lastLine(out), "platform root kept: " + root) << out;
    EXPECT_TRUE(std::filesystem::exists(platform::joinPath(root, "devices"))) << out;
    EXPECT_EQ(processesIn(root), std::vector<std::string>{});
}

// Bad options of the job's own stop it before it starts anything: a line naming the cause,
// exit code 2, no platform root made, no emulator started.
TEST(MainJob, BadOptionsOfItsOwnStopItBeforeAnythingStarts) {
    const std::string jobs = kxtest::scratchFolder("jobs");
    setenv("TMPDIR", jobs.c_str(), 1);
    const std::string folder = kxtest::scratchFolder("states");
    const std::string empty = platform::joinPath(folder, "empty.state");
    ASSERT_TRUE(platform::writeFileAtomic(empty, ""));
    const std::string missing = platform::joinPath(folder, "missing.state");
    struct Case {
        std::vector<std::string> args;
        std::string message;
        bool usage;
    };
    const Case cases[] = {
        {{"--state", missing}, "kxmain: --state " + missing + ": cannot read the state file (No such file or directory)", false},
        {{"--state", folder}, "kxmain: --state " + folder + ": cannot read the state file (not a file)", false},
        {{"--state", empty}, "kxmain: --state " + empty + ": cannot read the state file (the file is empty)", false},
        {{"--keep", "--state"}, "kxmain: --state needs a file", true},
        {{"--bogus"}, "kxmain: unknown option --bogus", true},
        {{"-s", "PhysicalDrive0", "--kep"}, "kxmain: unknown option --kep", true},
    };
    for (const Case& c : cases) {
        Child job("tools/kxmain", c.args);
        const int code = job.waitAtMost(std::chrono::seconds(30));
        const std::string out = job.output();
        EXPECT_EQ(code, 2) << out;
        EXPECT_EQ(out.rfind(c.message + "\n", 0), 0u) << out;
        EXPECT_EQ(out.find("usage: scripts/main-job") != std::string::npos, c.usage) << out;
        EXPECT_EQ(out.find("$ kxsim"), std::string::npos) << out;
        EXPECT_EQ(out.find("kxsuite "), std::string::npos) << out;  // the banner of a job that starts
    }
    EXPECT_TRUE(std::filesystem::is_empty(jobs)) << "no platform root made";
}

// scripts/main-job settles the job's options before it builds the whole tree: a bad option or
// --help is answered after kxmain alone is built; good options go on to the full build. The
// script runs in a copy of the tree's layout whose cmake only records how it was called.
TEST(MainJob, TheScriptSettlesTheOptionsBeforeItBuildsTheTree) {
    const std::string tree = kxtest::scratchFolder("tree");
    const std::string bin = kxtest::scratchFolder("bin");
    const std::string calls = platform::joinPath(bin, "calls.txt");
    std::filesystem::create_directories(tree + "/scripts");
    std::filesystem::create_directories(tree + "/build/default/tools");
    std::filesystem::copy_file(std::string(KX_SOURCE_DIR) + "/scripts/main-job", tree + "/scripts/main-job");
    std::filesystem::create_symlink(kxtest::builtProgram("tools/kxmain"), tree + "/build/default/tools/kxmain");
    // Configuring and building kxmain succeed; the whole tree's build fails, so that no job runs.
    ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(bin, "cmake"),
                                          "#!/bin/sh\necho \"$*\" >> '" + calls +
                                              "'\ncase \"$*\" in\n  '--preset default'|*'--target kxmain') exit 0 ;;\n"
                                              "esac\nexit 7\n",
                                          0755));
    const std::string path = bin + ":" + std::getenv("PATH");
    const std::vector<std::string> settle = {"--preset default", "--build --preset default --target kxmain"};
    struct Case {
        const char* args;
        int code;
        const char* says;
        bool builds;
    };
    for (const Case& c : {Case{"--bogus", 2, "kxmain: unknown option --bogus\nusage: scripts/main-job", false},
                          Case{"--state /no/such.state", 2, "kxmain: --state /no/such.state: cannot read the state file", false},
                          Case{"--help", 0, "usage: scripts/main-job", false},
                          Case{"--keep -s PhysicalDrive0", 7, "", true}}) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove(calls);
        const std::string out = platform::joinPath(bin, "out.txt");
        const std::string command = "PATH='" + path + "' '" + tree + "/scripts/main-job' " + c.args + " >'" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        std::string output, called;
        platform::readFile(out, output);
        platform::readFile(calls, called);
        EXPECT_EQ(WEXITSTATUS(status), c.code) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_EQ(output.find("kxsuite "), std::string::npos) << output;  // no job started
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < called.size();) {
            const auto end = called.find('\n', at);
            lines.push_back(called.substr(at, end - at));
            at = end == std::string::npos ? called.size() : end + 1;
        }
        ASSERT_GE(lines.size(), settle.size()) << called;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), settle);
        EXPECT_EQ(lines.size(), c.builds ? 3u : 2u) << called;
        if (c.builds) {
            EXPECT_EQ(lines[2].rfind("--build --preset default -j", 0), 0u) << called;
        }
    }
}

}  // namespace

// The window program ended on an error box at the end of the job's script: the job exits
// with its code, the box's text in its output, and still ends what it started.
TEST(MainJob, ItsExitCodeFollowsTheWindowProgramsOnAnErrorBox) {
    setenv("TMPDIR", kxtest::scratchFolder("jobs").c_str(), 1);
    Child job("tools/kxmain", {"-s", "PhysicalDrive9"});
    const int code = job.waitAtMost(std::chrono::seconds(120));
    const std::string out = job.output();
    EXPECT_EQ(code, 3) << out;
    const std::vector<std::string> road = {
        "$ Kxr59Window -s PhysicalDrive9", "Error scanning subsystem.",
        "SCSI Device Open Error: [SCSI Open Error: \\\\.\\PhysicalDrive9 is no name of the SCSI device map ",
        "(quit while the box \"Tessaly\" waits for an answer: the program ends, exit code 3)",
        "Kxr59Window ended with exit code 3"};
    EXPECT_EQ(kxtest::foundInOrder(out, road), road) << out;
    const std::string root = jobRoot(out);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(lastLine(out), "platform root " + root + " removed") << out;
    EXPECT_EQ(processesIn(root), std::vector<std::string>{});
}
