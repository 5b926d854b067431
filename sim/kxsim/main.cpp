// kxsim: an emulated controller pair as a program of its own. It holds one subsystem (from a
// state file, or a built-in dual-redundant KXR59, KXM59, KXB59, KXR38, KXB37, KXM48, KXM37 or
// KXN37 subsystem), gives each controller a maintenance port on a pty registered as a COM port,
// serves the pair's SCSI port on a Unix socket registered in the SCSI device map, and writes
// its state back when it ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/command_line.h"
#include "platform/base/number_text.h"
#include "platform/base/paths.h"
#include "platform/serial/serial_map.h"
#include "sim/control/control_server.h"
#include "sim/controller/serial_front.h"
#include "sim/controller/state_file.h"
#include "sim/multipath/multipath_disks.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "sim/scsi/controller_scsi_server.h"

namespace {

// Written by hand, not derived from kOptions: a new option has to be added in both places.
const char* kUsage =
    "Usage: kxsim [options]\n"
    "Runs an emulated controller pair: each controller's maintenance port on a pty,\n"
    "registered as a COM port, and the pair's SCSI port on a Unix socket, registered in\n"
    "the SCSI device map, both under the platform root ($KX_PLATFORM_ROOT).\n"
    "SIGINT or SIGTERM ends it; the subsystem's state is then written back.\n"
    "\n"
    "  --state FILE        state file: read when it exists, written on exit\n"
    "                      (default: <platform root>/kxsim/kxsim.state)\n"
    "  --fresh             start from the built-in subsystem even when the file exists\n"
    "  --single            with the built-in subsystem: a single controller\n"
    "  --multibus          with the built-in subsystem: a pair in multiple-bus failover\n"
    "  --model NAME        the built-in subsystem of that family: KXR59 (default), KXM59, KXB59,\n"
    "                      KXR38, KXB37, KXM48, KXM37 or KXN37\n"
    "  --firmware REV      every controller runs software release REV (V85P-0, say),\n"
    "                      whatever the subsystem read or built in says\n"
    "  --no-save           do not write the state file on exit\n"
    "  --com N             register the maintenance ports as COMN and COMN+1; refused\n"
    "                      when a device in use holds one (default: the lowest free numbers)\n"
    "  --no-serial         no maintenance ports\n"
    "  --no-scsi           no SCSI port\n"
    "  --host-ports        serve each host port of the pair as a SCSI port of its own,\n"
    "                      every unit a disk behind both controllers (multipath disks)\n"
    "  --no-echo           the maintenance ports do not echo commands\n"
    "  --burst BYTES       maintenance port replies go out in bursts of BYTES (64)\n"
    "  --gap MS            with MS milliseconds between bursts (20)\n"
    "  --restart-delay MS  time a controller takes to restart (from the state, 60000)\n"
    "  --log FILE          append every command received to FILE\n"
    "  --cabinet classic   a classic cabinet monitor (page 0x3D); none by default\n"
    "  --stdin-control     also take run-time control commands on standard input\n"
    "Run-time control: one command a line on the control socket it prints\n"
    "(<runtime>/kxsim-<pid>.control), or on standard input with --stdin-control:\n"
    "fail DISK, restore DISK, gone N, return N (controller N's command LUN),\n"
    "battery N good|low|failed, stop N, start N, restart N,\n"
    "refuse N WORD (controller N answers commands beginning with WORD with an error),\n"
    "accept N (it takes every command again),\n"
    "reserve N (controller N's SCSI commands end in RESERVATION CONFLICT), unreserve N, help.\n"
    "  --help              this text\n";

// Leaves `out` untouched on failure. Refusing negatives here lets Options use -1 as a value that
// cannot be typed.
bool number(const char* text, long& out) {
    const std::optional<long> n = platform::parseNumber<long>(text);
    if (!n || *n < 0) return false;
    out = *n;
    return true;
}

struct Options {
    std::string statePath, logPath, cabinet, firmware, model = "KXR59";
    bool stdinControl = false, fresh = false, single = false, multibus = false, save = true, serial = true, scsi = true,
         echo = true, hostPorts = false;
    // Two defaults mean "not given": com 0, which --com refuses, lets the maintenance ports take
    // free numbers, and restartDelay -1 keeps the delay the subsystem already has. A typed restart
    // delay of 0 is a real value.
    long com = 0, burst = 64, gap = 20, restartDelay = -1;
};

// One command-line option: its name, what its value must be (nothing for a switch) and how
// it sets the options; `apply` is false when the value does not fit.
struct OptionRow {
    const char* name;
    enum Takes { kNothing, kText, kNumber } takes;
    bool (*apply)(Options& o, const char* value);
};

// The lambdas capture nothing, so they convert to the plain function pointers OptionRow holds.
// Text values are mostly stored unchecked: an unknown model or cabinet is refused later, in main,
// while an empty firmware revision is refused here.
const OptionRow kOptions[] = {
    {"--state", OptionRow::kText, [](Options& o, const char* v) { o.statePath = v; return true; }},
    {"--log", OptionRow::kText, [](Options& o, const char* v) { o.logPath = v; return true; }},
    {"--cabinet", OptionRow::kText, [](Options& o, const char* v) { o.cabinet = v; return true; }},
    {"--model", OptionRow::kText, [](Options& o, const char* v) { o.model = v; return true; }},
    {"--firmware", OptionRow::kText, [](Options& o, const char* v) { o.firmware = v; return *v != '\0'; }},
    {"--stdin-control", OptionRow::kNothing, [](Options& o, const char*) { o.stdinControl = true; return true; }},
    {"--fresh", OptionRow::kNothing, [](Options& o, const char*) { o.fresh = true; return true; }},
    {"--single", OptionRow::kNothing, [](Options& o, const char*) { o.single = true; return true; }},
    {"--multibus", OptionRow::kNothing, [](Options& o, const char*) { o.multibus = true; return true; }},
    {"--no-save", OptionRow::kNothing, [](Options& o, const char*) { o.save = false; return true; }},
    {"--no-serial", OptionRow::kNothing, [](Options& o, const char*) { o.serial = false; return true; }},
    {"--no-scsi", OptionRow::kNothing, [](Options& o, const char*) { o.scsi = false; return true; }},
    {"--host-ports", OptionRow::kNothing, [](Options& o, const char*) { o.hostPorts = true; return true; }},
    {"--no-echo", OptionRow::kNothing, [](Options& o, const char*) { o.echo = false; return true; }},
    // The COM numbers start at 1.
    {"--com", OptionRow::kNumber, [](Options& o, const char* v) { return number(v, o.com) && o.com > 0; }},
    {"--burst", OptionRow::kNumber, [](Options& o, const char* v) { return number(v, o.burst); }},
    {"--gap", OptionRow::kNumber, [](Options& o, const char* v) { return number(v, o.gap); }},
    {"--restart-delay", OptionRow::kNumber, [](Options& o, const char* v) { return number(v, o.restartDelay); }},
};

// Reads the command line into `o`: -1 to go on, else the program's exit code (after the
// usage or an error on the way).
int readOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Acts when the loop reaches it, so a bad option earlier on the line wins over --help.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& r : kOptions)
            if (a == r.name) row = &r;
        if (!row) {
            std::fprintf(stderr, "kxsim: unknown option %s\n%s", a.c_str(), kUsage);
            return platform::kExitUsage;
        }
        const char* value = nullptr;
        std::string instead;
        // An option that ends the command line leaves value null, which is reported below. A
        // single dash is not taken for an option: "--gap -5" passes "-5" on, and number() then
        // refuses it.
        if (row->takes != OptionRow::kNothing && i + 1 < argc) {
            // "--firmware --no-save" is an option with its value left out, not a revision.
            if (std::strncmp(argv[i + 1], "--", 2) == 0) instead = std::string(" (") + argv[i + 1] + " is an option)";
            else value = argv[++i];
        }
        // The missing value is tested before apply runs, so the lambdas that read their argument
        // do not receive null. Switches get an empty string, which they ignore.
        if ((row->takes != OptionRow::kNothing && !value) || !row->apply(o, value ? value : "")) {
            std::fprintf(stderr, "kxsim: %s needs %s%s\n%s", a.c_str(),
                         row->takes != OptionRow::kNumber ? "a value"
                         : a == "--com"                   ? "a number of 1 or more (COM1 is the first port)"
                                                          : "a number",
                         instead.c_str(), kUsage);
            return platform::kExitUsage;
        }
    }
    return -1;
}

// A state file is one running emulator's: a lock file beside it, held while it runs and
// naming its process, keeps a second one from reading it and writing over the first's changes.
class StateFileClaim {
public:
    StateFileClaim() = default;
    StateFileClaim(const StateFileClaim&) = delete;
    StateFileClaim& operator=(const StateFileClaim&) = delete;
    ~StateFileClaim() {
        // fd_ stays -1 unless take() succeeded. Without this test, an emulator that was refused
        // would delete the lock file of the one that holds it.
        if (fd_ < 0) return;
        // Gone while still held: whoever opens it next makes a new one.
        ::unlink(path_.c_str());
        ::close(fd_);
    }

    // Empty when the file is ours now; else why not.
    std::string take(const std::string& statePath) {
        path_ = statePath + ".lock";
        // Goes round again only when the file just locked is no longer the one found at the path;
        // success and every failure return from inside.
        for (;;) {
            // No O_TRUNC: opening must not wipe the process number that the current holder wrote,
            // since a refused emulator reads it for its message. O_CLOEXEC keeps the descriptor
            // out of programs started by exec, which would otherwise keep the lock alive after
            // this process ends.
            const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) return "cannot make " + path_ + ": " + std::strerror(errno);
            // LOCK_NB makes a held lock fail at once instead of waiting. The kernel drops the lock
            // when its last descriptor closes, so a lock file left behind by a killed process does
            // not block the next start.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                char text[32] = {};
                const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
                ::close(fd);
                // The holder may have taken the lock without having written its number yet; the
                // read then gives nothing and the message shows "?".
                const std::string holder = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "?";
                return "another kxsim (process " + holder + ") runs on the state file " + statePath +
                       "; give this one a state file of its own (--state FILE) or none (--fresh --no-save)";
            }
            // The holder may have ended and removed the file between our open and our lock.
            struct stat held {}, now {};
            // Suppose A holds inode 10 and B has it open. A unlinks it and exits, and B then locks
            // a file that has no name any more, while C could create and lock a new one at the
            // same path. Comparing the open descriptor with the path exposes this, and B tries
            // again. The device is compared too, because inode numbers are unique only within one
            // file system.
            if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
                held.st_dev == now.st_dev) {
                const std::string pid = std::to_string(::getpid());
                // Truncated first so that a shorter number leaves no tail of an older one: "123"
                // written over "98765" would read as "12365". This happens after the lock is won,
                // so a refused process does not touch the text.
                if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
                    // The lock holds without the number; a second emulator only shows "?".
                }
                // Kept open for the life of the object, because closing it would release the lock.
                fd_ = fd;
                return {};
            }
            ::close(fd);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

// Runs in stages: options, checks on the root and state file, the claim, the subsystem, the log,
// then ports and sockets, the wait for a signal, tear-down and the save. Up to the log a problem
// returns at once, with 1 or the usage code. From the ports on, a problem sets status to 2 and
// falls through, so that whatever has started is taken down again. Code 3 means the run went well
// but its state could not be written.
int main(int argc, char** argv) {
    Options options;
    if (const int code = readOptions(argc, argv, options); code >= 0) return code;
    std::string& statePath = options.statePath;
    const std::string& logPath = options.logPath;
    const std::string& cabinet = options.cabinet;
    const std::string& model = options.model;
    const bool stdinControl = options.stdinControl, fresh = options.fresh, single = options.single,
               save = options.save, serial = options.serial, scsi = options.scsi, echo = options.echo,
               hostPorts = options.hostPorts;
    const long com = options.com, burst = options.burst, gap = options.gap, restartDelay = options.restartDelay;
    // Its device maps and sockets live in the root, whatever the state file.
    if (const std::string why = platform::platformRootProblem(); !why.empty()) {
        std::fprintf(stderr, "kxsim: %s\n", why.c_str());
        return 1;
    }
    // The default lies under the platform root, so it is worked out after the root has been
    // checked.
    if (statePath.empty()) statePath = platform::joinPath(platform::rootFolder("kxsim"), "kxsim.state");
    // Read unless --fresh, written back unless --no-save: a file that cannot be either is
    // refused before any port is taken.
    const bool reads = !fresh && platform::fileExists(statePath);
    if (reads || save) {
        const std::string why = kxsim::stateFileProblem(statePath);
        // Reading needs a file without problems, so any answer refuses it. When the file is only
        // to be written, an empty or absent one does not matter and just "not a file" refuses. The
        // comparison is with the exact words stateFileProblem returns, so rewording them there
        // changes what happens here. With both --fresh and --no-save the file is not looked at.
        if (reads ? !why.empty() : why == "not a file") {
            std::fprintf(stderr, "kxsim: cannot use the state file %s (%s)%s\n", statePath.c_str(), why.c_str(),
                         why == "the file is empty" ? "; --fresh starts from the built-in subsystem" : "");
            return 1;
        }
    }
    // Declared at the top level of main so that the lock lasts until main returns, after the save
    // at the end.
    StateFileClaim claim;
    // Taken before the load, so no other emulator that claims the file can write it between our
    // read and our save. A run with --no-save takes no claim.
    if (save) {
        if (const std::string why = claim.take(statePath); !why.empty()) {
            std::fprintf(stderr, "kxsim: %s\n", why.c_str());
            return 1;
        }
    }

    kxsim::Subsystem subsystem;
    // Built even when a state file is about to be loaded into the same object, so an unknown
    // --model is refused in that case too.
    if (!kxsim::builtInSubsystem(model, subsystem)) {
        std::fprintf(stderr, "kxsim: --model takes KXR59, KXM59, KXB59, KXR38, KXB37, KXM48, KXM37 or KXN37\n");
        return 1;
    }
    // --single wins when both switches are given. These are set before the load, whereas the
    // restart delay, firmware and cabinet options are applied after it and so override what the
    // file says.
    if (single) subsystem.redundancy = kxsim::Redundancy::Single;
    else if (options.multibus) subsystem.redundancy = kxsim::Redundancy::Multibus;
    if (reads) {
        std::string error;
        if (!kxsim::loadStateFile(statePath, subsystem, &error)) {
            std::fprintf(stderr, "kxsim: %s\n", error.c_str());
            return 1;
        }
        std::printf("kxsim: subsystem read from %s\n", statePath.c_str());
    }
    if (restartDelay >= 0) subsystem.restartDelayMs = restartDelay;
    if (!options.firmware.empty())
        for (kxsim::Controller& c : subsystem.controllers) c.firmware = options.firmware;
    // Three outcomes for good input: "classic" switches the monitor on, "none" switches off one
    // that the state file asked for, and leaving the option out keeps what the subsystem has.
    if (cabinet == "classic") subsystem.classicCabinet = true;
    else if (cabinet == "none") subsystem.classicCabinet = false;
    else if (!cabinet.empty()) {
        std::fprintf(stderr, "kxsim: --cabinet takes classic or none\n");
        return 1;
    }
    const int count = subsystem.controllerCount();
    auto pair = std::make_shared<kxsim::ControllerPair>(subsystem);

    std::mutex logMutex;
    std::ofstream log;
    if (!logPath.empty()) {
        // Append mode keeps the lines of earlier runs.
        log.open(logPath, std::ios::app);
        if (!log) {
            std::fprintf(stderr, "kxsim: cannot write %s\n", logPath.c_str());
            return 1;
        }
        // The mutex keeps lines whole when commands arrive on several threads, and the flush makes
        // each one visible to a reader of the file straight away. An empty front is written as "-"
        // to keep the columns in place: slot 0 with the text SHOW gives "0 - SHOW".
        pair->setCommandObserver([&](const kxsim::ReceivedCommand& c) {
            std::lock_guard<std::mutex> g(logMutex);
            log << c.slot << ' ' << (c.front.empty() ? "-" : c.front) << ' ' << c.text << '\n';
            log.flush();
        });
    }

    // SIGINT and SIGTERM are taken by sigwait below; every thread started from here on
    // inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before the first thread starts. A thread with these signals unblocked could
    // receive one, and its default action would end the process before the state is saved and the
    // device names are removed.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::printf("kxsim: subsystem %s, %s %s", subsystem.name.c_str(),
                subsystem.controllers[0].model.c_str(), kxsim::redundancyName(subsystem.redundancy));
    for (int c = 0; c < count; ++c)
        std::printf("%s%s", c ? ", " : " (", subsystem.controllers[c].serial.c_str());
    std::printf(")\n");

    std::vector<std::unique_ptr<kxsim::SerialFront>> fronts;
    std::vector<std::pair<std::string, std::string>> comNames;  // name, our pty
    // Zero while start-up goes well. Later stages test it and are skipped once it is set, but
    // tear-down still runs.
    int status = 0;
    if (serial) {
        kxsim::SerialFrontOptions o;
        o.echo = echo;
        // "--burst 0" passes the option check, so it is raised to 1 here to keep the burst size
        // above zero.
        o.burstBytes = static_cast<std::size_t>(burst > 0 ? burst : 1);
        o.burstGap = gap;
        for (int c = 0; c < count; ++c) {
            auto front = std::make_unique<kxsim::SerialFront>(pair, c, o);
            if (int e = front->start(); e != 0) {
                std::fprintf(stderr, "kxsim: cannot open a pty (error %d)\n", e);
                status = 2;
                break;
            }
            // With --com 5 a pair asks for COM5 and COM6. If COM6 is held, the loop ends with
            // status 2; COM5 is already in comNames and its front in fronts, so tear-down undoes
            // both.
            std::string name;
            if (com > 0) {
                // The names asked for, or none: another emulator's port is never taken over.
                name = "COM" + std::to_string(com + c);
                // Within this block the name hides the state file's claim declared above.
                const platform::SerialClaim claim = platform::claimSerialDevice(name, front->devicePath());
                if (!claim.heldBy.empty()) {
                    std::fprintf(stderr,
                                 "kxsim: %s is taken: %s stands for %s, a device in use (another emulator?); "
                                 "leave --com out to take free COM numbers\n",
                                 name.c_str(), platform::serialDeviceMapPath().c_str(), claim.heldBy.c_str());
                    status = 2;
                    break;
                }
                // A name that nobody holds but that could not be registered is not fatal: the
                // controller stays reachable by its pty path. Clearing the name also keeps it out
                // of comNames, so tear-down does not look for it.
                if (!claim.ok) name.clear();
            } else {
                name = platform::registerSerialDeviceAnyName(front->devicePath());
            }
            std::printf("controller %d %s: maintenance port %s%s%s\n", c,
                        subsystem.controllers[c].serial.c_str(), front->devicePath().c_str(),
                        name.empty() ? " (not in the serial device map)" : " as ", name.c_str());
            // Stored as name and path because tear-down looks for the same pair in the serial
            // device map.
            if (!name.empty()) comNames.push_back({name, front->devicePath()});
            fronts.push_back(std::move(front));
        }
    }

    std::unique_ptr<sim::scsi::ControllerScsiServer> server;
    kxsim::HostPortServers hostPortServers;
    // Either this branch or the next one runs, so at most one of hostPortServers and server is
    // filled. Tear-down covers both.
    if (scsi && hostPorts && status == 0) {
        int e = 0;
        hostPortServers = kxsim::serveHostPorts(pair, e);
        if (e != 0) {
            std::fprintf(stderr, "kxsim: cannot serve the host ports (error %d)\n", e);
            status = 2;
        }
        for (std::size_t p = 0; p < hostPortServers.servers.size(); ++p)
            std::printf("host port %zu: SCSI port %d on %s, %zu units behind both controllers\n", p + 1,
                        hostPortServers.servers[p]->registration().port,
                        hostPortServers.servers[p]->socketPath().c_str(), subsystem.units.size());
    } else if (scsi && status == 0) {
        auto front = kxsim::makePairScsiFront(pair);
        // The units present at start show as disks on their controller's port.
        int nextLun[2] = {1, 1};
        for (const auto& u : subsystem.units) {
            // A unit online to no controller, or to one beyond the count, is shown on controller
            // 0. This also keeps the index into nextLun within range.
            const int c = u.onlineTo >= 0 && u.onlineTo < count ? u.onlineTo : 0;
            // The number is read after the first character of the name, so "D12" gives 12; atoi
            // gives 0 when no digits follow.
            front->present({c, {0, c, nextLun[c]++}, false, std::atoi(u.name.c_str() + 1)});
        }
        server = std::make_unique<sim::scsi::ControllerScsiServer>(front);
        if (int e = server->start(); e != 0) {
            std::fprintf(stderr, "kxsim: cannot serve the SCSI port (error %d)\n", e);
            status = 2;
        } else {
            std::printf("SCSI port %d on %s:", server->registration().port, server->socketPath().c_str());
            for (int c = 0; c < count; ++c)
                std::printf(" %s (controller %d)", server->commandLunName(c).c_str(), c);
            for (const auto& n : server->registration().names) std::printf(" %s", n.name.c_str());
            std::printf("\n");
        }
    }

    // Exists even when start-up has already failed, and stop() is called on it at the end in
    // either case, so stop() has to cope with a server that was not started.
    kxsim::ControlServer control(pair);
    if (status == 0) {
        if (int e = control.start(); e != 0) {
            std::fprintf(stderr, "kxsim: cannot serve the control socket (error %d)\n", e);
            status = 2;
        } else {
            std::printf("kxsim: control socket %s\n", control.path().c_str());
        }
    }
    // Detached because a read on standard input can block for good, and a join at the end would
    // then hang. The lambda copies the shared pointer, so the pair stays alive for as long as the
    // thread uses it.
    if (status == 0 && stdinControl)
        std::thread([pair] { kxsim::serveControlStream(*pair, 0, 1); }).detach();

    // Kept apart from status, which a failed save may still change, because the save depends on
    // whether start-up went through.
    const bool ran = status == 0;
    if (ran) {
        std::printf("kxsim: ready; SIGINT or SIGTERM ends it\n");
        // Output to a pipe is buffered in full, so without the flush a program waiting for the
        // ready line would not see it while the emulator sits in sigwait.
        std::fflush(stdout);
        int signal = 0;
        // A signal that came during start-up was blocked, not lost: it is still pending, and
        // sigwait returns at once with it.
        sigwait(&stopSignals, &signal);
        std::printf("kxsim: %s received\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    }

    // The control socket, SCSI servers and serial fronts are stopped before the save, so that
    // commands arriving through them do not change the state while it is written.
    control.stop();
    if (server) server->stop();
    for (auto& s : hostPortServers.servers) s->stop();
    // Only names still leading to our ptys: another emulator may have taken one over.
    const auto map = platform::serialDeviceMap();
    // Done while the fronts still hold their ptys. Once those are closed, the system may give the
    // same pty path to another process, and the comparison could then match an entry that is not
    // ours.
    for (const auto& own : comNames)
        if (std::find(map.begin(), map.end(), own) != map.end())
            platform::unregisterSerialDevice(own.first);
    for (auto& f : fronts) f->stop();
    // A start that failed writes nothing back: the state file may be another emulator's.
    if (save && ran) {
        std::string error;
        // Saves from the pair, which has been serving commands, and not from the local subsystem,
        // which main uses for the facts at start.
        if (pair->save(statePath, &error)) {
            std::printf("kxsim: state written to %s\n", statePath.c_str());
        } else {
            std::fprintf(stderr, "kxsim: %s\n", error.c_str());
            if (status == 0) status = 3;
        }
    }
    std::fflush(stdout);
    return status;
}
