/*
 * Finds the folders, programs and processes a test works with, and holds what is to happen when it
 * ends. Scratch folders and the process search both start from root(), and the test main gives
 * each test a root of its own, so neither meets those of another test. Actions gather in one list
 * for the whole process until the test main runs them.
 */
#include "tests/support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/paths.h"
#include "platform/net/net.h"

namespace kxtest {

std::string root() { return platform::platformRoot(); }

std::vector<int> programsOfThisRoot(const std::string& programName) {
    std::vector<int> found;
    const std::string mark = std::string("KX_PLATFORM_ROOT=") + root();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int pid = std::stoi(name);
        if (pid == getpid()) continue;
        std::error_code e2;
        if (std::filesystem::read_symlink(entry.path() / "exe", e2).filename() != programName) continue;
        std::ifstream env(entry.path() / "environ", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
        // Entries end in a NUL and are compared whole, so a root ending in /test1 does not match
        // one ending in /test10. With A=1 and B=2 as entries, the steps start at 0 and 4.
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find('\0', at);
            if (all.compare(at, (end == std::string::npos ? all.size() : end) - at, mark) == 0) found.push_back(pid);
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return found;
}

std::string scratchFolder(const std::string& name) {
    std::string p = platform::joinPath(root(), "scratch/" + name);
    platform::ensureFolder(p);
    return p;
}

int freeTcpPort() { return platform::net::freeLoopbackPort(); }

std::string builtProgram(const std::string& relative) {
    const char* dir = std::getenv("KX_TEST_BINARY_DIR");
    return platform::joinPath(dir ? dir : ".", relative);
}

namespace {
std::vector<std::function<void()>>& testEndActions() {
    static std::vector<std::function<void()>> actions;
    return actions;
}
}  // namespace

void atTestEnd(std::function<void()> f) { testEndActions().push_back(std::move(f)); }

void runTestEndActions() {
    // Taken out of the list before they run: an action that calls atTestEnd then adds to the
    // emptied list, for the next run, and not to the vector being walked.
    auto actions = std::move(testEndActions());
    testEndActions().clear();
    for (auto& f : actions) f();
}

ManualClockScope::ManualClockScope() { platform::setClock(&clock_); }
ManualClockScope::~ManualClockScope() { platform::setClock(nullptr); }

}  // namespace kxtest
