#include "platform/base/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/settings.h"

extern char** environ;

namespace platform {

Millis runProgramWait() { return waitSetting("RUN_PROGRAM", kRunProgramWaitMs); }

int spawnProgram(const std::string& path, const std::vector<std::string>& args,
                 const RunOptions& options) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdinFd, 0);
    if (options.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    pid_t pid = 0;
    // The system reports here a program it cannot execute.
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& args,
                      Millis timeout, const RunOptions& options) {
    ProgramRun run;
    const pid_t pid = spawnProgram(path, args, options);
    if (pid < 0) return run;

    int status = 0;
    const Millis start = tickCount();
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return run;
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
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace platform
