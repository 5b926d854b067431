// Kxb59Window's main view and repaint against the emulated KXB59 pair: the text picture
// (device label, units on other devices, the battery picture and the status word), Add
// Devices with its questions, Locate one device per port, and the restart of one controller
// from the physical view.
#include "tests/window/kxb59/program_fixture.h"

#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/view_updater.h"

namespace ui = platform::ui;
using kxtest::Kxb59Program;

namespace {

kxsim::Device device(const std::string& name, const std::string& type, int port, int target) {
    kxsim::Device d;
    d.name = name;
    d.type = type;
    d.port = port;
    d.target = target;
    if (type != "disk") d.product = type == "tape" ? "TZ89" : "TL800";
    return d;
}

kxsim::Unit unit(const std::string& name, const std::string& uses) {
    kxsim::Unit u;
    u.name = name;
    u.uses = uses;
    u.lunId = "6000-1FE1-0000-0B00-0009-8090-0001-000" + name.substr(1);
    return u;
}

// Three disks, a tape and a loader; D0 on a disk, D1 on the tape.
kxsim::Subsystem disksTapeAndLoader() {
    kxsim::Subsystem s = kxsim::defaultKxb59Subsystem();
    s.devices = {device("DISK10000", "disk", 1, 0), device("DISK20000", "disk", 2, 0), device("DISK30000", "disk", 3, 0),
                 device("TAPE40000", "tape", 4, 0), device("LDR50000", "loader", 5, 0)};
    s.sets = {kxsim::makeSet("SPARESET", "spareset", {}), kxsim::makeSet("FAILEDSET", "failedset", {})};
    s.units = {unit("D0", "DISK10000"), unit("D1", "TAPE40000")};
    return s;
}

// The countdown of each controller restart.
constexpr int kRestartSeconds = 200;

TEST_F(Kxb59Program, ThePictureCountsDisksLeavesOutAUnitOnATapeAndShowsTheBatteryAlone) {
    kxsim::Subsystem s = disksTapeAndLoader();
    s.controllers[0].batteryCharge = "LESS THAN 50% CHARGED";
    pair = std::make_shared<kxsim::ControllerPair>(s);
    agent.subsystems[0].statusWord = "00101100000";
    startAgent();
    runManager();
    ASSERT_NE(openForAutomation(), nullptr);
    pump();
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    kxwin::CAppletView* v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (3):");
    EXPECT_EQ(v->itemText(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION), "Virtual disks (1):");
    ASSERT_EQ(v->VirtualDiskList().itemCount(), 1);
    EXPECT_EQ(v->VirtualDiskList().itemText(0, 0), "D0");
    // The tape is painted at its tape cell.
    EXPECT_EQ(v->PhysicalView()->cellState(0x20000 | (3 << 8) | 0) >> 16, 1);
    // The battery's picture only; the status word's other characters show nothing.
    EXPECT_EQ(kxwin::g_statusIcons[3], 7);
    EXPECT_EQ(kxwin::g_statusIcons[0], 0);
    EXPECT_EQ(frame()->m_statusBar->paneCount(), 2);
    EXPECT_NE(frame()->m_statusBar->paneContent(1).find("image status icons #7 "), std::string::npos)
        << frame()->m_statusBar->paneContent(1);
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe(), "1(\"localhost\", \"lab\", \"10101100000\")");
}

// A unit whose device the model lacks is listed as failed; the units after it still show.
TEST_F(Kxb59Program, AUnitOnAMissingDeviceIsListedFailedAndTheListGoesOn) {
    startSerial();
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    ASSERT_EQ(model.units.size(), 3u);
    const std::string container = model.units[2].Get("Unit_UsedBy");
    std::erase_if(model.devices, [&](const kxwin::CDeviceRecord& d) { return d.Get("Device_Name_Start") == container; });
    model.units[0].Set("Unit_UsedBy", "NOSUCH");
    auto updater = frame()->MakeViewUpdater();
    updater->FillVirtualDiskList(&model);
    ui::ListView& list = view()->VirtualDiskList();
    ASSERT_EQ(list.itemCount(), 3);
    EXPECT_EQ(list.itemText(0, 1), "Failed");
    EXPECT_EQ(list.itemText(2, 1), "Failed");
    EXPECT_EQ(updater->m_attention, 1);
    EXPECT_EQ(view()->itemText(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION), "Virtual disks (3):");
}

// Two disks come without a size after "run config" (and a tape without one is not asked
// about): Yes initializes the first, No passes the second; two rescans in all.
TEST_F(Kxb59Program, AddDevicesAsksAboutEachUnknownDiskAndRescansTwice) {
    kxsim::Subsystem s = kxsim::defaultKxb59Subsystem();
    for (auto [name, type, port] : {std::tuple{"DISK10200", "disk", 1}, {"DISK20200", "disk", 2}, {"TAPE30200", "tape", 3}}) {
        kxsim::Device d = device(name, type, port, 2);
        d.configured = false;
        s.devices.push_back(d);
    }
    s.sortDevices();
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startSerial();
    user.box(ui::IDOK, "Please insert the new devices");
    user.box(ui::IDYES, "Detected an unknown device DISK10200.");
    user.box(ui::IDNO, "Detected an unknown device DISK20200.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"run config", "initialize DISK10200"}));
    EXPECT_EQ(scans(), 2);
    const auto& devices = frame()->m_session->GetModel().devices;
    bool sized = false;
    for (const auto& d : devices)
        if (d.Get("Device_Name_Start") == "DISK10200") sized = !d.Get("Device_Size").empty();
    EXPECT_TRUE(sized);
}

TEST_F(Kxb59Program, AddDevicesOverTheAgentAsksUnderTheLockAndItsCancelGivesItBack) {
    startNetwork();
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    user.box(ui::IDCANCEL, "Please insert the new devices");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|"}));
}

// The repaint after Add Devices (its status request to the agent) comes before the lock is
// given back.
TEST_F(Kxb59Program, AddDevicesOverTheAgentRepaintsBeforeItGivesTheLockBack) {
    startNetwork();
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    user.box(ui::IDOK, "Please insert the new devices");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const auto all = agent.requests();
    std::vector<std::string> order;
    for (auto i = mark; i < all.size(); ++i)
        if (all[i].rfind("103|", 0) == 0 || (all[i].rfind("20", 0) == 0 && all[i].rfind("200|", 0) != 0))
            order.push_back(all[i].substr(0, 3));
    EXPECT_EQ(order, (std::vector<std::string>{"201", "103", "202"}));
}

// "Nothing selected to Delete!" follows a walk that deleted nothing, unless the user has just
// declined the last question.
TEST_F(Kxb59Program, DeleteSaysNothingSelectedUnlessTheLastQuestionWasAnsweredNo) {
    struct Case {
        std::vector<std::pair<int, int>> cells;
        std::vector<std::pair<int, std::string>> boxes;  // answer, text
        bool nothingSelected;
    };
    const std::vector<Case> cases = {
        {{{5, 0}}, {{ui::IDNO, "Deleting device DISK50000, continue?"}}, false},
        {{{1, 0}}, {{ui::IDOK, "DISK10000 is part of another configuration."}}, true},
        {{{1, 0}, {5, 0}},
         {{ui::IDOK, "DISK10000 is part of another configuration."}, {ui::IDNO, "Deleting device DISK50000, continue?"}},
         false},
    };
    startSerial();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes.front().second);
        ui::Transcript::clear();
        for (auto [port, target] : c.cells) selectDevice(port, target);
        for (const auto& [answer, text] : c.boxes) user.box(answer, text);
        if (c.nothingSelected) user.box(ui::IDOK, "Nothing selected to Delete!");
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_DELETE));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(boxes().size(), c.boxes.size() + (c.nothingSelected ? 1 : 0)) << ui::Transcript::text();
        for (auto [port, target] : c.cells)
            view()->PhysicalView()->setCellSelected(platform::viewctl::deviceCell(port - 1, target), false);
    }
    EXPECT_TRUE(changesSent().empty());
}

// A refused delete of a free device shows the connection's error; the lock goes back and the
// program goes on.
TEST_F(Kxb59Program, ARefusedDeleteOfAFreeDeviceShowsTheErrorAndTheProgramGoesOn) {
    startNetwork();
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return command.rfind("delete ", 0) == 0 ? "Error: [" + command + "] refused\r\n"
                                                : pair->execute(0, command).value_or("");
    };
    selectDevice(5, 0);
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    user.box(ui::IDYES, "Deleting device DISK50000, continue?");
    user.box(ui::IDOK, "refused");
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_DELETE)); }), -1000);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const auto r = sent();
    ASSERT_GE(r.size(), 3u) << ::testing::PrintToString(r);
    EXPECT_EQ(r.front(), "201|lab|");
    EXPECT_EQ(r[1], "200|lab|Delete DISK50000");
    EXPECT_EQ(r.back(), "202|lab|");
    EXPECT_EQ(boxes().back().title, "Delete Device");
    ASSERT_NE(frame()->m_session, nullptr);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(view()->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (11):");
}

TEST_F(Kxb59Program, LocateFindsOneDevicePerPort) {
    startSerial();
    // Two ports: a device on each is located.
    // Each located device blinks until the user stops it.
    auto located = [&] {
        std::vector<std::string> names;
        for (const std::string& c : changesSent())
            if (c.rfind("locate ", 0) == 0 && c != "locate cancel") names.push_back(c.substr(7));
        return names;
    };
    selectDevice(1, 0);
    selectDevice(2, 1);
    user.box(ui::IDOK, "Press OK to stop locating DISK10000.").box(ui::IDOK, "Press OK to stop locating DISK20100.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_LOCATE));
    EXPECT_EQ(located(), (std::vector<std::string>{"DISK10000", "DISK20100"}));
    // One port: only the lower target.
    pair->clearCommands();
    view()->PhysicalView()->setCellSelected(platform::viewctl::deviceCell(1, 1), false);
    selectDevice(1, 1);
    user.box(ui::IDOK, "Press OK to stop locating DISK10000.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_LOCATE));
    EXPECT_EQ(located(), (std::vector<std::string>{"DISK10000"}));
    EXPECT_TRUE(user.done()) << user.pending();
}

// A dual pair whose "this" controller is at ID 6: cell 0x50001 holds the other controller,
// so its restart sends "restart other", counted down on the test clock, and rescans.
TEST_F(Kxb59Program, RestartFromThePhysicalViewRestartsTheControllerOfTheSelectedCell) {
    kxsim::Subsystem s = kxsim::defaultKxb59Subsystem();
    s.controllers[0].scsiAddress = 6;
    s.controllers[1].scsiAddress = 7;
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startSerial();
    selectCell(0x50001);
    user.box(ui::IDYES, "Are you sure you wish to restart your controller?");
    const platform::Millis t0 = clock.clock().now();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"restart other", "clear_errors cli"}));
    EXPECT_GE(clock.clock().now() - t0, kRestartSeconds * 1000);
    EXPECT_EQ(kxtest::commandTexts(*pair).back(), "sho unit full");
}

// "multibus" restarts this controller under the lock whichever cell is selected.
TEST_F(Kxb59Program, RestartOfAMultibusPairRestartsThisController) {
    kxsim::Subsystem s = kxsim::defaultKxb59Subsystem();
    s.redundancy = kxsim::Redundancy::Multibus;
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startSerial();
    selectCell(0x50002);
    user.box(ui::IDYES, "Are you sure you wish to restart your controller?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"restart this", "clear_errors cli"}));
}

}  // namespace
