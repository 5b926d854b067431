// What the tests of the window program share: an install folder registered as the program's
// OLE server path (with its view-definition files), a fake host agent whose CLI commands go to
// an emulated controller pair, the scripted user, a manual clock, and the application object
// started in this process.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ole/recording_object.h"
#include "platform/ui/effects.h"
#include "sim/controller/controller_pair.h"
#include "sim/scsi/controller_scsi_front.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_user.h"
#include "tests/window/session/fake_agent.h"
#include "window/kxr59/kxr59_app.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_doc.h"
#include "window/ui/main_frame.h"

namespace kxtest {

// Writes a view-definition file whose display name is `name`.
void writeViewFile(const std::string& path, const std::string& name);

// The context numbers of the help opened since the transcript was cleared, each opened as a
// context help.
inline std::vector<int> helpContextsOpened() {
    std::vector<int> contexts;
    for (const platform::ui::Effect& e : platform::ui::Transcript::of(platform::ui::EffectKind::Help)) {
        EXPECT_EQ(e.a, static_cast<int>(platform::ui::HELP_CONTEXT));
        contexts.push_back(e.b);
    }
    return contexts;
}

// The reference program's tests as they stand; a variant program's tests override the four
// virtual members below with its own profile, application, program file and subsystem.
class AppletTest : public ::testing::Test {
protected:
    virtual const kxwin::ProgramProfile& profile() const;
    virtual std::unique_ptr<kxwin::CAppletApp> makeApp() const;
    virtual std::string programName() const { return "Kxr59Window"; }
    virtual kxsim::Subsystem baseSubsystem() const { return kxsim::defaultKxr59Subsystem(); }

    void SetUp() override;
    void TearDown() override;

    // The install folder ("<scratch>/inst") with "bin/<program>", "bin/Physical.def" and
    // "bin/Grid.def"; the server key names the program file.
    void makeInstallFolder(bool withViewFiles = true);
    void registerServerPath(const std::string& path);
    // The agent serves subsystem "lab" of the emulated pair, of the profile's model.
    void startAgent();
    // The pair on a SCSI port of this process, its two command LUNs named as physical
    // drives; their names.
    std::vector<std::string> attachScsi();

    // The manager program "Zelt.MGR.1": registered and running, it records every report.
    void runManager();

    // Makes the application with the command line (words after the program name) and runs
    // InitInstance; the result, or the exit code when the program ended (exitCode).
    bool start(const std::vector<std::string>& args);
    // Handles what is posted (WM_USER+1 ...).
    void pump();

    // ---- the start-ups the program fixtures share
    // The user's answers of a stand-alone start through the agent: Connection Selection as it
    // stands, then Connect Network to "localhost" with Detect.
    void chooseNetworkConnection();
    // Starts as an OLE server; then creates the document as the manager does, and gives it.
    void startEmbedded();
    kxwin::CAppletDoc* openManagersDocument();
    // The program's applet value under the Applets key, which the Connect Network dialog
    // matches model types in.
    void writeAppletValue(const std::string& name, const std::string& text);

    kxwin::CMainFrame* frame() const { return kxwin::CMainFrame::Get(); }
    std::vector<platform::ui::Effect> boxes() const { return platform::ui::Transcript::boxes(); }

    ManualClockScope clock;
    TestUser user;
    std::shared_ptr<kxsim::ControllerPair> pair = std::make_shared<kxsim::ControllerPair>();
    int scsiPort = -1;
    FakeAgent agent;
    std::shared_ptr<sim::scsi::ControllerScsiFront> front;
    std::unique_ptr<kxwin::CAppletApp> app;
    std::string installFolder;
    std::string programFolder;
    std::string programPath;
    std::shared_ptr<platform::ole::RecordingObject> manager = std::make_shared<platform::ole::RecordingObject>();
    unsigned managerCookie = 0;
    // The exit code when the program ended during start(), else -1000.
    int exitCode = -1000;
};

}  // namespace kxtest
