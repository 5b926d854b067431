// Test main: every test process gets a fresh platform root (removed afterwards unless
// KX_KEEP_ROOT is set), every test a folder of its own below it, and the end a program
// asked for forgotten when the test ends. A test's setting overrides, environment changes and
// working folder end with it, so that tests of one binary can run in one process in any order.
// In a sanitizer build a report of a process a test started fails the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/exit.h"
#include "platform/base/settings.h"
#include "tests/support/child_reports.h"
#include "tests/support/test_support.h"

namespace {
std::string freshFolder(const std::filesystem::path& in, const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories(in, ec);
    std::string tmpl = (in / (name + ".XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
}

// The sanitizer reports of the processes each test started, one folder per test: outside the
// platform root, since a folder that holds a report stays for the developer to read, in
// KX_SANITIZER_REPORTS, or else in the build folder under sanitizer-reports when ctest runs
// the test.
class ReportFolders {
public:
    void testStarts(const std::string& name) {
        if (!kxtest::kSanitizerBuild) return;
        if (base_.empty()) {
            const char* place = std::getenv("KX_SANITIZER_REPORTS");
            const char* build = std::getenv("KX_TEST_BINARY_DIR");
            base_ = freshFolder(place   ? std::filesystem::path(place)
                                : build ? std::filesystem::path(build) / "sanitizer-reports"
                                        : std::filesystem::temp_directory_path(),
                                program_invocation_short_name);
        }
        tests_.emplace_back(name, kxtest::ReportFolder(base_ + "/test" + std::to_string(tests_.size() + 1)));
        sending_ = std::make_unique<kxtest::ReportsSentTo>(tests_.back().second);
    }
    // Its fixture and what it left for its end are gone, and with them the processes it started.
    void testEnded() {
        if (!sending_) return;
        sending_.reset();
        kxtest::failForChildReports(tests_.back().second.newReports(), "while the test ran");
    }
    // A process that outlived its test (a server it started that ends by itself, say) may
    // write its report later.
    void programEnds() {
        for (auto& [name, folder] : tests_)
            kxtest::failForChildReports(folder.newReports(), "after its test " + name + " ended");
        if (base_.empty()) return;
        std::error_code ec;
        bool kept = false;
        for (const auto& test : std::filesystem::directory_iterator(base_, ec))
            if (!std::filesystem::remove(test.path(), ec)) kept = true;  // only an empty one goes
        if (kept) std::printf("sanitizer reports kept in %s\n", base_.c_str());
        else std::filesystem::remove(base_, ec);
    }

private:
    std::string base_;
    std::vector<std::pair<std::string, kxtest::ReportFolder>> tests_;
    std::unique_ptr<kxtest::ReportsSentTo> sending_;
};

ReportFolders& reportFolders() {
    static ReportFolders f;
    return f;
}

class RootEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = freshFolder(std::filesystem::temp_directory_path(), "kxroot");
        setenv("KX_PLATFORM_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        reportFolders().programEnds();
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
    void OnTestStart(const ::testing::TestInfo& test) override {
        if (base_.empty()) base_ = std::getenv("KX_PLATFORM_ROOT");
        const std::string root = base_ + "/test" + std::to_string(++count_);
        std::filesystem::create_directories(root);
        setenv("KX_PLATFORM_ROOT", root.c_str(), 1);
        reportFolders().testStarts(std::string(test.test_suite_name()) + "." + test.name());
        saved_ = environment();
        folder_ = std::filesystem::current_path();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        kxtest::runTestEndActions();
        reportFolders().testEnded();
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

// The test process runs with the options its children get.
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __asan_default_options() { return KX_ASAN_OPTIONS; }
extern "C" const char* __ubsan_default_options() { return KX_UBSAN_OPTIONS; }
#endif
#ifdef __SANITIZE_THREAD__
// Called as the runtime starts, before instrumented code may run.
extern "C" __attribute__((no_sanitize("thread"))) const char* __tsan_default_options() { return KX_TSAN_OPTIONS; }
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RootEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EachTestHasItsOwnState);
    return RUN_ALL_TESTS();
}
