// Test main: every test process gets a fresh platform root (removed afterwards unless
// KX_KEEP_ROOT is set), every test a folder of its own below it, and a program exit that
// throws instead of ending the process. A test's setting overrides end with it, so that
// tests of one binary can run in one process in any order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/exit.h"
#include "platform/base/settings.h"

namespace {
class RootEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kxroot.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        root_ = tmpl;
        setenv("KX_PLATFORM_ROOT", root_.c_str(), 1);
        platform::setExitHandler([](int code) { throw platform::ProgramExit{code}; });
    }
    void TearDown() override {
        platform::setExitHandler(nullptr);
        if (!std::getenv("KX_KEEP_ROOT")) {
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
        }
    }

private:
    std::string root_;
};

// Each test starts in a platform root of its own below the process's, so that what one
// test leaves there (registry, install folders, view files) is not seen by the next.
class EachTestHasItsOwnState : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        if (base_.empty()) base_ = std::getenv("KX_PLATFORM_ROOT");
        const std::string root = base_ + "/test" + std::to_string(++count_);
        std::filesystem::create_directories(root);
        setenv("KX_PLATFORM_ROOT", root.c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { platform::clearSettingOverrides(); }

private:
    std::string base_;
    int count_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RootEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EachTestHasItsOwnState);
    return RUN_ALL_TESTS();
}
