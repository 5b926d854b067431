// Kxb59Window as a user meets it: started stand-alone over a serial line or through the
// agent, or by automation, against the emulated KXB59 pair, with "&New" and the connection
// dialogs of a program that has no direct SCSI.
#include "window/ui/applet_process.h"
#include "tests/window/kxb59/program_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "tests/window/ui/command_prompts.h"

#include <filesystem>

namespace ui = platform::ui;
using kxtest::Kxb59Program;

namespace {

TEST_F(Kxb59Program, SelectionOffersNoScsiAndItsCancelEndsTheProgram) {
    user.dialog(kxwin::IDD_CONNECTION_SELECTION)
        .expect(kxwin::connection_selection_ids::IDC_NETWORK, "checked")
        .expect(kxwin::connection_selection_ids::IDC_SCSI, "hidden")
        .expect(kxwin::connection_selection_ids::IDC_SERIAL, "visible")
        .cancel();
    start({});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Kxb59Program, SerialStartScansTitlesAndNewCancelledKeepsTheConnection) {
    startSerial();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_EQ(frame()->rect().width(), 640);
    EXPECT_EQ(frame()->rect().height(), 480);
    ASSERT_NE(frame()->m_session, nullptr);
    EXPECT_EQ(frame()->m_session->GetModel().controllerCount, 2);
    // The message pane and one picture pane.
    EXPECT_EQ(frame()->m_statusBar->paneCount(), 2);

    kxwin::CSubsystemSession* session = frame()->m_session.get();
    // Cancelled in either dialog, "&New" keeps the live connection, which still answers.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(kxwin::IDD_CONNECT_SERIAL).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(frame()->m_session.get(), session);
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_TRUE(frame()->isVisible());
    pair->clearCommands();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(user.done()) << user.pending();
}

TEST_F(Kxb59Program, NewCancelledKeepsTheAgentConnectionUsable) {
    startNetwork();
    kxwin::CSubsystemSession* session = frame()->m_session.get();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(frame()->m_session.get(), session);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    ASSERT_NE(session->Scan(), nullptr) << session->GetErrorTextRaw();
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// Without view files the program looks for "Grid.def" alone: no physical view file is needed,
// an empty one is stored and reported, and the grid view is shown.
TEST_F(Kxb59Program, AutomationWithoutViewFilesNeedsOnlyTheGridFileAndReportsTheStatus) {
    std::filesystem::remove(programFolder + "/Physical.def");
    startAgent();
    runManager();
    ASSERT_NE(openForAutomation(), nullptr);
    pump();
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    ASSERT_NE(frame()->m_session, nullptr);
    EXPECT_EQ(frame()->m_session->GetModel().controllerCount, 2);
    EXPECT_EQ(app->m_physicalViewFile, "");
    EXPECT_EQ(app->m_gridViewFile, programFolder + "/Grid.def");
    EXPECT_EQ(app->IsPhysicalViewSelected(), 0);
    EXPECT_EQ(frame()->m_viewFiles, programFolder + "/Grid.def");
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    std::string all;
    for (const auto& c : calls) all += c.describe() + "\n";
    EXPECT_NE(all.find("\"," + programFolder + "/Grid.def\""), std::string::npos) << all;
    EXPECT_EQ(calls.back().describe(), "1(\"localhost\", \"lab\", \"10000001000\")");
}

TEST_F(Kxb59Program, AutomationWithoutTheGridFileConnectsNothing) {
    std::filesystem::remove(programFolder + "/Grid.def");
    startAgent();
    runManager();
    user.box(ui::IDOK, "Error - No file Grid.def found.");
    ASSERT_NE(openForAutomation(), nullptr);
    pump();
    EXPECT_EQ(frame()->m_session, nullptr);
    EXPECT_TRUE(user.done()) << user.pending();
}

TEST_F(Kxb59Program, AFailedScanUnderAutomationReportsTheFailureWordAndEnds) {
    startAgent();
    runManager();
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return command.rfind("sho device", 0) == 0 ? std::string("Error: [device] not available\r\n")
                                                   : pair->execute(0, command).value_or("");
    };
    user.box(ui::IDOK, "Error scanning subsystem. Tessaly will now terminate.");
    ASSERT_NE(openForAutomation(), nullptr);
    pump();
    EXPECT_EQ(exitCode, kxwin::kExitError);  // a failure, not a close
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe(), "1(\"\", \"\", \"10000001000\")");
}

// The KXB59 value names only "KXB59": a KXM59 subsystem of the agent is not offered.
TEST_F(Kxb59Program, DetectSubsystemsOffersOnlyTheTypesTheKxb59ValueNames) {
    startAgent();
    agent.subsystems.push_back({"older"});
    agent.subsystems[1].model = "KXM59";
    std::vector<std::string> names;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            for (int i = 0; i < list.count(); ++i) names.push_back(list.itemText(i).substr(0, list.itemText(i).find(',')));
        })
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    EXPECT_EQ(names, (std::vector<std::string>{"lab"}));
}

// The program writes its applet key when it starts; one that is gone by the time of the
// detection is named.
TEST_F(Kxb59Program, DetectSubsystemsWithoutTheKxb59KeySaysSo) {
    using namespace platform::registry;
    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .then([](ui::Dialog&) {
            Key applets;
            ASSERT_EQ(Key::open(Root::localMachine, kxwin::CConnectNetworkDlg::kAppletsKey, applets), kRegistryOk);
            ASSERT_EQ(applets.deleteSubkeyTree("KXB59"), kRegistryOk);
        })
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .expect(kxwin::connect_network_ids::IDC_SUBSYSTEM, "")
        .cancel();
    user.box(ui::IDOK, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorin\\Brindell\\Applets");
    start({});
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(boxes().size(), 1u) << ui::Transcript::text();
    EXPECT_EQ(boxes()[0].title, "Registry Error");
}

// The reference program's prompts, in the message pane while the user is on a menu item and
// as the tool bar's tips; the code load dialog's log is this program's "Code Load Status".
TEST_F(Kxb59Program, CommandPromptsShowWhileAMenuItemIsHighlightedAndAsToolTips) {
    startNetwork();
    ASSERT_NE(frame(), nullptr);
    kxtest::expectCommandPromptStrings();
    kxtest::expectPromptsShown(*frame());
    kxtest::expectSharedTexts("Code Load Status");
}

}  // namespace
