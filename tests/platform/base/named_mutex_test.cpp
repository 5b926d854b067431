/*
 * Checks a mutex that processes share by name, with a lock file in the runtime folder. A forked
 * child takes the name and writes one byte to a pipe once it holds it; the parent reads that byte
 * before trying the same name, so the order does not rest on timing. Further tests cover a holder
 * that dies, re-entry by the owning thread and the file names made from unusual names.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/base/named_mutex.h"
#include "platform/base/paths.h"
#include "tests/support/test_support.h"

using platform::NamedSystemMutex;

namespace {
// Child: take the mutex, tell the parent, hold it for holdMs, then release or die holding.
pid_t childHolding(const std::string& name, int holdMs, bool dieHolding, int readyFd) {
    pid_t pid = fork();
    if (pid == 0) {
        NamedSystemMutex m(name);
        // Exit code 2 tells a failed lock apart from a normal end. The child leaves through _exit
        // on each path, so it never returns into the test runner it was copied from.
        if (!m.lock()) _exit(2);
        char c = 'x';
        (void)!write(readyFd, &c, 1);
        usleep(static_cast<useconds_t>(holdMs) * 1000);
        // _exit runs no destructors, so the name can come free only through the end of the
        // process.
        if (dieHolding) _exit(0);
        m.unlock();
        _exit(0);
    }
    return pid;
}
}  // namespace

TEST(NamedMutex, SecondProcessWaitsUntilTheFirstReleases) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = childHolding("zelt kx_controller COM1", 300, false, p[1]);
    char c;
    ASSERT_EQ(read(p[0], &c, 1), 1);
    NamedSystemMutex m("zelt kx_controller COM1");
    // The child holds the name for 300 ms, so a 50 ms try must fail. About 250 ms then remain, and
    // the 100 ms asked for below leaves room for a parent that runs late.
    EXPECT_FALSE(m.lock(50));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(m.lock());
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    m.unlock();
    int st;
    waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

TEST(NamedMutex, AHolderThatDiesReleasesIt) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = childHolding("zelt kx_controller host1", 50, true, p[1]);
    char c;
    ASSERT_EQ(read(p[0], &c, 1), 1);
    int st;
    // Once the child has been waited for it is surely gone, so the lock below meets a dead holder
    // and not one still in its 50 ms hold.
    waitpid(pid, &st, 0);
    NamedSystemMutex m("zelt kx_controller host1");
    EXPECT_TRUE(m.lock(2000));
    m.unlock();
}

TEST(NamedMutex, HolderTakesItAgainAndOtherThreadsWait) {
    NamedSystemMutex a("zelt kx_controller x");
    NamedSystemMutex b("zelt kx_controller x");
    ASSERT_TRUE(a.lock());
    ASSERT_TRUE(b.lock(0));  // same thread, same name: re-entrant
    std::atomic<bool> other{false};
    std::thread t([&] {
        NamedSystemMutex c("zelt kx_controller x");
        other = c.lock(100);
        if (other) c.unlock();
    });
    t.join();
    EXPECT_FALSE(other.load());
    // One unlock for each of the two locks above; after both, another thread must get the name.
    b.unlock();
    a.unlock();
    std::thread t2([&] {
        NamedSystemMutex c("zelt kx_controller x");
        other = c.lock(1000);
        if (other) c.unlock();
    });
    t2.join();
    EXPECT_TRUE(other.load());
}

TEST(NamedMutex, NamesCannotLeaveTheRuntimeFolder) {
    for (const char* name : {"../../etc/passwd", "a/b", "..", "zelt kx_controller \\\\.\\Scsi2:"}) {
        NamedSystemMutex m(name);
        std::string path = m.lockFilePath();
        std::string dir = platform::joinPath(platform::runtimeFolder(), "mutex") + "/";
        // rfind from position 0 can match only at the start, so this asks whether the path begins
        // with the folder. The next check wants no further slash, which makes the name a single
        // component.
        EXPECT_EQ(path.rfind(dir, 0), 0u) << path;
        EXPECT_EQ(path.substr(dir.size()).find('/'), std::string::npos) << path;
        EXPECT_TRUE(m.lock(100)) << name;
        m.unlock();
    }
}
