#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/base/paths.h"
#include "tests/support/test_support.h"
#include "window/link/named_mutex.h"

namespace {

// A second process that takes the connection's mutex twice and says so ('r'), undoes one
// Lock and says so ('1'), waits for the go-ahead on `goFd`, then says '2' and undoes the
// other (or ends holding it when dieHolding).
pid_t holderProcess(const std::string& connection, bool dieHolding, int readyFd, int goFd) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    kxwin::CNamedMutex m(kxwin::CNamedMutex::NameForConnection(connection));
    if (!m.Lock() || !m.Lock()) _exit(2);
    char c = 'r';
    (void)!write(readyFd, &c, 1);
    if (!m.Unlock()) _exit(3);
    c = '1';
    (void)!write(readyFd, &c, 1);
    if (goFd >= 0 && read(goFd, &c, 1) != 1) _exit(5);
    c = '2';
    (void)!write(readyFd, &c, 1);
    if (dieHolding) _exit(0);
    if (!m.Unlock()) _exit(4);
    _exit(0);
}

}  // namespace

TEST(NamedMutexLink, NameIsBuiltFromTheConnectionName) {
    EXPECT_EQ(kxwin::CNamedMutex::NameForConnection("COM1"), "zelt kx_controller COM1");
    kxwin::CNamedMutex m(kxwin::CNamedMutex::NameForConnection("host7"));
    EXPECT_EQ(m.GetName(), "zelt kx_controller host7");
}

// Another process holds the mutex twice: this one waits until both Locks are undone.
TEST(NamedMutexLink, AnotherProcessWaitsUntilBothLocksAreUndone) {
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = holderProcess("COM2", false, toParent[1], toChild[0]);
    kxwin::CNamedMutex m(kxwin::CNamedMutex::NameForConnection("COM2"));
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'r');
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    EXPECT_FALSE(m.TryLock());  // one Lock is still held over there
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    ASSERT_TRUE(m.Lock());
    // The holder said '2' before its last Unlock, so the word is there once we hold it.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, '2');
    EXPECT_TRUE(m.Unlock());
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

TEST(NamedMutexLink, AProcessThatEndsHoldingItLeavesItToTheNext) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = holderProcess("\\\\.\\Scsi2:", true, p[1], -1);
    int st = 0;
    waitpid(pid, &st, 0);
    char c[3];
    ASSERT_EQ(read(p[0], c, 3), 3);
    EXPECT_EQ(std::string(c, 3), "r12");
    kxwin::CNamedMutex m(kxwin::CNamedMutex::NameForConnection("\\\\.\\Scsi2:"));
    EXPECT_TRUE(m.TryLock());
    EXPECT_TRUE(m.Unlock());
}

// The holder takes it again at once; each Lock needs its own Unlock; other threads wait,
// and a thread that holds nothing cannot unlock it.
TEST(NamedMutexLink, HolderTakesItAgainAndOnlyTheHolderUnlocks) {
    kxwin::CNamedMutex m(kxwin::CNamedMutex::NameForConnection("host1"));
    ASSERT_TRUE(m.Lock());
    ASSERT_TRUE(m.Lock());
    EXPECT_TRUE(m.TryLock());
    std::atomic<int> other{-1};
    std::thread([&] {
        other = (m.Unlock() ? 1 : 0) + (m.TryLock() ? 10 : 0);
    }).join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    std::thread([&] { other = m.TryLock() ? 1 : 0; }).join();
    EXPECT_EQ(other.load(), 0);  // one Lock is still held
    EXPECT_TRUE(m.Unlock());
    EXPECT_FALSE(m.Unlock());
    std::atomic<bool> taken{false};
    std::thread t([&] {
        taken = m.Lock();
        m.Unlock();
    });
    t.join();
    EXPECT_TRUE(taken.load());
}

TEST(NamedMutexLink, ConnectionNamesCannotLeaveTheRuntimeFolder) {
    const std::string dir = platform::joinPath(platform::runtimeFolder(), "mutex") + "/";
    for (const char* name : {"../../../escape", "a/b/c", "..", "/etc/passwd", "COM1/.."}) {
        kxwin::CNamedMutex m(kxwin::CNamedMutex::NameForConnection(name));
        ASSERT_TRUE(m.Lock()) << name;
        std::string path = m.GetLockFilePath();
        EXPECT_EQ(path.rfind(dir, 0), 0u) << path;
        EXPECT_EQ(path.find('/', dir.size()), std::string::npos) << path;
        EXPECT_TRUE(platform::fileExists(path)) << path;
        EXPECT_TRUE(m.Unlock());
    }
    EXPECT_FALSE(platform::fileExists(platform::joinPath(platform::runtimeFolder(), "../escape.lock")));
}
