// KxmWindow's storage commands against the emulated KXM48 pair, read back from the commands it
// received over the serial line, direct SCSI and the agent (between 201 and 202 there): Add
// Devices with the initialize question, Make and Remove Spare by the cell walk, Remove Member,
// Delete of virtual disks and devices, Refresh, and the restarts on the test clock.
#include "tests/window/kxm/program_fixture.h"

#include <algorithm>

#include "tests/support/test_support.h"
#include "tests/window/command/status_record.h"
#include "window/ui/ids/applet_form_ids.h"

namespace ui = platform::ui;
using kxtest::KxmProgram;

namespace {

void select(ui::ListView& list, int row) { list.setItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED); }

kxsim::Device newDevice(const char* name, const char* type, int port, int target) {
    kxsim::Device d;
    d.name = name;
    d.type = type;
    d.port = port;
    d.target = target;
    if (std::string(type) == "tape") d.product = "TZ89";
    d.configured = false;
    d.initialized = false;
    return d;
}

// Two devices come without a size after "run config", a disk and a tape: each is asked
// about before it is initialized; the subsystem is scanned again after the one initialized.
TEST_F(KxmProgram, AddDevicesAsksBeforeInitializingEachDeviceWithoutASize) {
    kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
    s.devices.push_back(newDevice("DISK10200", "disk", 1, 2));
    s.devices.push_back(newDevice("TAPE30200", "tape", 3, 2));
    s.sortDevices();
    usePair(s);
    startSerial();
    user.box(ui::IDOK, "Please insert the new devices into your system,\nthen press OK");
    user.box(ui::IDYES, "Detected an unknown device DISK10200.  Performing an Initialize will destroy data");
    user.box(ui::IDNO, "Detected an unknown device TAPE30200.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"run config", "initialize DISK10200"}));
    EXPECT_EQ(scans(), 2);
    EXPECT_EQ(view()->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (14):");
}

// Through the agent the lock comes first, before the question; Cancel gives it back and
// sends nothing else.
TEST_F(KxmProgram, AddDevicesTakesTheLockBeforeAskingAndCancelGivesItBack) {
    startNetwork();
    givePassword();
    user.box(ui::IDCANCEL, "Please insert the new devices");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|"}));
}

// The free DISK50100 becomes a spare, the spare DISK40100 stops being one, over each
// transport; with no cell selected nothing is sent or said, and nothing is scanned.
TEST_F(KxmProgram, MakeAndRemoveSpareWalkTheSelectedCells) {
    startNetwork();
    givePassword();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_SPARE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|", "201|lab|", "202|lab|"}));
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    selectDevice(5, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|", "201|lab|", "202|lab|", "201|lab|",
                                                "200|lab|add spare DISK50100", "202|lab|"}));
    app.reset();

    startScsi();
    ui::Transcript::clear();
    selectDevice(4, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_SPARE));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"delete spare DISK40100"}));
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// A spare made before the walk's last command fails is shown: the rescan follows any device
// that went through, not only the last one (else the display would keep a spare from view).
TEST_F(KxmProgram, MakeSpareRescansWhenAnEarlierDeviceWentThroughAndTheLastFailed) {
    startSerial();
    selectDevice(5, 1);  // DISK50100, free
    selectDevice(6, 0);  // DISK60000, D3's
    user.box(ui::IDOK, "DISK60000 is already used in a configuration.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"add spare DISK50100"}));
    EXPECT_EQ(scans(), 1);
    EXPECT_EQ(view()->PhysicalView()->cellState(platform::viewctl::deviceCell(4, 1)), 0x10005);
}

// The context menus: a device cell's with the spare commands, a controller cell's with
// "&Properties" alone, a virtual disk's with Locate and Properties, none for an empty slot.
TEST_F(KxmProgram, TheContextMenusAreTrimmedPerDisplay) {
    startSerial();
    platform::viewctl::PhysicalViewControl& picture = *view()->PhysicalView();
    user.menu(0);
    ASSERT_TRUE(view()->VirtualDiskList().userRightClick(0));
    user.menu(0);
    ASSERT_TRUE(picture.userRightClick(platform::viewctl::deviceCell(4, 1)));
    user.menu(0);
    ASSERT_TRUE(picture.userRightClick(platform::viewctl::kControllerCell1));
    ASSERT_TRUE(picture.userRightClick(platform::viewctl::deviceCell(0, 7)));
    EXPECT_TRUE(user.done()) << user.pending();
    const auto menus = ui::Transcript::of(ui::EffectKind::ContextMenu);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].text.find("Spare"), std::string::npos) << menus[0].text;
    EXPECT_NE(menus[0].text.find("&Locate"), std::string::npos) << menus[0].text;
    EXPECT_NE(menus[0].text.find("&Properties"), std::string::npos) << menus[0].text;
    EXPECT_NE(menus[1].text.find("Make &Spare"), std::string::npos) << menus[1].text;
    EXPECT_NE(menus[1].text.find("&Remove Spare"), std::string::npos) << menus[1].text;
    EXPECT_NE(menus[2].text.find("&Properties"), std::string::npos) << menus[2].text;
    EXPECT_EQ(menus[2].text.find("&Locate"), std::string::npos) << menus[2].text;
    EXPECT_EQ(menus[2].text.find("Spare"), std::string::npos) << menus[2].text;
    EXPECT_TRUE(changesSent().empty());
}

// The context menu's spare commands act on the right-clicked cell without the lock.
TEST_F(KxmProgram, TheContextSpareCommandsTakeNoLock) {
    startNetwork();
    user.menu(kxwin::ID_CONTEXT_MAKE_SPARE);
    givePassword();
    ASSERT_TRUE(view()->PhysicalView()->userRightClick(platform::viewctl::deviceCell(4, 1)));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(sent(), (std::vector<std::string>{"200|lab|add spare DISK50100"}));
}

// A member of a mirrorset whose own state is "REDUCED" is refused and the walk goes on; the
// first member removed ends it, the later selected member stays selected and unasked.
TEST_F(KxmProgram, RemoveMemberRefusesAReducedSetAndStopsAfterTheFirstRemoval) {
    kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
    s.findSet("MIRR_0")->state = "REDUCED";
    usePair(s);
    startSerial();
    selectDevice(1, 0);  // DISK10000 of the reduced MIRR_0
    selectDevice(3, 0);  // DISK30000 and DISK40000 of MIRR_1
    selectDevice(4, 0);
    user.box(ui::IDOK, "DISK10000 cannot be removed.");
    user.box(ui::IDYES, "Removing member DISK30000, continue?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_MEMBER));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"set MIRR_1 remove=DISK30000"}));
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(view()->PhysicalView()->cellSelected(platform::viewctl::deviceCell(3, 0)));
}

// A removal the controller refuses over the serial line (its reply holds "Error": it takes
// members out of mirrorsets only) names the device and is not rescanned, though the reply is
// not empty.
TEST_F(KxmProgram, ARemovalTheControllerRefusesNamesTheDevice) {
    startSerial();
    selectDevice(1, 1);  // DISK10100 of the raidset R1
    user.box(ui::IDYES, "Removing member DISK10100, continue?");
    user.box(ui::IDOK, "DISK10100 cannot be removed.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_MEMBER));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"set R1 remove=DISK10100"}));
    const std::string reply = pair->execute(0, "set R1 remove=DISK10100").value_or("");
    EXPECT_NE(reply.find("Error"), std::string::npos) << reply;
    EXPECT_EQ(scans(), 0);
}

TEST_F(KxmProgram, RemoveMemberOfAFreeDeviceEndsTheCommand) {
    startSerial();
    selectDevice(5, 1);
    user.box(ui::IDOK, "DISK50100 is not a member of any virtual disk.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_MEMBER));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(scans(), 0);
}

// The rows stand in the reverse order of the model (D3 first, then D2): the walk goes from
// the last row up.
TEST_F(KxmProgram, DeleteOfVirtualDisksAsksFromTheLastRowUp) {
    startSerial();
    ui::ListView& list = view()->VirtualDiskList();
    ASSERT_EQ(list.itemText(0, 0), "D3");
    ASSERT_EQ(list.itemText(1, 0), "D2");
    select(list, 0);
    select(list, 1);
    user.box(ui::IDNO, "Deleting Virtual Disk D2, continue?");
    user.box(ui::IDYES, "Deleting Virtual Disk D3, continue?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIRTUAL_DISK_DELETE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"show D3", "Delete D3"}));
    EXPECT_EQ(scans(), 1);
    EXPECT_EQ(frame()->m_session->GetModel().units.size(), 4u);
}

// A selected row or cell whose record the model no longer holds (the subsystem changed under
// the shown lists) ends the delete's walk; what follows the walk still runs: "Nothing
// selected to Delete!" when no delete went through, the rescan after one that did, the
// repaint.
TEST_F(KxmProgram, ARecordTheModelLacksEndsOnlyTheDeletesWalk) {
    struct Case {
        const char* what;
        std::vector<const char*> rows;
        std::vector<std::pair<int, int>> cells;
        const char* missing;
        std::vector<std::pair<int, const char*>> answers;
        std::vector<std::string> sent;
        int scansAfter;
    } cases[] = {
        {"a row after a deleted one", {"D3", "D0"}, {}, "D3",
         {{ui::IDYES, "Deleting Virtual Disk D0, continue?"}},
         {"show D0", "delete D0", "delete S0", "delete MIRR_0", "delete MIRR_1"}, 1},
        {"a cell after a deleted device", {}, {{5, 1}, {6, 1}}, "DISK60100",
         {{ui::IDYES, "Deleting device DISK50100, continue?"}}, {"Delete DISK50100"}, 1},
        {"the only cell", {}, {{6, 1}}, "DISK60100", {{ui::IDOK, "Nothing selected to Delete!"}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Transcript::clear();
        startSerial();
        ui::ListView& list = view()->VirtualDiskList();
        for (const char* row : c.rows) select(list, list.findItem(row));
        for (const auto& [port, target] : c.cells) selectDevice(port, target);
        kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
        const std::string missing = c.missing;
        std::erase_if(model.units, [&](const kxwin::CUnitRecord& u) { return u.Get("Unit_Name_Start") == missing; });
        std::erase_if(model.devices,
                      [&](const kxwin::CDeviceRecord& d) { return d.Get("Device_Name_Start") == missing; });
        for (const auto& [answer, text] : c.answers) user.box(answer, text);
        ASSERT_TRUE(frame()->userCommand(c.rows.empty() ? kxwin::ID_DEVICE_DELETE : kxwin::ID_VIRTUAL_DISK_DELETE));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(boxes().size(), c.answers.size()) << ui::Transcript::text();
        EXPECT_EQ(changesSent(), c.sent);
        EXPECT_EQ(scans(), c.scansAfter);
        // The rescan's model is painted: the missing record is back, a deleted row gone.
        const kxwin::CSubsystemModel& shown = frame()->m_session->GetModel();
        const bool back = std::any_of(shown.units.begin(), shown.units.end(),
                                      [&](const auto& u) { return u.Get("Unit_Name_Start") == missing; }) ||
                          std::any_of(shown.devices.begin(), shown.devices.end(),
                                      [&](const auto& d) { return d.Get("Device_Name_Start") == missing; });
        EXPECT_EQ(back, c.scansAfter == 1);
        if (!c.rows.empty()) EXPECT_EQ(list.findItem("D0"), -1);
        endProgram();
    }
}

// A member of the failed set: out of the set, then deleted.
TEST_F(KxmProgram, DeleteOfAFailedSetMemberAsksTwice) {
    kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
    s.findSet("FAILEDSET")->members = {"DISK60100"};
    usePair(s);
    startSerial();
    selectDevice(6, 1);
    user.box(ui::IDYES, "Remove device DISK60100 from FAILEDset?");
    user.box(ui::IDYES, "Delete device DISK60100, continue?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_DELETE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"Delete failedset DISK60100", "Delete DISK60100"}));
    EXPECT_EQ(scans(), 1);
}

// Whenever no device delete went through, "Nothing selected to Delete!" follows: nothing
// selected, a free device declined, a used device refused.
TEST_F(KxmProgram, NothingSelectedToDeleteFollowsEveryDeviceDeleteThatSentNothing) {
    struct Case {
        const char* what;
        int port, target;
        const char* question;
        int answer;
        int scansAfter;
    } cases[] = {
        {"nothing selected", 0, 0, nullptr, 0, 0},
        {"a free device declined", 5, 1, "Deleting device DISK50100, continue?", ui::IDNO, 0},
        {"a used device", 1, 0, "DISK10000 is part of another configuration.", ui::IDOK, 0},
    };
    startNetwork();
    givePassword();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = agent.requests().size();
        ui::Transcript::clear();
        if (c.port) selectDevice(c.port, c.target);
        if (c.question) user.box(c.answer, c.question);
        user.box(ui::IDOK, "Nothing selected to Delete!");
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_DELETE));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(boxes().back().title, "Delete");
        const auto all = agent.requests();
        std::vector<std::string> r(all.begin() + static_cast<long>(before), all.end());
        std::erase_if(r, [](const std::string& q) { return q.rfind("103|", 0) == 0; });
        EXPECT_EQ(r, (std::vector<std::string>{"201|lab|", "202|lab|"}));
        if (c.port) view()->PhysicalView()->setCellSelected(platform::viewctl::deviceCell(c.port - 1, c.target), false);
    }
}

// A refused delete of a free device is shown and the program goes on.
TEST_F(KxmProgram, AFreeDeviceDeleteWithoutReplyShowsTheErrorAndTheProgramGoesOn) {
    expectRefusedFreeDeviceDeleteLeavesTheProgramRunning("Devices (12):");
}

// "&View Only" and "&Make Changes" are offered on an agent connection only.
TEST_F(KxmProgram, TheSecurityModesAreOfferedOnAnAgentConnectionOnly) {
    enum Way { kSerial, kScsi, kAgent };
    const struct {
        Way way;
        bool offered;
    } cases[] = {{kSerial, false}, {kScsi, false}, {kAgent, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        if (c.way == kSerial) startSerial();
        else if (c.way == kScsi) startScsi();
        else startNetwork();
        for (int command : {kxwin::ID_SECURITY_VIEW_ONLY, kxwin::ID_SECURITY_MAKE_CHANGES})
            EXPECT_EQ(frame()->queryCommand(command).enabled(), c.offered) << command;
        endProgram();
    }
}

// Refresh rescans and titles the window by its connection again.
TEST_F(KxmProgram, RefreshTitlesTheWindowByItsConnection) {
    startSerial();
    frame()->setText("elsewhere");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_EQ(scans(), 1);
    app.reset();
    const std::string device = startScsi();
    frame()->setText("elsewhere");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(frame()->text(), "Tessaly for " + device + ", Direct SCSI");
    app.reset();
    startNetwork();
    frame()->setText("elsewhere");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
}

}  // namespace

namespace {

// KxmWindow whose "Subsystem Status" windows are recorded.
class RecordingFrame : public kxm::CKxmFrame {
public:
    std::unique_ptr<kxwin::CStatusDisplay> OpenStatusWindow() override {
        return std::make_unique<kxtest::RecordingStatus>(status);
    }
    kxtest::StatusRecord status;
};
class RecordingApp : public kxm::CKxmApp {
protected:
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override { return std::make_unique<RecordingFrame>(); }
};
class KxmRestarts : public KxmProgram {
protected:
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<RecordingApp>(); }
    const std::vector<std::string>& statuses() { return dynamic_cast<RecordingFrame*>(frame())->status.statuses; }
};

// "dual" and "multibus" restart the controller of the selected cell without the lock; a
// single controller restarts this one under it; each counts down 200 s on the test clock.
TEST_F(KxmRestarts, RestartOfTheSelectedController) {
    struct Case {
        kxsim::Redundancy redundancy;
        std::int32_t cell;
        std::vector<std::string> sent;
    } cases[] = {
        // Family "48" with SCSI ID 7: this controller stands in the first cell.
        {kxsim::Redundancy::Dual, 0x50001, {"200|lab|restart this", "200|lab|clear_errors cli"}},
        {kxsim::Redundancy::Dual, 0x50002, {"200|lab|restart other", "200|lab|clear_errors cli"}},
        {kxsim::Redundancy::Multibus, 0x50002, {"200|lab|restart other", "200|lab|clear_errors cli"}},
        {kxsim::Redundancy::Single, 0x50002,
         {"201|lab|", "200|lab|restart this", "200|lab|clear_errors cli", "202|lab|"}},
    };
    startAgent();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sent));
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
        s.redundancy = c.redundancy;
        usePair(s);
        connectNetwork();
        givePassword();
        selectCell(c.cell);
        user.box(ui::IDYES, "Are you sure you wish to restart your controller?");
        const platform::Millis t0 = clock.clock().now();
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(sent(), c.sent);
        EXPECT_GE(clock.clock().now() - t0, 200 * 1000);
        EXPECT_EQ(std::count(statuses().begin(), statuses().end(), "Restarting Controller"),
                  c.redundancy == kxsim::Redundancy::Single ? 0 : 1);
        app.reset();
    }
}

TEST_F(KxmRestarts, RestartWithNoControllerSelectedSaysSoAndSendsNothing) {
    startSerial();
    user.box(ui::IDOK, "No controller is selected.  Please highlight the controller you wish to restart.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(boxes().back().title, "Controller Restart");
    EXPECT_TRUE(changesSent().empty());
}

// Restart Both: other, then this, under one lock; the other refusing twice (through the agent,
// whose refusal comes back as an empty answer) leaves this one running, with the error in
// the status window.
TEST_F(KxmRestarts, RestartBothTriesTheOtherAgainAndSparesThisOneAfterTwoFailures) {
    struct Case {
        bool otherRefuses;
        std::vector<std::string> sent;
        const char* lastStatus;
    } cases[] = {
        {false,
         {"201|lab|", "200|lab|restart other", "200|lab|clear_errors cli", "200|lab|restart this",
          "200|lab|clear_errors cli", "202|lab|"},
         "Restarting This Controller"},
        {true, {"201|lab|", "200|lab|restart other", "200|lab|restart other", "202|lab|"},
         "Error: -1 Restarting This Controller"},
    };
    startAgent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastStatus);
        connectNetwork();
        if (c.otherRefuses)
            agent.onCommand = [this](const std::string&, const std::string& command) {
                return command == "restart other" ? std::string("Error: [restart other] refused\r\n")
                                                  : pair->execute(0, command).value_or("");
            };
        givePassword();
        user.box(ui::IDYES, "Are you sure you wish to restart your controllers?");
        if (c.otherRefuses) {
            user.box(ui::IDOK, "restart other error: Command Execution Error: [Error: [restart other] refused");
            user.box(ui::IDOK, "restart other error: Command Execution Error: [Error: [restart other] refused");
        }
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART_BOTH));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(scans(), 1);
        if (c.otherRefuses) {
            EXPECT_NE(std::find(statuses().begin(), statuses().end(), "Failed Restarting trying again"),
                      statuses().end());
        }
        EXPECT_NE(std::find(statuses().begin(), statuses().end(), c.lastStatus), statuses().end())
            << ::testing::PrintToString(statuses());
        EXPECT_EQ(std::count(statuses().begin(), statuses().end(), "Restarting This CONTROLLER"),
                  c.otherRefuses ? 0 : 1);
        app.reset();
        agent.onCommand = [this](const std::string&, const std::string& command) {
            return pair->execute(0, command).value_or("");
        };
    }
}

}  // namespace
