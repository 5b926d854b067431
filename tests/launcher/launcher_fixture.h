// KXRApplet started in this process under the scripted user, asking the small test agent
// (or any agent on loopback) for its subsystems; the window programs it starts are small
// scripts that write down how they were started.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/kxrapplet_app.h"
#include "launcher/kxrapplet_doc.h"
#include "platform/ui/effects.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_user.h"
#include "tests/window/session/fake_agent.h"

namespace kxtest {

// The ProgIDs of the type table.
inline constexpr const char* kKxr59Old = "QuillaneWindow.KXR.3";
inline constexpr const char* kKxr59V85 = "QuillaneWindow.KXR59V85.1";
inline constexpr const char* kKxr38 = "QuillaneWindow.KXR38.1";

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers `path` as the program of a ProgID (with a class id of its own).
    void registerProgram(const std::string& progId, const std::string& path);
    // A script registered for the ProgID that writes "<ProgID> <its arguments>" to
    // startedFile; its path.
    std::string registerRecorder(const std::string& progId);
    // What the recorders were started with, one line each, once `lines` lines are there (or
    // after a bound that only a start that never came reaches).
    std::vector<std::string> started(std::size_t lines = 1);

    // Makes the application with the command line and runs its start-up: the exit code it
    // ended with (InitInstance's refusal or its run), or the code it ended the process with.
    int run(const std::vector<std::string>& args);
    // Starts the application as a container does ("-Embedding") and makes its document as
    // the container's creation does; null when either fails.
    kxrapplet::CKXRAppletDoc* embed();
    std::vector<platform::ui::Effect> boxes() const { return platform::ui::Transcript::boxes(); }

    TestUser user;
    FakeAgent agent;
    std::unique_ptr<kxrapplet::CKXRAppletApp> app;
    std::string startedFile;
};

}  // namespace kxtest
