// KxbWindow as a user meets it: started stand-alone over a serial line, a drive letter or
// through the agent, or by automation, against the emulated KXB37 pair.
#include "tests/window/classic/program_fixture.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/ids/avd_wiz_mode_ids.h"

#include <filesystem>

#include "tests/support/test_support.h"
#include "window/ui/ids/scsi_setup_ids.h"
#include "window/ui/applet_process.h"
#include "window/classic/classic_code_load.h"
#include "window/classic/classic_load_config_dlg.h"
#include "platform/ui/resources.h"

namespace ui = platform::ui;
using kxtest::KxbProgram;

namespace {

TEST_F(KxbProgram, SelectionOffersNoScsiAndItsCancelEndsTheProgram) {
    user.dialog(kxwin::IDD_CONNECTION_SELECTION)
        .expect(kxwin::connection_selection_ids::IDC_NETWORK, "checked")
        .expect(kxwin::connection_selection_ids::IDC_SCSI, "hidden")
        .expect(kxwin::connection_selection_ids::IDC_SERIAL, "visible")
        .cancel();
    EXPECT_FALSE(start({}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(KxbProgram, CancelInConnectSerialEndsTheProgram) {
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(kxwin::IDD_CONNECT_SERIAL).cancel();
    EXPECT_FALSE(start({}));
    EXPECT_EQ(exitCode, 0);
}

// Stand-alone over COM1: a scan of the five show commands, the title, the window's place and
// size and the status bar's panes (the temperature pane a text pane below the family "48").
TEST_F(KxbProgram, SerialStartScansAndTitlesTheWindow) {
    attachSerial();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(kxwin::IDD_CONNECT_SERIAL).ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_EQ(frame()->rect().left, 150);
    EXPECT_EQ(frame()->rect().top, 100);
    EXPECT_EQ(frame()->rect().width(), 640);
    EXPECT_EQ(frame()->rect().height(), 480);
    EXPECT_EQ(kxtest::commandTexts(*pair),
              (std::vector<std::string>{"sho this", "sho other", "sho device full", "sho stor full", "sho unit full"}));
    ASSERT_NE(frame()->m_session, nullptr);
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    EXPECT_EQ(model.controllerCount, 2);
    EXPECT_EQ(model.ThisController()->Get("Controller_Family"), "26");
    kxwin::CIconStatusBar& bar = *frame()->m_statusBar;
    ASSERT_EQ(bar.paneCount(), 5);
    for (int pane : {1, 2, 4}) {
        EXPECT_TRUE(bar.pane(pane).style & ui::StatusBar::kOwnerDraw) << pane;
        EXPECT_EQ(bar.pane(pane).width, 17) << pane;
    }
    EXPECT_FALSE(bar.pane(3).style & ui::StatusBar::kOwnerDraw);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// From the family "48" on (a controller that names its device port's address), the
// temperature pane shows its picture too.
TEST_F(KxbProgram, AFamily48PairDrawsTheTemperaturePane) {
    agent.onCommand = [this](const std::string&, const std::string& command) {
        std::string reply = pair->execute(0, command).value_or("");
        if (const auto at = reply.find("SCSI address"); at != std::string::npos) reply.insert(at, "Device Port ");
        return reply;
    };
    startNetwork();
    ASSERT_EQ(frame()->m_session->GetModel().ThisController()->Get("Controller_Family"), "48");
    const ui::StatusBar::Pane& pane = frame()->m_statusBar->pane(3);
    EXPECT_TRUE(pane.style & ui::StatusBar::kOwnerDraw);
    EXPECT_EQ(pane.width, 17);
}

// Direct SCSI comes by automation: type 1 with the drive letter scans over it.
TEST_F(KxbProgram, AutomationOverADriveLetterScansThroughIt) {
    const std::string drive = attachDriveLetter();
    ASSERT_EQ(drive, "E:");
    runManager();
    ASSERT_NE(automate(1, drive, "", "Tessaly for E:, Direct SCSI"), nullptr);
    pump();
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    EXPECT_EQ(frame()->m_session->GetType(), kxwin::ConnectionType::Scsi);
    EXPECT_EQ(frame()->m_session->GetConnectionName(), "E:");
    EXPECT_EQ(frame()->text(), "Tessaly for E:, Direct SCSI");
    EXPECT_EQ(frame()->m_session->GetModel().units.size(), 5u);
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// With no drive handed over, SCSI Setup lists the fixed drives (after its warning): C: and
// the pair's E:, not the CD-ROM D:; the line's first two characters are the connection.
TEST_F(KxbProgram, ScsiSetupListsTheFixedDrivesAndConnectsToTheChosenOne) {
    attachDriveLetter();
    runManager();
    std::vector<std::string> lines;
    user.box(ui::IDOK, "Warning : Assure that an agent is not running on this system");
    user.dialog(kxwin::IDD_SCSI_SETUP)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::scsi_setup_ids::IDC_DEVICE);
            for (int i = 0; i < list.count(); ++i) lines.push_back(list.itemText(i));
        })
        .select(kxwin::scsi_setup_ids::IDC_DEVICE, "E:")
        .ok();
    ASSERT_NE(automate(1, "", "", "Tessaly for E:, Direct SCSI"), nullptr);
    pump();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "C:   ");
    EXPECT_EQ(lines[1].substr(0, 5), "E:   ");
    EXPECT_GT(lines[1].size(), 5u);
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    EXPECT_EQ(frame()->m_session->GetConnectionName(), "E:");
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(user.done()) << user.pending();
}

// Through the agent: the subsystem text is cut at its comma, the status word is reported,
// and the title's names are read back.
TEST_F(KxbProgram, AutomationThroughTheAgentConnectsToTheSubsystemAndReportsTheStatus) {
    agent.subsystems[0].name = "SUB1";
    agent.subsystems[0].statusWord = "00000000000";
    startAgent();
    runManager();
    ASSERT_NE(automate(2, "localhost", "SUB1,KXB", "Tessaly for host7, SUB1"), nullptr);
    pump();
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    EXPECT_EQ(frame()->m_session->GetSubsystemName(), "SUB1");
    EXPECT_EQ(frame()->text(), "Tessaly for host7, SUB1");
    EXPECT_EQ(frame()->m_titleHostName, "host7");
    EXPECT_EQ(frame()->m_subsystemName, "SUB1");
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe(), "1(\"localhost\", \"SUB1\", \"00000000000\")");
}

// A title without the prefix or the comma names neither host nor subsystem.
TEST_F(KxbProgram, AnAutomationTitleWithoutPrefixOrCommaNamesNothing) {
    struct Case {
        const char* title;
        const char* host;
        const char* subsystem;
    } cases[] = {
        {"Tessaly for host7, SUB1", "host7", "SUB1"},
        {"Tessaly for host7,SUB1", "host7", "SUB1"},
        {"Tessaly for host7 SUB1", "", ""},
        {"host7, SUB1", "", ""},
        {"Tessaly", "", ""},
        {"", "", ""},
    };
    startAgent();
    runManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(automate(2, "localhost", "lab", c.title), nullptr);
        pump();
        ASSERT_NE(frame(), nullptr);
        EXPECT_EQ(frame()->text(), c.title);
        EXPECT_EQ(frame()->m_titleHostName, c.host);
        EXPECT_EQ(frame()->m_subsystemName, c.subsystem);
        app.reset();
    }
}

TEST_F(KxbProgram, AFailedScanUnderAutomationReportsTheFailureWordAndEnds) {
    startAgent();
    runManager();
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return command.rfind("sho device", 0) == 0 ? std::string("Error: [device] not available\r\n")
                                                   : pair->execute(0, command).value_or("");
    };
    user.box(ui::IDOK, "Error scanning subsystem. Tessaly will now terminate.");
    ASSERT_NE(automate(2, "localhost", "lab", "Tessaly for localhost, lab"), nullptr);
    pump();
    EXPECT_EQ(exitCode, kxwin::kExitError);
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe(), "1(\"\", \"\", \"10000001000\")");
    EXPECT_TRUE(user.done()) << user.pending();
}

// View files handed over are taken as they are: no registry is read for them.
TEST_F(KxbProgram, AutomationWithViewFilesReadsNoRegistry) { expectViewFilesHandedOverReadNoRegistry(); }

TEST_F(KxbProgram, AutomationWithoutTheGridFileConnectsNothing) {
    std::filesystem::remove(programFolder + "/Grid.def");
    startAgent();
    runManager();
    user.box(ui::IDOK, "Error - No file Grid.def found.");
    ASSERT_NE(automate(2, "localhost", "lab", "Tessaly for localhost, lab"), nullptr);
    pump();
    EXPECT_EQ(frame()->m_session, nullptr);
    EXPECT_TRUE(agent.requests().empty());
    EXPECT_TRUE(user.done()) << user.pending();
}

// The set-up's "KXB15,KXB26,KXB37": an entry is offered when its type occurs in it; an entry
// with one comma has an empty type, which always does, and one without a comma is not
// offered; Detect pressed twice lists each once.
TEST_F(KxbProgram, DetectSubsystemsOffersTheTypesTheKxbValueNames) {
    agent.subsystems = {{"SUB1"}, {"SUB2"}, {"SUB3"}, {"SUB5"}};
    agent.subsystems[0].model = "KXB26";
    agent.subsystems[1].model = "KXR59";
    // "SUB3,KXB37,": the type and nothing after it; "SUB5,KXR59": one comma.
    agent.subsystems[2] = {"SUB3", "KXB37", "", "", ""};
    agent.subsystems[3] = {"SUB5", "", "", "", "KXR59"};
    startAgent();
    std::vector<std::string> names;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            for (int i = 0; i < list.count(); ++i) names.push_back(list.itemText(i));
        })
        .cancel();
    start({});
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0].substr(0, 11), "SUB1,KXB26,");
    EXPECT_EQ(names[1].substr(0, 10), "SUB3,KXB37");
    EXPECT_EQ(names[2].substr(0, 10), "SUB5,KXR59");
}

// The Add Virtual Disk mode page, which the wizard never shows, carries the generation's texts.
TEST_F(KxbProgram, TheWizardsModePageHasTheGenerationsTexts) {
    app = makeApp();
    const ui::DialogTemplate* t = ui::Resources::dialog(kxwin::IDD_AVD_WIZ_MODE);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption(), "Add Virtual Disk Wizard");
    std::vector<std::string> texts;
    for (const ui::ControlEntry& c : t->controls())
        if (!c.text.empty()) texts.push_back(c.text);
    for (const char* text : {"This wizard assists you in adding a new virtual disk on this controller.", "Subsystem:",
                             "Allows advanced users to select more details and devices for the new virtual disk."})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    for (const ui::ControlEntry& c : t->controls()) {
        if (c.id == kxwin::avd_wiz_mode_ids::IDC_BASIC) {
            EXPECT_TRUE(c.style & ui::kDisabled);
        } else if (c.id == kxwin::avd_wiz_mode_ids::IDC_SYSTEM) {
            EXPECT_TRUE(c.style & ui::kHidden);
        }
    }
}

// The software load has no menu item; the in-place menu is the older generation's: "S&torage",
// no "Change View...", "&Save" as 32812.
TEST_F(KxbProgram, TheMenusAreTheOlderGenerations) {
    app = makeApp();
    const auto frameMenu = ui::Resources::menu(kxwin::IDR_MAINFRAME);
    const auto inPlace = ui::Resources::menu(kxwin::IDR_SRVR_INPLACE);
    ASSERT_TRUE(frameMenu && inPlace);
    EXPECT_EQ(frameMenu->find(kxwin::ID_CONTROLLER_SOFTWARE), nullptr);
    EXPECT_NE(frameMenu->find(kxwin::ID_CHANGE_VIEW), nullptr);
    EXPECT_NE(frameMenu->find(kxwin::ID_CONFIG_SAVE), nullptr);
    EXPECT_NE(inPlace->picture().find("S&torage"), std::string::npos) << inPlace->picture();
    EXPECT_EQ(inPlace->find(kxwin::ID_CHANGE_VIEW), nullptr);
    EXPECT_NE(inPlace->find(kxwin::ID_CONFIG_SAVE_INPLACE), nullptr);
    EXPECT_EQ(inPlace->find(kxwin::ID_CONFIG_SAVE), nullptr);
}

// The program's own words: its registration's type name, its About box, the application's
// title on boxes without one of their own, the caption of the status window its scan shows,
// and "&Toolbar" unmarked as its menu resource has it.
TEST_F(KxbProgram, ItsIdentityIsTheOlderGenerationsOwn) {
    std::vector<std::string> captions;
    agent.onCommand = [this, &captions](const std::string&, const std::string& command) {
        // The program waits for this reply with its status window up.
        for (kxwin::CStatusDlg* w : kxtest::statusWindows()) captions.push_back(w->text());
        return pair->execute(0, command).value_or("");
    };
    startNetwork();
    ASSERT_FALSE(captions.empty());
    for (const std::string& c : captions) EXPECT_EQ(c, "Subsystem Connection Status");
    EXPECT_EQ(ui::Resources::string(kxwin::IDR_MAINFRAME),
              "Applet\n\nApplet\n\n\nQuillaneWindow.KXB.1\nQuillane KXB Window");
    user.dialog(kxwin::IDD_ABOUTBOX)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.text(), "About KXB Tessaly");
            EXPECT_NE(d.picture().find("\"Quillane KXB  Tessaly  V2.0\""), std::string::npos) << d.picture();
        })
        .ok();
    ASSERT_TRUE(frame()->userCommand(ui::ID_APP_ABOUT));
    user.box(ui::IDOK, "untitled");
    ui::appMessageBox("untitled", ui::MB_OK);
    EXPECT_EQ(boxes().back().title, "Applet");
    EXPECT_EQ(frame()->queryCommand(ui::ID_VIEW_TOOLBAR).checked(), 0);
    EXPECT_NE(frame()->menuPicture().find("\"&Toolbar\""), std::string::npos);
    EXPECT_EQ(frame()->menuPicture().find("\"&Toolbar\" checked"), std::string::npos) << frame()->menuPicture();
    EXPECT_TRUE(user.done()) << user.pending();
}

// Save writes the generation's file; Open shows it without touching the subsystem ("Tessaly
// for FILE <path>", the changing commands idle) until the next scan.
TEST_F(KxbProgram, SaveAndOpenGoThroughTheGenerationsFile) {
    startSerial();
    const std::string path = kxtest::scratchFolder("cfg") + "/pair.cfg";
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_SAVE));
    ASSERT_TRUE(std::filesystem::exists(path));
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(frame()->text(), "Tessaly for FILE " + path);
    EXPECT_TRUE(frame()->IsOffline());
    EXPECT_EQ(view()->VirtualDiskList().itemCount(), 5);
    selectDevice(5, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_TRUE(changesSent().empty());
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_FALSE(frame()->IsOffline());
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
}

// Load asks the generation's choice (303) first: Cancel there sends nothing and asks for no
// file.
TEST_F(KxbProgram, LoadCancelledAtTheChoiceSendsNothing) {
    startSerial();
    user.dialog(classic::CLoadConfigDlg::kTemplateId).cancel();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
}

// The software patch load (134) opens through the agent; a serial line is refused first.
TEST_F(KxbProgram, TheSoftwareLoadOpensThroughTheAgentOnly) {
    startNetwork();
    user.dialog(classic::CCodeLoadDlg::kTemplateId).cancel();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(boxes().size(), 0u) << ui::Transcript::text();
}

TEST_F(KxbProgram, TheSoftwareLoadIsRefusedOverTheSerialLine) {
    startSerial();
    user.box(ui::IDOK, "Controller Software Update not supported in SERIAL mode.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_TRUE(changesSent().empty());
}

// "&New" cancelled in either dialog keeps the live connection, which still answers.
TEST_F(KxbProgram, NewCancelledKeepsTheLiveConnection) {
    startSerial();
    kxwin::CSubsystemSession* session = frame()->m_session.get();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(frame()->m_session.get(), session);
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_TRUE(frame()->isVisible());
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(user.done()) << user.pending();
}

// The status word reaches the manager without its end marker; a word shorter than the
// places the status bar reads is no fault.
TEST_F(KxbProgram, AShortStatusWordIsReportedAsItStands) {
    constexpr const char* kWords[] = {"0010", "", "1"};
    expectStatusWordsReportedAsTheyStand(kWords);
}

}  // namespace
