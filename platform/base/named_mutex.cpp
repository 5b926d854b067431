/*
 * Builds a cross-process lock in two layers: a per-name record that threads of this process
 * compete for, then flock on that record's one descriptor. Objects with the same name find the
 * same record through a global table. lock() must win the in-process claim before it touches the
 * file, and unlock() drops the file lock before it gives up the claim.
 */
#include "platform/base/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/paths.h"
#include "platform/base/sync.h"

namespace platform {

// One per name in the process: threads of one process exclude each other here, processes
// exclude each other through flock on the shared descriptor.
struct NamedSystemMutex::Shared {
    std::mutex m;
    std::condition_variable cv;
    // A default id matches no running thread, so it stands for "nobody".
    std::thread::id owner;
    int count = 0;
    int fd = -1;
    std::string path;
    ~Shared() {
        if (fd >= 0) close(fd);
    }
};

namespace {
std::mutex g_tableM;
// Weak entries let the descriptor close with the last object of a name; an expired entry is filled
// again by the next constructor.
std::map<std::string, std::weak_ptr<NamedSystemMutex::Shared>>& table() {
    static std::map<std::string, std::weak_ptr<NamedSystemMutex::Shared>> t;
    return t;
}

std::string pathFor(const std::string& name) {
    std::string dir = joinPath(runtimeFolder(), "mutex");
    ensureFolder(dir);
    return joinPath(dir, escapeFileName(name) + ".lock");
}
}  // namespace

NamedSystemMutex::NamedSystemMutex(std::string name) : name_(std::move(name)) {
    std::string path = pathFor(name_);
    // Covers lookup and creation together. Two records for one path would mean two descriptors,
    // and flock makes those exclude each other even within one process.
    std::lock_guard lk(g_tableM);
    auto& slot = table()[path];
    shared_ = slot.lock();
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
        shared_->path = path;
        shared_->fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        slot = shared_;
    }
}

NamedSystemMutex::~NamedSystemMutex() {
    for (int n = held_; n > 0; --n) unlock();
}

std::string NamedSystemMutex::lockFilePath() const { return shared_->path; }

bool NamedSystemMutex::lock(Millis timeout) {
    Shared& s = *shared_;
    if (s.fd < 0) return false;
    const auto me = std::this_thread::get_id();
    // Taken before the in-process wait, so both waits draw on the same timeout.
    const Millis start = clock().now();
    {
        std::unique_lock lk(s.m);
        // Nesting never reaches the file. Two objects of one name locked by one thread give count
        // 2 and held_ 1 in each; destroying one leaves the file locked.
        if (s.owner == me) {
            ++s.count;
            ++held_;
            return true;
        }
        if (!waitOn(s.cv, lk, timeout, [&] { return s.count == 0; })) return false;
        s.owner = me;
        s.count = 1;
    }
    // Another process may hold the file; the in-process claim above keeps our own threads
    // away meanwhile.
    bool got = false;
    // The attempt comes before the time check, so a timeout of 0 still gets one try.
    for (;;) {
        if (flock(s.fd, LOCK_EX | LOCK_NB) == 0) {
            got = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (timeout != kInfinite && clock().now() - start >= timeout) break;
        if (timeout == kInfinite && clock().isReal()) {
            if (flock(s.fd, LOCK_EX) == 0) {
                got = true;
                break;
            }
            if (errno != EINTR) break;
            continue;
        }
        // Real time: polling must not move a test's manual clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Without the file the claim must go back, and the waiters must be woken to compete for it.
    if (!got) {
        std::lock_guard lk(s.m);
        s.owner = {};
        s.count = 0;
        s.cv.notify_all();
        return false;
    }
    ++held_;
    return true;
}

void NamedSystemMutex::unlock() {
    Shared& s = *shared_;
    std::lock_guard lk(s.m);
    // held_ keeps an object from releasing a level that was taken through another object of the
    // same name.
    if (s.owner != std::this_thread::get_id() || s.count == 0 || held_ == 0) return;
    --held_;
    if (--s.count == 0) {
        // Must precede the next claim: threads share the descriptor, so a later LOCK_UN would drop
        // the new owner's file lock.
        flock(s.fd, LOCK_UN);
        s.owner = {};
        s.cv.notify_all();
    }
}

}  // namespace platform
