// Bad input across the programs, as a person at a terminal or a script meets them: each
// program run as a process of its own, its user input from a script on its standard input.
// A command line a program does not take gets its usage and the usage code, and nothing
// else happens (no service entered, no file written, no device map entry); a window program
// that ended on an error box, or whose script ran out or went astray, ends with a code that
// says so instead of waiting. A run that fails for a cause outside the command line (a broken
// platform root, a file that is no driver package, a silent serial line, a host that cannot
// be found) says what it could not do and where, and ends with a code that is not success.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapterutil/ambrel/ambrel.h"
#include "platform/base/paths.h"
#include "platform/setup/device_setup.h"
#include "sim/controller/state_file.h"
#include "tests/agent/agent_process.h"
#include "tests/support/child_program.h"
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

// What a case sets up before its run: the places it may name, settings of its own, helper
// programs (ended after the run) and files it may leave where it ran. In the texts a case
// expects, "{root}", "{scratch}" and "{build}" stand for the platform root, the scratch
// folder and the build folder.
struct CaseSetup {
    std::string root, scratch, folder;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::unique_ptr<kxtest::ChildProgram>> helpers;
    std::vector<std::string> leftHere;
    int keptOpen = -1;  // a descriptor held during the run (a serial line nobody answers)
};

struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* input;  // the user's script (standard input)
    int code;
    std::vector<std::string> says;  // in this order
    // Files below the platform root the run may leave (all others must stay away).
    std::vector<std::string> mayWrite;
    std::function<void(CaseSetup&)> prepare = {};
    // Checks of what the run left, after it.
    std::function<void(const CaseSetup&)> after = {};
    // Checks while the helpers still run, right after the run.
    std::function<void(CaseSetup&)> during = {};
};

std::string filled(std::string text, const CaseSetup& s) {
    const std::pair<const char*, std::string> marks[] = {
        {"{root}", s.root}, {"{scratch}", s.scratch}, {"{build}", std::getenv("KX_TEST_BINARY_DIR")}};
    for (const auto& [mark, value] : marks)
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, std::strlen(mark), value);
    return text;
}

// A platform root below a plain file: nothing can be made in it, whoever runs the test.
void brokenRoot(CaseSetup& s) {
    const std::string file = platform::joinPath(s.scratch, "plain-file");
    ASSERT_TRUE(platform::writeFileAtomic(file, "not a folder\n"));
    s.settings.push_back({"KX_PLATFORM_ROOT", platform::joinPath(file, "root")});
}

// The emulated controller pair on a SCSI port of this root, ready before the run.
void emulatedPair(CaseSetup& s) {
    auto sim = std::make_unique<kxtest::ChildProgram>("sim/kxsim/kxsim",
                                                      std::vector<std::string>{"--no-save", "--fresh", "--no-serial"});
    ASSERT_TRUE(sim->waitFor("kxsim: ready")) << sim->output();
    s.helpers.push_back(std::move(sim));
}

// A run-time control command to a running kxsim, through the control socket its output names.
std::string controlCommand(const kxtest::ChildProgram& sim, const std::string& command) {
    const std::string& out = sim.output();
    const std::size_t at = out.find("kxsim: control socket ");
    if (at == std::string::npos) return {};
    return kxtest::controlCommand(out.substr(at + 22, out.find('\n', at) - at - 22), command);
}

// A state file in the scratch folder holding `text`.
std::function<void(CaseSetup&)> stateFile(std::string name, std::function<std::string()> text) {
    return [name, text](CaseSetup& s) {
        ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(s.scratch, name), text()));
    };
}

std::string builtInState(const char* model) {
    kxsim::Subsystem s;
    EXPECT_TRUE(kxsim::builtInSubsystem(model, s));
    return kxsim::stateText(s);
}

// torvel over the emulated pair, `clients` its client.ini; its bus scan names the pair subsys1.
std::function<void(CaseSetup&)> agentOverThePair(std::string clients) {
    return [clients](CaseSetup& s) {
        emulatedPair(s);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string install = platform::joinPath(s.scratch, "agent");
        ASSERT_TRUE(platform::ensureFolder(install + "/etc") && platform::ensureFolder(install + "/data"));
        ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(s.root, "torvel.cfg"),
                                              "Agent configuration\n" + install + "\nQUOXTAIL\nMaker\n1.3.6.1.4.1.36\n"));
        ASSERT_TRUE(platform::writeFileAtomic(install + "/etc/client.ini", clients));
        const int port = kxtest::freeTcpPort();
        const std::string services = platform::joinPath(s.scratch, "agent-services");
        ASSERT_TRUE(platform::writeFileAtomic(services, "vnagent\t" + std::to_string(port) + "/tcp\nvngui\t" +
                                                            std::to_string(kxtest::freeTcpPort()) + "/tcp\n"));
        // For the agent, started from this process, and for the run.
        setenv("KX_SERVICES_FILE", services.c_str(), 1);
        setenv("KX_SCSI_SG", "off", 1);
        s.settings.push_back({"KX_SERVICES_FILE", services});
        auto torvel = std::make_unique<kxtest::ChildProgram>("agent/torvel/torvel", std::vector<std::string>{});
        ASSERT_TRUE(kxtest::eventually([&] { return kxtest::listening(port); })) << torvel->output();
        s.helpers.push_back(std::move(torvel));
    };
}

// What the window programs leave in the root beside the agent's records.
const std::vector<std::string> kWindowAndAgentFiles = {"registry/", "run/", "eventlog/", "services/"};

const char kFirstWindowRecord[] = "run/windows/KXRLOCALHOSTSUBSYS1TESSALY.sock";

// A window program for subsys1 through the agent that reads its script from a pipe this test
// holds open: it stays up until the pipe closes. Started while it starts: the run begins once
// it holds its window class (or has its window up).
void firstWindowStarting(CaseSetup& s) {
    agentOverThePair("localhost|0|2\n")(s);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string fifo = platform::joinPath(s.scratch, "first.ui");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    s.keptOpen = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(s.keptOpen, 0);
    setenv("KX_UI_SCRIPT", fifo.c_str(), 1);
    auto first = std::make_unique<kxtest::ChildProgram>("window/kxr59/Kxr59Window",
                                                        std::vector<std::string>{"-n", "localhost", "subsys1"});
    unsetenv("KX_UI_SCRIPT");
    const std::string claim = platform::joinPath(s.root, "run/mutex/window%20class%20KXRLOCALHOSTSUBSYS1TESSALY.lock");
    ASSERT_TRUE(kxtest::eventually([&] {
        const int fd = open(claim.c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) close(fd);
        return held || std::filesystem::exists(platform::joinPath(s.root, kFirstWindowRecord));
    })) << first->output();
    s.helpers.push_back(std::move(first));
}

// torvel's files in the scratch folder (torvel.cfg, its install folder with client.ini and
// storage.ini); `services` the services file's text, or none when null.
std::function<void(CaseSetup&)> agentFiles(const char* services) {
    return [services](CaseSetup& s) {
        const std::string install = platform::joinPath(s.scratch, "agent");
        ASSERT_TRUE(platform::ensureFolder(install + "/etc") && platform::ensureFolder(install + "/data"));
        const std::string cfg = platform::joinPath(s.scratch, "torvel.cfg");
        ASSERT_TRUE(platform::writeFileAtomic(cfg, "Agent configuration\n" + install + "\nQUOXTAIL\nMaker\n1.3.6.1.4.1.36\n"));
        ASSERT_TRUE(platform::writeFileAtomic(install + "/etc/client.ini", "localhost|0|2\n"));
        ASSERT_TRUE(platform::writeFileAtomic(
            install + "/etc/storage.ini",
            "sub1|300|30|10|0|ZG12345678|ZG87654321|V85P|BLN2:00:01:00|BLN2:00:00:00|1|BLN2:00:01:00|\n"));
        const std::string file = platform::joinPath(s.scratch, "agent-services");
        if (services) ASSERT_TRUE(platform::writeFileAtomic(file, services));
        s.settings.push_back({"KX_TORVEL_CONFIG", cfg});
        s.settings.push_back({"KX_SERVICES_FILE", file});
    };
}

std::function<void(CaseSetup&)> withSetting(std::string name, std::string value) {
    return [name, value](CaseSetup& s) { s.settings.push_back({name, value}); };
}

// An adapter present (its hardware id entered for this test's process, which outlives the
// run) and a file in the package's place that is no driver package.
std::function<void(CaseSetup&)> adapterWithPackage(std::string package) {
    return [package](CaseSetup&) {
        ASSERT_TRUE(platform::setup::addHardwareIds({ambrel::HardwareIds()[1]}));
        ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(platform::systemDirectory(), "oemsetup.inf"), package));
    };
}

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
     {"ERROR - Unknow command line operation: -s\nKxm59Window takes no command line parameters"}, kWindowFiles},
    {"Kxb59TakesNoSwitches", "window/kxb59/Kxb59Window", {"-n", "a", "b"}, "ok\n", 2,
     {"ERROR - Unknow command line operation: -n\nKxb59Window takes no command line parameters"}, kWindowFiles},
    {"QuenwickNamesItselfInItsUsage", "cliterm/Quenwick", {"-x"}, "ok\n", 2,
     {"ERROR - Unknow command line operation: -x\nQuenwick takes no command line parameters"}, kWindowFiles},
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
     {"kxkernel: unknown option --bogus\nUsage: kxkernel", "Drivers:\n  Kxxdisk  ", "\n  ORVVLNQA  "}, {}},
    {"KxsimUnknownOption", "sim/kxsim/kxsim", {"--bogus"}, "", 2, {"kxsim: unknown option --bogus\nUsage: kxsim"}, {}},
    {"KxsimNumberMissing", "sim/kxsim/kxsim", {"--gap", "soon"}, "", 2, {"kxsim: --gap needs a number\nUsage: kxsim"}, {}},
    // An option where a value belongs is the value left out, never the value.
    {"KxsimOptionTakenForAValue", "sim/kxsim/kxsim", {"--firmware", "--no-save"}, "", 2,
     {"kxsim: --firmware needs a value (--no-save is an option)\nUsage: kxsim"}, {}},
    {"KxsimNumberBeforeAnOption", "sim/kxsim/kxsim", {"--restart-delay", "--fresh"}, "", 2,
     {"kxsim: --restart-delay needs a number (--fresh is an option)\n"}, {}},
    {"KxsimHelpListsTheControlCommands", "sim/kxsim/kxsim", {"--help"}, "", 0,
     {"--model NAME", "--no-save", "--stdin-control", "fail DISK", "restart N", "refuse N WORD", "accept N", "--help"}, {}},

    // Failures reported as success before: a package that is not one, a start that did not happen.
    {"AmbrelPackageOfRandomBytes", "adapterutil/ambrel/Ambrel", {}, "", 1,
     {"Ambrel: the driver package {root}/system\\oemsetup.inf was not installed:\n",
      ": The driver package is not a text file of sections. (error 0xE0000003)\n",
      "oemsetup.inf line 1: byte 0x13: not a text file\n"},
     {"setup/calls.log", "run/"}, adapterWithPackage(std::string("\x9c\xe2\x13\x01\x00\xff[Version]\x07", 16))},
    {"AmbrelEmptyPackage", "adapterutil/ambrel/Ambrel", {}, "", 1,
     {"was not installed:\n", ": The file is not a driver package. (error 0xE0000100)\n",
      "oemsetup.inf: no [Version] section with a Signature"},
     {"setup/calls.log", "run/"}, adapterWithPackage("")},
    {"TorvelStartsOnAPlatformRootItCannotWrite", "agent/torvel/torvel", {}, "", 8,
     {"RegisterEventSource(): Error=   20 Not a directory - event logs in {scratch}/plain-file/root/eventlog\n",
      "torvel: the service could not start: SetServiceStatus(): The database specified does not exist. (0x429) - "
      "{scratch}/plain-file/root/services/torvel.status: Not a directory\n"},
     {}, brokenRoot},
    {"KxServiceInstallOnAPlatformRootItCannotWrite", "diskservice/KX_Service", {"-install"}, "", 1,
     {"Unable to install EventLog Message source for Orvane KX_Service - The configuration registry key could not be "
      "written. (0x3f5) - key HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\"
      "KX_Service in {scratch}/plain-file/root/registry/HKEY_LOCAL_MACHINE.reg: Not a directory\n",
      "Unable to install Orvane KX_Service - The database specified does not exist. (0x429) - service records in "
      "{scratch}/plain-file/root/services: Not a directory\n"},
     {}, brokenRoot},

    // Causes named: where a file was looked for, why a reply or a host is missing.
    {"TorvelWithoutTorvelCfg", "agent/torvel/torvel", {}, "", 1,
     {"Error getting configuration information. Exiting...\nCause: CRITICAL: Aborting.... - GC>> fopen(): No such "
      "file or directory - file: {root}/torvel.cfg or {build}/agent/torvel/torvel.cfg (VN_CONFIG: GetConfig)\n"},
     {"eventlog/", "services/", "run/"}},
    {"TorvelWithoutItsInstallFolder", "agent/torvel/torvel", {}, "", 2,
     {"Error getting client information. Exiting...\nCause: CRITICAL: Aborting.... - fopen(): Error=    2 No such "
      "file or directory - file: {scratch}/gone/etc/client.ini (GetClientData())\n"},
     {"eventlog/", "services/", "run/"},
     [](CaseSetup& s) {
         const std::string cfg = platform::joinPath(s.scratch, "torvel.cfg");
         ASSERT_TRUE(platform::writeFileAtomic(
             cfg, "Agent configuration\n" + platform::joinPath(s.scratch, "gone") + "\nQUOXTAIL\nMaker\n1.3.6.1.4.1.36\n"));
         s.settings.push_back({"KX_TORVEL_CONFIG", cfg});
     }},
    {"ConfigWithoutTorvelCfg", "agenttools/bin/config", {}, "ok\n", 3,
     {"Configuration file not found.", "File: {root}/torvel.cfg (looked at first: not there)\n"
      "File: {build}/agenttools/bin/torvel.cfg (No such file or directory)\n"},
     kWindowFiles},
    {"PelmoreWithoutDevices", "agenttools/bin/pelmore", {}, "", 2,
     {"pelmore: unable to obtain list of devices: no SCSI device to scan (none in the SCSI device map "
      "{root}/devices/scsi.map; /dev/sg* not used).\npelmore program terminated.\n"},
     {}, [](CaseSetup& s) { s.leftHere = {"pelmore.log"}; }},
    {"PelmoreDataFileInAFolderThatIsNot", "agenttools/bin/pelmore", {"{scratch}/nowhere/scan.dat"}, "", 1,
     {"pelmore: file open error ({scratch}/nowhere/scan.dat): No such file or directory\n"},
     {"run/"},
     [](CaseSetup& s) {
         emulatedPair(s);
         s.leftHere = {"pelmore.log"};
     },
     [](const CaseSetup& s) {
         std::string log;
         EXPECT_TRUE(platform::readFile(platform::joinPath(s.folder, "pelmore.log"), log));
         const std::string path = platform::joinPath(s.scratch, "nowhere/scan.dat");
         EXPECT_EQ(log, "pelmore: file open error (" + path + ").\npelmore: " + path +
                            ": No such file or directory\npelmore program terminated\n");
     }},
    {"SilentSerialLine", kKxr59, {}, "dialog 132\ncheck 1011\nok\ndialog 2133\nok\nok\n", 1,
     {"Error scanning subsystem.\nCommand Execution Error: [COM1: no reply within 300 ms]"}, kWindowFiles,
     [](CaseSetup& s) {
         const int master = posix_openpt(O_RDWR | O_NOCTTY);
         ASSERT_GE(master, 0);
         ASSERT_EQ(grantpt(master), 0);
         ASSERT_EQ(unlockpt(master), 0);
         ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(platform::rootFolder("devices"), "serial.map"),
                                               std::string("COM1=") + ptsname(master) + "\n"));
         s.keptOpen = master;
         s.settings.push_back({"KX_WAIT_SerialFirstText", "300"});
     }},
    // The file is refused with the program's box; its status line keeps the line that failed.
    // The program goes on, so the run itself ends well.
    {"ConfigurationFileCutShort", kKxr59, {"-s", "PhysicalDrive0"},
     "command 32830\nok\nfile \"{scratch}/cut.cfg\"\nok\npicture\nquit\n", 0,
     {"== box \"Configure File Open\" (warning, ok)\nWrong file type.\n",
      "pane 0 \"Wrong file type. Refused {scratch}/cut.cfg: line 4: Subsys_Device_Num is not a count: \\\"3 devices\\\".\""},
     kWindowFiles,
     [](CaseSetup& s) {
         emulatedPair(s);
         ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(s.scratch, "cut.cfg"),
                                               "Subsys_Controller_Num\n1\nSubsys_Device_Num\n3 devices\n"));
     }},
    // Kxb59Window's Load of a file whose controllers lack the family's empty-named pairs (as
    // another family's do) and whose header promises two controllers where it holds one: the
    // reader leaves the records behind such a controller unread, and still counts them.
    // Nothing reaches the pair but the scan.
    {"ConfigurationLoadPromisingMoreControllers", "window/kxb59/Kxb59Window", {},
     "dialog 132\ncheck 1011\nok\ndialog 2133\nok\ncommand 32830\nok\nfile \"{scratch}/cut.cfg\"\nok\npicture\nquit\n",
     0,
     {"== box \"Configure File Open\" (warning, ok)\nWrong file type.\n",
      "pane 0 \"Wrong file type. Refused {scratch}/cut.cfg: the header promises 2 controller records, the file holds 1.\""},
     kWindowFiles,
     [](CaseSetup& s) {
         auto sim = std::make_unique<kxtest::ChildProgram>(
             "sim/kxsim/kxsim", std::vector<std::string>{"--model", "KXB59", "--fresh", "--no-save", "--no-scsi", "--burst",
                                                         "65536", "--gap", "0", "--log",
                                                         platform::joinPath(s.scratch, "commands.log")});
         ASSERT_TRUE(sim->waitFor("kxsim: ready")) << sim->output();
         s.helpers.push_back(std::move(sim));
         // Each reply comes in one burst: a short silence ends it, and the scan of the serial
         // line stays well inside the run's limit.
         s.settings.push_back({"KX_WAIT_SerialSilence", "100"});
         s.settings.push_back({"KX_WAIT_SerialNextText", "300"});
         ASSERT_TRUE(platform::writeFileAtomic(platform::joinPath(s.scratch, "cut.cfg"),
                                               "Subsys_Controller_Num\r\n2\r\nSubsys_Device_Num\r\n0\r\nSubsys_Set_Num\r\n0\r\n"
                                               "Subsys_Unit_Num\r\n0\r\nController_Name_Start\r\nthis\r\n"));
     },
     [](const CaseSetup& s) {
         std::string log;
         ASSERT_TRUE(platform::readFile(platform::joinPath(s.scratch, "commands.log"), log));
         EXPECT_NE(log.find("sho this"), std::string::npos) << log;
         for (const char* change : {"set ", "add ", "init", "run ", "delete", "destroy"})
             EXPECT_EQ(log.find(change), std::string::npos) << change << " in\n" << log;
     }},
    {"LauncherHostNotFound", "launcher/KXRApplet", {"-n", "nosuchhost.invalid", "x"}, "", 1,
     {"KXRApplet: the host \"nosuchhost.invalid\" cannot be found: "}, kWindowFiles},
    // A second emulator on the state file of one that runs: refused before it takes a port,
    // and the first one's change (a failed disk) is in the file after both have ended.
    {"SecondKxsimOnTheFirstOnesStateFile", "sim/kxsim/kxsim", {"--no-serial"}, "", 1,
     {"kxsim: another kxsim (process ", ") runs on the state file {root}/kxsim/kxsim.state; give this one a state "
      "file of its own (--state FILE) or none (--fresh --no-save)\n"},
     {"kxsim/"},
     [](CaseSetup& s) {
         auto first = std::make_unique<kxtest::ChildProgram>("sim/kxsim/kxsim", std::vector<std::string>{"--no-serial"});
         ASSERT_TRUE(first->waitFor("kxsim: ready")) << first->output();
         ASSERT_EQ(controlCommand(*first, "fail DISK20100").rfind("ok", 0), 0u);
         s.helpers.push_back(std::move(first));
     },
     [](const CaseSetup& s) {
         kxsim::Subsystem saved;
         std::string error;
         ASSERT_TRUE(kxsim::loadStateFile(platform::joinPath(s.root, "kxsim/kxsim.state"), saved, &error)) << error;
         const auto disk = std::find_if(saved.devices.begin(), saved.devices.end(),
                                        [](const kxsim::Device& d) { return d.name == "DISK20100"; });
         ASSERT_NE(disk, saved.devices.end());
         EXPECT_TRUE(disk->failed);
         EXPECT_FALSE(std::filesystem::exists(platform::joinPath(s.root, "kxsim/kxsim.state.lock")));
     }},
    {"KxsimComZero", "sim/kxsim/kxsim", {"--com", "0"}, "", 2,
     {"kxsim: --com needs a number of 1 or more (COM1 is the first port)\nUsage: kxsim"}, {}},
    {"KxsimStateIsAFolder", "sim/kxsim/kxsim", {"--state", "{scratch}"}, "", 1,
     {"kxsim: cannot use the state file {scratch} (not a file)\n"}, {}},
    {"KxsimEmptyStateFile", "sim/kxsim/kxsim", {"--state", "{scratch}/empty.state"}, "", 1,
     {"kxsim: cannot use the state file {scratch}/empty.state (the file is empty); --fresh starts from the built-in "
      "subsystem\n"},
     {}, stateFile("empty.state", [] { return std::string(); }),
     [](const CaseSetup& s) {
         std::string text = "not read";
         EXPECT_TRUE(platform::readFile(platform::joinPath(s.scratch, "empty.state"), text));
         EXPECT_EQ(text, "") << "not written over";
     }},

    // An option where a value belongs, and an argument more than a program takes.
    {"LauncherOptionTakenForTheHost", "launcher/KXRApplet", {"-n", "-Embedding", "subsys1"}, "", 2,
     {"KXRApplet: missing value of -n (-Embedding is an option)\nUsage: KXRApplet"}, {}},
    {"WindowProgramSwitchTakenForAName", kKxr59, {"-n", "-s", "lab"}, "ok\n", 2,
     {"ERROR - Please enter parameters as follows: -n hostname subsysname\n-s is a switch, not a name"}, kWindowFiles},
    {"KxkernelOptionWithoutKeyAndValue", "tools/kxkernel/kxkernel", {"--option", "nokeyvalue"}, "", 64,
     {"kxkernel: --option nokeyvalue: not KEY=VALUE\nUsage: kxkernel"}, {}},
    {"KxkernelOptionTakenForAValue", "tools/kxkernel/kxkernel", {"--adapters", "--once"}, "", 64,
     {"kxkernel: --adapters needs a value (--once is an option)\nUsage: kxkernel"}, {}},

    // The main job refuses a state file it cannot serve before it starts anything.
    {"MainJobStateOfAnotherFamily", "tools/kxmain", {"--state", "{scratch}/kxb37.state"}, "", 2,
     {"kxmain: --state {scratch}/kxb37.state: a KXB37 pair: Kxr59Window serves KXR59 pairs"}, {},
     stateFile("kxb37.state", [] { return builtInState("KXB37"); })},
    {"MainJobStateOfRandomBytes", "tools/kxmain", {"--state", "{scratch}/garbage.state"}, "", 2,
     {"kxmain: --state {scratch}/garbage.state: not a state file (line 1: expected key = value)\n"}, {},
     stateFile("garbage.state", [] { return std::string("\x9c\xe2\x13\x01\xff\n\x07", 7); })},
    {"MainJobStateCutShort", "tools/kxmain", {"--state", "{scratch}/cut.state"}, "", 2,
     {"kxmain: --state {scratch}/cut.state: not a state file (line ", ": bad header [un)\n"}, {},
     stateFile("cut.state", [] {
         const std::string text = builtInState("KXR59");
         return text.substr(0, text.find("\n[unit]") + 4);
     })},

    // Numbers set from outside that are none.
    {"WaitThatIsNoNumber", "tools/kxmain", {}, "", 64,
     {"kxmain: the setting KX_WAIT_MAIN_JOB_WINDOW=abc is not a whole number of milliseconds (0 or more)\n"}, {},
     withSetting("KX_WAIT_MAIN_JOB_WINDOW", "abc")},
    {"NegativeWait", kKxr59, {"-s", "PhysicalDrive0"}, "ok\n", 64,
     {"Kxr59Window: the setting KX_WAIT_SerialFirstText=-5 is not a whole number of milliseconds (0 or more)\n"}, {},
     withSetting("KX_WAIT_SerialFirstText", "-5")},
    // The agent's refusal of this host is the cause the box names.
    {"AgentRefusesTheHost", kKxr59, {"-n", "localhost", "subsys1"}, "ok\n", 1,
     {"ERROR - Can't launch Tessaly,  Either host localhost is not valid or there is not an agent running on this "
      "host\nPassword Validation Error to Agent: localhost : [Unauthorized client, connection refused]"},
     kWindowAndAgentFiles, agentOverThePair("")},
    // A second start for the subsystem while the first still starts: it waits for the first's
    // window, brings it to the front and ends; the first runs on with its record.
    {"SecondWindowForOneSubsystem", kKxr59, {"-n", "localhost", "subsys1"}, "", 0,
     {"Kxr59Window: a window for subsys1 on localhost runs already: brought to the front\n"}, kWindowAndAgentFiles,
     firstWindowStarting, {},
     [](CaseSetup& s) {
         EXPECT_TRUE(std::filesystem::exists(platform::joinPath(s.root, kFirstWindowRecord)));
         // It shows its window, and ends as after "quit" once the pipe closes.
         EXPECT_EQ(write(s.keptOpen, "picture\n", 8), 8);
         close(s.keptOpen);
         s.keptOpen = -1;
         kxtest::ChildProgram& first = *s.helpers.back();
         EXPECT_EQ(first.end(0), 0) << first.output();
         EXPECT_NE(first.output().find("Tessaly for localhost, subsys1"), std::string::npos) << first.output();
         s.helpers.pop_back();
     }},
    // A user script that cannot be read, a command that no menu has.
    {"UserScriptThatCannotBeRead", kKxr59, {"-s", "PhysicalDrive9"}, "ok\n", 3,
     {"cannot read the user script {scratch}/gone.ui (KX_UI_SCRIPT): No such file or directory; the program ends, "
      "exit code 3\n"},
     kWindowFiles, withSetting("KX_UI_SCRIPT", "{scratch}/gone.ui")},
    {"CommandThatNoMenuHas", kKxr59, {"-s", "PhysicalDrive0"}, "command 4711\n", 4,
     {"command 4711 does not exist: no menu item or key of frame \"Tessaly for PhysicalDrive0, Direct SCSI\" has it"}, kWindowFiles, emulatedPair},

    // torvel: a torvel.cfg that is no text, a services file that is missing or has no usable entry.
    {"TorvelCfgOfRandomBytes", "agent/torvel/torvel", {}, "", 1,
     {"GC>> {scratch}/torvel.cfg line 1: byte 0x13: not a line of text (VN_CONFIG: GetConfig)\n"},
     {"eventlog/", "services/", "run/"},
     [](CaseSetup& s) {
         const std::string cfg = platform::joinPath(s.scratch, "torvel.cfg");
         ASSERT_TRUE(platform::writeFileAtomic(cfg, std::string("\x9c\xe2\x13\x01\n\xff\n\n\n\n[Version]\x07\n", 18)));
         s.settings.push_back({"KX_TORVEL_CONFIG", cfg});
     }},
    {"TorvelWithoutItsServicesFile", "agent/torvel/torvel", {}, "", 10,
     {">>  Agent exiting because vnagent service does not exist.\n",
      "; the services file {scratch}/agent-services cannot be read: No such file or directory\n"},
     {"eventlog/", "services/", "run/", "registry/"}, agentFiles(nullptr)},
    {"TorvelVnagentEntryWithoutAPort", "agent/torvel/torvel", {}, "", 10,
     {"; the services file {scratch}/agent-services line 2: \"vnagent  agent/tcp\" gives no tcp port (name port/tcp)\n"},
     {"eventlog/", "services/", "run/", "registry/"}, agentFiles("# services\nvnagent  agent/tcp\n")},

    // No driver answers: the service at the console and the adapter utility say so.
    {"ServiceAtTheConsoleWithoutTheDriver", "diskservice/KX_Service", {"-debug"}, "", 1,
     {"Debugging ", "KX_Service: Error when opening the \\DosDevice\\kxmDiskService. Reason: ",
      "KX_Service: the disk filter driver cannot be reached (is kxkernel Kxxdisk running?)\n"},
     {"eventlog/", "registry/", "run/", "services/"}},
    {"AdapterUtilityWithoutTheDriver", "adapterutil/qnutilnt/QNUTILNT", {}, "picture\nquit\n", 0,
     {"No adapter: the adapter driver cannot be reached (is kxkernel --adapters N running?)"}, kWindowFiles},

    // The package's place holds a folder; the launcher names the subsystem it could not locate.
    {"AmbrelPackageIsAFolder", "adapterutil/ambrel/Ambrel", {}, "", 1,
     {"was not installed:\n", "oemsetup.inf: a folder, not a file\n"}, {"setup/calls.log", "run/"},
     [](CaseSetup& s) {
         adapterWithPackage("")(s);
         const std::string package = platform::joinPath(platform::systemDirectory(), "oemsetup.inf");
         std::filesystem::remove(package);
         ASSERT_TRUE(platform::ensureFolder(package));
     }},
    {"LauncherNamesTheSubsystemItCannotLocate", "launcher/KXRApplet", {"-n", "localhost", "subsys9"}, "ok\n", 1,
     {"Could not locate subsystem \n\"subsys9\" on localhost: the agent there gave no type for it"}, kWindowFiles},
    // A platform root that is below a plain file: the programs name it and end.
    {"KxsimOnARootBelowAFile", "sim/kxsim/kxsim", {"--no-serial"}, "", 1,
     {"kxsim: the platform root {scratch}/plain-file/root is not a folder: {scratch}/plain-file is a file\n"}, {},
     brokenRoot},
    {"WindowProgramOnARootBelowAFile", kKxr59, {"-s", "PhysicalDrive0"}, "ok\n", 1,
     {"The program cannot start: the platform root {scratch}/plain-file/root is not a folder: {scratch}/plain-file "
      "is a file."},
     {}, brokenRoot},
    {"KxkernelOnARootBelowAFile", "tools/kxkernel/kxkernel", {"Kxxdisk"}, "", 4,
     {"kxkernel: the platform root {scratch}/plain-file/root is not a folder: {scratch}/plain-file is a file\n"}, {},
     brokenRoot},
};

// Test names and failures show the case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(BadInput, NamesTheCauseEndsWithACodeThatTellsAndDoesNothingElse) {
    const Case& c = GetParam();
    const std::string root = kxtest::root();
    const std::string folder = kxtest::scratchFolder("cwd");
    // No agent answers: "vnagent" names a port nothing listens on.
    const std::string services = platform::joinPath(folder, "services");
    ASSERT_TRUE(platform::writeFileAtomic(services, "vnagent\t1/tcp\nvngui\t1/tcp\n"));
    CaseSetup setup;
    setup.root = root;
    setup.scratch = kxtest::scratchFolder("case");
    setup.folder = folder;
    setup.settings = {{"KX_SCSI_SG", "off"}, {"KX_SERVICES_FILE", services}, {"KX_UI_SCRIPT", ""}};
    if (c.prepare) c.prepare(setup);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(filled(a, setup));
    std::vector<std::string> says;
    for (const std::string& text : c.says) says.push_back(filled(text, setup));
    const std::vector<std::string> before = filesIn(root);
    for (auto& setting : setup.settings) setting.second = filled(setting.second, setup);
    const ProgramRun r = runProgram(c.program, args, filled(c.input, setup), folder, setup.settings);
    if (c.during) c.during(setup);
    for (auto& helper : setup.helpers) EXPECT_EQ(helper->end(SIGTERM), 0) << helper->output();
    if (setup.keptOpen >= 0) close(setup.keptOpen);
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_EQ(kxtest::foundInOrder(r.output, says), says) << r.output;
    if (c.after) c.after(setup);
    // Ends at once: no wait on a box, a time-out or a service.
    EXPECT_LT(r.took, std::chrono::seconds(10));
    for (const std::string& file : filesIn(root)) {
        if (std::find(before.begin(), before.end(), file) != before.end() || file.rfind("scratch/", 0) == 0) continue;
        const bool allowed = std::any_of(c.mayWrite.begin(), c.mayWrite.end(),
                                         [&](const std::string& prefix) { return file.rfind(prefix, 0) == 0; });
        EXPECT_TRUE(allowed) << "left " << file << "\n" << r.output;
    }
    std::vector<std::string> here{"services"};
    here.insert(here.end(), setup.leftHere.begin(), setup.leftHere.end());
    std::vector<std::string> left = filesIn(folder);
    std::sort(here.begin(), here.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, here) << "nothing else written where it ran";
}

INSTANTIATE_TEST_SUITE_P(Programs, BadInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
