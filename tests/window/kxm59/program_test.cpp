// Kxm59Window as a user meets it: the application and main frame of the KXM59 profile
// started stand-alone through the connection dialogs or by automation, against the emulated
// KXM59 pair (kxsim's built-in one), with "&New" and "&Close".
#include "window/ui/applet_process.h"
#include "tests/window/kxm59/program_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "tests/window/ui/command_prompts.h"

namespace ui = platform::ui;
using kxtest::Kxm59Program;
using kxtest::Kxm59ProgramOnTheAgent;

namespace {

TEST_F(Kxm59Program, ScsiSetupOffersOnlyKxmControllersThenScansNewCancelledKeepsItAndCloseEnds) {
    const auto drives = attachScsi();
    ASSERT_FALSE(drives.empty());
    // A controller of the reference family on a port of its own is not offered.
    auto otherFamily = kxsim::makePairScsiFront(std::make_shared<kxsim::ControllerPair>());
    const auto other = platform::attachScsiPort(otherFamily->port(), {{{0, 0, 0}, true, false}});
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SCSI).ok();
    user.box(ui::IDOK, "Warning : Assure");
    user.dialog(kxwin::IDD_SCSI_SETUP)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& devices = d.combo(kxwin::scsi_setup_ids::IDC_DEVICE);
            ASSERT_GT(devices.count(), 0);
            for (int i = 0; i < devices.count(); ++i)
                EXPECT_NE(devices.itemText(i).find("KXM"), std::string::npos) << devices.itemText(i);
            EXPECT_EQ(devices.itemText(0).rfind(drives[0] + " ", 0), 0u) << devices.itemText(0);
        })
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    platform::detachScsiPort(other.port);
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Tessaly for " + drives[0] + ", Direct SCSI");
    EXPECT_EQ(frame()->rect().width(), 640);
    EXPECT_EQ(frame()->rect().height(), 480);
    ASSERT_NE(frame()->m_session, nullptr);
    EXPECT_EQ(frame()->m_session->GetModel().controllerCount, 2);
    EXPECT_NE(dynamic_cast<kxm59::CCliCommand*>(frame()->MakeComposer().get()), nullptr);
    ASSERT_EQ(boxes().size(), 1u);  // the SCSI Setup warning only

    kxwin::CSubsystemSession* session = frame()->m_session.get();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(frame()->m_session.get(), session);
    EXPECT_EQ(frame()->text(), "Tessaly for " + drives[0] + ", Direct SCSI");
    EXPECT_TRUE(frame()->isVisible());

    // "&Close" ends at once: no box.
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(app->doCommand(ui::ID_APP_EXIT)); }), 0);
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(Kxm59Program, CancelInConnectionSelectionEndsTheProgram) {
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
    start({});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Kxm59Program, AutomationConnectsToTheAgentScansTitlesAndReportsTheStatus) {
    startAgent();
    runManager();
    ASSERT_NE(openForAutomation(), nullptr);
    pump();
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_TRUE(frame()->isVisible());
    ASSERT_NE(frame()->m_session, nullptr);
    EXPECT_EQ(frame()->m_session->GetModel().controllerCount, 2);
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe().rfind("1(\"localhost\", \"lab\", \"1", 0), 0u) << calls.back().describe();
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

TEST_F(Kxm59Program, AFailedScanUnderAutomationReportsNoNamesAndEnds) {
    startAgent();
    runManager();
    // The controllers answer; the device list is refused (a first reply without a controller
    // would end the program in the connection object, before any report).
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return command.rfind("sho device", 0) == 0 ? std::string("Error: [device] not available\r\n")
                                                   : pair->execute(0, command).value_or("");
    };
    ASSERT_NE(openForAutomation(), nullptr);
    user.box(ui::IDOK, "Error scanning subsystem. Tessaly will now terminate.");
    pump();
    EXPECT_EQ(exitCode, kxwin::kExitError);  // a failure, not a close
    ASSERT_EQ(boxes().size(), 1u) << ui::Transcript::text();
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe(), "1(\"\", \"\", \"10000001000\")");
}

// A subsystem is offered when its model type occurs in the applet text; each detection
// lists only its own answer.
TEST_F(Kxm59Program, DetectSubsystemsOffersTheTypesTheAppletTextNamesAndListsOnlyTheLastAnswer) {
    setAppletText("KXM59,KXM48");
    startAgent();
    agent.subsystems.push_back({"older"});
    agent.subsystems[1].model = "KXM48";
    agent.subsystems.push_back({"other"});
    agent.subsystems[2].model = "KXR59V85";
    std::vector<std::string> first, second;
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
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    EXPECT_EQ(first, (std::vector<std::string>{"lab", "older"}));
    EXPECT_EQ(second, (std::vector<std::string>{"older"}));
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, older");
}

TEST_F(Kxm59Program, DetectSubsystemsLeavesOutATypeTheAppletTextDoesNotName) {
    setAppletText("KXM59");
    startAgent();
    agent.subsystems.push_back({"older"});
    agent.subsystems[1].model = "KXM48";
    std::vector<std::string> names;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) { names = listed(d); })
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    EXPECT_EQ(names, (std::vector<std::string>{"lab"}));
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
}

// An entry without a type (no comma, or one comma only) is offered whatever the applet text
// says; the subsystem box also takes a name typed by the user.
TEST_F(Kxm59Program, DetectSubsystemsOffersUntypedEntriesAndTheBoxTakesATypedName) {
    setAppletText("KXM59");
    startAgent();
    // "bare": no comma; "once,KXR59": one comma; "other": a KXR59 subsystem in full.
    agent.subsystems.push_back({"", "", "", "", "bare"});
    agent.subsystems.push_back({"once", "", "", "", "KXR59"});
    agent.subsystems.push_back({"other"});
    agent.subsystems.back().model = "KXR59";
    std::vector<std::string> entries;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            for (int i = 0; i < list.count(); ++i) entries.push_back(list.itemText(i));
        })
        .set(kxwin::connect_network_ids::IDC_SUBSYSTEM, "other")
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    ASSERT_EQ(entries.size(), 3u) << ::testing::PrintToString(entries);
    EXPECT_EQ(entries[0].rfind("lab,KXM59,", 0), 0u) << entries[0];
    EXPECT_EQ(entries[1], "bare");
    EXPECT_EQ(entries[2], "once,KXR59");
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, other");
}

// A subsystem seen through its command LUN: the label counts the BLN device alone, the change
// commands leave the menu and the grid view is shown.
TEST_F(Kxm59Program, ABlnDeviceIsCountedAloneAndTrimsTheMenu) {
    startScsiWithCommandLun();
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (1):");
    ASSERT_NE(frame()->menu(), nullptr);
    for (int id : {kxwin::ID_ADD_VIRTUAL_DISK, kxwin::ID_MAKE_SPARE, kxwin::ID_LOCATE, kxwin::ID_CONFIG_OPEN,
                   kxwin::ID_DEVICE_DELETE})
        EXPECT_EQ(frame()->menu()->find(id), nullptr) << id;
    EXPECT_NE(frame()->menu()->find(kxwin::ID_RESTART), nullptr);
    EXPECT_EQ(app->m_viewFlags & 3, 3);
}

// Without a BLN device every device is counted and the menu keeps its commands; the status
// word sets the first three panes' images.
TEST_F(Kxm59Program, TheListTheDeviceLabelAndTheStatusPanesOfAnAgentConnection) {
    startAgent();
    agent.subsystems[0].statusWord = "00101100000";
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    const kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    EXPECT_EQ(view->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION),
              "Devices (" + std::to_string(model.devices.size()) + "):");
    EXPECT_EQ(view->itemText(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION),
              "Virtual disks (" + std::to_string(model.units.size()) + "):");
    EXPECT_EQ(view->VirtualDiskList().itemCount(), static_cast<int>(model.units.size()));
    EXPECT_NE(frame()->menu()->find(kxwin::ID_ADD_VIRTUAL_DISK), nullptr);
    EXPECT_EQ(kxwin::g_statusIcons[0], 4);
    EXPECT_EQ(kxwin::g_statusIcons[1], 1);
    EXPECT_EQ(kxwin::g_statusIcons[2], 6);
}

TEST_F(Kxm59ProgramOnTheAgent, MakeSpareOverTwoCellsSendsBothUnderTheLockAndRescans) {
    startNetwork();
    ASSERT_GE(freeDevices.size(), 2u);
    const std::string first = freeDevices[0]->Get("Device_Name_Start"), second = freeDevices[1]->Get("Device_Name_Start");
    selectDevice(*freeDevices[0]);
    selectDevice(*freeDevices[1]);
    user.dialog(kxwin::IDD_SECURITY_CHECK)
        .set(kxwin::security_check_ids::IDC_PASSWORD, "test")
        .ok();  // the password for modify access
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    const auto r = sent();
    ASSERT_EQ(r.size(), 4u) << ::testing::PrintToString(r);
    EXPECT_EQ(r[0], "201|lab|");
    EXPECT_NE(r[1].find("spare " + first), std::string::npos) << r[1];
    EXPECT_NE(r[2].find("spare " + second), std::string::npos) << r[2];
    EXPECT_EQ(r[3], "202|lab|");
    EXPECT_EQ(scans(), 1);
}

// Add Devices over the agent asks for the devices under the configuration lock: Cancel gives
// it back at once, OK repaints (the repaint's status request) before it goes back.
TEST_F(Kxm59ProgramOnTheAgent, AddDevicesAsksUnderTheLockAndRepaintsBeforeGivingItBack) {
    struct Case {
        int answer;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {{ui::IDCANCEL, {"201", "202"}}, {ui::IDOK, {"201", "run config", "103", "202"}}};
    startNetwork();
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    for (const Case& c : cases) {
        const std::size_t from = agent.requests().size();
        user.box(c.answer, "Please insert the new devices");
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        const auto all = agent.requests();
        std::vector<std::string> order;
        for (auto i = from; i < all.size(); ++i) {
            if (all[i] == "200|lab|run config") order.push_back("run config");
            else if (all[i].rfind("201|", 0) == 0 || all[i].rfind("202|", 0) == 0 || all[i].rfind("103|", 0) == 0)
                order.push_back(all[i].substr(0, 3));
        }
        EXPECT_EQ(order, c.order) << ::testing::PrintToString(all);
    }
}

// A refused delete of a free device shows the connection's error; the lock goes back and the
// program goes on.
TEST_F(Kxm59ProgramOnTheAgent, ARefusedDeleteOfAFreeDeviceShowsTheErrorAndTheProgramGoesOn) {
    startNetwork();
    ASSERT_FALSE(freeDevices.empty());
    const std::string name = freeDevices[0]->Get("Device_Name_Start");
    selectDevice(*freeDevices[0]);
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return command.rfind("delete ", 0) == 0 ? std::string("Error: [" + command + "] refused\r\n")
                                                : pair->execute(0, command).value_or("");
    };
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    user.box(ui::IDYES, "Deleting device " + name + ", continue?");
    user.box(ui::IDOK, "refused");
    int code = kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_DELETE)); });
    EXPECT_EQ(code, -1000);  // still running
    const auto r = sent();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front(), "201|lab|");
    EXPECT_EQ(r.back(), "202|lab|");
    EXPECT_EQ(boxes().back().title, "Delete Device");
    EXPECT_TRUE(user.done()) << ui::Transcript::text() << ::testing::PrintToString(r);
    EXPECT_NE(frame()->m_session, nullptr);
}

// A unit on a device the model lacks is listed failed, and the units after it and the labels
// still show.
TEST_F(Kxm59Program, AUnitWhoseContainerIsMissingIsListedFailedAndTheListGoesOn) {
    startScsi();
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    ASSERT_GE(model.units.size(), 2u);
    // The first unit's container (a set or a device) leaves the model.
    const std::string container = model.units[0].Get("Unit_UsedBy");
    std::erase_if(model.devices, [&](const kxwin::CDeviceRecord& d) { return d.Get("Device_Name_Start") == container; });
    std::erase_if(model.storageSets,
                  [&](const kxwin::CStorageSetRecord& r) { return r.Get("Set_Name_Start") == container; });
    auto updater = frame()->MakeViewUpdater();
    updater->FillVirtualDiskList(&model);
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    ui::ListView& list = view->VirtualDiskList();
    ASSERT_EQ(list.itemCount(), static_cast<int>(model.units.size()));
    EXPECT_EQ(updater->m_attention, 1);
    EXPECT_EQ(view->itemText(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION),
              "Virtual disks (" + std::to_string(model.units.size()) + "):");
    bool failedRow = false;
    for (int row = 0; row < list.itemCount(); ++row)
        failedRow = failedRow || (list.itemText(row, 0) == model.units[0].Get("Unit_Name_Start") && list.itemText(row, 1) == "Failed");
    EXPECT_TRUE(failedRow);
}

constexpr const char* kRestartQuestion = "Are you sure you wish to restart your controller?";

TEST_F(Kxm59Program, RestartWithoutASelectedControllerOnlySaysSo) {
    startScsi();
    user.box(ui::IDOK, "No controller is selected.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART));
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(boxes().back().title, "Controller Restart");
    EXPECT_TRUE(user.done());
}

// A dual pair: the selected cell decides which controller restarts, with no lock; then a
// rescan.
TEST_F(Kxm59Program, RestartOfADualPairRestartsTheSelectedControllerAndRescans) {
    startScsi();
    const kxwin::CControllerRecord* self = frame()->m_session->GetModel().ThisController();
    ASSERT_NE(self, nullptr);
    // "this" is the top controller (cell 0x50001) when its SCSI ID is 7.
    const bool thisOnTop = self->Get("Controller_Scsi_Id") == "7";
    selectCell(0x50001);
    user.box(ui::IDYES, kRestartQuestion);
    const platform::Millis t0 = clock.clock().now();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{thisOnTop ? "restart this" : "restart other", "clear_errors cli"}));
    EXPECT_GE(clock.clock().now() - t0, 130 * 1000);
    EXPECT_FALSE(kxtest::commandTexts(*pair).empty());
    EXPECT_EQ(kxtest::commandTexts(*pair).back(), "sho unit full");  // rescanned
    EXPECT_TRUE(frame()->queryCommand(kxwin::ID_RESTART_BOTH).enabled());
}

TEST_F(Kxm59Program, RestartOfASingleControllerRestartsItWhicheverCellAndRestartBothIsDisabled) {
    kxsim::Subsystem single = kxsim::defaultKxm59Subsystem();
    single.redundancy = kxsim::Redundancy::Single;
    pair = std::make_shared<kxsim::ControllerPair>(single);
    startScsi();
    EXPECT_FALSE(frame()->queryCommand(kxwin::ID_RESTART_BOTH).enabled());
    selectCell(0x50002);
    user.box(ui::IDYES, kRestartQuestion);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"restart this", "clear_errors cli"}));
}

TEST_F(Kxm59Program, RestartBothRestartsTheOtherControllerFirst) {
    startScsi();
    user.box(ui::IDYES, "Are you sure you wish to restart your controllers?");
    const platform::Millis t0 = clock.clock().now();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART_BOTH));
    EXPECT_EQ(changesSent(),
              (std::vector<std::string>{"restart other", "clear_errors cli", "restart this", "clear_errors cli"}));
    EXPECT_GE(clock.clock().now() - t0, 2 * 130 * 1000);
}

}  // namespace

namespace {

class Kxm59WithoutConnection : public kxtest::Kxm59Program {};

// After a refused view-level login the frame holds no connection object: no command reaches
// one, and the program goes on.
TEST_F(Kxm59WithoutConnection, NoCommandReachesTheMissingConnection) {
    startAgent();
    agent.grantedLevel = 0;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    user.box(ui::IDOK, "Password Validation Error to Agent: localhost");
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    ASSERT_EQ(frame()->m_session, nullptr);
    const auto mark = agent.requests().size();
    const int code = kxtest::exitCodeOf([&] {
        for (int id : {kxwin::ID_VIEW_REFRESH, kxwin::ID_RESTART, kxwin::ID_RESTART_BOTH, kxwin::ID_CONTROLLER_SOFTWARE,
                       kxwin::ID_ADD_VIRTUAL_DISK, kxwin::ID_MAKE_SPARE, kxwin::ID_REMOVE_SPARE, kxwin::ID_REMOVE_MEMBER,
                       kxwin::ID_DEVICE_ADD, kxwin::ID_DEVICE_DELETE, kxwin::ID_LOCATE, kxwin::ID_SECURITY_VIEW_ONLY,
                       kxwin::ID_SECURITY_MAKE_CHANGES, kxwin::ID_VIEW_GRID, kxwin::ID_VIEW_CABINET})
            // Without a connection a command may be disabled: only that nothing is sent counts.
            static_cast<void>(frame()->doCommand(id));
    });
    EXPECT_EQ(code, -1000);  // still running
    EXPECT_EQ(agent.requests().size(), mark);
    EXPECT_EQ(frame()->m_session, nullptr);
}

// "&New" cancelled over the agent keeps the live connection usable: a refresh still scans.
TEST_F(Kxm59WithoutConnection, NewCancelledKeepsTheAgentConnectionWorking) {
    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    kxwin::CSubsystemSession* session = frame()->m_session.get();
    ASSERT_NE(session, nullptr);
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
    ASSERT_TRUE(frame()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(frame()->m_session.get(), session);
    const auto before = agent.requests().size();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    const auto all = agent.requests();
    EXPECT_NE(std::find(all.begin() + static_cast<long>(before), all.end(), "200|lab|sho this"), all.end());
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
}

// The reference program's prompts, in the message pane while the user is on a menu item and
// as the tool bar's tips.
TEST_F(Kxm59Program, CommandPromptsShowWhileAMenuItemIsHighlightedAndAsToolTips) {
    startScsi();
    ASSERT_NE(frame(), nullptr);
    kxtest::expectCommandPromptStrings();
    kxtest::expectPromptsShown(*frame());
    kxtest::expectSharedTexts("Code Load/Patch Status");
}

}  // namespace
