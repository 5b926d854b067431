// The main job: the suite on its embedded default. In a platform root of its own it starts
// the controller emulator (kxsim), then the host agent (torvel) against it, and lets
// Kxr59Window reach the emulated pair through the agent, scan it and print its main window;
// then it ends all three.
//
//     kxmain [--keep] [--state FILE] [window program arguments...]
//
// The window program's arguments default to "-n localhost <subsystem>", the subsystem being
// the first that torvel's own bus scan put into storage.ini. Arguments beginning with "-s"
// take the direct SCSI road instead ("-s PhysicalDrive0"): no agent is started. The window
// program's user script is "picture", then "quit". --keep leaves the platform root; --state
// has the emulator serve the subsystem of a kxsim state file (not written back) in place of
// its built-in one: a file that is missing, cannot be read, is no state text or holds a pair
// of another family stops the job before it starts anything, as does an option of its own that it does not know (exit code 2, with the usage).
// With KX_MAIN_JOB_SETTLE_ONLY=1 it only settles its options (exit code 100 when they hold).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "agent/vn_agent/agent.h"
#include "agent/vn_agent/agent_files.h"
#include "protocol/password/vn_passwd.h"
#include "sim/controller/state_file.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"

namespace {

// How long the job waits for each step before it gives up and ends what it started (settings
// KX_WAIT_MAIN_JOB_*). A bus scan or a whole subsystem scan may take a minute on a busy
// machine with two cores.
constexpr platform::Millis kEmulatorStartMs = 60'000;
constexpr platform::Millis kAgentStartMs = 120'000;
constexpr platform::Millis kWindowRunMs = 300'000;
constexpr platform::Millis kStopGraceMs = 15'000;
// A free port taken by another program before torvel binds it: torvel ends, and the job
// tries again on another port.
constexpr int kAgentStartAttempts = 3;
// The answer to KX_MAIN_JOB_SETTLE_ONLY=1 when the options hold and the job would start; any
// other code is the job's own answer (0 after --help, 2 for an option it does not take).
constexpr int kOptionsHold = 100;
// The family of the pairs the job's window program manages.
constexpr const char* kServedModel = "KXR59";

volatile sig_atomic_t g_stopRequested = 0;

void onStopSignal(int) { g_stopRequested = 1; }

// A program the job started. Its output goes to a file of the platform root (or to the job's
// own output), so that no pipe can fill and stop it.
struct Process {
    std::string name;
    pid_t pid = -1;
    std::string output;     // its output file; empty: the job's own output
    std::size_t shown = 0;  // how much of the file has been echoed
    int exitCode = -1;      // once ended: its code, 128 + signal when a signal ended it

    bool running() {
        if (pid <= 0) return false;
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) return true;
        if (r == pid) exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid = -1;
        return false;
    }

    std::string text() const {
        std::string t;
        if (!output.empty()) platform::readFile(output, t);
        return t;
    }

    // Prints what it wrote since the last call.
    void echo() {
        const std::string t = text();
        if (t.size() <= shown) return;
        std::fwrite(t.data() + shown, 1, t.size() - shown, stdout);
        if (t.back() != '\n') std::fputc('\n', stdout);
        std::fflush(stdout);
        shown = t.size();
    }
};

// Starts `program` with `args`; it ends with the job should the job itself be killed.
bool start(Process& p, const std::string& program, const std::vector<std::string>& args,
           int stdinFd = -1) {
    platform::RunOptions options;
    options.stdinFd = stdinFd;
    options.parentDeathSignal = SIGTERM;
    if (!p.output.empty()) {
        options.stdoutFd = options.stderrFd = open(p.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (options.stdoutFd < 0) return false;
    }
    p.pid = platform::spawnProgram(program, args, options);
    if (options.stdoutFd >= 0) close(options.stdoutFd);
    p.shown = 0;
    return p.pid > 0;
}

// Ends a program with SIGTERM (SIGKILL when it does not end in time); its exit code.
int stop(Process& p) {
    if (p.running()) {
        kill(p.pid, SIGTERM);
        const platform::Millis until = platform::tickCount() + platform::waitSetting("MAIN_JOB_STOP", kStopGraceMs);
        while (p.running() && platform::tickCount() < until) platform::sleepMs(10);
        if (p.running()) {
            std::fprintf(stderr, "kxmain: %s did not end on SIGTERM; killed\n", p.name.c_str());
            kill(p.pid, SIGKILL);
            int status = 0;
            waitpid(p.pid, &status, 0);
            p.pid = -1;
            p.exitCode = 128 + SIGKILL;
        }
    }
    return p.exitCode;
}

enum class Wait { Done, Ended, TimedOut, Stopped };

// Polls `done` until it holds, `watched` ends, the time is up or the job is told to stop.
Wait waitFor(const std::function<bool()>& done, Process& watched, platform::Millis limitMs) {
    const platform::Millis until = platform::tickCount() + limitMs;
    for (;;) {
        if (done()) return Wait::Done;
        if (!watched.running()) return done() ? Wait::Done : Wait::Ended;
        if (g_stopRequested) return Wait::Stopped;
        if (platform::tickCount() >= until) return Wait::TimedOut;
        platform::sleepMs(20);
    }
}

const char* why(Wait w) {
    switch (w) {
        case Wait::Ended: return "ended";
        case Wait::TimedOut: return "did not get there in time";
        case Wait::Stopped: return "was interrupted";
        case Wait::Done: break;
    }
    return "";
}

// A password of the job's own: never shown, never stored in clear; torvel.cfg holds its
// stored form as the configuration wizard would write it.
std::string freshPassword() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string p;
    for (std::size_t i = 0; i < kxpass::kMaxPassword; ++i) p += kLetters[pick(random)];
    return p;
}

// The agent's installation in the platform root: torvel.cfg, client.ini allowing this host
// to change the configuration, and no storage.ini, so that torvel scans the buses at
// start-up and writes it. The services file naming "vnagent" must not be `<root>/services`:
// that is the folder of the service records.
struct AgentInstall {
    std::string install;
    std::string services;
};

std::optional<AgentInstall> prepareAgent(const std::string& root) {
    AgentInstall a;
    a.install = platform::joinPath(root, "agent");
    a.services = platform::joinPath(root, "agent-services");
    if (a.install.size() > agent::kConfigLineChars) {
        std::fprintf(stderr, "kxmain: the install folder %s is longer than torvel.cfg can hold (%zu)\n",
                     a.install.c_str(), agent::kConfigLineChars);
        return std::nullopt;
    }
    agent::AgentConfig cfg{"kxsuite main job", a.install, kxpass::storedForm(freshPassword()), "kxsuite",
                           "1.3.6.1.4.1.36"};
    agent::ClientRecord local{"localhost", 0, 2, 0};
    const std::string cfgPath = platform::joinPath(root, "torvel.cfg");
    if (!platform::ensureFolder(platform::joinPath(a.install, "etc")) ||
        !platform::ensureFolder(platform::joinPath(a.install, "data")) ||
        !agent::writeConfigFile(cfgPath, cfg) ||
        !platform::writeFileAtomic(platform::joinPath(a.install, "etc/client.ini"),
                                   agent::formatClientLine(local))) {
        std::fprintf(stderr, "kxmain: cannot write the agent's files below %s\n", root.c_str());
        return std::nullopt;
    }
    setenv("KX_TORVEL_CONFIG", cfgPath.c_str(), 1);
    setenv("KX_SERVICES_FILE", a.services.c_str(), 1);
    return a;
}

bool writeServices(const AgentInstall& a, int agentPort) {
    const int guiPort = platform::net::freeLoopbackPort();
    if (agentPort <= 0 || guiPort <= 0) return false;
    return platform::writeFileAtomic(a.services, "vnagent\t" + std::to_string(agentPort) + "/tcp\nvngui\t" +
                                                     std::to_string(guiPort) + "/tcp\n");
}

// The first active subsystem of the storage.ini that torvel wrote.
std::optional<std::string> firstSubsystem(const AgentInstall& a) {
    std::string text;
    if (!platform::readFile(platform::joinPath(a.install, "etc/storage.ini"), text)) return std::nullopt;
    for (auto line : agent::splitLines(text)) {
        if (agent::isDisabledStorageRow(line)) continue;
        agent::SubsystemRecord r;
        std::string reason;
        if (agent::parseStorageRow(line, r, reason)) return r.name;
    }
    return std::nullopt;
}

std::string builtFolder() {
    return std::filesystem::path(platform::moduleFolder()).parent_path().string();
}

// Starts torvel and waits until it serves "vnagent"; false (with torvel ended) otherwise.
bool startAgent(Process& torvel, const AgentInstall& install) {
    const std::string program = builtFolder() + "/agent/torvel/torvel";
    for (int attempt = 1; attempt <= kAgentStartAttempts; ++attempt) {
        const int port = platform::net::freeLoopbackPort();
        if (!writeServices(install, port)) {
            std::fprintf(stderr, "kxmain: cannot write %s\n", install.services.c_str());
            return false;
        }
        std::printf("\n$ torvel   (vnagent on port %d)\n", port);
        std::fflush(stdout);
        if (!start(torvel, program, {})) {
            std::fprintf(stderr, "kxmain: cannot start %s\n", program.c_str());
            return false;
        }
        const Wait w = waitFor([&] { return platform::processListensOnTcp(torvel.pid, port); }, torvel,
                                  platform::waitSetting("MAIN_JOB_AGENT_START", kAgentStartMs));
        torvel.echo();
        if (w == Wait::Done) return true;
        const int code = stop(torvel);
        torvel.echo();
        if (w == Wait::Ended && code == agent::kExitListener && attempt < kAgentStartAttempts) continue;
        std::fprintf(stderr, "kxmain: torvel %s (exit code %d)\n", why(w), code);
        return false;
    }
    return false;
}

}  // namespace

namespace {

const char* kUsage =
    "usage: scripts/main-job [--keep] [--state FILE] [Kxr59Window arguments]\n"
    "  --keep          leave the platform root, and say where it is\n"
    "  --state FILE    the emulator serves the subsystem of this kxsim state file (not written back)\n"
    "  --help          this text\n"
    "Kxr59Window arguments default to \"-n localhost <subsystem>\"; \"-s PhysicalDrive0\" takes the\n"
    "direct SCSI road without the agent.\n";

// Why the main job cannot serve the state file: unreadable, not a state text, or a pair of a
// family Kxr59Window does not manage; empty when it can.
std::string stateFileRefusal(const std::string& path) {
    if (const std::string why = kxsim::stateFileProblem(path); !why.empty())
        return "cannot read the state file (" + why + ")";
    kxsim::Subsystem subsystem;
    std::string text, error;
    if (!platform::readFile(path, text)) return "cannot read the state file";
    if (!kxsim::parseStateText(text, subsystem, &error)) return "not a state file (" + error + ")";
    const std::string& model = subsystem.controllers[0].model;
    if (model != kServedModel)
        return "a " + model + " pair: Kxr59Window serves " + kServedModel + " pairs (run kxsim --state FILE and the "
               "window program of its family, as the README's table shows)";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    bool keep = false;
    std::vector<std::string> simArgs{"--fresh", "--no-serial"};
    std::vector<std::string> windowArgs;
    // The job's own options are settled before anything starts; the window program's (one
    // dash) go on to it.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep") {
            keep = true;
        } else if (a == "--state") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kxmain: --state needs a file\n%s", kUsage);
                return 2;
            }
            const std::string file = std::filesystem::absolute(argv[++i]).string();
            if (const std::string why = stateFileRefusal(file); !why.empty()) {
                std::fprintf(stderr, "kxmain: --state %s: %s\n", file.c_str(), why.c_str());
                return 2;
            }
            simArgs = {"--state", file, "--no-save", "--no-serial"};
        } else if (a == "--help" || a == "-h") {
            std::printf("%s", kUsage);
            return 0;
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "kxmain: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            windowArgs.push_back(a);
        }
    }
    // scripts/main-job asks this before it builds the whole tree, so that a bad option is
    // refused at once; nothing is started.
    if (const char* only = std::getenv("KX_MAIN_JOB_SETTLE_ONLY"); only && std::string(only) == "1")
        return kOptionsHold;
    std::printf("kxsuite %s: the controller emulator, the host agent and Kxr59Window\n", KX_VERSION);
    const bool throughAgent = windowArgs.empty() || windowArgs.front() != "-s";

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);

    // A platform root of the job's own: the emulator's device maps, the agent's files, the
    // registry, the locks, the windows. Two jobs at once never meet.
    std::string root = (std::filesystem::temp_directory_path() / "kxmain.XXXXXX").string();
    if (!mkdtemp(root.data())) {
        std::perror("kxmain: platform root");
        return 1;
    }
    setenv("KX_PLATFORM_ROOT", root.c_str(), 1);
    setenv("KX_SCSI_SG", "off", 1);
    std::printf("platform root %s\n", root.c_str());
    std::fflush(stdout);

    Process sim{"kxsim", -1, platform::joinPath(root, "kxsim.out")};
    Process torvel{"torvel", -1, platform::joinPath(root, "torvel.out")};
    Process window{"Kxr59Window"};
    int code = 1;
    auto finish = [&] {
        // The window program first, then the agent, then the emulator it talks to.
        for (Process* p : {&window, &torvel, &sim}) {
            const bool wasRunning = p->running();
            const int c = stop(*p);
            p->echo();
            if (wasRunning && c != 0) {
                std::fprintf(stderr, "kxmain: %s ended with exit code %d\n", p->name.c_str(), c);
                if (code == 0) code = 1;
            }
        }
        // The last line says what became of the root, so no earlier line naming a file in it
        // is taken for something left behind.
        std::fflush(stdout);
        if (keep) {
            std::printf("platform root kept: %s\n", root.c_str());
        } else {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
            if (ec)
                std::printf("platform root %s not removed: %s\n", root.c_str(), ec.message().c_str());
            else
                std::printf("platform root %s removed\n", root.c_str());
        }
        std::fflush(stdout);
        return code;
    };

    std::printf("\n$ kxsim");
    for (const auto& a : simArgs) std::printf(" %s", a.c_str());
    std::printf("\n");
    std::fflush(stdout);
    if (!start(sim, builtFolder() + "/sim/kxsim/kxsim", simArgs)) {
        std::fprintf(stderr, "kxmain: cannot start kxsim\n");
        return finish();
    }
    const Wait simReady =
        waitFor([&] { return sim.text().find("kxsim: ready") != std::string::npos; }, sim,
                platform::waitSetting("MAIN_JOB_EMULATOR_START", kEmulatorStartMs));
    sim.echo();
    if (simReady != Wait::Done) {
        std::fprintf(stderr, "kxmain: the emulator %s\n", why(simReady));
        return finish();
    }

    if (throughAgent) {
        auto install = prepareAgent(root);
        if (!install || !startAgent(torvel, *install)) return finish();
        if (windowArgs.empty()) {
            auto subsystem = firstSubsystem(*install);
            if (!subsystem) {
                std::fprintf(stderr, "kxmain: torvel's bus scan listed no subsystem in storage.ini\n");
                return finish();
            }
            windowArgs = {"-n", "localhost", *subsystem};
        }
    }

    const std::string script = platform::joinPath(root, "main-job.script");
    if (!platform::writeFileAtomic(script, "picture\nquit\n")) {
        std::fprintf(stderr, "kxmain: cannot write %s\n", script.c_str());
        return finish();
    }
    const int scriptFd = open(script.c_str(), O_RDONLY | O_CLOEXEC);
    std::printf("\n$ Kxr59Window");
    for (const auto& a : windowArgs) std::printf(" %s", a.c_str());
    std::printf("\n");
    std::fflush(stdout);
    if (!start(window, builtFolder() + "/window/kxr59/Kxr59Window", windowArgs, scriptFd)) {
        std::fprintf(stderr, "kxmain: cannot start Kxr59Window\n");
        return finish();
    }
    close(scriptFd);
    const Wait ended = waitFor([] { return false; }, window, platform::waitSetting("MAIN_JOB_WINDOW", kWindowRunMs));
    if (ended != Wait::Ended) {
        std::fprintf(stderr, "kxmain: Kxr59Window %s\n", ended == Wait::TimedOut ? "did not end in time" : why(ended));
        return finish();
    }
    code = window.exitCode;
    std::printf("\nKxr59Window ended with exit code %d\n", code);
    std::fflush(stdout);
    return finish();
}
