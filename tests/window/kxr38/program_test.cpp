// Kxr38Window as a person starts it: its identity in the registry and its help, and a start
// over each of its connections that scans the KXR38 pair with the reference program's series.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/base/paths.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/resources.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/window/kxr38/program_fixture.h"
#include "window/link/scsi_device.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/avd_options_ids.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/small_dialogs.h"
#include "window/ui/virtual_disk_sheet.h"

namespace ui = platform::ui;

namespace {

using kxtest::Kxr38Program;

// The thread (a task of this process) found asleep in ten looks a millisecond apart: it has
// come to a wait of its own, not a passing lock. False after ten seconds.
bool blockedForAWhile(pid_t thread) {
    const std::string stat = "/proc/self/task/" + std::to_string(thread) + "/stat";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int asleep = 0;
    while (asleep < 10 && std::chrono::steady_clock::now() < limit) {
        std::string text;
        platform::readFile(stat, text);
        const std::size_t end = text.rfind(')');
        asleep = end != std::string::npos && text.compare(end, 3, ") S") == 0 ? asleep + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return asleep == 10;
}

// What a finished scan of the built-in KXR38 pair shows.
void expectScannedPair(kxwin::CMainFrame* frame, const std::string& title) {
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_session, nullptr);
    EXPECT_EQ(frame->text(), title);
    const kxwin::CSubsystemModel& model = frame->m_session->GetModel();
    ASSERT_NE(model.ThisController(), nullptr);
    EXPECT_EQ(model.ThisController()->Get("Controller_Serial_Number"), "ZG91000412");
    const kxsim::Subsystem pair = kxsim::defaultKxr38Subsystem();
    EXPECT_EQ(model.units.size(), pair.units.size());
    EXPECT_EQ(model.devices.size(), pair.devices.size());
    EXPECT_EQ(model.hostConnections.size(), pair.connections.size());
}

TEST_F(Kxr38Program, StartsOverSerialAndScansWithTheReferenceSeries) {
    attachSerial();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(kxwin::IDD_CONNECT_SERIAL)
        .expect(kxwin::connect_serial_ids::IDC_PORT, "COM1")
        .expect(kxwin::connect_serial_ids::IDC_BAUD, "9600")
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    EXPECT_EQ(received(), kxtest::referenceScanCommands());
    expectScannedPair(frame(), "Tessaly for COM1, 9600");
}

TEST_F(Kxr38Program, StartsNamedThroughTheAgentAndTitlesTheWindow) {
    startAgent();
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << ui::Transcript::text();
    EXPECT_EQ(received(), kxtest::referenceScanCommands());
    expectScannedPair(frame(), "Tessaly for localhost, lab");
    EXPECT_EQ(frame()->windowClass(), "KXRLOCALHOSTLABTESSALY");
}

// A host with a KXR59 pair, the KXR38 pair and more device names than the reference
// program's 1,028-byte query holds: the SCSI Setup list offers the KXR38 controllers only
// (each as a physical drive and as a device on its port), and the chosen one is scanned.
TEST_F(Kxr38Program, ScsiSetupListsOnlyTheKxr38ControllersOfAHostWithManyNames) {
    auto kxr59 = std::make_shared<kxsim::ControllerPair>(kxsim::defaultKxr59Subsystem());
    auto kxr59Front = kxsim::makePairScsiFront(kxr59);
    const int kxr59Port =
        platform::attachScsiPort(kxr59Front->port(), {{{0, 0, 0}, true, false}, {{0, 1, 0}, true, false}}).port;
    const std::vector<std::string> drives = attachScsi();
    ASSERT_EQ(drives, (std::vector<std::string>{"PhysicalDrive2", "PhysicalDrive3"}));
    // Names of units that no controller presents, after the pairs' names.
    std::vector<platform::ScsiNameRequest> more;
    for (int lun = 1; lun <= 70; ++lun) more.push_back({{0, 2, lun}, true, false});
    auto fillerFront = kxsim::makePairScsiFront(kxr59);
    const int fillerPort = platform::attachScsiPort(fillerFront->port(), more).port;
    std::size_t block = 1;
    for (const std::string& name : platform::scsiDeviceNames()) block += name.size() + 1;
    ASSERT_GT(block, 1028u);
    ASSERT_LE(block, kxr38::kxr38Profile().buffers.scsiDeviceNames);

    std::vector<std::string> offered;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SCSI).ok();
    user.box(ui::IDOK, "Warning : Assure");
    user.dialog(kxwin::IDD_SCSI_SETUP)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& devices = d.combo(kxwin::scsi_setup_ids::IDC_DEVICE);
            for (int i = 0; i < devices.count(); ++i) offered.push_back(devices.itemText(i));
        })
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0].rfind("PhysicalDrive2 ", 0), 0u) << offered[0];
    EXPECT_EQ(offered[1].rfind("PhysicalDrive3 ", 0), 0u) << offered[1];
    for (const std::string& line : offered) {
        EXPECT_NE(line.find("KXR38"), std::string::npos) << line;
        EXPECT_EQ(line.find("KXR59"), std::string::npos) << line;
    }
    EXPECT_EQ(received(), kxtest::referenceScanCommands());
    EXPECT_TRUE(kxr59->commands().empty());
    expectScannedPair(frame(), "Tessaly for PhysicalDrive2, Direct SCSI");
    platform::detachScsiPort(fillerPort);
    platform::detachScsiPort(kxr59Port);
}

// A host whose device names do not fit the program's 65,536-byte query: the query fails
// and the SCSI Setup list offers nothing, as the shared enumeration has it.
TEST_F(Kxr38Program, ScsiSetupListsNothingWhenTheNamesOverrunTheQuery) {
    attachScsi();
    std::vector<platform::ScsiNameRequest> more;
    for (int lun = 1; lun <= 3800; ++lun) more.push_back({{0, 2, lun}, true, false});
    auto fillerFront = kxsim::makePairScsiFront(pair);
    const int fillerPort = platform::attachScsiPort(fillerFront->port(), more).port;
    std::size_t block = 1;
    for (const std::string& name : platform::scsiDeviceNames()) block += name.size() + 1;
    ASSERT_GT(block, kxr38::kxr38Profile().buffers.scsiDeviceNames);

    int offered = -1;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SCSI).ok();
    user.box(ui::IDOK, "Warning : Assure");
    user.dialog(kxwin::IDD_SCSI_SETUP)
        .then([&](ui::Dialog& d) { offered = d.combo(kxwin::scsi_setup_ids::IDC_DEVICE).count(); })
        .cancel();
    EXPECT_FALSE(start({}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(offered, 0);
    EXPECT_TRUE(received().empty());
    platform::detachScsiPort(fillerPort);
}

// The identity the program writes and shows: its server key, document string, applet value
// and About line.
TEST_F(Kxr38Program, RegistersAndNamesItselfAsTheKxr38Program) {
    startAgent();
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << ui::Transcript::text();
    using namespace platform::registry;
    Key server;
    ASSERT_EQ(Key::open(Root::classesRoot, "QuillaneWindow.KXR38.1\\protocol\\StdFileEditing\\server", server),
              kRegistryOk);
    Key applet;
    ASSERT_EQ(Key::open(Root::localMachine, "SOFTWARE\\Halvorin\\Brindell\\Applets\\KXR38", applet), kRegistryOk);
    std::string value;
    ASSERT_EQ(applet.readString("KXR38", value), kRegistryOk);
    EXPECT_EQ(value, "KXR38");
    EXPECT_EQ(ui::Resources::string(kxwin::IDR_MAINFRAME),
              "Applet\n\nApplet\n\n\nQuillaneWindow.KXR38.1\nQuillane KXR Window");
    user.dialog(100).then([](ui::Dialog& d) {
        EXPECT_NE(d.picture().find("\"Quillane KXR38 Tessaly  V2.4.0.11\""), std::string::npos) << d.picture();
    }).ok();
    app->OnAppAbout();
}

// Help Topics opens the program's file in the install folder; every dialog's F1 opens its
// context in the file found along the search path, else the parent folder's.
TEST_F(Kxr38Program, HelpOpensTheProgramsOwnHelpFile) {
    startAgent();
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << ui::Transcript::text();
    ui::Transcript::clear();
    ASSERT_TRUE(frame()->userCommand(ui::ID_HELP_FINDER));
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    // Two free disks chosen on the second page, a name on the fourth.
    auto chooseTwo = [](ui::Dialog& d) {
        ui::ListView& list = d.listView(kxwin::CAvdSelectDevices::kAvailableList);
        for (const char* name : {"DISK20100", "DISK50100"})
            for (int r = 0; r < list.itemCount(); ++r)
                if (list.itemText(r, 0) == name) {
                    EXPECT_TRUE(list.userClick(r));
                }
    };
    user.dialog("Add Virtual Disk")
        .help()
        .next()
        .then(chooseTwo)
        .help()
        .next()
        .help()
        .next()
        .set(kxwin::avd_options_ids::IDC_NAME, "D10")
        .help()
        .next()
        .help()
        .cancel();
    ASSERT_TRUE(frame()->doCommand(kxwin::ID_ADD_VIRTUAL_DISK));
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 6u);
    EXPECT_EQ(helps[0].file, installFolder + "/brkxr38.hlp");
    EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_FINDER));
    const int contexts[] = {kxwin::IDD_AVD_RAID_LEVEL, kxwin::IDD_AVD_SELECT_DEVICES, kxwin::IDD_AVD_CAPACITY, 152,
                            131};
    for (std::size_t i = 1; i < helps.size(); ++i) {
        EXPECT_EQ(helps[i].file, "..\\brkxr38.hlp");
        EXPECT_EQ(helps[i].a, static_cast<int>(ui::HELP_CONTEXT));
        EXPECT_EQ(helps[i].b, contexts[i - 1]);
    }
}

// A serial controller's first text is waited for 120 s (the reference waits 300 s); the
// further texts keep their wait. A reply due at 119 s comes in whole; one due at 121 s is
// past the wait, which the test clock shows by standing still at 120.5 s.
TEST_F(Kxr38Program, ASerialControllerIsGivenTwoMinutesForItsFirstText) {
    kxsim::SerialFrontOptions options;
    options.echo = false;
    options.replyDelay = 119000;
    attachSerial(options);
    {
        kxwin::CSubsystemSession session(profile(), kxwin::ConnectionType::Serial, "COM1", "9600");
        const platform::Millis t0 = platform::tickCount();
        const std::optional<std::string> reply = session.ExecuteCommand("sho this");
        ASSERT_TRUE(reply);
        EXPECT_NE(reply->find("KXR38 ZG91000412"), std::string::npos) << *reply;
        EXPECT_NE(reply->find("KXR38> "), std::string::npos) << *reply;
        EXPECT_GE(platform::tickCount() - t0, 119000);
    }
    serial->stop();
    platform::detachVirtualSerialLine("COM1");

    options.replyDelay = 121000;
    attachSerial(options);
    std::shared_ptr<platform::VirtualSerialLine> line = platform::findVirtualSerialLine("COM1");
    ASSERT_TRUE(line);
    kxwin::CSubsystemSession session(profile(), kxwin::ConnectionType::Serial, "COM1", "9600");
    std::optional<std::string> reply;
    // Time passes only as the test moves it.
    std::optional<platform::VirtualSerialLine::Hold> hold;
    hold.emplace(*line);
    const platform::Millis t0 = platform::tickCount();
    std::atomic<bool> done{false};
    std::atomic<pid_t> commandThread{0};
    std::thread command([&] {
        commandThread = static_cast<pid_t>(::syscall(SYS_gettid));
        reply = session.ExecuteCommand("sho this");
        done = true;
    });
    while (line->written().find("sho this\r") == std::string::npos) std::this_thread::yield();
    // The clock moves only once the command waits for its first text: its wait counts from
    // the time the command went out.
    ASSERT_TRUE(blockedForAWhile(commandThread));
    clock.clock().advance(120500);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool gaveUp = done;
    // A wait still running at 120.5 s is let run on to its reply, so that the test ends.
    hold.reset();
    command.join();
    ASSERT_TRUE(gaveUp) << "still waiting for the first text at 120.5 s";
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "");
    EXPECT_EQ(platform::tickCount() - t0, 120500);
    ASSERT_FALSE(pair->commands().empty());
    EXPECT_EQ(pair->commands().back().text, "sho this");
}

// The property sheets and dialogs answer F1 with their context in the program's help file:
// the one found along the search path, else the parent folder's.
TEST_F(Kxr38Program, EachSheetAndDialogOpensItsContextOfTheProgramsHelpFile) {
    startAgent();
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << ui::Transcript::text();
    struct Case {
        const char* what;
        std::function<ui::ScriptedUser::Step&()> expect;
        std::function<void()> open;
        int context;
    };
    const Case cases[] = {
        {"controller sheet", [&]() -> auto& { return user.dialog("Properties for Controller"); },
         [&] { frame()->GetHelper().ShowControllerProperties(); }, 113},
        {"device sheet", [&]() -> auto& { return user.dialog("Properties for Physical Device DISK10000"); },
         [&] { frame()->GetHelper().ShowDeviceProperties(1, 0); }, kxwin::IDD_PD_GENERAL},
        {"virtual disk sheet", [&]() -> auto& { return user.dialog("Properties for Virtual Disk D1"); },
         [&] { frame()->GetHelper().ShowVirtualDiskProperties("D1"); }, kxwin::kVirtualDiskHelpContext},
        {"Legend", [&]() -> auto& { return user.dialog(304); },
         [] {
             kxwin::CLegendDlg d;
             // Only its help counts here.
             static_cast<void>(d.DoModal());
         },
         304},
        {"Load Configuration",
         [&]() -> auto& {
             user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
             return user.dialog(303);
         },
         [&] { EXPECT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD)); }, 303},
        {"Change View Selection", [&]() -> auto& { return user.dialog(229); },
         [] {
             kxwin::CChangeViewDlg d;
             // Only its help counts here.
             static_cast<void>(d.DoModal());
         },
         229},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Transcript::clear();
        c.expect().help().cancel();
        c.open();
        const auto helps = ui::Transcript::of(ui::EffectKind::Help);
        ASSERT_EQ(helps.size(), 1u);
        EXPECT_EQ(helps[0].file, "..\\brkxr38.hlp");
        EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_CONTEXT));
        EXPECT_EQ(helps[0].b, c.context);
    }
    // A help file along the search path is the one opened.
    platform::overrideSetting("KX_INSTALL_DIR", programFolder);
    ASSERT_TRUE(platform::writeFileAtomic(programFolder + "/brkxr38.hlp", "help"));
    ui::Transcript::clear();
    user.dialog("Properties for Physical Device DISK10000").help().cancel();
    frame()->GetHelper().ShowDeviceProperties(1, 0);
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0].file, programFolder + "/brkxr38.hlp");
    EXPECT_EQ(helps[0].b, kxwin::IDD_PD_GENERAL);
}

// The network dialog offers a subsystem whose model type holds the program's applet value
// "KXR38", which the program wrote under its own applet key.
TEST_F(Kxr38Program, DetectSubsystemsOffersTheKxr38SubsystemsOfTheHost) {
    startAgent();
    agent.subsystems.push_back({"other"});
    agent.subsystems[1].model = "KXR59V85";
    std::vector<std::string> offered;
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            for (int i = 0; i < list.count(); ++i) offered.push_back(list.itemText(i).substr(0, list.itemText(i).find(',')));
        })
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    EXPECT_EQ(offered, (std::vector<std::string>{"lab"}));
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
}

}  // namespace
