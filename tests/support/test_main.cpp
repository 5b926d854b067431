// Test main: every test process gets a fresh platform root (removed afterwards unless
// KX_KEEP_ROOT is set), every test a folder of its own below it, and the end a program
// asked for forgotten when the test ends. A test's setting overrides, environment changes and
// working folder end with it, so that tests of one binary can run in one process in any order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/base/exit.h"
#include "platform/base/settings.h"
#include "tests/support/test_support.h"

namespace {
class RootEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kxroot.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        root_ = tmpl;
        setenv("KX_PLATFORM_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        if (!std::getenv("KX_KEEP_ROOT")) {
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
        }
    }

private:
    std::string root_;
};

std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return vars;
}

// Each test starts in a platform root of its own below the process's, so that what one
// test leaves there (registry, install folders, view files) is not seen by the next; what it
// changes in the environment (which the programs it starts inherit) and its working folder
// are undone when it ends, as are the actions it left for its end (kxtest::atTestEnd).
class EachTestHasItsOwnState : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        if (base_.empty()) base_ = std::getenv("KX_PLATFORM_ROOT");
        const std::string root = base_ + "/test" + std::to_string(++count_);
        std::filesystem::create_directories(root);
        setenv("KX_PLATFORM_ROOT", root.c_str(), 1);
        saved_ = environment();
        folder_ = std::filesystem::current_path();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        kxtest::runTestEndActions();
        platform::clearSettingOverrides();
        platform::clearProgramEnd();
        std::error_code ec;
        std::filesystem::current_path(folder_, ec);
        for (const auto& [name, value] : environment())
            if (!saved_.count(name)) unsetenv(name.c_str());
        for (const auto& [name, value] : saved_) {
            const char* now = std::getenv(name.c_str());
            if (!now || value != now) setenv(name.c_str(), value.c_str(), 1);
        }
    }

private:
    std::string base_;
    int count_ = 0;
    std::map<std::string, std::string> saved_;
    std::filesystem::path folder_;
};
}  // namespace

#ifdef __SANITIZE_ADDRESS__
// A library opened with dlopen gets its thread-local block from malloc when first used. gcc
// 12's LeakSanitizer guesses that block's bounds from the two words before it whenever it
// starts 16 bytes into a page, and those words are the allocator's own header: its check at
// exit then scans a wild range and dies ("Tracer caught signal 11"), now and then, as the
// allocations before it shift with the environment. Unwatched, the block is an ordinary heap
// block and is scanned as such; leak detection stays on.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RootEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EachTestHasItsOwnState);
    return RUN_ALL_TESTS();
}
