// KxbWindow's storage commands against the emulated KXB37 pair, read back from the commands it
// received: Add with the initialize question, Make and Remove Spare, Remove Member (judged by
// the set's own state), Delete of virtual disks (lower rows first) and of failed-set members,
// Locate, and the restarts with their countdowns on the test clock; through the agent the
// configuration lock goes around each change.
#include "tests/window/classic/program_fixture.h"

#include "tests/support/test_support.h"
#include "tests/window/command/status_record.h"
#include "window/classic/classic_app.h"
#include "window/ui/ids/applet_form_ids.h"

namespace ui = platform::ui;
using kxtest::KxbProgram;

namespace {

void select(ui::ListView& list, int row) { list.setItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED); }

// Two disks come without a size after "run config"; a tape without one is not asked about.
TEST_F(KxbProgram, AddDevicesAsksBeforeInitializingEachUnknownDisk) {
    kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
    for (auto [name, type, port] : {std::tuple{"DISK10200", "disk", 1}, {"DISK20200", "disk", 2}, {"TAPE30200", "tape", 3}}) {
        kxsim::Device d;
        d.name = name;
        d.type = type;
        d.port = port;
        d.target = 2;
        if (std::string(type) == "tape") d.product = "TZ89";
        d.configured = false;
        d.initialized = false;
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
}

TEST_F(KxbProgram, AddDevicesCancelledSendsNothing) {
    startSerial();
    user.box(ui::IDCANCEL, "Please insert the new devices");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(scans(), 0);
}

// The free DISK50100 becomes a spare, the spare DISK40100 stops being one; with no cell
// selected nothing is said.
TEST_F(KxbProgram, MakeAndRemoveSpareSendTheirCommands) {
    startSerial();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    selectDevice(5, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"add spare DISK50100"}));
    pair->clearCommands();
    view()->PhysicalView()->setCellSelected(platform::viewctl::deviceCell(4, 1), false);
    selectDevice(4, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_SPARE));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"delete spare DISK40100"}));
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// A member of a mirrorset whose own state is "REDUCED" is refused without a question (the
// look-up calls every set of the generation good); a member of a good one goes with its
// question.
TEST_F(KxbProgram, RemoveMemberJudgesTheSetByItsOwnState) {
    kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
    s.findSet("MIRR_1")->state = "REDUCED";
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startSerial();
    selectDevice(3, 0);  // DISK30000 of MIRR_1
    user.box(ui::IDOK, "DISK30000 cannot be removed.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_MEMBER));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_TRUE(changesSent().empty());

    view()->PhysicalView()->setCellSelected(platform::viewctl::deviceCell(2, 0), false);
    selectDevice(1, 0);  // DISK10000 and DISK20000 of the good MIRR_0
    selectDevice(2, 0);
    user.box(ui::IDYES, "Removing member DISK10000, continue?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_MEMBER));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    // One member per command.
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"set MIRR_0 remove=DISK10000"}));
    EXPECT_EQ(scans(), 1);
}

// The rows stand in the reverse order of the model (D3 first, then D2): the lower row is asked
// about first.
TEST_F(KxbProgram, DeleteOfTwoVirtualDisksAsksForTheLowerRowFirst) {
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
}

// A member of the failed set: the first question takes it out of the set, the second (No)
// keeps the device; the subsystem is scanned again all the same.
TEST_F(KxbProgram, DeleteOfAFailedSetMemberAsksTwice) {
    kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
    s.findSet("FAILEDSET")->members = {"DISK60100"};
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startSerial();
    selectDevice(6, 1);
    user.box(ui::IDYES, "Remove device DISK60100 from FAILEDset?");
    user.box(ui::IDNO, "Delete device DISK60100, continue?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_DELETE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"Delete failedset DISK60100"}));
    EXPECT_EQ(scans(), 1);
}

// A free device whose "Delete" brings back no reply shows the error; the lock goes back and
// the program goes on with its connection.
TEST_F(KxbProgram, AFreeDeviceDeleteWithoutReplyShowsTheErrorAndTheProgramGoesOn) {
    expectRefusedFreeDeviceDeleteLeavesTheProgramRunning("Devices (12):");
}

// A selected virtual disk is located, not the selected cells.
TEST_F(KxbProgram, LocateAVirtualDiskIgnoresTheSelectedCells) {
    startSerial();
    selectDevice(1, 0);
    select(view()->VirtualDiskList(), 0);
    user.box(ui::IDOK, "Press OK to stop locating D3.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_LOCATE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"locate cancel", "locate D3", "locate cancel"}));
}

// Make Spare through the agent: the change between 201 and 202.
TEST_F(KxbProgram, MakeSpareThroughTheAgentHoldsTheLockAroundTheChange) {
    startNetwork();
    givePassword();
    selectDevice(5, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "200|lab|add spare DISK50100", "202|lab|"}));
}

// A dual pair restarts the controller of the selected cell without the lock, with its
// countdown on the test clock; a single controller restarts this one.
TEST_F(KxbProgram, RestartOfTheSelectedController) {
    struct Case {
        kxsim::Redundancy redundancy;
        std::int32_t cell;
        std::vector<std::string> sent;
    } cases[] = {
        // SCSI ID 7 (this controller) stands in the second cell for the family "26".
        // The errors of the other are cleared without an answer, which the serial line does
        // not send.
        {kxsim::Redundancy::Dual, 0x50001, {"restart other"}},
        {kxsim::Redundancy::Dual, 0x50002, {"restart this", "clear_errors cli"}},
        {kxsim::Redundancy::Single, 0x50001, {"restart this", "clear_errors cli"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
        s.redundancy = c.redundancy;
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startSerial();
        selectCell(c.cell);
        user.box(ui::IDYES, "Are you sure you wish to restart your controller?");
        const platform::Millis t0 = clock.clock().now();
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(changesSent(), c.sent);
        EXPECT_GE(clock.clock().now() - t0, 100 * 1000);
        EXPECT_EQ(kxtest::commandTexts(*pair).back(), "sho unit full");
        app.reset();
        serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
}

// Over the drive letter a change goes straight to the controller (no lock is needed there).
TEST_F(KxbProgram, MakeSpareOverTheDriveLetter) {
    ASSERT_NO_FATAL_FAILURE(startDriveLetter());
    selectDevice(5, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"add spare DISK50100"}));
    EXPECT_EQ(scans(), 1);
}

}  // namespace

namespace {

// KxbWindow whose status windows are recorded.
class RecordingFrame : public classic::CKxbFrame {
public:
    std::unique_ptr<kxwin::CStatusDisplay> OpenStatusWindow() override {
        return std::make_unique<kxtest::RecordingStatus>(status);
    }
    kxtest::StatusRecord status;
};
class RecordingApp : public classic::CKxbApp {
protected:
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override { return std::make_unique<RecordingFrame>(); }
};
class KxbRestarts : public KxbProgram {
protected:
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<RecordingApp>(); }
    const std::vector<std::string>& statuses() { return dynamic_cast<RecordingFrame*>(frame())->status.statuses; }
};

// "Restart &Both" restarts the other controller, then this one unless the other's restart was
// refused; it never tries again and its status line only ever says "Restarting Controller".
TEST_F(KxbRestarts, RestartBothTriesTheOtherOnceThenThisOne) {
    struct Case {
        const char* refused;
        std::vector<std::string> sent;
    } cases[] = {
        // Over the serial line the other's errors are cleared without an answer, so unsent.
        {"", {"restart other", "restart this", "clear_errors cli"}},
        {"restart other", {"restart other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        pair = std::make_shared<kxsim::ControllerPair>(kxsim::defaultKxb37Subsystem());
        kxsim::Faults f = pair->faults(0);
        f.refusedCommand = c.refused;
        pair->setFaults(0, f);
        startSerial();
        user.box(ui::IDYES, "Are you sure you wish to restart your controllers?");
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART_BOTH));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(changesSent(), c.sent);
        ASSERT_FALSE(statuses().empty());
        EXPECT_EQ(statuses().front(), "Restarting Controller");
        for (const std::string& s : statuses()) {
            EXPECT_EQ(s.find("Failed Restarting"), std::string::npos) << s;
            EXPECT_EQ(s.find("Error:"), std::string::npos) << s;
            EXPECT_NE(s, "Restarting Other Controller");
            EXPECT_NE(s, "Restarting This Controller");
        }
        EXPECT_EQ(kxtest::commandTexts(*pair).back(), "sho unit full");
        endProgram();
    }
}

}  // namespace
