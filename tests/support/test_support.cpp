#include "tests/support/test_support.h"

#include <cstdlib>

#include "platform/base/paths.h"
#include "platform/net/net.h"

namespace kxtest {

std::string root() { return platform::platformRoot(); }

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
    auto actions = std::move(testEndActions());
    testEndActions().clear();
    for (auto& f : actions) f();
}

ManualClockScope::ManualClockScope() { platform::setClock(&clock_); }
ManualClockScope::~ManualClockScope() { platform::setClock(nullptr); }

}  // namespace kxtest
