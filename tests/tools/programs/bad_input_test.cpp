// Bad input across the programs, as a person at a terminal or a script meets them: each
// program run as a process of its own, its user input from a script on its standard input.
// A command line a program does not take gets its usage and the usage code, and nothing
// else happens (no service entered, no file written, no device map entry); a window program
// that ended on an error box, or whose script ran out or went astray, ends with a code that
// says so instead of waiting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/paths.h"
#include "tests/support/test_support.h"

namespace {

struct ProgramRun {
    int code = -1;  // -1: ended by a signal, -2: did not end in time (killed)
    std::string output;
    std::chrono::milliseconds took{0};
};

// Runs the program with `input` on its standard input, in `folder`, with the extra settings;
// waits at most `limit` for it to end by itself.
ProgramRun runProgram(const std::string& relative, std::vector<std::string> args, const std::string& input,
               const std::string& folder, const std::vector<std::pair<std::string, std::string>>& settings,
               std::chrono::seconds limit = std::chrono::seconds(30)) {
    const std::string scratch = kxtest::scratchFolder("run");
    const std::string in = platform::joinPath(scratch, "input.txt");
    const std::string out = platform::joinPath(scratch, "output.txt");
    if (!platform::writeFileAtomic(in, input)) ADD_FAILURE() << "cannot write " << in;
    const std::string program = kxtest::builtProgram(relative);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int i = open(in.c_str(), O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(i, 0);
        dup2(o, 1);
        dup2(o, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProgramRun r;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.code = -2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (r.code != -2) r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    platform::readFile(out, r.output);
    return r;
}

// Everything below the platform root that a run left: what must not change stays out of it.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) found.push_back(std::filesystem::relative(it->path(), folder).string());
    return found;
}

struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* input;  // the user's script (standard input)
    int code;
    std::vector<std::string> says;  // in this order
    // Files below the platform root the run may leave (all others must stay away).
    std::vector<std::string> mayWrite;
};

const char kKxr59[] = "window/kxr59/Kxr59Window";
const char kScsiOpen[] = "SCSI Device Open Error: [SCSI Open Error: \\\\.\\PhysicalDrive9 is no name of the SCSI device map ";
// What the window programs write into the registry and their own lock and class files.
const std::vector<std::string> kWindowFiles = {"registry/", "run/"};

const Case kCases[] = {
    // Window programs: the error box, then the code that tells.
    {"ScanFailedAnsweredOk", kKxr59, {"-s", "PhysicalDrive9"}, "ok\n", 1,
     {"Error scanning subsystem.\n", kScsiOpen, "The system cannot find the file specified.]"}, kWindowFiles},
    {"ScriptEndsOnTheErrorBox", kKxr59, {"-s", "PhysicalDrive9"}, "", 3,
     {kScsiOpen, "(the input ended while the box \"Tessaly\" waits for an answer: the program ends, exit code 3)"},
     kWindowFiles},
    {"ScriptLineFindsNoButton", kKxr59, {"-s", "PhysicalDrive9"}, "click 4711\nok\n", 4,
     {"cannot: the box \"Tessaly\" has no button \"click\"", "(the script cannot go on at line 1"}, kWindowFiles},
    {"NoAgentOnTheHost", kKxr59, {"-n", "localhost", "subsys1"}, "ok\n", 1,
     {"ERROR - Can't launch Tessaly,  Either host localhost is not valid"}, kWindowFiles},
    {"UnknownOperation", kKxr59, {"-c", "COM3"}, "ok\n", 2, {"ERROR - Unknow command line operation: -c"}, kWindowFiles},
    {"NoOperandsForDashN", kKxr59, {"-n"}, "ok\n", 2,
     {"ERROR - Please enter parameters as follows: -n hostname subsysname or -s devicename"}, kWindowFiles},
    {"Kxm59TakesNoSwitches", "window/kxm59/Kxm59Window", {"-s", "x"}, "ok\n", 2,
     {"ERROR - Unknow command line operation: -s\nTessaly takes no command line parameters"}, kWindowFiles},
    {"Kxb59TakesNoSwitches", "window/kxb59/Kxb59Window", {"-n", "a", "b"}, "ok\n", 2,
     {"ERROR - Unknow command line operation: -n\nTessaly takes no command line parameters"}, kWindowFiles},
    // "--help" is answered on the terminal: no box, nothing registered, exit code 0.
    {"Kxr59Help", kKxr59, {"--help"}, "", 0,
     {"Usage: Kxr59Window [-n hostname subsysname | -s devicename]\n", "-Embedding"}, {}},
    {"Kxr38Help", "window/kxr38/Kxr38Window", {"-n", "host", "sub", "--help"}, "", 0,
     {"Usage: Kxr38Window [-n hostname subsysname | -s devicename]\n"}, {}},
    {"Kxm59Help", "window/kxm59/Kxm59Window", {"--help"}, "", 0,
     {"Usage: Kxm59Window\nIt takes no switches"}, {}},
    {"Kxb59Help", "window/kxb59/Kxb59Window", {"--help"}, "", 0,
     {"Usage: Kxb59Window\nIt takes no switches"}, {}},
    {"Kxb59HelpAfterASwitchItDoesNotTake", "window/kxb59/Kxb59Window", {"-s", "--help"}, "ok\n", 2,
     {"ERROR - Unknow command line operation: -s"}, kWindowFiles},
    // The agent and its tools.
    {"TorvelUnknownOption", "agent/torvel/torvel", {"--bogus"}, "", 64,
     {"torvel: unknown option --bogus\n", "Torvel -install          to install the service\n"}, {}},
    {"PelmoreUnknownOption", "agenttools/bin/pelmore", {"-x"}, "", 64,
     {"pelmore: unknown option -x\nUsage: pelmore [DATAFILE]\n"}, {}},
    {"PelmoreTwoFiles", "agenttools/bin/pelmore", {"a.tvl", "b.tvl"}, "", 64, {"pelmore: unexpected argument b.tvl\n"}, {}},
    {"PelmoreHelp", "agenttools/bin/pelmore", {"--help"}, "", 0, {"Usage: pelmore [DATAFILE]\n"}, {}},
    {"WendrelUnknownOption", "agenttools/bin/wendrel", {"--bogus", "-", "BLN0:00:00:00"}, "", 64,
     {"wendrel: unknown option --bogus\nUsage: wendrel ANY DEVICE\n"}, {}},
    {"ConfigUnknownOption", "agenttools/bin/config", {"--bogus"}, "", 2, {"config: unknown option --bogus\nUsage: config\n"}, {}},
    // The disk event service: never the service after a command line it does not take.
    {"ServiceUnknownOption", "diskservice/KX_Service", {"--bogus"}, "", 2,
     {"KX_Service: unknown option --bogus\n", "KX_Service -install          to install the service\n"}, {}},
    {"ServiceInstallWithMore", "diskservice/KX_Service", {"-install", "now"}, "", 2,
     {"KX_Service: unexpected argument now\n"}, {}},
    {"ServiceRemoveNotInstalled", "diskservice/KX_Service", {"-remove"}, "", 1,
     {"Unable to remove Orvane KX_Service - The specified service does not exist as an installed service."},
     {"services/", "eventlog/", "registry/", "run/"}},
    // The adapter's tools and the kernel host.
    {"AmbrelUnknownOption", "adapterutil/ambrel/Ambrel", {"--bogus"}, "", 2, {"Ambrel: unknown option --bogus\n"}, {}},
    {"QnutilntUnknownOption", "adapterutil/qnutilnt/QNUTILNT", {"-x"}, "", 2,
     {"QNUTILNT: unknown option -x\nUsage: QNUTILNT [-d]\n"}, {}},
    {"KxkernelUnknownOption", "tools/kxkernel/kxkernel", {"--bogus"}, "", 64,
     {"kxkernel: unknown option --bogus\nUsage: kxkernel"}, {}},
    {"KxsimUnknownOption", "sim/kxsim/kxsim", {"--bogus"}, "", 2, {"kxsim: unknown option --bogus\nUsage: kxsim"}, {}},
    {"KxsimNumberMissing", "sim/kxsim/kxsim", {"--gap", "soon"}, "", 2, {"kxsim: --gap needs a number\nUsage: kxsim"}, {}},
};

class BadInput : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(BadInput, NamesTheCauseEndsWithACodeThatTellsAndDoesNothingElse) {
    const Case& c = GetParam();
    const std::string root = kxtest::root();
    const std::string folder = kxtest::scratchFolder("cwd");
    // No agent answers: "vnagent" names a port nothing listens on.
    const std::string services = platform::joinPath(folder, "services");
    ASSERT_TRUE(platform::writeFileAtomic(services, "vnagent\t1/tcp\nvngui\t1/tcp\n"));
    const std::vector<std::string> before = filesIn(root);
    const ProgramRun r = runProgram(c.program, c.args, c.input, folder,
                             {{"KX_SCSI_SG", "off"}, {"KX_SERVICES_FILE", services}, {"KX_UI_SCRIPT", ""}});
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_EQ(kxtest::foundInOrder(r.output, c.says), c.says) << r.output;
    // Ends at once: no wait on a box, a time-out or a service.
    EXPECT_LT(r.took, std::chrono::seconds(10));
    for (const std::string& file : filesIn(root)) {
        if (std::find(before.begin(), before.end(), file) != before.end() || file.rfind("scratch/", 0) == 0) continue;
        const bool allowed = std::any_of(c.mayWrite.begin(), c.mayWrite.end(),
                                         [&](const std::string& prefix) { return file.rfind(prefix, 0) == 0; });
        EXPECT_TRUE(allowed) << "left " << file << "\n" << r.output;
    }
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"services"}) << "nothing written where it ran";
}

INSTANTIATE_TEST_SUITE_P(Programs, BadInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
