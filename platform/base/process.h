// Runs another program and waits for its end: a path and an argument list handed to the
// program as they are (no shell, no search along PATH), the exit code back, and a bounded
// wait after which the program is ended.
#pragma once
#include <string>
#include <vector>

#include "platform/base/clock.h"

namespace platform {

// How long runProgram waits by default: setting KX_WAIT_RUN_PROGRAM, 30 minutes.
constexpr Millis kRunProgramWaitMs = 30 * 60 * 1000;
Millis runProgramWait();

struct ProgramRun {
    bool started = false;   // false: the program could not be started (missing, not executable)
    bool timedOut = false;  // it did not end in time and was killed
    int exitCode = -1;      // its exit code; -1 when it did not end by itself
};

struct RunOptions {
    std::string folder;  // its current folder (empty: this process's)
    int stdinFd = -1;    // descriptors for its standard input, output and error (-1: this process's)
    int stdoutFd = -1;
    int stderrFd = -1;
    // A signal the program gets when the thread that started it ends (the caller killed, say),
    // so that it does not outlive its caller; 0: none.
    int parentDeathSignal = 0;
};

// Starts `path` with `args` (without the program name) and does not wait: its process id, or
// -1 when it cannot be started. The caller waits for it (waitpid).
[[nodiscard]] int spawnProgram(const std::string& path, const std::vector<std::string>& args,
                 const RunOptions& options = {});

// Starts `path` with `args` (without the program name) and lets it run on its own: nobody
// waits for it, and its end is collected in the background, so it leaves nothing behind
// however long the caller lives. Its process id, or -1 with `errorNumber` set to the system's
// reason (ENOENT, E2BIG, ENOEXEC, ENOMEM, EINVAL ...). A file the system will not execute
// (EACCES: no execute permission, a folder) is reported as ENOEXEC, not executable, as the
// programs' original start reported it.
[[nodiscard]] int startProgram(const std::string& path, const std::vector<std::string>& args, int& errorNumber);

// Runs `path` with `args` (without the program name, which is `path`) and waits up to
// `timeout` for its end.
[[nodiscard]] ProgramRun runProgram(const std::string& path, const std::vector<std::string>& args,
                      Millis timeout = runProgramWait(), const RunOptions& options = {});

// Whether process `pid` itself holds a listening TCP socket on `port` (any address, IPv4
// or IPv6): read from the system's socket tables, so that no connection is made to find out.
bool processListensOnTcp(int pid, int port);

}  // namespace platform
