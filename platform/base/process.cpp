/*
 * Starts programs by path and finds out what became of them. spawnProgram hands back a child that
 * its caller must reap; runProgram builds on it, polling until the child ends or the time runs
 * out, and then kills it. startProgram takes no options, reports the system's error number and
 * leaves the reaping to a detached thread. Separately, processListensOnTcp matches the socket
 * inodes found under a process's /proc folder against the kernel's TCP tables.
 */
#include "platform/base/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/base/settings.h"

extern char** environ;

namespace platform {

Millis runProgramWait() { return waitSetting("RUN_PROGRAM", kRunProgramWaitMs); }

namespace {

// A program started runs with no signal blocked, whatever the starting thread blocks (the
// threads of a service block the signals its watcher takes).
struct SpawnAttributes {
    posix_spawnattr_t attr;
    SpawnAttributes() {
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        // The empty mask counts only with this flag; without it the child would inherit the
        // starting thread's mask.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

}  // namespace

// Forks by hand only when a parent death signal is asked for, and otherwise uses posix_spawn.
// Either way the descriptors are put in place first, then the folder is changed, then the program
// runs, so a relative `path` is resolved from the new folder.
int spawnProgram(const std::string& path, const std::vector<std::string>& args,
                 const RunOptions& options) {
    // Built before any fork, since allocating in the child of a threaded process is not
    // async-signal-safe. The pointers borrow from `path` and `args`, which outlive their use here.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    if (options.parentDeathSignal != 0) {
        // posix_spawn cannot ask for the signal: fork, and only async-signal-safe calls
        // until the program runs. The caller waits for the program to run (or fail to), so
        // that the calling thread cannot end before the signal is asked for, and a program
        // that cannot be run is reported as posix_spawn reports it.
        int started[2];
        // Close-on-exec lets the pipe tell the outcomes apart: a successful execve closes the
        // child's write end and the parent reads end of file (n == 0), while a failure sends one
        // byte (n == 1).
        if (pipe2(started, O_CLOEXEC) != 0) return -1;
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            close(started[0]);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            // Had the parent ended before prctl took effect, the signal would never come. The
            // child would then have a new parent, so getppid() would differ from the id saved
            // before the fork, and the program is not run.
            if (prctl(PR_SET_PDEATHSIG, options.parentDeathSignal) == 0 && getppid() == parent) {
                if (options.stdinFd >= 0) dup2(options.stdinFd, 0);
                if (options.stdoutFd >= 0) dup2(options.stdoutFd, 1);
                if (options.stderrFd >= 0) dup2(options.stderrFd, 2);
                if (options.folder.empty() || chdir(options.folder.c_str()) == 0)
                    execve(path.c_str(), argv.data(), environ);
            }
            const char failed = 1;
            (void)!write(started[1], &failed, 1);
            // Not exit(): that would run the exit handlers and flush the stdio buffers copied from
            // the parent.
            _exit(127);
        }
        // The parent drops its own write end first, or the read below would never see end of file.
        close(started[1]);
        char failed = 0;
        ssize_t n;
        do {
            n = pid > 0 ? read(started[0], &failed, 1) : -1;
        } while (n < 0 && errno == EINTR);
        close(started[0]);
        if (pid <= 0) return -1;
        if (n > 0) {
            // Reaped here, because the caller gets -1 and so has no process id to wait for.
            waitpid(pid, nullptr, 0);
            return -1;
        }
        return static_cast<int>(pid);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdinFd, 0);
    if (options.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
    if (options.stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stderrFd, 2);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    pid_t pid = 0;
    // The system reports here a program it cannot execute.
    SpawnAttributes attributes;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes.attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

int startProgram(const std::string& path, const std::vector<std::string>& args, int& errorNumber) {
    errorNumber = 0;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    SpawnAttributes attributes;
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attributes.attr, argv.data(), environ);
    if (rc != 0) {
        // posix_spawn returns the error number itself, so it is taken from rc and not from errno.
        errorNumber = rc == EACCES ? ENOEXEC : rc;
        return -1;
    }
    // Stays in waitpid for the child's whole life, so that no zombie is left. The id is captured
    // by value because this function returns at once.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return static_cast<int>(pid);
}

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& args,
                      Millis timeout, const RunOptions& options) {
    ProgramRun run;
    const pid_t pid = spawnProgram(path, args, options);
    if (pid < 0) return run;

    int status = 0;
    const Millis start = tickCount();
    for (;;) {
        // WNOHANG gives 0 while the program still runs, its id once it has ended and been reaped.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return run;
        // Checked after the poll, so a program that has already ended counts as finished even with
        // a time-out of 0.
        if (timeout != kInfinite && tickCount() - start >= timeout) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.started = true;
            run.timedOut = true;
            return run;
        }
        sleepMs(10);
    }
    run.started = true;
    // A program ended by a signal has no exit code: `started` is true and exitCode stays -1.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

namespace {

// The inodes of the sockets a process holds ("socket:[N]" links among its descriptors).
std::set<std::string> socketInodes(int pid) {
    std::set<std::string> inodes;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(folder.c_str());
    if (!d) return inodes;
    while (dirent* e = readdir(d)) {
        char target[64];
        const std::string link = folder + "/" + e->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // Entries that are not links, such as "." and "..", give n = -1 and drop out here. For
        // "socket:[48213]" n is 14; less the 8 characters before the number and the closing
        // bracket, 5 digits are kept.
        if (n <= 9 || std::strncmp(target, "socket:[", 8) != 0) continue;
        inodes.emplace(target + 8, static_cast<std::size_t>(n) - 9);
    }
    closedir(d);
    return inodes;
}

}  // namespace

bool processListensOnTcp(int pid, int port) {
    const std::set<std::string> held = socketInodes(pid);
    if (held.empty()) return false;
    char portHex[8];
    // The tables write ports as four upper-case hex digits, so 8080 becomes "1F90" and 80 becomes
    // "0050".
    std::snprintf(portHex, sizeof portHex, "%04X", static_cast<unsigned>(port) & 0xFFFF);
    constexpr const char* kListen = "0A";
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            // slot local remote state queues timer retransmits uid time-out inode
            std::istringstream f(line);
            std::string field[10];
            // Fields missing from a short line stay empty, and an empty local address has no
            // colon, so the line is skipped.
            for (auto& x : field) f >> x;
            const auto colon = field[1].rfind(':');
            if (colon == std::string::npos || field[1].substr(colon + 1) != portHex) continue;
            if (field[3] == kListen && held.count(field[9])) return true;
        }
    }
    return false;
}

}  // namespace platform
