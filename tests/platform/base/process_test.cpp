/*
 * Checks how programs are run, spawned and started, mostly with small /bin/sh scripts. runProgram
 * waits for the end and reports exit code or timeout, spawnProgram gives back a process id to wait
 * for, and startProgram leaves the program to itself and gives an error number if it cannot start.
 * Several tests repeat their cases with and without a parent death signal, since the two ways of
 * starting must behave alike.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "tests/support/test_support.h"

namespace {

using platform::runProgram;

TEST(RunProgram, PassesEachArgumentAsItIsAndGivesTheExitCode) {
    const std::string folder = kxtest::scratchFolder("run here");
    // With sh -c, the word after the script becomes $0 and the next one $1, so "sh" only fills a
    // place and $# is 1. The last row compares resolved paths on both sides, so a symbolic link on
    // the way to the folder does no harm.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"-c", "exit 3"}, 3},
        // No shell reads the arguments: blanks, quotes and separators arrive unchanged.
        {{"-c", "test \"$1\" = 'a b;c \"d\"' && test $# = 1", "sh", "a b;c \"d\""}, 0},
        {{"-c", "test \"$(pwd -P)\" = \"$(cd \"$1\" && pwd -P)\"", "sh", folder}, 0},
    };
    // Started as usual, and started to end with its caller (another way of starting it).
    for (int deathSignal : {0, SIGTERM}) {
        for (const auto& c : cases) {
            platform::RunOptions options;
            options.folder = folder;
            options.parentDeathSignal = deathSignal;
            const auto run = runProgram("/bin/sh", c.args, 10'000, options);
            EXPECT_TRUE(run.started);
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << " signal " << deathSignal;
        }
    }
}

TEST(RunProgram, AMissingProgramIsNotStarted) {
    for (int deathSignal : {0, SIGTERM}) {
        platform::RunOptions options;
        options.parentDeathSignal = deathSignal;
        const auto run = runProgram(platform::joinPath(kxtest::root(), "no-such-program"), {}, 10'000, options);
        EXPECT_FALSE(run.started) << deathSignal;
        // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
        EXPECT_EQ(run.exitCode, -1);
    }
}

TEST(SpawnProgram, OutputAndErrorGoToTheDescriptorsGiven) {
    const std::string out = platform::joinPath(kxtest::scratchFolder("spawn"), "out.txt");
    const std::string err = platform::joinPath(kxtest::scratchFolder("spawn"), "err.txt");
    for (int deathSignal : {0, SIGTERM}) {
        platform::RunOptions options;
        options.parentDeathSignal = deathSignal;
        // O_TRUNC empties the file, so the second round cannot pass on text left by the first.
        options.stdoutFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        options.stderrFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const auto run = runProgram("/bin/sh", {"-c", "echo to-out; echo to-err >&2"}, 10'000, options);
        // The test opened both descriptors and closes them itself. The program has ended by now,
        // so its output is complete.
        close(options.stdoutFd);
        close(options.stderrFd);
        EXPECT_EQ(run.exitCode, 0);
        std::string a, b;
        platform::readFile(out, a);
        platform::readFile(err, b);
        EXPECT_EQ(a, "to-out\n") << deathSignal;
        EXPECT_EQ(b, "to-err\n") << deathSignal;
    }
}

TEST(SpawnProgram, AProgramStartedToEndWithItsCallerEndsWhenTheStartingThreadEnds) {
    int pid = -1;
    // Linux ties the parent death signal to the thread that created the child, not to the whole
    // process, so the end of this thread is enough to set it off.
    std::thread caller([&] {
        platform::RunOptions options;
        options.parentDeathSignal = SIGTERM;
        // exec puts sleep in the place of the shell, so the signal reaches the process whose id is
        // returned. Without it, sleep could live on as a child of the shell.
        pid = platform::spawnProgram("/bin/sh", {"-c", "exec sleep 60"}, options);
    });
    caller.join();
    ASSERT_GT(pid, 0);
    // Bounded: a program that outlives its caller is killed after 20 s and the test fails.
    int status = 0;
    // waitpid gives 0 while the program runs, and its id once it has ended and been collected.
    for (int i = 0; i < 2000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10'000);
    // Signal 0 sends nothing and only asks whether the process exists. A collected one is gone, so
    // success here means the program is still running.
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program outlived the thread that started it";
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(RunProgram, AProgramThatDoesNotEndInTimeIsEnded) {
    // The 5,000 ms limit is counted on the manual clock, so the test does not have to sit through
    // five real seconds.
    kxtest::ManualClockScope clock;
    const auto run = runProgram("/bin/sh", {"-c", "exec sleep 60"}, 5'000);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_GE(clock.clock().now(), 5'000);
}

}  // namespace

namespace {

// Writes a file of `text` with `mode`.
std::string writeProgramFile(const std::string& folder, const std::string& name, const std::string& text,
                             mode_t mode) {
    const std::string path = platform::joinPath(folder, name);
    EXPECT_TRUE(platform::writeFileAtomic(path, text));
    // Sets the exact mode: unlike the mode given when a file is created, chmod is not narrowed by
    // the umask.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

TEST(StartProgram, RunsOnItsOwnAndNamesTheReasonOfAFailedStart) {
    const std::string folder = kxtest::scratchFolder("start");
    const std::string mark = platform::joinPath(folder, "ran");
    // The script writes its first two arguments to the file named by the third. "$1 $2" is one
    // word, "-n a b", so echo prints it and does not take -n as an option.
    const std::string script =
        writeProgramFile(folder, "writer", "#!/bin/sh\necho \"$1 $2\" > \"$3\"\n", 0755);
    int error = -1;
    const int pid = platform::startProgram(script, {"-n", "a b", mark}, error);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    std::string text;
    // startProgram does not wait, so the file is polled, for about 5 s at most (500 * 10 ms). The
    // shell creates it before echo writes, so an empty file means not yet.
    for (int i = 0; i < 500 && !(platform::readFile(mark, text) && !text.empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(text, "-n a b\n");

    // A plain execve gives EACCES for a folder or a file without execute permission; startProgram
    // must give ENOEXEC for both. The long argument exceeds the 131,072 bytes that Linux allows a
    // single argument with 4 KiB pages.
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::string> args;
        int error;
    } cases[] = {
        {"missing", platform::joinPath(folder, "none"), {}, ENOENT},
        {"not a program", writeProgramFile(folder, "text", "just words\n", 0755), {}, ENOEXEC},
        {"not executable", writeProgramFile(folder, "plain", "#!/bin/sh\nexit 0\n", 0644), {}, ENOEXEC},
        {"a folder", folder, {}, ENOEXEC},
        {"arguments too long", script, {std::string(200'000, 'x')}, E2BIG},
    };
    for (const Case& c : cases) {
        int e = 0;
        EXPECT_EQ(platform::startProgram(c.path, c.args, e), -1) << c.what;
        EXPECT_EQ(e, c.error) << c.what;
    }
}

}  // namespace
