// What every test of the suite shares: a fresh platform root, the end a program asked for,
// free loopback ports and the paths of built programs.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/clock.h"

namespace kxtest {

// The platform root this test process runs in (made fresh by the test main).
std::string root();
// A folder of its own below the root, for files a test writes.
std::string scratchFolder(const std::string& name);
// A TCP port that was free a moment ago (platform::net::freeLoopbackPort).
int freeTcpPort();
// Path of a program built in this tree, such as "sim/kxsim".
std::string builtProgram(const std::string& relative);

// The running processes of the program (by its file name, such as "Kxr59Window") that this
// test's platform root started, found by the root in their environment, however they were
// started (a class factory, a launcher).
std::vector<int> programsOfThisRoot(const std::string& programName);

// Runs f when the running test ends (after its fixture is gone), for state a test leaves in
// the process that its own teardown cannot reach, such as ports attached in process.
void atTestEnd(std::function<void()> f);
// What the test main calls when a test ends.
void runTestEndActions();

// Installs a manual clock for the test's lifetime.
class ManualClockScope {
public:
    ManualClockScope();
    ~ManualClockScope();
    platform::ManualClock& clock() { return clock_; }

private:
    platform::ManualClock clock_;
};

// Runs f and returns the exit code the program asked to end with while it ran
// (platform::ui::endProgram), or -1000 if it asked for no end.
template <class F>
int exitCodeOf(F&& f);

// The parts of `wanted` found in `text` one after the other, up to the first missing one; a
// test compares it with `wanted` to check an order and see where it broke.
inline std::vector<std::string> foundInOrder(const std::string& text, const std::vector<std::string>& wanted) {
    std::vector<std::string> found;
    std::size_t at = 0;
    for (const auto& w : wanted) {
        const std::size_t f = text.find(w, at);
        if (f == std::string::npos) break;
        found.push_back(w);
        at = f + w.size();
    }
    return found;
}

}  // namespace kxtest

#include "platform/base/exit.h"

template <class F>
int kxtest::exitCodeOf(F&& f) {
    platform::clearProgramEnd();
    f();
    return platform::programEnd().value_or(-1000);
}
