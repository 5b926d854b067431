// The controller property sheet against an emulated pair in a process of its own (kxsim),
// reached over direct SCSI: what its pages show, what they refuse, and which page sends the
// changes of all, in what commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/ui/effects.h"
#include "platform/ui/property_sheet.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxr59/kxr59_profile.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/controller_sheet.h"
#include "window/ui/ids/controller_battery_ids.h"
#include "window/ui/ids/controller_cache_ids.h"
#include "window/ui/ids/controller_comm_lun_ids.h"
#include "window/ui/ids/controller_connections_ids.h"
#include "window/ui/ids/controller_general_ids.h"
#include "window/ui/ids/controller_host_ports_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;
using namespace kxwin;

namespace {

// Drives the controller property sheet as a user would and checks what an emulated pair receives
// for it. A test builds a kxsim::Subsystem, starts the emulator and the applet on it, and then
// queues a script on `user`: the dialog's steps first, then the answers to the message boxes in
// the order they will come up. Only open() shows the sheet and plays that script, so the script
// must be complete before it, and the checks on sent(), boxes() and model() come after it. Checks
// on the sheet while it is still open go into then() callbacks.
constexpr const char* kSheet = "Properties for Controller";

// The built-in pair with its clocks and cache flush timers set, so that every page's checks
// pass as it stands.
kxsim::Subsystem settledPair() {
    // Both controllers get the same values, so a test that changes one field finds only that
    // change in the command sent.
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    for (kxsim::Controller& c : s.controllers) {
        // The General page shows this in two fields, "17-DEC-2026" as the date and "10:00:00" as
        // the time, and a command joins them again with a colon.
        c.time = "17-DEC-2026 10:00:00";
        // Ten lies within the 1 to 65535 the Cache page accepts and differs from the 20, 30, 40
        // and 65535 the tests type, so each of those counts as a change.
        c.cacheFlushTimer = "10";
    }
    return s;
}

// Fixture for a sheet that reaches the pair directly, with no agent between. It keeps a position
// in the list of received commands, so that each check looks only at what arrived since the one
// before.
class ControllerSheet : public kxtest::ThroughTorvel {
protected:
    // Call it inside ASSERT_NO_FATAL_FAILURE: an ASSERT that fails in here leaves only this
    // helper, and the test would otherwise run on without an applet. A caller's own arguments go
    // to the emulator ahead of the restart delay of 0.
    void startWith(const kxsim::Subsystem& s, std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--restart-delay", "0"});
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(s, args));
        ASSERT_FALSE(emulator->commandLuns.empty()) << emulator->child->output();
        ASSERT_TRUE(start({"-s", emulator->commandLuns[0]})) << emulator->child->output();
        // Set last, so that the commands of the applet's first scan are not reported by the first
        // sent().
        mark = received().size();
    }
    // The commands the pair received since the last call; with `scans` false, a scan's
    // commands left out.
    std::vector<std::string> sent(bool scans = false) {
        // received() gives the whole history, so the new commands are the tail that begins at
        // `mark`.
        const auto all = received();
        std::vector<std::string> r;
        // rfind with position 0 matches only at the start: "sho this" is left out, while "set this
        // cache_flush_timer= 30" stays.
        for (auto i = mark; i < all.size(); ++i)
            if (scans || (all[i].rfind("sho", 0) != 0 && all[i] != "clear_errors cli")) r.push_back(all[i]);
        // The mark also passes the commands left out, so a scan skipped here does not turn up in a
        // later call with `scans` true.
        mark = all.size();
        return r;
    }
    // Returns once the script has closed the sheet, so the commands and the model can be checked
    // straight after it.
    void open() { frame()->GetHelper().ShowControllerProperties(); }
    CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    // The cast to a reference throws std::bad_cast when the open dialog is another one, so a test
    // cannot read m_visitedPages or the records from the wrong object.
    static controllerSheet& sheetOf(ui::Dialog& d) { return dynamic_cast<controllerSheet&>(d); }

    // Index into received() of the first command that sent() has not reported yet.
    std::size_t mark = 0;
};

// Apply is pressed with no page but General shown, so General itself has to send. The callback
// looks at the sheet between Apply and OK: the visited pages and the pending values must be
// cleared by then, or OK would send them a second time.
TEST_F(ControllerSheet, GeneralAloneSendsTimeAndClassInOneCommandAndResetsTheRecords) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    user.dialog(kSheet)
        .expect(controller_general_ids::IDC_DATE, "17-DEC-2026")
        .expect(controller_general_ids::IDC_TIME, "10:00:00")
        .set(controller_general_ids::IDC_DATE, "18-DEC-2026")
        .set(controller_general_ids::IDC_TIME, "11:12:13")
        .set(controller_general_ids::IDC_ALLOCATION_CLASS, "3")
        .apply()
        .then([this](ui::Dialog& d) {
            controllerSheet& sheet = sheetOf(d);
            EXPECT_EQ(sheet.m_visitedPages, 0u);
            EXPECT_EQ(sheet.ThisRecord().Get("Controller_Time"), "");
            EXPECT_EQ(sheet.ThisRecord().Get("Controller_Allocation_Class"), "");
            // This call also moves the mark, so the empty sent() after open() proves that OK added
            // nothing to what Apply had sent.
            EXPECT_EQ(sent(), (std::vector<std::string>{"set this allocation_class= 3  time=18-DEC-2026:11:12:13"}));
        })
        .ok();
    open();
    EXPECT_TRUE(sent().empty());
    const CControllerRecord* c = model().ThisController();
    ASSERT_NE(c, nullptr);
    // The command carries "18-DEC-2026:11:12:13"; the pair reports it back with a space between
    // date and time, and the model holds that form.
    EXPECT_EQ(c->Get("Controller_Time"), "18-DEC-2026 11:12:13");
    EXPECT_EQ(c->Get("Controller_Allocation_Class"), "3");
}

TEST_F(ControllerSheet, GeneralRefusesEachBadValueWithTheFocusOnWhatIsWrong) {
    // The built-in pair's clock is not set: its time must be typed before anything applies.
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxr59Subsystem()));
    // One refusal: the value typed, the value that makes the field valid again, the message, and
    // the characters selected afterwards. The end is exclusive, so the minutes of "23:60:00" are 3
    // to 5 and the month of "01-XYZ-2000" is 3 to 6.
    struct Case {
        int field;
        const char* value;
        const char* restore;
        const char* refusal;
        int selStart, selEnd;
    };
    // The numbers stand one step outside their ranges: 4294967296 is one above the highest
    // allocation class and 32768 one above the highest alias. A bad number is selected whole, a
    // bad part of a well-formed time or date on its own. "1:00:00" lacks a digit, so it fails on
    // its form, with all seven characters selected, before its hour is looked at.
    const Case cases[] = {
        {controller_general_ids::IDC_TIME, "hh:mm:ss", "10:00:00", "Wrong Value Entered for Hour", 0, 2},
        {controller_general_ids::IDC_ALLOCATION_CLASS, "4294967296", "0",
         "The allocation class value must be between 0 and 4294967295.", 0, 10},
        {controller_general_ids::IDC_ALLOCATION_CLASS, "-1", "0",
         "The allocation class value must be between 0 and 4294967295.", 0, 2},
        {controller_general_ids::IDC_LUN_ALIAS, "32768", "99", "The LUN id alias value must be between 0 and 32767.", 0,
         5},
        // Text that is not a whole number is refused, not read as its leading digits and sent as typed.
        {controller_general_ids::IDC_ALLOCATION_CLASS, "12abc", "0",
         "The allocation class value must be between 0 and 4294967295.", 0, 5},
        {controller_general_ids::IDC_LUN_ALIAS, "5x", "99", "The LUN id alias value must be between 0 and 32767.", 0,
         2},
        {controller_general_ids::IDC_TIME, "1:00:00", "10:00:00", "Time or Date fields improperly formatted:", 0, 7},
        {controller_general_ids::IDC_TIME, "24:00:00", "10:00:00", "Wrong Value Entered for Hour", 0, 2},
        {controller_general_ids::IDC_TIME, "23:60:00", "10:00:00", "Wrong Value Entered for Minutes", 3, 5},
        {controller_general_ids::IDC_TIME, "23:59:60", "10:00:00", "Wrong Value Entered for Seconds", 6, 8},
        {controller_general_ids::IDC_DATE, "00-JAN-2000", "01-Jan-2000", "Wrong Value Entered for Day", 0, 2},
        {controller_general_ids::IDC_DATE, "32-JAN-2000", "01-Jan-2000", "Wrong Value Entered for Day", 0, 2},
        {controller_general_ids::IDC_DATE, "01-XYZ-2000", "01-Jan-2000", "Wrong Name Entered for Month", 3, 6},
    };
    auto& sheet = user.dialog(kSheet)
                      .expect(controller_general_ids::IDC_DATE, "dd-mmm-yyyy")
                      .expect(controller_general_ids::IDC_TIME, "hh:mm:ss")
                      .expect(controller_general_ids::IDC_LUN_ALIAS_ENABLE, "checked");
    // With a real date in place, the first case is refused for the time alone.
    sheet.set(controller_general_ids::IDC_DATE, "17-DEC-2026");
    for (const Case& c : cases) {
        // The first case is the placeholder the page itself shows, so nothing is typed and the
        // untouched field is what gets refused. The std::string makes this a comparison of the
        // text; two const char* would be compared as addresses.
        if (c.field != controller_general_ids::IDC_TIME || c.value != std::string("hh:mm:ss"))
            sheet.set(c.field, c.value);
        // A refused OK leaves the sheet open, so the callback and the next case work on the same
        // sheet. The case is captured by value because the callback runs in open(), after the loop
        // variable is gone.
        sheet.ok().then([c](ui::Dialog& d) {
            ui::Edit& field = d.edit(c.field);
            EXPECT_TRUE(field.hasFocus()) << c.value;
            EXPECT_EQ(field.selStart(), c.selStart) << c.value;
            // A negative end stands for the end of the text and is turned into its length, so that
            // a selection of all of "12abc" compares equal to 5.
            EXPECT_EQ(field.selEnd() < 0 ? static_cast<int>(field.text().size()) : field.selEnd(), c.selEnd) << c.value;
        });
        // Without this the bad value would still be there at the next OK and could be refused in
        // place of the next case's.
        sheet.set(c.field, c.restore);
        user.box(ui::IDOK, c.refusal);
    }
    sheet.ok();
    open();
    // The class is back at 0 and the alias at 99, so neither is sent. The date is the last one
    // restored, "01-Jan-2000", sent as typed and reported by the pair in capitals.
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this time=01-Jan-2000:10:00:00"}));
    EXPECT_EQ(model().ThisController()->Get("Controller_Time"), "01-JAN-2000 10:00:00");
}

TEST_F(ControllerSheet, HostPortsShowNoAddressOfAnOfflinePortAndTheNodeInFabricTopology) {
    // In the control names P1 and P2 are the port and the last digit is the controller. Here
    // controllers[1].ports[0] is offline, so the P1 addresses in column 2 read "N/A" while its
    // port ID is still shown.
    kxsim::Subsystem pair = settledPair();
    pair.controllers[0].ports[0].topology = "LOOP_HARD";
    pair.controllers[0].ports[0].topologyState = "loop up";
    pair.controllers[1].ports[0].topologyState = "OFFLINE";
    ASSERT_NO_FATAL_FAILURE(startWith(pair));
    user.dialog(kSheet)
        .page(1)
        .expect(controller_host_ports_ids::IDC_P1_PORT_ID_1, "5000-1FE1-0001-3F01")
        .expect(controller_host_ports_ids::IDC_P1_PORT_ID_2, "5000-1FE1-0001-3F03")
        .expect(controller_host_ports_ids::IDC_P1_REQUESTED_ADDRESS_2, "N/A")
        .expect(controller_host_ports_ids::IDC_P1_ACTUAL_ADDRESS_2, "N/A")
        .expect(controller_host_ports_ids::IDC_P1_TOPOLOGY, "hidden")
        .expect(controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_CAPTION, "Actual Port Address:")
        .cancel();
    open();

    // The topology is changed behind the sheet's back, so a scan has to bring it into the model
    // before the sheet is opened again. The port 2 address row then serves as the place for the
    // remote copy node name, and the requested addresses are hidden.
    ASSERT_TRUE(frame()->m_session->ExecuteCommand("set this port_1_topology=FABRIC"));
    ASSERT_NE(frame()->m_session->Scan(), nullptr);
    user.dialog(kSheet)
        .page(1)
        .expect(controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_CAPTION, "REMOTE_COPY = ")
        .expect(controller_host_ports_ids::IDC_P2_ACTUAL_ADDRESS_1, "BUILDNG1")
        .expect(controller_host_ports_ids::IDC_P1_REQUESTED_ADDRESS_1, "hidden")
        .expect(controller_host_ports_ids::IDC_P2_REQUESTED_ADDRESS_CAPTION, "hidden")
        .cancel();
    open();
}

// General, Host Ports and Cache have been shown when OK is pressed, and two of them hold changes.
// The pair must get one command with both, not one from each page. The date was not touched, yet
// it goes along, because the time is sent together with it.
TEST_F(ControllerSheet, TheLastShownPageSendsTheChangesOfAllOnce) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    user.dialog(kSheet)
        .set(controller_general_ids::IDC_TIME, "11:12:13")
        .page(1)
        .page(2)
        .set(controller_cache_ids::IDC_FLUSH_TIMER_1, "30")
        .ok();
    open();
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this time=17-DEC-2026:11:12:13  cache_flush_timer= 30"}));
    EXPECT_EQ(model().ThisController()->Get("Controller_Cache_Timer"), "30");
}

// Apply clears the note of which pages were visited, and no page is turned before 40 is typed. The
// page on view must still count for the second pass, or the 40 would be lost.
TEST_F(ControllerSheet, ASecondApplyOnTheSamePageSendsTheSecondChange) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    user.dialog(kSheet)
        .page(2)
        .set(controller_cache_ids::IDC_FLUSH_TIMER_1, "30")
        .apply()
        .set(controller_cache_ids::IDC_FLUSH_TIMER_1, "40")
        .apply()
        .cancel();
    open();
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this cache_flush_timer= 30", "set this cache_flush_timer= 40"}));
}

// The typed time is still in its field at the second Apply. Sending it again would set the pair's
// clock back to a moment already past, so the second command may hold the timer only.
TEST_F(ControllerSheet, ATimeSentOnceIsNotSentAgainByALaterPass) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    user.dialog(kSheet)
        .set(controller_general_ids::IDC_TIME, "11:12:13")
        .apply()
        .page(2)
        .set(controller_cache_ids::IDC_FLUSH_TIMER_1, "30")
        .apply()
        .cancel();
    open();
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this time=17-DEC-2026:11:12:13", "set this cache_flush_timer= 30"}));
}

TEST_F(ControllerSheet, CacheTimersOutOfRangeAreRefusedWithTheFocusOnTheField) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    auto& sheet = user.dialog(kSheet).page(2);
    // Zero and 65536 lie just outside the range, "99999999999" is more than 32 bits hold, and
    // "30s" must not pass as the 30 it begins with.
    for (const char* timer : {"0", "65536", "x", "99999999999", "30s"}) {
        // The refused value stays selected in the field that has the focus, so the next typing
        // replaces it.
        sheet.set(controller_cache_ids::IDC_FLUSH_TIMER_1, timer).apply().then([timer](ui::Dialog& d) {
            EXPECT_TRUE(d.edit(controller_cache_ids::IDC_FLUSH_TIMER_1).hasFocus()) << timer;
            EXPECT_TRUE(d.edit(controller_cache_ids::IDC_FLUSH_TIMER_1).allSelected()) << timer;
        });
    }
    sheet.set(controller_cache_ids::IDC_FLUSH_TIMER_1, "65535").ok();
    // One box for each of the five refused values; 65535, the highest one allowed, must bring up
    // none.
    for (int i = 0; i < 5; ++i) user.box(ui::IDOK, "The cache flush timer value must be between 1 and 65535.");
    open();
    EXPECT_EQ(boxes().size(), 5u);
    EXPECT_EQ(boxes().front().title, "Controller Settings");
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this cache_flush_timer= 65535"}));
}

TEST_F(ControllerSheet, NoUpsWarnsOncePerChangeAndAUpsChangeRestartsBothControllers) {
    // Both start with a UPS, so choosing NOUPS is a change.
    kxsim::Subsystem pair = settledPair();
    for (kxsim::Controller& c : pair.controllers) c.ups = "NODE_ONLY";
    ASSERT_NO_FATAL_FAILURE(startWith(pair));
    const char* warning = "WARNING: Disabling automatic cache battery checking";
    // NOUPS is chosen twice, with two other settings between, which makes two warnings; the moves
    // to DATACENTER_WIDE and back to NODE_ONLY bring none. Only the setting that stands at OK is
    // sent.
    user.dialog(kSheet)
        .page(2)
        .expect(controller_cache_ids::IDC_UPS, "NODE_ONLY")
        .select(controller_cache_ids::IDC_UPS, "NOUPS")
        .select(controller_cache_ids::IDC_UPS, "DATACENTER_WIDE")
        .select(controller_cache_ids::IDC_UPS, "NODE_ONLY")
        .select(controller_cache_ids::IDC_UPS, "NOUPS")
        .ok();
    user.box(ui::IDOK, warning);
    user.box(ui::IDOK, warning);
    user.box(ui::IDYES, "WARNING: Controller restart is needed for all your changes to take effect.  Are you sure");
    const platform::Millis before = platform::clock().now();
    open();
    // The restart waits out a countdown of 200 steps. The bound is built from the step length, so
    // it holds however short the steps are made for tests.
    EXPECT_GE(platform::clock().now() - before, 200 * CCliCommand::CountdownStepMs());
    auto commands = sent(true);
    // The scan's commands are kept here because the order is the point: the setting, the other
    // controller's restart, this controller's own restart, and only then the new scan. The rest of
    // that scan is cut off before the comparison.
    ASSERT_GE(commands.size(), 5u);
    commands.resize(5);
    EXPECT_EQ(commands, (std::vector<std::string>{"set this NOUPS", "restart other", "restart this", "clear_errors cli", "sho this"}));
    EXPECT_EQ(model().ThisController()->Get("Controller_Cache_Ups"), "NOUPS");

    // NOUPS chosen again while it is the controller's own: nothing to warn of or send.
    user.dialog(kSheet).page(2).select(controller_cache_ids::IDC_UPS, "NOUPS").cancel();
    open();
    // Still the three boxes of the first sheet, two warnings and the restart question, since
    // boxes() counts over the whole test.
    EXPECT_EQ(boxes().size(), 3u);
}

TEST_F(ControllerSheet, RemoteCopyOnAndMirroredCacheInOnePassAreRefusedAndForgotten) {
    // The remote copy box can be used on a multibus pair only, and the sets, associations and node
    // names are removed so that remote copy starts switched off and the click switches it on.
    kxsim::Subsystem pair = settledPair();
    pair.redundancy = kxsim::Redundancy::Multibus;
    pair.associations.clear();
    pair.remoteCopySets.clear();
    for (kxsim::Controller& c : pair.controllers) c.remoteCopyNode.clear();
    ASSERT_NO_FATAL_FAILURE(startWith(pair));
    // Each change is valid alone; the conflict shows only when the pass that gathers both pages
    // runs. It must then drop both values and the visited pages, so that nothing of the refused
    // pass is left for a later one.
    user.dialog(kSheet)
        .expect(controller_general_ids::IDC_REMOTE_COPY_MODE, "enabled")
        .click(controller_general_ids::IDC_REMOTE_COPY_MODE)
        .expect(controller_general_ids::IDC_REMOTE_COPY_NODE, "enabled")
        .set(controller_general_ids::IDC_REMOTE_COPY_NODE, "BUILDNG9")
        .page(2)
        .click(controller_cache_ids::IDC_MIRRORED)
        .apply()
        .then([](ui::Dialog& d) {
            controllerSheet& sheet = sheetOf(d);
            EXPECT_EQ(sheet.ThisRecord().Get("Controller_Remote_Copy_Node"), "");
            EXPECT_EQ(sheet.ThisRecord().Get("Controller_Mirror_Cache"), "");
            EXPECT_EQ(sheet.m_visitedPages, 0u);
            EXPECT_TRUE(d.button(controller_cache_ids::IDC_MIRRORED).hasFocus());
        })
        .cancel();
    user.box(ui::IDOK, "Remote copy and Mirror cache cannot be altered at the same time");
    open();
    EXPECT_EQ(boxes().back().title, "Cache Controller settings");
    EXPECT_TRUE(sent().empty());
}

// The pair is prepared as in the test before, but remote copy is the only change, so it goes
// through. The restart is the controller's own: the command is followed directly by the scan, with
// no "restart" sent.
TEST_F(ControllerSheet, RemoteCopyTurnedOnRestartsTheControllerAfterItsOwnCountdown) {
    kxsim::Subsystem pair = settledPair();
    pair.redundancy = kxsim::Redundancy::Multibus;
    pair.associations.clear();
    pair.remoteCopySets.clear();
    for (kxsim::Controller& c : pair.controllers) c.remoteCopyNode.clear();
    ASSERT_NO_FATAL_FAILURE(startWith(pair));
    user.dialog(kSheet)
        .expect(controller_general_ids::IDC_REMOTE_COPY_NODE, "none")
        .click(controller_general_ids::IDC_REMOTE_COPY_MODE)
        .set(controller_general_ids::IDC_REMOTE_COPY_NODE, "BUILDNG9")
        .ok();
    user.box(ui::IDYES, "WARNING: Automatic controller restart will take place. Are you sure");
    const platform::Millis before = platform::clock().now();
    open();
    // At least 130 steps but fewer than 200 tells this countdown from the longer one that follows
    // a UPS change.
    EXPECT_GE(platform::clock().now() - before, 130 * CCliCommand::CountdownStepMs());
    EXPECT_LT(platform::clock().now() - before, 200 * CCliCommand::CountdownStepMs());
    auto commands = sent(true);
    ASSERT_GE(commands.size(), 2u);
    commands.resize(2);
    EXPECT_EQ(commands, (std::vector<std::string>{"set this REMOTE_COPY = BUILDNG9", "clear_errors cli"}));
    EXPECT_EQ(model().ThisController()->Get("Controller_Remote_Copy_Node"), "BUILDNG9");
}

TEST_F(ControllerSheet, ARemoteCopyNodeTheUserCannotChangeStaysAsItIs) {
    // A dual pair with a node name and nothing that needs it: the box is offered only to a
    // multibus pair, so an unrelated change must not turn remote copy off.
    kxsim::Subsystem pair = settledPair();
    pair.associations.clear();
    pair.remoteCopySets.clear();
    // The last connection is BUILDNG2A, the remote copy one. The node name BUILDNG1 itself stays
    // on the controllers.
    pair.connections.pop_back();
    ASSERT_NO_FATAL_FAILURE(startWith(pair));
    // The box is unchecked and disabled although a node name is set. Read as the user's choice,
    // that state would mean "turn remote copy off", so a disabled box must not lead to a command.
    user.dialog(kSheet)
        .expect(controller_general_ids::IDC_REMOTE_COPY_MODE, "disabled")
        .expect(controller_general_ids::IDC_REMOTE_COPY_MODE, "unchecked")
        .set(controller_general_ids::IDC_ALLOCATION_CLASS, "1")
        .ok();
    open();
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this allocation_class= 1"}));
    EXPECT_EQ(model().ThisController()->Get("Controller_Remote_Copy_Node"), "BUILDNG1");
}

TEST_F(ControllerSheet, ConnectionsAreRenamedChangedAndDeleted) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    // The controls of a row are the first row's ID plus the row number: the name of !NEWCON02 is
    // IDC_NAME_FIRST + 1.
    user.dialog(kSheet)
        .page(4)
        .expect(controller_connections_ids::IDC_NAME_FIRST, "!NEWCON01")
        .expect(controller_connections_ids::IDC_NAME_FIRST + 2, "BUILDNG2A")
        .set(controller_connections_ids::IDC_NAME_FIRST, "HOSTA")
        .select(controller_connections_ids::IDC_OS_FIRST + 1, "SUN")
        .ok();
    open();
    // Each connection gets a command of its own, unlike the controller's settings, which are
    // joined into one.
    EXPECT_EQ(sent(), (std::vector<std::string>{"rename !NEWCON01 HOSTA", "set !NEWCON02 operating_system = SUN"}));

    // An emptied name asks first; Cancel keeps the sheet open on that name.
    const char* question = "Do you really want to clear the entry for connection !NEWCON02? \n(Continuing";
    user.dialog(kSheet)
        .page(4)
        .expect(controller_connections_ids::IDC_NAME_FIRST, "HOSTA")
        .expect(controller_connections_ids::IDC_OS_FIRST + 1, "SUN")
        .set(controller_connections_ids::IDC_NAME_FIRST + 1, "")
        .ok()
        .then([](ui::Dialog& d) { EXPECT_TRUE(d.edit(controller_connections_ids::IDC_NAME_FIRST + 1).hasFocus()); })
        .ok();
    // The first OK in the script meets Cancel, the second one OK, so the question comes up twice
    // and the connection is deleted once.
    user.box(ui::IDCANCEL, question);
    user.box(ui::IDOK, question);
    open();
    EXPECT_EQ(sent(), (std::vector<std::string>{"delete !NEWCON02"}));
    // Three connections less one: BUILDNG2A moves up from index 2 to index 1.
    ASSERT_EQ(model().hostConnections.size(), 2u);
    EXPECT_EQ(model().hostConnections[1].Get("Host_Name"), "BUILDNG2A");
}

TEST_F(ControllerSheet, ConnectionChecksNameTheConnectionAndARemoteCopyConnectionIsOnlyDeleted) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    struct Case {
        int field;
        const char* value;
        const char* original;
        const char* refusal;
    };
    // The offset stops at 99 because this pair is not multibus. The default name is recognised in
    // small letters too, and the last message names the connection by the text typed, not by its
    // present name.
    const Case cases[] = {
        {controller_connections_ids::IDC_OFFSET_FIRST, "100", "0",
         "The unit offset value for !NEWCON01 must be between 0 and 99."},
        {controller_connections_ids::IDC_NAME_FIRST, "!newcon", "!NEWCON01",
         "The connection name !newcon must not be in the form of a default name."},
        {controller_connections_ids::IDC_NAME_FIRST + 2, "BLDG2B", "BUILDNG2A",
         "Remote copy connection BLDG2B may be deleted but not changed."},
    };
    // Operating system and offset of the remote copy connection are disabled, but its name can be
    // edited, since emptying the name is the way to delete it.
    auto& sheet = user.dialog(kSheet)
                      .page(4)
                      .expect(controller_connections_ids::IDC_OS_FIRST + 2, "PPRC_INITIATOR")
                      .expect(controller_connections_ids::IDC_OS_FIRST + 2, "disabled")
                      .expect(controller_connections_ids::IDC_OFFSET_FIRST + 2, "disabled");
    for (const Case& c : cases) {
        sheet.set(c.field, c.value).ok().then([c](ui::Dialog& d) { EXPECT_TRUE(d.findControl(c.field)->hasFocus()) << c.value; });
        // The original goes back in before the next case, so each OK meets one bad value and the
        // last one sends the deletion alone.
        sheet.set(c.field, c.original);
        user.box(ui::IDOK, c.refusal);
    }
    sheet.set(controller_connections_ids::IDC_NAME_FIRST + 2, "").ok();
    user.box(ui::IDOK, "Do you really want to clear the entry for connection BUILDNG2A?");
    open();
    for (const auto& box : boxes()) EXPECT_TRUE(box.title == "Controller Connection") << box.title;
    EXPECT_EQ(sent(), (std::vector<std::string>{"delete BUILDNG2A"}));
}

// These offsets are checked as they are typed: a bad one brings up its box and empties the field
// before OK is pressed. The limit is 199 here, so the 100 that a pair without multibus refuses is
// accepted and sent.
TEST_F(ControllerSheet, AMultibusPairTakesAnyUnitOffsetAndTypedOffsetsAreChecked) {
    kxsim::Subsystem pair = settledPair();
    pair.redundancy = kxsim::Redundancy::Multibus;
    ASSERT_NO_FATAL_FAILURE(startWith(pair));
    user.dialog(kSheet)
        .page(4)
        .set(controller_connections_ids::IDC_OFFSET_FIRST, "1a")
        .expect(controller_connections_ids::IDC_OFFSET_FIRST, "")
        .set(controller_connections_ids::IDC_OFFSET_FIRST, "1a2")
        .expect(controller_connections_ids::IDC_OFFSET_FIRST, "")
        .set(controller_connections_ids::IDC_OFFSET_FIRST, "250")
        .expect(controller_connections_ids::IDC_OFFSET_FIRST, "")
        .set(controller_connections_ids::IDC_OFFSET_FIRST, "100")
        .ok();
    user.box(ui::IDOK, "Please enter NUMERIC values only.");
    user.box(ui::IDOK, "Please enter NUMERIC values only.");
    user.box(ui::IDOK, "Unit offset must be between 0 and 199.");
    open();
    EXPECT_EQ(boxes().front().title, "Controller Connections");
    EXPECT_EQ(sent(), (std::vector<std::string>{"set !NEWCON01 unit_offset = 100"}));
}

// A pair with `count` connections named HOST0 onwards, alike but for the name, so a name seen in a
// row tells which index was put there.
kxsim::Subsystem pairWithConnections(int count) {
    kxsim::Subsystem s = settledPair();
    // A copy, not a reference: the list it comes from is cleared on the next line.
    const kxsim::HostConnection model = s.connections[0];
    s.connections.clear();
    // The units' access lists name connections that are gone now.
    for (kxsim::Unit& u : s.units) u.access.clear();
    for (int i = 0; i < count; ++i) {
        kxsim::HostConnection h = model;
        h.name = "HOST" + std::to_string(i);
        s.connections.push_back(h);
    }
    return s;
}

// A page has eight rows, so 17 connections fill 8 + 8 + 1, and the pages begin with HOST0, HOST8
// and HOST16. The seven spare rows of the last page must be emptied and disabled, and going back
// must enable them again and restore their labels.
TEST_F(ControllerSheet, SeventeenConnectionsMakeThreePagesTheLastWithOneRow) {
    ASSERT_NO_FATAL_FAILURE(startWith(pairWithConnections(17)));
    user.dialog(kSheet)
        .page(4)
        .expect(controller_connections_ids::IDC_PREVIOUS, "disabled")
        .expect(controller_connections_ids::IDC_NEXT, "enabled")
        .click(controller_connections_ids::IDC_NEXT)
        .expect(controller_connections_ids::IDC_NAME_FIRST, "HOST8")
        .click(controller_connections_ids::IDC_NEXT)
        .expect(controller_connections_ids::IDC_NAME_FIRST, "HOST16")
        .expect(controller_connections_ids::IDC_HOST_ID_LABEL_FIRST, "Host ID:")
        .expect(controller_connections_ids::IDC_NAME_FIRST + 1, "")
        .expect(controller_connections_ids::IDC_NAME_FIRST + 1, "disabled")
        .expect(controller_connections_ids::IDC_HOST_ID_LABEL_FIRST + 1, "")
        .expect(controller_connections_ids::IDC_OS_FIRST + 7, "disabled")
        .expect(controller_connections_ids::IDC_NEXT, "disabled")
        .click(controller_connections_ids::IDC_PREVIOUS)
        .expect(controller_connections_ids::IDC_NAME_FIRST + 7, "HOST15")
        .expect(controller_connections_ids::IDC_HOST_ID_LABEL_FIRST + 7, "Host ID:")
        .expect(controller_connections_ids::IDC_ADAPTER_ID_LABEL_FIRST + 7, "Adapter ID:")
        .expect(controller_connections_ids::IDC_NAME_FIRST + 7, "enabled")
        // Deleting the only connection of the last page leaves two pages, the second shown.
        .click(controller_connections_ids::IDC_NEXT)
        .set(controller_connections_ids::IDC_NAME_FIRST, "")
        .apply()
        .expect(controller_connections_ids::IDC_NAME_FIRST, "HOST8")
        .expect(controller_connections_ids::IDC_NAME_FIRST + 7, "HOST15")
        .expect(controller_connections_ids::IDC_NEXT, "disabled")
        .expect(controller_connections_ids::IDC_PREVIOUS, "enabled")
        .cancel();
    user.box(ui::IDOK, "Do you really want to clear the entry for connection HOST16?");
    open();
    EXPECT_EQ(sent(), (std::vector<std::string>{"delete HOST16"}));
}

TEST_F(ControllerSheet, TheHundredAndThirtiethConnectionIsReachedAndChanged) {
    ASSERT_NO_FATAL_FAILURE(startWith(pairWithConnections(130)));
    auto& sheet = user.dialog(kSheet).page(4);
    // 130 connections make 16 full pages and one of two rows, so 16 clicks lead from the first
    // page to the 17th, which begins with HOST128.
    for (int page = 1; page < 17; ++page) sheet.click(controller_connections_ids::IDC_NEXT);
    sheet.expect(controller_connections_ids::IDC_NEXT, "disabled")
        .expect(controller_connections_ids::IDC_NAME_FIRST, "HOST128")
        .expect(controller_connections_ids::IDC_NAME_FIRST + 1, "HOST129")
        .expect(controller_connections_ids::IDC_NAME_FIRST + 2, "disabled");
    sheet.select(controller_connections_ids::IDC_OS_FIRST + 1, "SUN").ok();
    open();
    // Row 1 of the 17th page is 16 * 8 + 1 = 129: the change must go to that connection and not to
    // HOST1, which has the same row on the first page.
    EXPECT_EQ(sent(), (std::vector<std::string>{"set HOST129 operating_system = SUN"}));
    ASSERT_EQ(model().hostConnections.size(), 130u);
    EXPECT_EQ(model().hostConnections[129].Get("Host_Operating_System"), "SUN");
}

TEST_F(ControllerSheet, ASingleControllerLeavesEverySecondColumnEmptyAndHidden) {
    kxsim::Subsystem pair = settledPair();
    // Only the redundancy is changed; the rest of the pair stays as it was built. The sheet has to
    // leave column 2 empty on the strength of that setting.
    pair.redundancy = kxsim::Redundancy::Single;
    ASSERT_NO_FATAL_FAILURE(startWith(pair));
    user.dialog(kSheet)
        .expect(controller_general_ids::IDC_HEADING_2, "hidden")
        .expect(controller_general_ids::IDC_HEADING_LINE, "hidden")
        .expect(controller_general_ids::IDC_TYPE_2, "")
        .expect(controller_general_ids::IDC_FIRMWARE_2, "")
        .expect(controller_general_ids::IDC_TYPE_1, "KXR59")
        .page(1)
        .expect(controller_host_ports_ids::IDC_HEADING_2, "hidden")
        .expect(controller_host_ports_ids::IDC_HEADING_LINE, "hidden")
        .expect(controller_host_ports_ids::IDC_P1_PORT_ID_2, "")
        .expect(controller_host_ports_ids::IDC_P1_PORT_ID_1, "5000-1FE1-0001-3F01")
        .page(2)
        .expect(controller_cache_ids::IDC_HEADING_2, "hidden")
        .expect(controller_cache_ids::IDC_FLUSH_TIMER_2, "hidden")
        .expect(controller_cache_ids::IDC_MIRRORED, "hidden")
        .expect(controller_cache_ids::IDC_CACHE_SIZE_2, "")
        .page(5)
        .expect(controller_battery_ids::IDC_HEADING_1, "Top controller:")
        .expect(controller_battery_ids::IDC_CHARGE_LABEL_2, "hidden")
        .expect(controller_battery_ids::IDC_EXPIRATION_LABEL_2, "hidden")
        .expect(controller_battery_ids::IDC_WARNING_LABEL_2, "hidden")
        .expect(controller_battery_ids::IDC_CHARGE_1, "FULLY CHARGED")
        .expect(controller_battery_ids::IDC_CHARGE_2, "")
        .cancel();
    open();
}

TEST_F(ControllerSheet, Family59ShowsTheCommunicationsLunPageWhoseModeOutlivesTheSheet) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    ASSERT_NE(CAppletApp::Get(), nullptr);
    // Bit 0 of the view flags holds the page's choice, clear for fixed and set for floating. It
    // belongs to the application object, so it is cleared here to begin from a known state.
    CAppletApp::Get()->m_viewFlags &= ~1L;
    user.dialog(kSheet)
        .then([](ui::Dialog& d) {
            auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
            std::vector<std::string> tabs;
            for (int i = 0; i < sheet.pageCount(); ++i) tabs.push_back(sheet.page(i)->caption());
            EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Host Ports", "Cache", "Communications LUN", "Connections",
                                                      "Battery"}));
        })
        .set(controller_general_ids::IDC_ALLOCATION_CLASS, "2")
        .page(3)
        .expect(controller_comm_lun_ids::IDC_FIXED, "checked")
        .expect(controller_comm_lun_ids::IDC_STATE, "Zelt virtual lun enabled.")
        .click(controller_comm_lun_ids::IDC_FLOATING)
        .page(5)
        .apply()
        .cancel();
    open();
    EXPECT_EQ(CAppletApp::Get()->m_viewFlags & 1, 1);
    // General and Communications LUN shown: General sends.
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this allocation_class= 2"}));
    // A new sheet, yet it opens with Floating checked: the choice was kept in the application's
    // flags and is no part of the commands to the pair.
    user.dialog(kSheet)
        .page(3)
        .expect(controller_comm_lun_ids::IDC_FLOATING, "checked")
        .expect(controller_comm_lun_ids::IDC_FIXED, "unchecked")
        .cancel();
    open();

    // Another family has no such page: the Connections page comes fourth.
    model().ThisController()->Set("Controller_Family", "26");
    user.dialog(kSheet)
        .then([](ui::Dialog& d) {
            auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
            // ASSERT leaves only the callback, which is enough to keep page(3) from being read on
            // a sheet with too few pages.
            ASSERT_EQ(sheet.pageCount(), 5);
            EXPECT_EQ(sheet.page(3)->caption(), "Connections");
        })
        .cancel();
    open();
}

TEST_F(ControllerSheet, AControllerCellOpensTheSheetByDoubleClickAndThroughProperties) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    auto* view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    platform::viewctl::PhysicalViewControl* picture = view->PhysicalView();
    ASSERT_NE(picture, nullptr);
    // Queued before the click, because the double click itself opens the sheet.
    user.dialog(kSheet).expect(controller_general_ids::IDC_TYPE_1, "KXR59").cancel();
    ASSERT_TRUE(picture->userDoubleClick(platform::viewctl::kControllerCell2));
    // The right click opens a menu first, so its answer is queued ahead of the dialog. Either
    // controller's cell leads to the same sheet.
    user.menu(ID_CONTEXT_PROPERTIES);
    user.dialog(kSheet).expect(controller_general_ids::IDC_TYPE_1, "KXR59").cancel();
    ASSERT_TRUE(picture->userRightClick(platform::viewctl::kControllerCell1));
    EXPECT_EQ(ui::Transcript::of(ui::EffectKind::Dialog).size(), 2u);
}

TEST_F(ControllerSheet, F1OpensHelpContext113OnEveryPage) {
    ASSERT_NO_FATAL_FAILURE(startWith(settledPair()));
    auto& sheet = user.dialog(kSheet);
    for (int page = 0; page < 6; ++page) sheet.page(page).help();
    sheet.cancel();
    open();
    const auto help = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(help.size(), 6u);
    // The recorded help effect carries the context number in `b`.
    for (const auto& h : help) EXPECT_EQ(h.b, 113);
}

// Fixture for the sheet with an agent between applet and pair. This is the way on which a change
// needs the password and takes a lock.
class ControllerSheetThroughTorvel : public kxtest::ThroughTorvel {};

TEST_F(ControllerSheetThroughTorvel, TheFirstChangeAsksThePasswordOnceAndTheLockIsGivenBack) {
    ASSERT_NO_FATAL_FAILURE(startEmulatorWith(settledPair(), {"--restart-delay", "0"}));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << torvel->output();
    // Taken after the applet's start, so that the commands of its first scan do not count.
    std::size_t before = received().size();
    // Without the password a change marks nothing, and OK sends nothing.
    user.dialog(kSheet)
        .set(controller_general_ids::IDC_ALLOCATION_CLASS, "2")
        .expect(ui::ID_APPLY_NOW, "disabled")
        .ok();
    // Answers the password question that the first change brings up while the sheet is open. With
    // it cancelled, Apply stays disabled.
    user.dialog(IDD_SECURITY_CHECK).cancel();
    frame()->GetHelper().ShowControllerProperties();
    EXPECT_EQ(received().size(), before);
    EXPECT_TRUE(boxes().empty());

    before = received().size();
    user.dialog(kSheet)
        .set(controller_general_ids::IDC_TIME, "11:12:13")
        .set(controller_general_ids::IDC_ALLOCATION_CLASS, "2")
        .page(2)
        .set(controller_cache_ids::IDC_FLUSH_TIMER_1, "20")
        .ok();
    // A single answer is queued for three changes on two pages, so the password may be asked only
    // at the first of them.
    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password).ok();
    frame()->GetHelper().ShowControllerProperties();

    std::vector<std::string> after = received();
    after.erase(after.begin(), after.begin() + static_cast<long>(before));
    ASSERT_FALSE(after.empty());
    // On this route the month arrives in small letters, "17-dec-2026", where the direct tests see
    // "17-DEC-2026".
    EXPECT_EQ(after[0], "set this allocation_class= 2  time=17-dec-2026:11:12:13  cache_flush_timer= 20");
    // One "sho this" means that the pair was scanned once after the change.
    EXPECT_EQ(std::count(after.begin(), after.end(), "sho this"), 1);
    EXPECT_EQ(frame()->m_session->GetModel().ThisController()->Get("Controller_Cache_Timer"), "20");

    // The lock was given back.
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    // The applet goes first, so that the agent has no client left when it is stopped and its exit
    // code is checked.
    app.reset();
    EXPECT_EQ(torvel->stop(), 0);
}

}  // namespace
