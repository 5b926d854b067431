#include <gtest/gtest.h>

#include <string>

#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "tests/support/test_support.h"

namespace {

using platform::runProgram;

TEST(RunProgram, PassesEachArgumentAsItIsAndGivesTheExitCode) {
    const std::string folder = kxtest::scratchFolder("run here");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"-c", "exit 3"}, 3},
        // No shell reads the arguments: blanks, quotes and separators arrive unchanged.
        {{"-c", "test \"$1\" = 'a b;c \"d\"' && test $# = 1", "sh", "a b;c \"d\""}, 0},
        {{"-c", "test \"$(pwd -P)\" = \"$(cd \"$1\" && pwd -P)\"", "sh", folder}, 0},
    };
    for (const auto& c : cases) {
        platform::RunOptions options;
        options.folder = folder;
        const auto run = runProgram("/bin/sh", c.args, 10'000, options);
        EXPECT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1];
    }
}

TEST(RunProgram, AMissingProgramIsNotStarted) {
    const auto run = runProgram(platform::joinPath(kxtest::root(), "no-such-program"), {});
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.exitCode, -1);
}

TEST(RunProgram, AProgramThatDoesNotEndInTimeIsEnded) {
    kxtest::ManualClockScope clock;
    const auto run = runProgram("/bin/sh", {"-c", "exec sleep 60"}, 5'000);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_GE(clock.clock().now(), 5'000);
}

}  // namespace
