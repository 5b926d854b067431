// KxmWindow as a user meets it: started stand-alone over a serial line, direct SCSI or the
// agent, or by automation, against the emulated KXM48 pair; its identity, help files and
// connection dialogs.
#include "tests/window/kxm/program_fixture.h"

#include <filesystem>

#include "platform/ui/app.h"
#include "platform/ui/resources.h"
#include "tests/support/test_support.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_process.h"
#include "window/ui/ids/legend_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"

namespace ui = platform::ui;
using kxtest::KxmProgram;

namespace {

const std::vector<std::string> kScan = {"sho this", "sho other", "sho device full", "sho stor full", "sho unit full"};

// SCSI Setup offers only the "KXM" controllers (a pair of the reference family on a port of
// its own is left out); the device chosen is the connection, and the window is titled by it.
TEST_F(KxmProgram, DirectScsiOffersOnlyKxmControllersScansAndTitlesTheWindow) {
    const auto names = attachScsi();
    ASSERT_FALSE(names.empty());
    auto otherFamily = kxsim::makePairScsiFront(std::make_shared<kxsim::ControllerPair>());
    const auto other = platform::attachScsiPort(otherFamily->port(), {{{0, 0, 0}, true, false}});
    std::vector<std::string> lines;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION)
        .expect(kxwin::connection_selection_ids::IDC_SCSI, "visible")
        .click(kxwin::connection_selection_ids::IDC_SCSI)
        .ok();
    user.box(ui::IDOK, "Warning : Assure that an agent is not running on this system");
    user.dialog(kxwin::IDD_SCSI_SETUP)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::scsi_setup_ids::IDC_DEVICE);
            for (int i = 0; i < list.count(); ++i) lines.push_back(list.itemText(i));
        })
        .ok();
    const bool started = start({});
    platform::detachScsiPort(other.port);
    ASSERT_TRUE(started) << ui::Transcript::text();
    // Each of the pair's command LUNs, as a physical drive and as a port address.
    ASSERT_EQ(lines.size(), 2 * names.size()) << ::testing::PrintToString(lines);
    for (const std::string& line : lines) EXPECT_NE(line.find("KXM48"), std::string::npos) << line;
    EXPECT_EQ(lines[0].rfind(names[0] + " ", 0), 0u) << lines[0];
    // The device's own name: its first 14 characters are the line's.
    ASSERT_EQ(names[0].size(), 14u);
    EXPECT_EQ(frame()->m_session->GetConnectionName(), names[0]);
    EXPECT_EQ(frame()->m_session->GetType(), kxwin::ConnectionType::Scsi);
    EXPECT_EQ(frame()->text(), "Tessaly for " + names[0] + ", Direct SCSI");
    EXPECT_EQ(kxtest::commandTexts(*pair), kScan);
    EXPECT_EQ(frame()->m_session->GetModel().controllerCount, 2);
    EXPECT_EQ(frame()->m_session->GetModel().ThisController()->Get("Controller_Family"), "48");
    EXPECT_EQ(view()->VirtualDiskList().itemCount(), 5);
    ASSERT_EQ(boxes().size(), 1u) << ui::Transcript::text();  // the SCSI Setup warning only
}

// The KXM37 pair: its four target IDs, and no temperature in the Legend below the family 48
// (the KXM48's shows it).
TEST_F(KxmProgram, TheKxm37PairScansAndItsLegendHasNoTemperature) {
    // The older reply names the family 48 by its address line; a plain one reads as 26.
    struct Case {
        const char* model;
        const char* family;
        const char* targets;
        bool temperature;
    } cases[] = {{"KXM37", "26", "4", false}, {"KXM48", "48", "8", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        usePair(kxsim::defaultKxm48Subsystem(c.model));
        const std::string device = startScsi();
        ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
        EXPECT_EQ(frame()->text(), "Tessaly for " + device + ", Direct SCSI");
        const kxwin::CControllerRecord* self = frame()->m_session->GetModel().ThisController();
        EXPECT_EQ(self->Get("Controller_Family"), c.family);
        EXPECT_EQ(self->Get("Controller_Scsi_Target_Num"), c.targets);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_LEGEND));
        ui::Window* caption = view()->m_legend.item(kxwin::legend_ids::IDC_TEMPERATURE_CAPTION);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->isVisible(), c.temperature);
        app.reset();
        platform::detachScsiPort(scsiPort);
        scsiPort = -1;
    }
}

// Over COM1: the five show commands once each, the title, the window's place and size.
TEST_F(KxmProgram, SerialStartScansAndTitlesTheWindow) {
    attachSerial();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(kxwin::IDD_CONNECT_SERIAL).ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_EQ(frame()->rect().left, 150);
    EXPECT_EQ(frame()->rect().top, 100);
    EXPECT_EQ(frame()->rect().width(), 640);
    EXPECT_EQ(frame()->rect().height(), 480);
    EXPECT_EQ(kxtest::commandTexts(*pair), kScan);
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    EXPECT_EQ(model.controllerCount, 2);
    EXPECT_EQ(model.ThisController()->Get("Controller_Serial_Number"), "ZG80400031");
    EXPECT_NE(dynamic_cast<kxm::CSubsystemSession*>(frame()->m_session.get()), nullptr);
    EXPECT_NE(dynamic_cast<kxm::CCliCommand*>(frame()->MakeComposer().get()), nullptr);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// Cancel in any connection dialog before a connection is held ends the program, with no box.
TEST_F(KxmProgram, CancelInAConnectionDialogEndsTheProgram) {
    struct Case {
        int choice;
        int dialog;
    } cases[] = {
        {0, 0},
        {kxwin::connection_selection_ids::IDC_SERIAL, kxwin::IDD_CONNECT_SERIAL},
        {kxwin::connection_selection_ids::IDC_NETWORK, kxwin::IDD_CONNECT_NETWORK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ui::Transcript::clear();
        if (c.choice == 0) {
            user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
        } else {
            user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(c.choice).ok();
            user.dialog(c.dialog).cancel();
        }
        EXPECT_FALSE(start({}));
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
        EXPECT_TRUE(user.done()) << user.pending();
        app.reset();
    }
}

// "&New" cancelled in the selection or a connection dialog keeps the live connection, which
// still answers; a new connection replaces it.
TEST_F(KxmProgram, NewCancelledKeepsTheLiveConnection) {
    startSerial();
    kxwin::CSubsystemSession* session = frame()->m_session.get();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(kxwin::IDD_CONNECT_SERIAL).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(frame()->m_session.get(), session);
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_TRUE(frame()->isVisible());
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(scans(), 1);

    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .expect(kxwin::connect_network_ids::IDC_DEFAULT_PHYSICAL, "View Default")
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(frame()->m_session->GetType(), kxwin::ConnectionType::Agent);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// A refused view login shows the agent's refusal and the window without a connection: the
// commands that need one do nothing and nothing reaches the pair.
TEST_F(KxmProgram, AfterARefusedLoginNoCommandReachesTheMissingConnection) {
    // The host may look (Detect logs in at level 0) but not view (level 1).
    agent.grantedLevel = 0;
    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    user.box(ui::IDOK, "Password Validation Error to Agent: localhost");
    ASSERT_TRUE(start({})) << exitCode << ui::Transcript::text();
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->m_session, nullptr);
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(boxes().back().title, "An Error Occurred");
    const std::size_t boxesBefore = boxes().size();
    const std::size_t requestsBefore = agent.requests().size();
    for (int command : {kxwin::ID_VIEW_REFRESH, kxwin::ID_MAKE_SPARE, kxwin::ID_REMOVE_SPARE, kxwin::ID_REMOVE_MEMBER,
                        kxwin::ID_DEVICE_ADD, kxwin::ID_DEVICE_DELETE, kxwin::ID_RESTART, kxwin::ID_RESTART_BOTH,
                        kxwin::ID_CONTROLLER_SOFTWARE, kxwin::ID_LOCATE, kxwin::ID_SECURITY_MAKE_CHANGES,
                        kxwin::ID_CONFIG_SAVE, kxwin::ID_CONFIG_LOAD, kxwin::ID_CONFIG_OPEN}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(command)); }), -1000);
    }
    EXPECT_EQ(boxes().size(), boxesBefore) << ui::Transcript::text();
    EXPECT_EQ(agent.requests().size(), requestsBefore);
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
}

// Automation through the agent: the subsystem text is cut at its comma, the window bears the
// title given, whose names are read back, and the status word is reported.
TEST_F(KxmProgram, AutomationThroughTheAgentTitlesTheWindowAndReportsTheStatus) {
    agent.subsystems[0].name = "SUB1";
    agent.subsystems[0].statusWord = "00000000000";
    startAgent();
    runManager();
    ASSERT_NE(automate(2, "localhost", "SUB1,KXM48", "Tessaly for host7, SUB1"), nullptr);
    pump();
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    EXPECT_EQ(frame()->m_session->GetSubsystemName(), "SUB1");
    EXPECT_EQ(frame()->text(), "Tessaly for host7, SUB1");
    EXPECT_EQ(frame()->m_titleHostName, "host7");
    EXPECT_EQ(frame()->m_subsystemName, "SUB1");
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe(), "1(\"localhost\", \"SUB1\", \"00000000000\")");
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// By automation over direct SCSI (type 1 with the device's name) and over COM1 (type 0).
TEST_F(KxmProgram, AutomationOverDirectScsiAndTheSerialLine) {
    const auto names = attachScsi();
    ASSERT_FALSE(names.empty());
    attachSerial();
    runManager();
    struct Case {
        long type;
        std::string name;
        kxwin::ConnectionType connection;
    } cases[] = {{1, names[0], kxwin::ConnectionType::Scsi}, {0, "COM1", kxwin::ConnectionType::Serial}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pair->clearCommands();
        const std::string title = "Tessaly for " + c.name + ", x";
        ASSERT_NE(automate(c.type, c.name, "", title), nullptr);
        pump();
        ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
        EXPECT_EQ(frame()->m_session->GetType(), c.connection);
        EXPECT_EQ(frame()->m_session->GetConnectionName(), c.name);
        EXPECT_EQ(frame()->text(), title);
        EXPECT_EQ(kxtest::commandTexts(*pair), kScan);
        app.reset();
    }
    // No status word is asked for on these connections.
    EXPECT_TRUE(manager->calls().empty() || manager->calls().back().describe().rfind("1(", 0) != 0);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// A failed scan under automation: the box first, then the failure word for the manager,
// and the program ends on its error box.
TEST_F(KxmProgram, AFailedScanUnderAutomationShowsTheBoxThenReportsTheFailureWord) {
    startAgent();
    runManager();
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return command.rfind("sho stor", 0) == 0 ? std::string("Error: [storage] not available\r\n")
                                                 : pair->execute(0, command).value_or("");
    };
    user.box(ui::IDOK, "Error scanning subsystem. Tessaly will now terminate.");
    ASSERT_NE(automate(2, "localhost", "lab", "Tessaly for localhost, lab"), nullptr);
    pump();
    EXPECT_EQ(exitCode, kxwin::kExitError);
    EXPECT_TRUE(user.done()) << user.pending();
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe(), "1(\"\", \"\", \"10000001000\")");
    EXPECT_EQ(boxes().front().title, "Tessaly");
}

// Stand-alone, a failed scan names the connection's error and ends the program.
TEST_F(KxmProgram, AFailedScanStandAloneShowsTheErrorAndEnds) {
    startAgent();
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return command.rfind("sho unit", 0) == 0 ? std::string("Error: [unit] not available\r\n")
                                                 : pair->execute(0, command).value_or("");
    };
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    user.box(ui::IDOK, "Error scanning subsystem.\n");
    EXPECT_FALSE(start({}));
    EXPECT_EQ(exitCode, kxwin::kExitError);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
}

// View files handed over are taken as they are: no registry is read for them.
TEST_F(KxmProgram, AutomationWithViewFilesReadsNoRegistry) { expectViewFilesHandedOverReadNoRegistry(); }

// Without view files the program's folder is read from its registration; a missing one stops
// the connection with its box.
TEST_F(KxmProgram, AutomationWithoutViewFilesFindsThemBesideTheProgram) {
    struct Case {
        const char* removed;
        const char* box;
    } cases[] = {{nullptr, nullptr},
                 {"Physical.def", "Error - No file Physical.def found."},
                 {"Grid.def", "Error - No file Grid.def found."}};
    startAgent();
    runManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed ? c.removed : "none");
        makeInstallFolder();
        if (c.removed) std::filesystem::remove(programFolder + "/" + c.removed);
        if (c.box) user.box(ui::IDOK, c.box);
        ASSERT_NE(automate(2, "localhost", "lab", "Tessaly for localhost, lab"), nullptr);
        pump();
        EXPECT_TRUE(user.done()) << user.pending();
        if (c.box) {
            EXPECT_EQ(frame()->m_session, nullptr);
        } else {
            ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
            EXPECT_EQ(app->m_physicalViewFile, programFolder + "/Physical.def");
            EXPECT_EQ(app->m_gridViewFile, programFolder + "/Grid.def");
        }
        app.reset();
    }
}

// Short and whole status words reach the manager as they stand.
TEST_F(KxmProgram, AShortStatusWordIsReportedAsItStands) {
    constexpr const char* kWords[] = {"0010", "", "1", "00000000000"};
    expectStatusWordsReportedAsTheyStand(kWords);
}

// Detect Subsystems offers a subsystem when its type occurs in the "KXM" value (an entry
// without a type too, and one with a single comma, whose type is empty); a second press
// lists its own answer only.
TEST_F(KxmProgram, DetectSubsystemsOffersTheTypesTheKxmValueNames) {
    agent.subsystems = {{"SUB1"}, {"SUB2"}, {"SUB3"}, {"SUB4", "", "", "", ""}, {"SUB5", "", "", "", "KXR59"}};
    agent.subsystems[0].model = "KXM48";
    agent.subsystems[1].model = "KXR59";
    agent.subsystems[2].model = "KXM37";
    startAgent();
    std::vector<std::string> first, second;
    auto listed = [](ui::Dialog& d) {
        std::vector<std::string> names;
        ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
        for (int i = 0; i < list.count(); ++i) names.push_back(list.itemText(i).substr(0, list.itemText(i).find(',')));
        return names;
    };
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) {
            first = listed(d);
            agent.subsystems.erase(agent.subsystems.begin());
        })
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) { second = listed(d); })
        .cancel();
    start({});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(first, (std::vector<std::string>{"SUB1", "SUB3", "SUB4", "SUB5"}));
    EXPECT_EQ(second, (std::vector<std::string>{"SUB3", "SUB4", "SUB5"}));
}

// An agent that lists nothing is a failed detection: reported, and the list of the press
// before stays.
TEST_F(KxmProgram, DetectSubsystemsOnAnAgentListingNothingSaysSo) {
    agent.subsystems = {{"SUB1"}};
    agent.subsystems[0].model = "KXM48";
    startAgent();
    std::vector<std::string> listed;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog&) { agent.subsystems.clear(); })
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            for (int i = 0; i < list.count(); ++i) listed.push_back(list.itemText(i).substr(0, 4));
        })
        .cancel();
    user.box(ui::IDOK, "Cannot establish communication with 'localhost'.: no subsystems found on host: localhost");
    start({});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(boxes().back().title, "An Error Occurred");
    EXPECT_EQ(listed, (std::vector<std::string>{"SUB1"}));
}

TEST_F(KxmProgram, DetectSubsystemsWithoutTheAppletsKeyIsARegistryError) {
    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .then([](ui::Dialog&) {
            using namespace platform::registry;
            Key machine;
            ASSERT_EQ(Key::open(Root::localMachine, "", machine), kRegistryOk);
            ASSERT_EQ(machine.deleteSubkeyTree(kxwin::CConnectNetworkDlg::kAppletsKey), kRegistryOk);
        })
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .cancel();
    user.box(ui::IDOK, "Registry does not contain key: \n\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorin\\Brindell\\Applets.");
    start({});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(boxes().back().title, "Registry Error");
}

}  // namespace

namespace {

// The program's registration, menus and names.
TEST_F(KxmProgram, ItsRegistrationAboutItemAndUntitledBoxes) {
    startSerial();
    EXPECT_EQ(ui::Resources::string(kxwin::IDR_MAINFRAME),
              "Applet\n\nApplet\n\n\nQuillaneWindow.KXM.3\nQuillane KXM Window");
    const auto menu = ui::Resources::menu(kxwin::IDR_MAINFRAME);
    ASSERT_TRUE(menu);
    ASSERT_NE(menu->find(ui::ID_APP_ABOUT), nullptr);
    EXPECT_EQ(menu->find(ui::ID_APP_ABOUT)->text, "&About KXM-Series Controller Tessaly...");
    ASSERT_NE(menu->find(kxwin::ID_CONTROLLER_SOFTWARE), nullptr);
    EXPECT_EQ(menu->find(kxwin::ID_CONTROLLER_SOFTWARE)->text, "&Update Controller Software...");
    EXPECT_NE(menu->find(kxwin::ID_VIEW_CABINET), nullptr);
    // A box without a title of its own bears the application's.
    user.box(ui::IDOK, "untitled");
    ui::appMessageBox("untitled", ui::MB_OK);
    EXPECT_EQ(boxes().back().title, "Applet");
    // The applet key names the program's model.
    using namespace platform::registry;
    Key key;
    ASSERT_EQ(Key::open(Root::localMachine, std::string(kxwin::CConnectNetworkDlg::kAppletsKey) + "\\KXM", key),
              kRegistryOk);
    std::string value;
    ASSERT_EQ(key.readString("KXM", value), kRegistryOk);
    EXPECT_EQ(value, "KXM48,KXM37");
}

// Help Topics and the glossary come from the folder above the program's.
TEST_F(KxmProgram, HelpFilesComeFromTheFolderAboveTheProgramsFolder) {
    struct Case {
        const char* server;
        const char* help;
        const char* glossary;
    } cases[] = {
        {"C:\\Tools\\Bin\\KxmWindow.exe", "C:\\Tools/brkxm.hlp", "C:\\Tools/brgloss.hlp"},
        {"KxmWindow.exe", "/brkxm.hlp", "/brgloss.hlp"},
    };
    startSerial();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        registerServerPath(c.server);
        ui::Transcript::clear();
        ASSERT_TRUE(frame()->userCommand(ui::ID_HELP_FINDER));
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_HELP_GLOSSARY));
        const auto helps = ui::Transcript::of(ui::EffectKind::Help);
        ASSERT_EQ(helps.size(), 2u);
        EXPECT_EQ(helps[0].file, c.help);
        EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_FINDER));
        EXPECT_EQ(helps[1].file, c.glossary);
        EXPECT_EQ(helps[1].a, static_cast<int>(ui::HELP_FORCEFILE));
        EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    }
}

TEST_F(KxmProgram, HelpWithoutTheRegistrationShowsTheRegistryErrorFirst) {
    startSerial();
    using namespace platform::registry;
    Key classes;
    ASSERT_EQ(Key::open(Root::classesRoot, "", classes), kRegistryOk);
    ASSERT_EQ(classes.deleteSubkeyTree(kxm::kxmProfile().progId), kRegistryOk);
    user.box(ui::IDOK, "Registry does not contain key: \n\nHKEY_CLASSES_ROOT\\QuillaneWindow.KXM.3");
    ASSERT_TRUE(frame()->userCommand(ui::ID_HELP_FINDER));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(boxes().back().title, "Registry Error");
    EXPECT_EQ(ui::Transcript::of(ui::EffectKind::Help).back().file, "/brkxm.hlp");
}

}  // namespace
