#include "platform/fuzzing/fuzz_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/base/clock.h"

namespace kxfuzz {

namespace {
std::string g_root;

void removeRoot() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

// libFuzzer ends a run that crashed, timed out or was interrupted with _Exit, past every
// atexit handler, and a kill ends it past everything. So a child process removes the root:
// it waits on a pipe whose write end only this process holds, which closes however this
// process ends.
void removeRootAtEnd() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (pid > 0) {
        ::close(fds[0]);
        return;  // the write end stays open until this process ends
    }
    ::close(fds[1]);
    // Out of the terminal's process group and deaf to the signals that end the fuzzer, so
    // that it outlives it; without its output, so that it holds no log or pipe open.
    ::setsid();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(sig, SIG_IGN);
    if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
        if (null > 2) ::close(null);
    }
    char c;
    ssize_t n;
    do n = ::read(fds[0], &c, 1);
    while (n > 0 || (n < 0 && errno == EINTR));
    removeRoot();
    ::_exit(0);
}
}  // namespace

void usePrivatePlatformRoot() {
    if (!g_root.empty()) return;
    // A memory file system when there is one: targets write a file for every input, and a
    // disk's syncs would slow them a hundredfold. KX_FUZZ_ROOTS names the folder to use
    // instead (scripts/fuzz gives each run its own, which it removes when the run ends).
    std::error_code ec;
    std::filesystem::path parent;
    if (const char* roots = std::getenv("KX_FUZZ_ROOTS"); roots != nullptr && *roots != '\0') {
        parent = roots;
        std::filesystem::create_directories(parent, ec);
    } else if (std::filesystem::is_directory("/dev/shm", ec)) {
        parent = "/dev/shm";
    } else {
        parent = std::filesystem::temp_directory_path();
    }
    std::string tmpl = (parent / "kxfuzz.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    g_root = tmpl;
    setenv("KX_PLATFORM_ROOT", g_root.c_str(), 1);
    std::atexit(removeRoot);
    removeRootAtEnd();
}

bool putInputFile(const std::string& path, Input input) {
    struct Held {
        int fd = -1;
        ino_t inode = 0;
    };
    static std::map<std::string, Held> files;
    Held& held = files[path];
    struct stat st {};
    if (held.fd < 0 || ::stat(path.c_str(), &st) != 0 || st.st_ino != held.inode) {
        if (held.fd >= 0) ::close(held.fd);
        held.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (held.fd < 0 || ::fstat(held.fd, &st) != 0) return false;
        held.inode = st.st_ino;
    }
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = ::pwrite(held.fd, input.data() + done, input.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::ftruncate(held.fd, static_cast<off_t>(input.size())) == 0;
}

void useInstantClock() {
    class InstantClock : public platform::ManualClock {
        void sleep(platform::Millis ms) override {
            if (ms > 0) advance(ms);
        }
    };
    static InstantClock clock;
    platform::setClock(&clock);
}

}  // namespace kxfuzz
