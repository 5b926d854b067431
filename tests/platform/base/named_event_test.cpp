#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/named_event.h"
#include "platform/base/paths.h"
#include "platform/base/system_error.h"
#include "tests/support/test_support.h"

using platform::NamedEvent;

namespace {
constexpr platform::Millis kLong = 20'000;  // another process's time, far above what it takes
}

// Another process opens the name and sets it: this process's wait (with another object, as
// a worker waits with its stop event) takes it, and, auto reset, only once. The other process
// is this test program started afresh and told this test's root: a forked copy of a process
// that has threads must not start threads of its own, and a holder listens on one.
TEST(NamedEvent, ASetFromAnotherProcessWakesTheHolderOnce) {
    constexpr const char* kSetIn = "KX_TEST_SET_NAMED_EVENT_IN";
    if (const char* root = std::getenv(kSetIn)) {
        setenv("KX_PLATFORM_ROOT", root, 1);
        int e = 0;
        auto theirs = NamedEvent::create("KXMDiskEvent", false, false, e);
        ASSERT_TRUE(theirs) << e;
        theirs->set();
        return;
    }
    int error = -1;
    auto mine = NamedEvent::create("KXMDiskEvent", false, false, error);
    ASSERT_TRUE(mine) << error;
    EXPECT_FALSE(mine->isSet()) << "initially clear";
    platform::Event stop(true, false);
    setenv(kSetIn, std::getenv("KX_PLATFORM_ROOT"), 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=NamedEvent.ASetFromAnotherProcessWakesTheHolderOnce";
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(platform::waitForAny({mine.get(), &stop}, kLong), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(mine->isSet()) << "the wait took it";
    EXPECT_EQ(platform::waitForAny({mine.get(), &stop}, 0), platform::kWaitTimeout);
}

// Holders of one name in one process share it too; a holder's own set counts for itself.
TEST(NamedEvent, HoldersOfOneNameShareItsSets) {
    int error = -1;
    auto a = NamedEvent::create("one name", true, false, error);
    auto b = NamedEvent::create("one name", true, false, error);
    auto other = NamedEvent::create("another name", true, false, error);
    ASSERT_TRUE(a && b && other);
    a->set();
    EXPECT_TRUE(a->isSet());
    EXPECT_TRUE(b->wait(kLong));
    EXPECT_TRUE(b->isSet()) << "manual reset: it stays set";
    EXPECT_FALSE(other->wait(0));
}

// Something else under the name: the event cannot be had, and says why.
TEST(NamedEvent, ANameTakenBySomethingElseIsRefused) {
    const std::string path = NamedEvent::folderFor("KXMDiskEvent");
    ASSERT_TRUE(platform::ensureFolder(platform::joinPath(platform::runtimeFolder(), "events")));
    std::ofstream(path) << "not an event";
    int error = 0;
    EXPECT_EQ(NamedEvent::create("KXMDiskEvent", false, false, error), nullptr);
    EXPECT_EQ(error, platform::kErrorInvalidHandle);
    EXPECT_EQ(NamedEvent::create("", false, false, error), nullptr);
    EXPECT_EQ(error, platform::kErrorInvalidParameter);
}
