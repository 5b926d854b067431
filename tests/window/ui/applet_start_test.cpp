// Starts of the window program: "-n host subsystem" with its probe of the agent and the rule
// of one window per subsystem, stand-alone starts through the connection dialogs, their
// Cancel rules, a refused login, a failed scan, and "&New".
#include <gtest/gtest.h>

#include <filesystem>

#include "window/ui/applet_process.h"
#include "platform/ui/dialog.h"
#include "platform/base/settings.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_classes.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connection_selection_ids.h"

namespace ui = platform::ui;
using kxtest::AppletTest;

namespace {

// Matches the text anywhere in a request and keeps the log's order, so the size of the result
// tells how often a command was sent, and an empty result that it was not sent.
std::vector<std::string> requestsWith(kxtest::FakeAgent& agent, const std::string& part) {
    std::vector<std::string> r;
    for (const auto& q : agent.requests())
        if (q.find(part) != std::string::npos) r.push_back(q);
    return r;
}

TEST_F(AppletTest, NamedStartProbesTheAgentScansAndTitlesTheWindow) {
    startAgent();
    ASSERT_TRUE(start({"-n", "localhost", "lab"}));
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(frame()->windowClass(), "KXRLOCALHOSTLABTESSALY");
    EXPECT_EQ(frame()->m_connectionType, kxwin::ConnectionType::Agent);
    ASSERT_NE(frame()->m_session, nullptr);
    EXPECT_EQ(frame()->m_session->GetModel().controllerCount, 2);

    // The probe: a view login and the status request on a connection of its own, then the
    // frame's own view login and the scan.
    const auto logins = agent.loginAnswers();
    // A fatal check, because the two index reads below would run past the end of a shorter list.
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0], "1     ");
    EXPECT_EQ(logins[1], "1     ");
    const auto requests = agent.requests();
    ASSERT_FALSE(requests.empty());
    // The log opens with the probe's status request. Were the scan sent before the probe had its
    // answer, this entry would be another one.
    EXPECT_EQ(requests[0], "103|lab|");
    EXPECT_EQ(requestsWith(agent, "200|lab|sho this").size(), 1u);
    EXPECT_TRUE(boxes().empty());
    // A depth of zero shows that each wait cursor put up during the start was taken down again,
    // the probe's included.
    EXPECT_EQ(ui::waitCursorDepth(), 0);
}

TEST_F(AppletTest, SecondNamedStartBringsTheFirstWindowToTheFrontAndEnds) {
    startAgent();
    ASSERT_TRUE(start({"-n", "localhost", "lab"}));
    // Takes the first program out of the fixture but keeps it alive to the end of the test: its
    // window must still exist when the second start looks for one.
    auto first = std::move(app);
    const int connections = agent.connections();
    // Drops the effects of the first start, so the activation counted below can come only from the
    // second.
    ui::Transcript::clear();

    kxwin::CKxr59App second;
    second.m_programPath = programPath;
    // Host and subsystem are written in another letter case on purpose: they must still count as
    // the subsystem whose window is already open.
    second.setCommandLine({"-n", "LocalHost", "Lab"});
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(agent.connections(), connections);  // no probe
    const auto activations = ui::Transcript::of(ui::EffectKind::Activate);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_NE(activations[0].text.find("Tessaly for localhost, lab"), std::string::npos);
}

TEST_F(AppletTest, NamedStartWithoutAnAgentEndsAfterTheBox) {
    // Both settings keep the test away from an agent the machine itself may run: the services file
    // is looked for in a scratch folder, and the port was free a moment ago, so nothing should
    // answer on it.
    platform::overrideSetting("KX_SERVICES_FILE", kxtest::scratchFolder("etc") + "/services");
    platform::overrideSetting("KX_AGENT_PORT", std::to_string(kxtest::freeTcpPort()));
    // The answer is queued before the start because the box opens inside start(), which does not
    // return until the box is closed. The other scripted boxes and dialogs follow the same rule.
    user.box(ui::IDOK, "Either host");
    EXPECT_FALSE(start({"-n", "localhost", "lab"}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text,
              "ERROR - Can't launch Tessaly,  Either host localhost is not valid or there is not an agent running "
              "on this host");
    EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONWARNING);
    EXPECT_EQ(frame(), nullptr);
    // The start gave up before it registered the class that a named window carries, so nothing is
    // left that could pass for an open window of this subsystem.
    EXPECT_FALSE(ui::WindowClasses::isRegistered("KXRLOCALHOSTLABTESSALY"));
}

TEST_F(AppletTest, NamedStartOfASubsystemTheAgentDoesNotKnowEndsAfterTheBox) {
    startAgent();
    user.box(ui::IDOK, "Can't launch");
    EXPECT_FALSE(start({"-n", "localhost", "other"}));
    ASSERT_EQ(boxes().size(), 1u);
    // A search from position 0 that must return 0 is a test for a prefix. The rest of the message
    // is left open because it carries the agent's own wording.
    EXPECT_EQ(boxes()[0].text.rfind(
                  "ERROR - Can't launch Tessaly. Command Execution Error: [WARNING: Unknown storage subsystem", 0), 0u)
        << boxes()[0].text;
    EXPECT_EQ(frame(), nullptr);
}

TEST_F(AppletTest, StandAloneStartAsksForTheConnectionAndCancelEndsTheProgram) {
    // The network choice is already checked when the dialog opens. Other tests depend on this:
    // they press OK here without a click and expect the network dialog next.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION)
        .expect(kxwin::connection_selection_ids::IDC_NETWORK, "checked")
        .cancel();
    // The result of start() is not looked at. The proof that the program ended is the exit code,
    // where 0 means an ordinary close and not a failure.
    start({});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(AppletTest, CancelInTheNetworkDialogEndsTheProgramWhenNoConnectionExists) {
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK).cancel();
    start({});
    EXPECT_EQ(exitCode, 0);
}

TEST_F(AppletTest, CancelInTheSerialDialogEndsTheProgram) {
    // The serial choice has to be clicked, since a bare OK would lead to the network dialog.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(kxwin::IDD_CONNECT_SERIAL).cancel();
    start({});
    EXPECT_EQ(exitCode, 0);
}

// The SCSI Setup dialog's Cancel is the plain one: the program ends only when it holds no
// connection yet.
TEST_F(AppletTest, CancelInTheScsiSetupEndsTheProgramWhenNoConnectionExists) {
    platform::overrideSetting("KX_SCSI_SG", "off");
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SCSI).ok();
    // This box belongs to the SCSI Setup dialog, as its title checked below shows, and needs an
    // answer of its own before the Cancel scripted for the dialog can end the program.
    user.box(ui::IDOK, "Warning : Assure");
    user.dialog(kxwin::IDD_SCSI_SETUP).cancel();
    start({});
    EXPECT_EQ(exitCode, 0);
    // Only the dialog's own warning: no connection was tried.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "SCSI Setup");
}

TEST_F(AppletTest, CancelInTheScsiSetupKeepsAnEarlierConnection) {
    platform::overrideSetting("KX_SCSI_SG", "off");
    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    // The first connection is made over the network, so that the later Cancel has something to
    // keep. That is the one difference from the test before, where the same Cancel ends the
    // program.
    ASSERT_TRUE(start({}));
    // The bare pointer serves only for comparison: the same address after the Cancel means that
    // the session was left in place and not replaced by a new one.
    kxwin::CSubsystemSession* session = frame()->m_session.get();
    ASSERT_NE(session, nullptr);

    // These answers are for "&New". They are queued only now, when the start has used up its own,
    // because both begin with the same selection dialog.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SCSI).ok();
    user.box(ui::IDOK, "Warning : Assure");
    user.dialog(kxwin::IDD_SCSI_SETUP).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(frame()->m_session.get(), session);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_TRUE(frame()->isVisible());
}

TEST_F(AppletTest, NetworkDialogDetectsTheAgentsSubsystemsConnectsAndScans) {
    startAgent();
    agent.subsystems.push_back({"old"});  // model KXR59: not served by this program
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            // One entry although the agent has a second subsystem, so the list is filtered by
            // model. A failed ASSERT leaves only this lambda; the script and the test body go on.
            ASSERT_EQ(list.count(), 1);
            EXPECT_EQ(list.itemText(0).rfind("lab,KXR59V85,", 0), 0u);
            // The single entry is selected by the detection itself and OK becomes available, which
            // is why the other scripts can go from Detect straight to OK.
            EXPECT_EQ(list.curSel(), 0);
            EXPECT_TRUE(d.findDescendant(ui::IDOK)->isEnabled());
        })
        .check(kxwin::connect_network_ids::IDC_DEFAULT_PHYSICAL)
        .ok();
    ASSERT_TRUE(start({}));
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_EQ(frame()->m_subsystemName, "lab");
    EXPECT_EQ(frame()->m_titleHostName, "localhost");
    // Follows from the box checked in the dialog. Both view files are still taken from the program
    // folder, not only the one for the selected view.
    EXPECT_EQ(app->IsPhysicalViewSelected(), 1);
    EXPECT_EQ(app->m_physicalViewFile, programFolder + "/Physical.def");
    EXPECT_EQ(app->m_gridViewFile, programFolder + "/Grid.def");
}

TEST_F(AppletTest, RefusedViewLoginLeavesTheWindowOpenWithoutAConnection) {
    startAgent();
    // A granted level of 0 makes the agent refuse the login. The start still succeeds: unlike a
    // failed first scan, a refused login leaves an open window from which the user can try again.
    agent.grantedLevel = 0;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    user.box(ui::IDOK, "Password Validation Error to Agent: localhost");
    ASSERT_TRUE(start({}));
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->m_session, nullptr);
    EXPECT_TRUE(frame()->isVisible());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "An Error Occurred");
    // Beeps are recorded as effects of their own kind, so they are counted apart from the boxes.
    // One refusal gives one beep, not one for each step that failed.
    const auto beeps = ui::Transcript::of(ui::EffectKind::Beep);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].a, 240);
    EXPECT_EQ(beeps[0].b, 500);
    // Without a login there is no session to scan with, so the scan command must not reach the
    // agent at all.
    EXPECT_TRUE(requestsWith(agent, "sho this").empty());
}

TEST_F(AppletTest, FailedFirstScanShowsTheErrorAndEndsTheProgram) {
    startAgent();
    // Each command is answered, but with text that describes no controller. The probe still
    // passes, since the box that follows speaks of the scan and not of the launch, so this failure
    // comes after the window program has connected.
    agent.onCommand = [](const std::string&, const std::string&) { return std::string("no controller here\r\n"); };
    user.box(ui::IDOK, "Error scanning subsystem.\n");
    start({"-n", "localhost", "lab"});
    EXPECT_EQ(exitCode, kxwin::kExitError);  // a failure, not a close
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Tessaly");
    EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONERROR);
}

// The physical file is looked for first and the search stops at the first miss. Without
// Physical.def neither path is set, although Grid.def is there; without Grid.def the physical path
// is kept. In both cases one warning is shown and the connection is made all the same.
TEST_F(AppletTest, NamedStartTakesEachViewFileFoundBeforeTheNextIsMissedAndConnects) {
    startAgent();
    struct Case {
        const char* missing;
        const char* box;
        // Says whether the physical path is expected to be set. The grid path needs no such field
        // because it stays empty in both cases.
        bool physicalTaken;
    };
    const Case cases[] = {{"Physical.def", "Error - Cannot find file Physical.def.", false},
                          {"Grid.def", "Error - Cannot find file Grid.def.", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Builds the folder anew in each round, so the file removed in the round before is back
        // and just one file is missing.
        makeInstallFolder(true);
        std::filesystem::remove(programFolder + "/" + c.missing);
        ui::Transcript::clear();
        user.box(ui::IDOK, c.box);
        ASSERT_TRUE(start({"-n", "localhost", "lab"}));
        EXPECT_EQ(app->m_physicalViewFile, c.physicalTaken ? programFolder + "/Physical.def" : "");
        EXPECT_EQ(app->m_gridViewFile, "");
        EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONWARNING);
        // The program must be gone before the next round. Its window is for the same host and
        // subsystem, so a second named start would only bring it to the front and end.
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(AppletTest, NewAfterANamedStartReconnectsWithoutDialogs) {
    startAgent();
    ASSERT_TRUE(start({"-n", "localhost", "lab"}));
    // The start has already scanned once, so the test compares with this count instead of a fixed
    // number.
    const auto scansBefore = requestsWith(agent, "sho this").size();
    // No dialog is scripted here: the host and subsystem of the command line are used again, in
    // contrast to a stand-alone start, where "&New" asks.
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(requestsWith(agent, "sho this").size(), scansBefore + 1);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
}

TEST_F(AppletTest, NewThenCancelKeepsTheConnectionAndTheTitle) {
    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    ASSERT_TRUE(start({}));
    kxwin::CSubsystemSession* session = frame()->m_session.get();
    ASSERT_NE(session, nullptr);

    // Three cancels follow on one living connection. Those in the selection and network dialogs
    // leave the session as it was.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(frame()->m_session.get(), session);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(frame()->m_palette, nullptr);

    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(frame()->m_session.get(), session);

    // The serial dialog's Cancel has another rule: it ends the program even though a session
    // exists, so this step must be the last one.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(kxwin::IDD_CONNECT_SERIAL).cancel();
    pump();
    // The end of the program is caught here and turned into its exit code, so the test can go on;
    // 0 marks it as a normal close.
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(ui::ID_FILE_NEW)); }), 0);
}

}  // namespace

