// Expand unit and Create Snapshot from the main view against the emulated pair in a process of
// its own (kxsim), reached through the real host agent (torvel): the storage they make, the
// commands in their order, and what the subsystem shows afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/ascii_text.h"
#include "platform/ui/list_view.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/create_snapshot_ids.h"
#include "window/ui/ids/expand_unit_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/unit_storage_dialogs.h"

namespace ui = platform::ui;
using namespace kxwin;
namespace expand_ids = expand_unit_ids;
namespace snap_ids = create_snapshot_ids;

namespace {

// Opens the window program on a given subsystem with modify access already granted, so that a
// test's dialogs run without a password question in between. A test calls startWith first and stop
// last; each call of sent moves `mark` on, so it gives just what came in since the previous look.
class UnitStorageThroughTorvel : public kxtest::ThroughTorvel {
protected:
    void startWith(const kxsim::Subsystem& s) {
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(s));
        startAgent();
        ASSERT_TRUE(start({"-n", "localhost", "lab"})) << torvel->output();
        view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        // The answer must be queued before EnsureModifyAccess opens the Security Check.
        user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password).ok();
        ASSERT_EQ(frame()->m_session->EnsureModifyAccess(), 0);
        // Taken last, so that the commands of connecting and scanning don't count as the test's.
        mark = received().size();
    }
    void clickRow(const std::string& name) {
        ui::ListView& disks = view->VirtualDiskList();
        const int row = disks.findItem(name);
        ASSERT_GE(row, 0) << name;
        ASSERT_TRUE(disks.userClick(row));
    }
    // In gigabytes, or -1 when the unit can't be loaded; a comparison with the old capacity plus
    // the growth then fails.
    double unitCapacity(std::string name) {
        CSourceUnitInfo info;
        return info.Load(*frame(), name) ? info.m_capacity : -1;
    }
    std::vector<std::string> sent() { return changesSince(mark); }
    void stop() {
        // The client goes first, then the agent, then the pair the agent serves; both processes
        // must end with status 0.
        app.reset();
        EXPECT_EQ(torvel->stop(), 0);
        EXPECT_EQ(emulator->child->stop(), 0);
    }

    CAppletView* view = nullptr;
    std::size_t mark = 0;
};

std::vector<std::string> lowered(std::vector<std::string> v) {
    // The pair receives the commands in lower case, while the expectations are written with the
    // names as the lists show them.
    for (std::string& s : v) s = platform::asciiLowered(s);
    return v;
}

TEST_F(UnitStorageThroughTorvel, ExpandingAStripesetUnitMakesANewStripesetAndConcatenatesIt) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    // D1 is in the default pair's remote copy set RC1; without the sets its row reads D1 instead
    // of RcD1.
    s.associations.clear();
    s.remoteCopySets.clear();
    s.units[0].writeback = false;
    ASSERT_NO_FATAL_FAILURE(startWith(s));
    const double before = unitCapacity("D1");
    ASSERT_NO_FATAL_FAILURE(clickRow("D1"));
    ASSERT_TRUE(frame()->queryCommand(ID_EXPAND).enabled());
    user.dialog(IDD_EXPAND_UNIT)
        .expect(ui::IDOK, "disabled")
        .expect(expand_ids::IDC_REMOVE, "disabled")
        .expect(expand_ids::IDC_INFO,
                "You are expanding a unit based upon a stripe set.  You must choose at least 2 disks or an "
                "existing stripeset (if one exists).")
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.text(), "Expand unit D1");
            ASSERT_EQ(d.listBox(expand_ids::IDC_CURRENT).count(), 2);
            // Nine characters of name and the tab after them, so the whole disk name is compared.
            EXPECT_EQ(d.listBox(expand_ids::IDC_AVAILABLE).itemText(0).substr(0, 10), "DISK10200\t");
        })
        .click(expand_ids::IDC_ADD)
        .expect(ui::IDOK, "disabled")
        .expect(expand_ids::IDC_INFO, "You must choose at least 2 disks to expand a unit based upon a stripeset")
        .click(expand_ids::IDC_ADD)
        .expect(ui::IDOK, "enabled")
        .ok()
        .cancel();
    // Refusing the question leads back to the open dialog, which is why the script above goes on
    // with cancel after ok.
    user.box(ui::IDCANCEL, "Do you wish to proceed expanding this unit?");
    ASSERT_TRUE(view->doCommand(ID_EXPAND));
    EXPECT_TRUE(sent().empty());

    // The script picks no disk, so each Add takes the next in the list: DISK10200, then DISK20100.
    user.dialog(IDD_EXPAND_UNIT).click(expand_ids::IDC_ADD).click(expand_ids::IDC_ADD).ok();
    user.box(ui::IDOK, "Do you wish to proceed expanding this unit?");
    ASSERT_TRUE(view->doCommand(ID_EXPAND));
    // The new stripeset is made and initialized before it is joined. The concatset is first made
    // over S1, which D1 lies on, and then takes in DVGRPS0.
    EXPECT_EQ(sent(), lowered({"add stripeset DVGRPS0 DISK10200 DISK20100", "init DVGRPS0", "add concatset DVGRPC0 S1",
                               "set DVGRPC0 add = DVGRPS0"}));
    // A stripeset of an 18 GB and a 36 GB disk adds twice the smaller.
    EXPECT_NEAR(unitCapacity("D1"), before + 2 * 18.2, 0.1);
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    stop();
}

// A raidset unit takes a new raidset of three free disks, a unit on one disk takes one disk
// as it is; either is concatenated to what the unit lies on, and the unit grows.
TEST_F(UnitStorageThroughTorvel, ExpandingARaidsetOrASingleDiskUnitConcatenatesTheNewStorage) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.associations.clear();
    s.remoteCopySets.clear();
    // D3 holds all of R1: a partition cannot grow.
    for (kxsim::StorageSet& set : s.sets)
        if (set.name == "R1") set.partitions.clear();
    // D4 is the other partition of R1 and has to go with the partitions; D3 then gets partition 0,
    // the whole set.
    s.units.erase(std::remove_if(s.units.begin(), s.units.end(), [](const kxsim::Unit& u) { return u.name == "D4"; }),
                  s.units.end());
    for (kxsim::Unit& u : s.units)
        if (u.name == "D3") u.partition = 0;
    ASSERT_NO_FATAL_FAILURE(startWith(s));
    // Both cases run on one subsystem, and the second depends on the first: D3 uses up DISK10200,
    // DISK20100, DISK20200 and the name DVGRPC0, so D5 gets DISK50100 and DVGRPC1. A raidset of
    // three disks adds the room of two, 2 * 18.2 = 36.4 GB; the single disk adds its own 18.2 GB.
    struct Case {
        const char* unit;
        int disks;
        const char* before;
        const char* short_;  // one disk short of complete (none for a single disk)
        const char* after;
        std::vector<std::string> commands;
        double grows;  // gigabytes
    } cases[] = {
        {"D3", 3,
         "You are expanding a unit based upon a raid set.  You must choose at least 3 disks or an existing raidset "
         "(if one exists).",
         "You must choose at least 3 disks to expand a unit based upon a raidset",
         "You must choose at least 3 disks to expand a unit based upon a raidset",
         {"add raidset DVGRPR0 DISK10200 DISK20100 DISK20200", "init DVGRPR0", "add concatset DVGRPC0 R1",
          "set DVGRPC0 add = DVGRPR0"},
         2 * 18.2},
        {"D5", 1, "You are expanding a unit based upon a JBOD.  You may choose exactly one disk", nullptr,
         "You have selected a single device. This is the maximum number of devices you may add.",
         {"init DISK50100", "add concatset DVGRPC1 DISK30100", "set DVGRPC1 add = DISK50100"}, 18.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const double before = unitCapacity(c.unit);
        ASSERT_NO_FATAL_FAILURE(clickRow(c.unit));
        ASSERT_TRUE(frame()->queryCommand(ID_EXPAND).enabled());
        auto& script = user.dialog(IDD_EXPAND_UNIT).expect(expand_ids::IDC_INFO, c.before);
        // OK stays disabled until the last disk. For D3 this loop clicks Add twice and the click
        // below is the third; for D5 it doesn't run at all.
        for (int i = 1; i < c.disks; ++i) script.click(expand_ids::IDC_ADD).expect(ui::IDOK, "disabled");
        if (c.short_) script.expect(expand_ids::IDC_INFO, c.short_);
        script.click(expand_ids::IDC_ADD).expect(ui::IDOK, "enabled");
        if (c.disks == 1) script.expect(expand_ids::IDC_INFO, c.after).expect(expand_ids::IDC_ADD, "disabled");
        script.ok();
        user.box(ui::IDOK, "Do you wish to proceed expanding this unit?");
        ASSERT_TRUE(view->doCommand(ID_EXPAND));
        // sent moves `mark`, so each case is compared with its own commands alone.
        EXPECT_EQ(sent(), lowered(c.commands));
        EXPECT_NEAR(unitCapacity(c.unit), before + c.grows, 0.1);
    }
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    stop();
}

TEST_F(UnitStorageThroughTorvel, ASnapshotOfATenGigabyteUnitTakesThreeDisksAndAPortOfItsOwnSide) {
    // The free disks are those of 4, 4 and 9 GB alone.
    kxsim::Subsystem s = kxtest::snapshotReadyPair();
    s.devices.erase(std::remove_if(s.devices.begin(), s.devices.end(),
                                   [](const kxsim::Device& d) { return d.name == "DISK10200" || d.name == "DISK20200"; }),
                    s.devices.end());
    ASSERT_NO_FATAL_FAILURE(startWith(s));
    ASSERT_NO_FATAL_FAILURE(clickRow("D5"));
    ASSERT_TRUE(frame()->queryCommand(ID_CREATE_SNAPSHOT).enabled());
    // D5 lies on a 10 GB disk and the largest free disk holds 9 GB, so a single disk won't do.
    user.dialog(IDD_CREATE_SNAPSHOT)
        .expect(snap_ids::IDC_STRIPESET, "checked")
        .expect(snap_ids::IDC_JBOD, "disabled")
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.text(), "Create Snapshot for unit D5");
            EXPECT_EQ(d.listBox(snap_ids::IDC_AVAILABLE).count(), 3);
        })
        .click(snap_ids::IDC_ADD)
        .click(snap_ids::IDC_ADD)
        .then([](ui::Dialog& d) {
            auto& dlg = static_cast<CCreateSnapshotDlg&>(d);
            // Two disks give 2 * 4 = 8 GB, less than the 10 GB of D5.
            EXPECT_NEAR(dlg.m_selectedCapacity, 8.0, 0.01);
            EXPECT_EQ(dlg.IsSelectionSufficient(), 0);
        })
        .expect(snap_ids::IDC_ADD, "enabled")
        .click(snap_ids::IDC_ADD)
        .then([](ui::Dialog& d) {
            auto& dlg = static_cast<CCreateSnapshotDlg&>(d);
            // Each member counts with the size of the smallest: 3 * 4 = 12 GB, not 4 + 4 + 9 = 17,
            // and 12 covers D5's 10.
            EXPECT_NEAR(dlg.m_selectedCapacity, 12.0, 0.01);
            EXPECT_EQ(dlg.IsSelectionSufficient(), 1);
        })
        .expect(snap_ids::IDC_ADD, "disabled")
        .expect(ui::IDOK, "disabled")
        .set(snap_ids::IDC_LUN, "D105")
        .expect(ui::IDOK, "enabled")
        .ok()
        .set(snap_ids::IDC_LUN, "D6")
        .ok();
    // D105 brings this message, since D5 lies in D0 to D99. The dialog stays open and the script
    // goes on with D6, which is on D5's side.
    user.box(ui::IDOK, "on the same port.  That is, both LUN Id's must either be D0 to D99 or both must be D100 to D199");
    ASSERT_TRUE(view->doCommand(ID_CREATE_SNAPSHOT));
    // Just the accepted LUN reaches the pair, and the stripeset is initialized before the snapshot
    // unit names it.
    EXPECT_EQ(sent(), lowered({"add st DVGRPT0 DISK20100 DISK50100 DISK60100", "init DVGRPT0",
                               "add snapshot_unit D6 DVGRPT0 D5"}));
    // The list shows the snapshot's row with an s before the unit name.
    EXPECT_GE(view->VirtualDiskList().findItem("sD6"), 0);
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    stop();
}

}  // namespace
