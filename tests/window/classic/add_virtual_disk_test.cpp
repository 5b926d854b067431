// KxbWindow's Add Virtual Disk wizard and its run against the emulated KXB37 pair over the
// maintenance port (and through the small agent, which records the lock requests): the
// selection refusals and maxima, the capacity in decimal megabytes, the unit names, the
// options by level and family, and what Finish sends, the emulator holds and the rescanned
// model shows, read back from the commands the pair received.
#include <algorithm>
#include <functional>

#include "platform/base/ascii_text.h"
#include "platform/ui/list_view.h"
#include "tests/support/test_support.h"
#include "tests/window/classic/program_fixture.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "window/classic/classic_wizard.h"
#include "window/ui/applet_process.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/view_updater.h"

namespace ui = platform::ui;
using Step = ui::ScriptedUser::Step;
using O = classic::CAvdKXNOptions;
using namespace kxtest::wizard;

namespace {

// The refusal for a selection that mixes kinds. The table in the first test expects it when free
// space 3 of R1 and one device are chosen together for a raidset.
constexpr const char* kOnlyOne =
    "You must select only 1 Free/Unassigned Partition, Available Device Group, or only available devices";
constexpr int kCapacityEdit = kxwin::avd_capacity_ids::IDC_CAPACITY;
// The unit name as the last page repeats it, which is another control than O::kUnitName, where the
// name is typed.
constexpr int kConfirmUnitName = classic::avd_kxn_confirm_ids::IDC_UNIT_NAME;

// Plays the wizard from a script. A test first lays out the pair with startWith, then queues steps
// on wizard() and answers on user.box(), and only then calls run(), which opens the wizard and
// plays them. The results are read from three sides: the commands the pair received, the pair's
// snapshot, and the program's own model after its rescan.
class KxbWizard : public kxtest::KxbProgram {
protected:
    // The change is applied before the pair is made and the connection comes last, so the first
    // scan of the program already finds the test's disks and sets. A second call replaces the pair
    // and connects again.
    void startWith(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startSerial();
    }
    // Queues a script for the next dialog of this title and returns it for more steps. Nothing is
    // played until run() gives the command.
    Step& wizard() { return user.dialog("Add Virtual Disk"); }
    void run() {
        // The wizard runs inside this call, so every step and box answer must be queued before it.
        // A failed assertion here leaves run() only and the calling test goes on, which is why
        // tests check results such as lastBox() before they use them.
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
        // Steps or boxes still waiting mean that an expected dialog never came. They are printed
        // together with what was shown instead.
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    // Through page 4 with `name` as the unit, then Finish.
    static void finishAs(Step& step, const std::string& name) {
        // Pages count from 0, so the unit name is typed on page 3 and onPage(4) is the fifth and
        // last page. The check stops a refused name from passing unnoticed into Finish.
        step.set(O::kUnitName, name).next().then(onPage(4)).finish();
    }
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    // Asks the program's model and not the pair, so it holds only once the program has read the
    // new unit back. Tests pair it with a findUnit on the snapshot to cover both sides.
    bool modelHasUnit(const std::string& name) {
        return std::any_of(model().units.begin(), model().units.end(),
                           [&](const kxwin::CUnitRecord& u) { return u.Get("Unit_Name_Start") == name; });
    }
};

kxwin::CAvdCapacity& capacityPage(ui::Dialog& d) {
    // The cast is to a reference, so a page of another type throws std::bad_cast instead of giving
    // a null pointer.
    return dynamic_cast<kxwin::CAvdCapacity&>(*sheetOf(d).page(kxwin::kPageCapacity));
}

// The free space of a container, by its number in the available list.
std::function<void(ui::Dialog&)> chooseFreeSpaceNumbered(std::string name, std::string number) {
    // The texts are captured by value because the step is played later, in run(), when the
    // arguments of this function are gone.
    return [name, number](ui::Dialog& d) {
        ui::ListView& list = d.listView(kAvailable);
        int row = -1;
        // A row fits when its container, its kind and its number all agree, since one container
        // can list several free spaces and partitions. The search ends at the first fit, and row
        // stays -1 when there is none.
        for (int r = 0; r < list.itemCount() && row < 0; ++r)
            if (list.itemText(r, 0) == name && list.itemText(r, 2) == "(Free Space)" && list.itemText(r, 4) == number)
                row = r;
        // The assertion returns from this step before the click, so -1 is never used as a row.
        ASSERT_GE(row, 0) << "no free space " << number << " of " << name << "\n" << d.picture();
        EXPECT_TRUE(list.userClick(row));
    };
}

// ---------------------------------------------------------------- page 2

TEST_F(KxbWizard, SelectionRefusalsKeepPageTwoWithTheirTexts) {
    // Filled inside the change below and used by the cases afterwards. The count of 29 is one more
    // than the 28 devices a RAID 0+1 may take, the largest selection in the table.
    Texts disks;
    startWith([&](kxsim::Subsystem& s) { disks = addFreeDisks(s, 29, 100000); });
    struct Case {
        int level;
        int devices;
        bool freeSpace;
        std::string text;
        bool plainBox = false;  // no icon, the application's title
    };
    // The least is 2 devices for kRaid0 and kRaid10, 3 for kRaid35 and 1 for kRaid1 and kJbod. A
    // selection that is short names what is missing: kRaid35 with 1 device asks for 2 more, with 2
    // devices for 1 more. The last rows each go one over the limit: 15 for 14, 29 for 28 and 7 for
    // 6.
    const std::vector<Case> cases = {
        {kRaid0, 0, false, "You must make at least 2 device selections or 1 device group selection."},
        {kRaid1, 0, false, "You must make at least 1 device selection or 1 device group selection.", true},
        {kRaid10, 0, false, "You must make at least 2 device selections or 1 device group selection."},
        {kRaid35, 0, false, "You must make at least 3 device selections or 1 device group selection."},
        {kJbod, 0, false, "You must make 1 device selection or 1 device group selection."},
        {kRaid0, 1, false, "You must make at least 1 more device selection."},
        {kRaid10, 1, false, "You must make at least 1 more device selection."},
        {kRaid35, 1, false, "You must make at least 2 more device selections."},
        {kRaid35, 2, false, "You must make at least 1 more device selection."},
        {kRaid35, 1, true, kOnlyOne},
        {kJbod, 2, false, "You must make only 1 device selection."},
        {kRaid0, 15, false, "Your selections must be 14 or less devices."},
        {kRaid35, 15, false, "Your selections must be 14 or less devices."},
        {kRaid10, 29, false, "Your selections must be 28 or less devices."},
        {kRaid1, 7, false, "Your selections must be 6 or less devices."},
    };
    for (const Case& c : cases) {
        Step& step = wizard().click(c.level).next();
        // R1 has two partitions, so its free space carries the number 3. It is chosen ahead of the
        // device to make the mixed selection.
        if (c.freeSpace) step.then(chooseFreeSpaceNumbered("R1", "3"));
        // The first devices of the list are taken, none at all for a count of 0. After the refusal
        // the wizard must still be on page index 1, the selection page, and it is then cancelled
        // so that the next case starts from the same pair.
        step.then(choose(Texts(disks.begin(), disks.begin() + c.devices))).next().then(onPage(1)).cancel();
        user.box(ui::IDOK, c.text);
        run();
        ASSERT_TRUE(ui::Transcript::lastBox()) << c.text;
        const ui::Effect box = *ui::Transcript::lastBox();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.title, c.plainBox ? "Applet" : kDevicesCaption) << c.text;
        // The mask 0xF0 keeps the icon bits of the box style, so the buttons play no part in the
        // comparison. A result of 0 means a box without an icon.
        EXPECT_EQ(box.style & 0xF0u, c.plainBox ? 0u : unsigned{ui::MB_ICONWARNING}) << c.text;
        EXPECT_TRUE(changesSent().empty()) << c.text;
    }
    // At the limits the selections pass.
    for (auto [level, count] : {std::pair{kRaid0, 14}, {kRaid10, 28}, {kRaid1, 6}}) {
        // Exactly 14, 28 and 6 devices must lead on to page index 2. With the refusals of 15, 29
        // and 7 above, this fixes each limit from both sides.
        wizard().click(level).next().then(choose(Texts(disks.begin(), disks.begin() + count))).next().then(onPage(2)).cancel();
        run();
    }
}

TEST_F(KxbWizard, TheMaximumFollowsTheLevelAndTheSmallestRow) {
    startWith([](kxsim::Subsystem& s) {
        kxsim::Blocks sizes[] = {1000, 2000, 3000, 1000, 1000, 1000, 1000};
        // The seven disks go to ports 1 to 6 with second number 2, and the last one wraps round: i
        // = 6 gives port 1 and second number 3. That is diskName(1, 3), with 1000 blocks.
        for (int i = 0; i < 7; ++i) s.devices.push_back(disk(1 + i % 6, 2 + i / 6, sizes[i]));
        // A raidset without a unit of three disks of 5,000 blocks: 10,000 blocks.
        for (int port = 1; port <= 3; ++port) s.devices.push_back(disk(port, 4, 5000));
        s.sortDevices();
        kxsim::StorageSet group = kxsim::makeSet("RG", "raidset", {diskName(1, 4), diskName(2, 4), diskName(3, 4)});
        group.initialized = true;
        s.sets.push_back(group);
    });
    // These three hold 1000, 2000 and 3000 blocks, so the first one sets the limit. The four in
    // the next list hold 1000 blocks each.
    const Texts three = {diskName(1, 2), diskName(2, 2), diskName(3, 2)};
    const Texts equal = {diskName(4, 2), diskName(5, 2), diskName(6, 2), diskName(1, 3)};
    struct Case {
        int level;
        Texts rows;
        std::string blocks, megabytes;
    };
    // The smallest disk counts for every member: of 1000, 2000 and 3000 blocks a raidset offers (3
    // - 1) x 1000 = 2000, a stripeset 3 x 1000 = 3000 and a mirrorset 1000. A block is 512 bytes
    // and a megabyte 1,000,000, so 3000 blocks are 1,536,000 bytes, shown as 1.54. RAID 0+1 is
    // offered 2000 blocks for two, three and four equal disks alike. The existing group RG brings
    // its own 10,000 blocks.
    for (const Case& c : {Case{kRaid35, three, "2000", "1.02"}, Case{kRaid0, three, "3000", "1.54"},
                          Case{kRaid1, three, "1000", "0.51"}, Case{kRaid10, Texts(equal.begin(), equal.begin() + 2), "2000", "1.02"},
                          Case{kRaid10, Texts(equal.begin(), equal.begin() + 3), "2000", "1.02"},
                          Case{kRaid10, equal, "2000", "1.02"}, Case{kRaid35, {"RG"}, "10000", "5.12"}}) {
        wizard()
            .click(c.level)
            .next()
            .then(choose(c.rows))
            .next()
            .then(onPage(2))
            .then([c](ui::Dialog& d) { EXPECT_EQ(capacityPage(d).m_maximumBlocks, c.blocks); })
            .expect(kxwin::avd_capacity_ids::IDC_MAXIMUM, c.megabytes)
            .expect(kCapacityEdit, c.megabytes)
            .cancel();
        run();
    }
}

TEST_F(KxbWizard, MegabytesAreDecimalAndOneIsTheLeast) {
    startWith();
    struct Case {
        std::string typed, blocks, refusal;
    };
    // Typed megabytes become blocks of 512 bytes, rounded to the nearest: 1 gives 1953.125 and so
    // 1953, 0.5 gives 976.56 and so 977, 2.5 gives 4882.8 and so 4883. The 0.5 is converted as
    // soon as it is typed, so its 977 blocks can be read before Next refuses it.
    for (const Case& c : {Case{"1", "1953", ""}, Case{"0.5", "977", "Capacity must be greater or equal to 1MB."},
                          Case{"2.5", "4883", ""}}) {
        Step& step = wizard()
                         .click(kRaid0)
                         .next()
                         .then(choose({"DISK50100", "DISK60100"}))
                         .next()
                         .set(kCapacityEdit, c.typed)
                         .then([c](ui::Dialog& d) { EXPECT_EQ(capacityPage(d).m_chosenBlocks, c.blocks) << c.typed; })
                         .next()
                         .then(onPage(c.refusal.empty() ? 3 : 2));
        // Cancelled from either page, the next one after an accepted value or the same one after a
        // refusal, so no case leaves a unit behind.
        step.cancel();
        if (!c.refusal.empty()) user.box(ui::IDOK, c.refusal);
        run();
        if (!c.refusal.empty()) {
            ASSERT_TRUE(ui::Transcript::lastBox());
            EXPECT_EQ(ui::Transcript::lastBox()->title, "Add Virtual Disk Capacity");
        }
    }
}

// ---------------------------------------------------------------- page 4

TEST_F(KxbWizard, UnitNamesD0ToD4094PassAndOthersAreRefused) {
    startWith([](kxsim::Subsystem& s) {
        // The default subsystem has a unit D0, which would make the first two names a conflict.
        // Its unit D10 stays and serves the conflict case.
        std::erase_if(s.units, [](const kxsim::Unit& u) { return u.name == "D0"; });
    });
    const std::string invalid =
        "Invalid Name has been entered for virtual disk.  Please enter a valid Name(i.e..D0-D4094.";
    const std::string conflict = "Conflicting Name has been entered for virtual disk.  Please enter a Name that "
                                 "does not conflict with existing units.";
    struct Case {
        std::string typed, refusal;
    };
    // The range is tried at both ends, with D4095 one too high. D00 shows that a leading zero is
    // refused. The letter may be small, as in d0, and the conflict check ignores letter case too:
    // d10 collides with D10. D0 and d0 can both pass because each run is cancelled and makes no
    // unit.
    for (const Case& c : {Case{"D0", ""}, Case{"d0", ""}, Case{"D4094", ""}, Case{"D00", invalid},
                          Case{"D4095", invalid}, Case{"X1", invalid}, Case{"D-1", invalid}, Case{"", invalid},
                          Case{"d10", conflict}}) {
        Step& step = wizard().click(kJbod).next().then(choose({"DISK50100"})).next().next();
        step.set(O::kUnitName, c.typed).next().then(onPage(c.refusal.empty() ? 4 : 3));
        // The last page repeats the name as typed, so d0 stays in small letters.
        if (c.refusal.empty()) step.expect(kConfirmUnitName, c.typed);
        step.cancel();
        if (!c.refusal.empty()) user.box(ui::IDOK, c.refusal);
        run();
        if (!c.refusal.empty()) {
            ASSERT_TRUE(ui::Transcript::lastBox()) << c.typed;
            EXPECT_EQ(ui::Transcript::lastBox()->title, O::kCaption) << c.typed;
        }
        EXPECT_TRUE(changesSent().empty()) << c.typed;
    }
}

// ---------------------------------------------------------------- Finish

TEST_F(KxbWizard, FinishMakesTheSetAndUnitInTheEmulatorAndTheRescannedModel) {
    startWith();
    Step& step = wizard().click(kRaid0).next().then(choose({"DISK50100", "DISK60100"})).next().next();
    finishAs(step, "D20");
    run();
    // The whole list is compared, so the order counts as well: the set must exist before it can be
    // initialized, and be there before a unit can use it. DEFAULT, WRITEBACK and 32 are what the
    // options page holds when nothing is changed. The blank after the last member belongs to the
    // command.
    EXPECT_EQ(changesSent(), (Texts{"add stripeset DvGrpS0 DISK50100 DISK60100 ",
                                    "initialize DvGrpS0 chunksize=DEFAULT NOSAVE_CONFIGURATION",
                                    "add unit D20 DvGrpS0 WRITEBACK max=32", "set D20 norun", "set D20 run"}));
    const kxsim::Subsystem after = pair->snapshot();
    ASSERT_NE(after.findUnit("D20"), nullptr);
    // The names are compared without regard to letter case, as what matters is which set the unit
    // uses and not how its name is written.
    EXPECT_TRUE(platform::iequals(after.findUnit("D20")->uses, "DvGrpS0"));
    ASSERT_NE(after.findSet("DvGrpS0"), nullptr);
    EXPECT_EQ(after.findSet("DvGrpS0")->members, (Texts{"DISK50100", "DISK60100"}));
    // From here on the program's own view is checked. The unit and the set are there only if the
    // program scanned the pair again after Finish.
    EXPECT_TRUE(modelHasUnit("D20"));
    EXPECT_GE(frame()->GetHelper().FindSet("DvGrpS0"), 0);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// A new set takes the level's prefix with the first number no set has, in any letter case.
TEST_F(KxbWizard, ANewSetTakesTheFirstFreeNameOfItsPrefix) {
    Texts disks;
    startWith([&](kxsim::Subsystem& s) {
        // Nine disks for three sets of three: two sets are made here and the last three disks are
        // left for the wizard.
        disks = addFreeDisks(s, 9, 10000);
        // Numbers 0 and 1 are taken, the second by a name in small letters. A search that minded
        // letter case would take dvgrpr1 for another name and offer DvGrpR1, so only DvGrpR2 is
        // right.
        for (const char* name : {"DvGrpR0", "dvgrpr1"}) {
            kxsim::StorageSet set = kxsim::makeSet(name, "raidset", {disks[0], disks[1], disks[2]});
            // Members of the two sets are struck from the list, so that it ends up with only the
            // free disks chosen below.
            disks.erase(disks.begin(), disks.begin() + 3);
            set.initialized = true;
            s.sets.push_back(set);
        }
    });
    Step& step = wizard().click(kRaid35).next().then(choose(disks)).next().next();
    finishAs(step, "D20");
    run();
    const Texts sent = changesSent();
    ASSERT_FALSE(sent.empty());
    // A search from position 0 that must match there is a test for the beginning of the text. The
    // members that follow are left open.
    EXPECT_EQ(sent[0].rfind("add raidset DvGrpR2 ", 0), 0u) << ::testing::PrintToString(sent);
    EXPECT_NE(pair->snapshot().findSet("DvGrpR2"), nullptr);
}

// Over the drive letter of a unit the pair presents, by automation.
TEST_F(KxbWizard, FinishOverADriveLetterReachesThePair) {
    // The drive letter has to exist before the manager runs and is asked to open it, so this test
    // sets up its own connection in place of startWith.
    const std::string drive = attachDriveLetter();
    runManager();
    ASSERT_NE(automate(1, drive, "", "Tessaly for E:, Direct SCSI"), nullptr);
    pump();
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    // Makes sure the session really goes over the drive, since the checks after Finish would hold
    // for a serial connection too.
    ASSERT_EQ(frame()->m_session->GetType(), kxwin::ConnectionType::Scsi);
    // Drops what connecting has sent, so that the first change found below is the wizard's own.
    pair->clearCommands();
    Step& step = wizard().click(kRaid1).next().then(choose({"DISK50100", "DISK60100"})).next().next();
    finishAs(step, "D20");
    run();
    const Texts sent = changesSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].rfind("add mirrorset DvGrpM0 DISK50100 DISK60100", 0), 0u) << ::testing::PrintToString(sent);
    const kxsim::Subsystem state = pair->snapshot();
    const kxsim::Unit* unit = state.findUnit("D20");
    ASSERT_NE(unit, nullptr) << ::testing::PrintToString(sent);
    EXPECT_TRUE(platform::iequals(unit->uses, "DvGrpM0"));
    EXPECT_TRUE(modelHasUnit("D20"));
}

// The free space after R1's two partitions is its partition 3: only the partition and the unit
// are made, also when a device moved in after it and out again had emptied the choice.
TEST_F(KxbWizard, AFreeSpaceRowOfAPartitionedRaidsetMakesOnlyThePartitionAndTheUnit) {
    // Both passes must send the same two commands. The second one goes through a selection that
    // changed and came back to the free space alone.
    for (bool deviceInAndOut : {false, true}) {
        startWith();
        Step& step = wizard().click(kRaid35).next().then(chooseFreeSpaceNumbered("R1", "3"));
        if (deviceInAndOut)
            step.then(choose({"DISK50100"})).then([](ui::Dialog& d) {
                // A click in the selected list moves the device back. The one row that remains is
                // the free space, which must still count as the choice when Next is pressed.
                ui::ListView& selected = d.listView(kSelected);
                const int row = selected.findItem("DISK50100");
                ASSERT_GE(row, 0);
                EXPECT_TRUE(selected.userClick(row));
                EXPECT_EQ(selected.itemCount(), 1);
            });
        step.next().then(onPage(2)).next();
        finishAs(step, "D20");
        run();
        const Texts sent = changesSent();
        ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(sent);
        // R1 holds twice 8,377,528 blocks and its two partitions take 8,000,000 of them, so
        // 16,755,056 - 8,000,000 = 8,755,056 blocks are left, and the partition takes them all.
        EXPECT_EQ(sent[0], "create_partition R1 blocks=" + std::to_string(2 * 8377528 - 8000000));
        // The number 3 follows the two partitions R1 already has. With exactly two commands sent,
        // the existing set is neither added nor initialized again, which would endanger the units
        // on its partitions.
        EXPECT_EQ(sent[1], "add unit D20 R1 partition=3 WRITEBACK max=32");
        const kxsim::Subsystem state = pair->snapshot();
        const kxsim::Unit* unit = state.findUnit("D20");
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->uses, "R1");
        EXPECT_EQ(unit->partition, 3);
        EXPECT_EQ(pair->snapshot().findSet("R1")->partitions.size(), 3u);
        // Ends the program of this pass before startWith makes another pair and connects anew.
        app.reset();
    }
}

// A group chosen in one run leaves nothing that makes the devices of the next pass for it.
TEST_F(KxbWizard, AGroupInOneRunAndDevicesInTheNextEachGetTheirOwnCommands) {
    // Makes a group without a unit, so that it stands in the available list as a whole and can be
    // chosen in place of devices.
    startWith([](kxsim::Subsystem& s) {
        s.devices.push_back(disk(1, 2, 100000));
        s.devices.push_back(disk(2, 2, 100000));
        s.sortDevices();
        kxsim::StorageSet g = kxsim::makeSet("SG", "stripeset", {diskName(1, 2), diskName(2, 2)});
        g.initialized = true;
        s.sets.push_back(g);
    });
    // The group is taken whole: its capacity cannot be typed.
    Step& first = wizard()
                      .click(kRaid0)
                      .next()
                      .then(choose({"SG"}, "(Available)"))
                      .next()
                      .then([](ui::Dialog& d) {
                          EXPECT_TRUE(d.edit(kCapacityEdit).readOnly());
                          // Two members of 100,000 blocks each give a stripeset of 200,000.
                          EXPECT_EQ(capacityPage(d).m_maximumBlocks, "200000");
                      })
                      .next();
    finishAs(first, "D20");
    run();
    // No set is added or initialized and no partition is created, because the group exists and is
    // taken whole. Only the unit is made, stopped and started.
    EXPECT_EQ(changesSent(), (Texts{"add unit D20 SG WRITEBACK max=32", "set D20 norun", "set D20 run"}));
    // The second run is judged by its own commands, and its first one must be the adding of a set.
    pair->clearCommands();

    // The program is not started again between the runs, so whatever the first left in it is still
    // there. The capacity field, which was locked for the group, must accept typing again.
    Step& second = wizard()
                       .click(kRaid0)
                       .next()
                       .then(choose({"DISK50100", "DISK60100"}))
                       .next()
                       .then([](ui::Dialog& d) { EXPECT_FALSE(d.edit(kCapacityEdit).readOnly()); })
                       .next();
    finishAs(second, "D21");
    run();
    const Texts sent = changesSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "add stripeset DvGrpS0 DISK50100 DISK60100 ");
    ASSERT_NE(pair->snapshot().findUnit("D21"), nullptr);
    EXPECT_TRUE(platform::iequals(pair->snapshot().findUnit("D21")->uses, "DvGrpS0"));
}

// RAID 0+1 over three disks of 10,000 blocks offers (3 + 1) x 10,000 / 2 blocks, but its full
// capacity at Finish is 3 x 10,000 / 2: what is offered and 16,000 blocks make no partition,
// 14,000 blocks make partition 1 of the new set.
TEST_F(KxbWizard, ARaid10OverAnOddCountMakesWhatItOffered) {
    // Nine disks, as each of the three cases uses up three of them.
    Texts disks;
    startWith([&](kxsim::Subsystem& s) { disks = addFreeDisks(s, 9, 10000); });
    struct Case {
        std::string megabytes, unit;
        kxsim::Blocks partition;  // 0: none
    };
    int at = 0;
    // In blocks of 512 bytes, 10.24 MB are 20,000, 8.192 MB are 16,000 and 7.168 MB are 14,000.
    // Measured against the 15,000 blocks counted at Finish, only the last is smaller and needs a
    // partition. The other two take the whole set.
    for (const Case& c : {Case{"10.24", "D20", 0}, Case{"8.192", "D21", 0}, Case{"7.168", "D22", 14000}}) {
        const Texts three(disks.begin() + at, disks.begin() + at + 3);
        // Moves on to the next three disks, because the ones just used are members of a set from
        // now on.
        at += 3;
        Step& step = wizard()
                         .click(kRaid10)
                         .next()
                         .then(choose(three))
                         .next()
                         .expect(kxwin::avd_capacity_ids::IDC_MAXIMUM, "10.24")
                         .set(kCapacityEdit, c.megabytes)
                         .next();
        finishAs(step, c.unit);
        run();
        const Texts sent = changesSent();
        // Cleared in each pass, or the create_partition of one case could be found again in
        // another.
        pair->clearCommands();
        const bool partitioned = std::any_of(sent.begin(), sent.end(), [&](const std::string& t) {
            return t.rfind("create_partition", 0) == 0;
        });
        EXPECT_EQ(partitioned, c.partition != 0) << ::testing::PrintToString(sent);
        const kxsim::Subsystem after = pair->snapshot();
        const kxsim::Unit* unit = after.findUnit(c.unit);
        ASSERT_NE(unit, nullptr) << ::testing::PrintToString(sent);
        // A unit over a whole set carries partition 0, and a unit on the first partition of its
        // set carries 1.
        EXPECT_EQ(unit->partition, c.partition ? 1 : 0);
        if (c.partition) {
            const kxsim::StorageSet* set = after.findSet(unit->uses);
            ASSERT_NE(set, nullptr);
            ASSERT_EQ(set->partitions.size(), 1u);
            EXPECT_EQ(set->partitions[0].blocks, c.partition);
        }
    }
}

// A second raidset with free space ahead of and after its partition 1 (the listing gives the
// numbered partition first): its free spaces count on from its own partition, and choosing
// the one ahead makes only a partition and a unit, R2's partition 1 and its unit kept.
TEST_F(KxbWizard, FreeSpaceOfASecondSetCountsInItsOwnSetAndNeverRemakesTheSet) {
    startWith([](kxsim::Subsystem& s) {
        Texts members;
        for (int port = 1; port <= 3; ++port) {
            // Three disks of 3,000,000 blocks give a raidset of (3 - 1) x 3,000,000 = 6,000,000
            // blocks.
            s.devices.push_back(disk(port, 2, 3000000));
            members.push_back(diskName(port, 2));
        }
        s.sortDevices();
        kxsim::StorageSet r2 = kxsim::makeSet("R2", "raidset", members);
        r2.initialized = true;
        // A partition is given as number, blocks and start. This one takes blocks 2,000,000 to
        // 3,000,000, which leaves 2,000,000 free ahead of it and 3,000,000 after it.
        r2.partitions = {{1, 1000000, 2000000}};
        s.sets.push_back(r2);
        // Partition 1 gets a unit of its own, so the end of the test can show that the
        // neighbouring free space was used without touching it.
        kxsim::Unit u;
        u.name = "D30";
        u.uses = "R2";
        u.partition = 1;
        s.units.push_back(u);
    });
    Step& step = wizard()
                     .click(kRaid35)
                     .next()
                     .then([](ui::Dialog& d) {
                         ui::ListView& list = d.listView(kAvailable);
                         Texts offered;
                         for (int r = 0; r < list.itemCount(); ++r)
                             if (list.itemText(r, 2) == "(Free Space)")
                                 offered.push_back(list.itemText(r, 0) + "/" + list.itemText(r, 4) + "/" +
                                                   list.itemText(r, 6));
                         // Sorted because the test is about the numbers and sizes offered, not
                         // about the order of the rows.
                         std::sort(offered.begin(), offered.end());
                         // Each text is container, number and blocks. R2 counts on from its own
                         // partition 1 to 2 and 3, although R1 ahead of it has already used the
                         // numbers up to 3.
                         EXPECT_EQ(offered, (Texts{"R1/3/8755056", "R2/2/2000000", "R2/3/3000000"}));
                     })
                     .then(chooseFreeSpace("R2", "2000000", "2"))
                     .next()
                     .next();
    finishAs(step, "D20");
    run();
    const Texts sent = changesSent();
    ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0], "create_partition R2 blocks=2000000");
    // The partition number is left open here. The unit is followed to its partition in the
    // snapshot below instead, and the size found there shows that the right space was taken.
    EXPECT_EQ(sent[1].rfind("add unit D20 R2 partition=", 0), 0u) << sent[1];
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::StorageSet* r2 = after.findSet("R2");
    ASSERT_NE(r2, nullptr);
    // Two partitions, the old and the new one. A set made again would have lost the first.
    ASSERT_EQ(r2->partitions.size(), 2u);
    ASSERT_NE(after.findUnit("D30"), nullptr);
    EXPECT_EQ(after.findUnit("D30")->partition, 1);
    const kxsim::Unit* unit = after.findUnit("D20");
    ASSERT_NE(unit, nullptr);
    const auto made = std::find_if(r2->partitions.begin(), r2->partitions.end(),
                                   [&](const kxsim::Partition& p) { return p.number == unit->partition; });
    ASSERT_NE(made, r2->partitions.end());
    EXPECT_EQ(made->blocks, 2000000);
}

// Free space is offered in the first 4 entries of a container below the family "48" and in
// the first 8 from it on; unassigned partitions wherever they stand.
TEST_F(KxbWizard, FreeSpaceOnlyInTheFamilysPartitionSlots) {
    for (bool family48 : {false, true}) {
        startWith([family48](kxsim::Subsystem& s) {
            if (family48) makeFamily48(s);
            Texts members;
            for (int port = 1; port <= 3; ++port) {
                s.devices.push_back(disk(port, 2, 1000000));
                members.push_back(diskName(port, 2));
            }
            s.sortDevices();
            kxsim::StorageSet r3 = kxsim::makeSet("R3", "raidset", members);
            r3.initialized = true;
            // Five partitions of 100,000 blocks stand end to end from block 0. The remaining
            // 1,900,000 of 2,000,000 blocks less the other four form the sixth entry, which lies
            // beyond the first 4 and within the first 8.
            for (int p = 0; p < 5; ++p) r3.partitions.push_back({p + 1, 100000, p * 100000});
            s.sets.push_back(r3);
        });
        // Confirms that the program has read the family from the pair, since the offer below
        // depends on it.
        ASSERT_EQ(model().ThisController()->Get("Controller_Family"), family48 ? "48" : "26");
        wizard()
            .click(kRaid35)
            .next()
            .then([family48](ui::Dialog& d) {
                ui::ListView& list = d.listView(kAvailable);
                Texts rows;
                for (int r = 0; r < list.itemCount(); ++r)
                    if (list.itemText(r, 0) == "R3") rows.push_back(list.itemText(r, 2) + " " + list.itemText(r, 4));
                std::sort(rows.begin(), rows.end());
                Texts expected = {"(Unassigned) 1", "(Unassigned) 2", "(Unassigned) 3", "(Unassigned) 4",
                                  "(Unassigned) 5"};
                // Put in front because the rows are sorted as text, and "(Free Space)" comes
                // before "(Unassigned)".
                if (family48) expected.insert(expected.begin(), "(Free Space) 6");
                EXPECT_EQ(rows, expected) << (family48 ? "48" : "26");
            })
            .cancel();
        run();
        app.reset();
    }
}

// A device group of no capacity (its members hold none) is not offered; one with its size is.
TEST_F(KxbWizard, AGroupWithoutASizeIsNotOffered) {
    startWith([](kxsim::Subsystem& s) {
        // The disks at ports 1 and 2 have a size, those at ports 3 and 4 have none. Each pair
        // becomes one of the two groups.
        for (int port = 1; port <= 4; ++port) s.devices.push_back(disk(port, 2, port <= 2 ? 100000 : 0));
        s.sortDevices();
        kxsim::StorageSet sized = kxsim::makeSet("SG", "stripeset", {diskName(1, 2), diskName(2, 2)});
        sized.initialized = true;
        kxsim::StorageSet unsized = kxsim::makeSet("SZ", "stripeset", {diskName(3, 2), diskName(4, 2)});
        unsized.initialized = true;
        s.sets.push_back(sized);
        s.sets.push_back(unsized);
    });
    // The group must be in the model with its zero size. Otherwise it could be missing from the
    // list just because it was not read, and the test would prove nothing.
    const int sz = frame()->GetHelper().FindSet("SZ");
    ASSERT_GE(sz, 0);
    EXPECT_EQ(kxwin::CViewUpdater::FormatCapacity(model().storageSets[static_cast<std::size_t>(sz)].Get("Set_Size")),
              "0.00 Bytes");
    wizard()
        .click(kRaid0)
        .next()
        .then([](ui::Dialog& d) {
            ui::ListView& list = d.listView(kAvailable);
            EXPECT_GE(list.findItem("SG"), 0) << d.picture();
            // A negative row means that the list has no such item.
            EXPECT_LT(list.findItem("SZ"), 0) << d.picture();
        })
        .cancel();
    run();
}

// ---------------------------------------------------------------- page 4 by level and family

TEST_F(KxbWizard, TheOptionsPageOffersTheLevelsSwitchesWithTheirDefaults) {
    startWith();
    struct Case {
        int level;
        Texts rows;
        std::string strip, policy, readSource, reconstruct, copy;
        bool stripOn, policyOn, readSourceOn, reconstructOn, copyOn, saveOn;
    };
    const Texts two = {"DISK50100", "DISK60100"};
    // In these cases a switch shows a default exactly where it is enabled and is blank where it is
    // not. Reconstruct stays blank and disabled throughout, as none of the four levels makes a
    // raidset, while saving the configuration is offered for all of them.
    const std::vector<Case> cases = {
        {kRaid0, two, "DEFAULT", "", "", "", "", true, false, false, false, false, true},
        {kRaid1, two, "", "BEST_PERFORMANCE", "LEAST_BUSY", "", "NORMAL", false, true, true, false, true, true},
        {kRaid10, two, "DEFAULT", "BEST_PERFORMANCE", "LEAST_BUSY", "", "NORMAL", true, true, true, false, true, true},
        {kJbod, {"DISK50100"}, "", "", "", "", "", false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        wizard()
            .click(c.level)
            .next()
            .then(choose(c.rows))
            .next()
            .next()
            .then(onPage(3))
            .expect(O::kStripSize, c.strip)
            .expect(O::kPolicy, c.policy)
            .expect(O::kReadSource, c.readSource)
            .expect(O::kReconstruct, c.reconstruct)
            .expect(O::kCopySpeed, c.copy)
            .expect(O::kMaxTransfer, "32")
            .expect(O::kWriteback, "checked")
            .expect(O::kAccessId, "")
            .then([c](ui::Dialog& d) {
                // The access ID is disabled in every case, because the default pair is of the
                // family "26" and the field is offered from "48" on.
                const std::pair<int, bool> enabled[] = {{O::kStripSize, c.stripOn},     {O::kPolicy, c.policyOn},
                                                        {O::kReadSource, c.readSourceOn}, {O::kReconstruct, c.reconstructOn},
                                                        {O::kCopySpeed, c.copyOn},      {O::kSaveConfiguration, c.saveOn},
                                                        {O::kAccessId, false}};
                for (const auto& [id, on] : enabled) EXPECT_EQ(d.findControl(id)->isEnabled(), on) << c.level << " " << id;
            })
            .cancel();
        run();
    }
    // The free space of a raidset keeps its set: no switch is offered, none is shown on page 5.
    Step& step = wizard()
                     .click(kRaid35)
                     .next()
                     .then(chooseFreeSpaceNumbered("R1", "3"))
                     .next()
                     .next()
                     .then([](ui::Dialog& d) {
                         for (int id : {O::kStripSize, O::kPolicy, O::kReadSource, O::kReconstruct, O::kCopySpeed,
                                        O::kSaveConfiguration})
                             EXPECT_FALSE(d.findControl(id)->isEnabled()) << id;
                     })
                     .set(O::kUnitName, "D20")
                     .next()
                     .then(onPage(4))
                     .expect(classic::avd_kxn_confirm_ids::IDC_SAVE_CONFIGURATION, "")
                     .then([](ui::Dialog& d) {
                         using namespace classic::avd_kxn_confirm_ids;
                         // Settings that do not apply are hidden on the last page together with
                         // the strip size label, and not merely left empty.
                         for (int id : {IDC_STRIP_SIZE, IDC_STRIP_SIZE_LABEL, IDC_REPLACEMENT_POLICY,
                                        IDC_RECONSTRUCTION_RATE, IDC_COPY_SPEED, IDC_READ_SOURCE})
                             EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
                     });
    step.cancel();
    run();
    EXPECT_TRUE(changesSent().empty());
}

TEST_F(KxbWizard, TheOptionsChecksRefuseWhatTheControllerCannotTake) {
    startWith([](kxsim::Subsystem& s) {
        // One more disk, because the raidset cases need three devices to get past page 2.
        s.devices.push_back(disk(1, 2));
        s.sortDevices();
    });
    struct Case {
        int level;
        std::function<void(Step&)> edit;
        std::string refusal;
    };
    // Makes the edit of a case: a function that adds one typed value to the script it is given.
    // The number and the text are copied into it, as it is called only later in the loop.
    const auto set = [](int id, std::string text) { return [id, text](Step& s) { s.set(id, text); }; };
    const std::string strip32768 = "The strip size must be between 16 and 32768 inclusive.";
    const std::string transfer = "The Maximum Cached Transfer Size must be between 1 and 1024 inclusive.";
    // The strip size is tried on both sides of its range, 15 and 32769 refused and 32768 taken,
    // with 1024 as the upper end for a raidset. The transfer size passes at 1 and 1024 and fails
    // at 0 and 1025. Words such as default and best_fit are taken in small letters.
    const std::vector<Case> cases = {
        {kRaid0, set(O::kStripSize, "default"), ""},
        {kRaid0, set(O::kStripSize, "15"), strip32768},
        {kRaid0, set(O::kStripSize, "32769"), strip32768},
        {kRaid0, set(O::kStripSize, "32768"), ""},
        {kRaid0, set(O::kStripSize, ""), "Please make an entry into the Strip Size edit box."},
        {kRaid35, set(O::kStripSize, "1025"), "The strip size must be between 16 and 1024 inclusive."},
        {kRaid35, set(O::kReconstruct, "SLOW"), "Please select an entry for the Reconstruct Speed edit box."},
        {kRaid1, set(O::kCopySpeed, ""), "Please select an entry for the Copy Speed edit box."},
        {kRaid1, set(O::kReadSource, "x"), "Please select an entry for the Read Source edit box."},
        {kRaid1, set(O::kPolicy, "best_fit"), ""},
        {kRaid0, set(O::kMaxTransfer, "0"), transfer},
        {kRaid0, set(O::kMaxTransfer, "1025"), transfer},
        {kRaid0, set(O::kMaxTransfer, ""), transfer},
        {kRaid0, set(O::kMaxTransfer, "1024"), ""},
        {kRaid0, set(O::kMaxTransfer, "1"), ""},
        // What follows the number would go into the command as typed.
        {kRaid0, set(O::kMaxTransfer, "32 x"), transfer},
        {kRaid0, set(O::kStripSize, "64k"), strip32768},
    };
    for (const Case& c : cases) {
        Texts rows = {"DISK50100", "DISK60100"};
        if (c.level == kRaid35) rows.push_back(diskName(1, 2));
        // A valid unit name is typed first, so that a refusal can come only from the option the
        // case changes.
        Step& step = wizard().click(c.level).next().then(choose(rows)).next().next().set(O::kUnitName, "D20");
        c.edit(step);
        step.next().then(onPage(c.refusal.empty() ? 4 : 3)).cancel();
        if (!c.refusal.empty()) user.box(ui::IDOK, c.refusal);
        run();
        if (!c.refusal.empty()) {
            ASSERT_TRUE(ui::Transcript::lastBox()) << c.refusal;
            EXPECT_EQ(ui::Transcript::lastBox()->title, O::kCaption);
        }
    }
    // A strip size ending in a full stop is emptied on the spot.
    wizard()
        .click(kRaid0)
        .next()
        .then(choose({"DISK50100", "DISK60100"}))
        .next()
        .next()
        .set(O::kStripSize, "32.")
        .expect(O::kStripSize, "")
        .cancel();
    // This box answers the typing itself. The script never presses Next after "32.", and finds the
    // field empty right away.
    user.box(ui::IDOK, "Please enter INTEGER values or the word 'DEFAULT' only.");
    run();
    EXPECT_TRUE(changesSent().empty());
}

// From the family "48" on the host access ID is offered, "ALL" at first, and the unit takes it.
TEST_F(KxbWizard, AFamily48UnitTakesItsHostAccessId) {
    startWith(makeFamily48);
    Step& step = wizard()
                     .click(kJbod)
                     .next()
                     .then(choose({"DISK50100"}))
                     .next()
                     .next()
                     .expect(O::kAccessId, "ALL")
                     .then([](ui::Dialog& d) { EXPECT_TRUE(d.findControl(O::kAccessId)->isEnabled()); })
                     .set(O::kAccessId, "3");
    finishAs(step, "D20");
    run();
    const Texts sent = changesSent();
    // Looked for anywhere in the list, since the device is initialized before its unit is added.
    // ACCESS_ID=3 comes at the end of the command that the family "26" gets without it.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "add unit D20 DISK50100 WRITEBACK max=32 ACCESS_ID=3"), sent.end())
        << ::testing::PrintToString(sent);
    EXPECT_NE(pair->snapshot().findUnit("D20"), nullptr);
}

// ---------------------------------------------------------------- the repairs of page 2

TEST_F(KxbWizard, ATransportableOrUninitializedDeviceIsRepairedWhenTheUserAgrees) {
    startWith([](kxsim::Subsystem& s) {
        // Two devices with one fault each: the first is transportable but initialized, the second
        // is not initialized. Choosing both in one step brings up both questions, in that order.
        kxsim::Device t = disk(1, 2, 100000);
        t.transportable = true;
        kxsim::Device u = disk(2, 2, 100000);
        u.initialized = false;
        s.devices.push_back(t);
        s.devices.push_back(u);
        s.sortDevices();
    });
    const std::string transportable = "Device is currently set TRANSPORTABLE.";
    const std::string metadata = diskName(2, 2) + " currently has no metadata.";
    // No keeps each where it is and sends nothing.
    wizard()
        .click(kRaid0)
        .next()
        .then(choose({diskName(1, 2), diskName(2, 2)}))
        .then([](ui::Dialog& d) { EXPECT_EQ(d.listView(kSelected).itemCount(), 0); })
        .cancel();
    // The answers are queued in the order in which the devices are chosen.
    user.box(ui::IDNO, transportable);
    user.box(ui::IDNO, metadata);
    run();
    EXPECT_TRUE(changesSent().empty());
    // Yes repairs and moves them, the second with its size read again.
    wizard()
        .click(kRaid0)
        .next()
        .then(choose({diskName(1, 2), diskName(2, 2)}))
        .then([](ui::Dialog& d) {
            ui::ListView& selected = d.listView(kSelected);
            ASSERT_EQ(selected.itemCount(), 2);
            EXPECT_EQ(selected.itemText(1, 0), diskName(2, 2));
            // Column 6 holds the size. It must be neither blank nor 0, which shows that the size
            // was read after the device was initialized.
            EXPECT_NE(selected.itemText(1, 6), "");
            EXPECT_NE(selected.itemText(1, 6), "0");
        })
        .cancel();
    user.box(ui::IDYES, transportable);
    user.box(ui::IDYES, metadata);
    run();
    // All commands are taken here, not just the changes, because the reading of the size is a
    // plain "sho" command.
    const Texts all = kxtest::commandTexts(*pair);
    const Texts expected = {"set " + diskName(1, 2) + " NOTRANSPORTABLE", "initialize " + diskName(2, 2),
                            "sho device full"};
    // The three commands must follow each other directly and in this order. A size read before the
    // initialize would not satisfy the test.
    EXPECT_TRUE(std::search(all.begin(), all.end(), expected.begin(), expected.end()) != all.end())
        << ::testing::PrintToString(all);
    // A JBOD takes a transportable device without asking.
    startWith([](kxsim::Subsystem& s) {
        kxsim::Device t = disk(1, 2, 100000);
        t.transportable = true;
        // The other fault is left out on purpose: this device is initialized, so the transportable
        // state alone is tested against the JBOD, and no box is queued.
        s.devices.push_back(t);
        s.sortDevices();
    });
    wizard()
        .click(kJbod)
        .next()
        .then(choose({diskName(1, 2)}))
        .then([](ui::Dialog& d) { EXPECT_EQ(d.listView(kSelected).itemCount(), 1); })
        .cancel();
    run();
    EXPECT_TRUE(changesSent().empty());
}

// A repair the controller refuses is reported in a warning box of page 2 with the controller's
// words; the device stays available and nothing more is sent for it.
TEST_F(KxbWizard, ARefusedRepairIsReportedByThePageAndTheDeviceStays) {
    const struct {
        bool transportable;
        const char* refused;
    } cases[] = {{true, "set"}, {false, "initialize"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        startWith([&](kxsim::Subsystem& s) {
            kxsim::Device d = disk(1, 2, 100000);
            d.transportable = c.transportable;
            // Gives each case exactly one fault: the transportable device is initialized, and the
            // uninitialized one is not transportable. Only one question can come up, and the
            // command to be refused is known.
            d.initialized = c.transportable;
            s.devices.push_back(d);
            s.sortDevices();
            // Set before the pair is made, so the first controller refuses the repair from the
            // start. The word is the beginning of the command that the case provokes.
            s.controllers[0].faults.refusedCommand = c.refused;
        });
        const std::string name = diskName(1, 2);
        const std::string command = c.transportable ? "set " + name + " NOTRANSPORTABLE" : "initialize " + name;
        const std::string refusal = "Command refused: " + command;
        // Empties the record, so that lastBox() inside the page cannot return a box of the pass
        // before.
        ui::Transcript::clear();
        wizard()
            .click(kRaid0)
            .next()
            .then(choose({name}))
            .then([&](ui::Dialog& d) {
                EXPECT_EQ(d.listView(kSelected).itemCount(), 0);
                EXPECT_GE(d.listView(kAvailable).findItem(name), 0);
                // Read while the page is still open, after both boxes were answered. The last one
                // is therefore the refusal and not the question.
                const std::optional<ui::Effect> box = ui::Transcript::lastBox();
                ASSERT_TRUE(box);
                EXPECT_NE(box->text.find(refusal), std::string::npos) << box->text;
                EXPECT_EQ(box->title, kDevicesCaption);
                EXPECT_EQ(box->style, ui::MB_OK | ui::MB_ICONWARNING);
                EXPECT_EQ(box->owner, "Add Virtual Disk Wizard - Step 2 of 5");
            })
            .cancel();
        // Two boxes come for one device: the question, answered with Yes, and then the report of
        // the refusal.
        user.box(ui::IDYES, c.transportable ? "Device is currently set TRANSPORTABLE." : name + " currently has no metadata.");
        user.box(ui::IDOK, refusal);
        run();
        EXPECT_EQ(changesSent(), Texts{command});
        // Looks at all commands, reads included: after a refused initialize the size is not asked
        // for, unlike after one that succeeds.
        EXPECT_EQ(kxtest::commandTexts(*pair).back(), command);
    }
}

// Back to another level refills page 2: the rows chosen before and their highlighting go.
TEST_F(KxbWizard, ARefillForgetsTheChosenRowsAndTheirCells) {
    startWith();
    wizard()
        .click(kRaid0)
        .next()
        .then(choose({"DISK50100"}))
        .then([this](ui::Dialog&) {
            // DISK50100 is in cell (4, 1), as ports count from 0 in the view and port 5 becomes 4.
            // Choosing the row in the wizard highlights the device in the main window behind it.
            EXPECT_TRUE(view()->PhysicalView()->cellSelected(platform::viewctl::deviceCell(4, 1)));
        })
        .back()
        .click(kRaid1)
        .next()
        .then([this](ui::Dialog& d) {
            // The device must be back in the available list and its cell no longer highlighted, so
            // that nothing of the first choice is carried into the other level.
            EXPECT_EQ(d.listView(kSelected).itemCount(), 0);
            EXPECT_GE(d.listView(kAvailable).findItem("DISK50100"), 0);
            EXPECT_FALSE(view()->PhysicalView()->cellSelected(platform::viewctl::deviceCell(4, 1)));
        })
        .cancel();
    run();
}

// Page 5 lists the members in the chosen order; back to page 4 and on again, reversed.
TEST_F(KxbWizard, TheConfirmationListsTheMembersReversedFromItsSecondShowing) {
    startWith();
    auto members = [](ui::Dialog& d) {
        Texts names;
        ui::ListView& list = d.listView(classic::avd_kxn_confirm_ids::IDC_MEMBER_LIST);
        for (int r = 0; r < list.itemCount(); ++r) names.push_back(list.itemText(r, 0));
        return names;
    };
    // Declared outside the script because its steps fill them by reference while run() is playing
    // it.
    Texts first, second;
    wizard()
        .click(kRaid0)
        .next()
        .then(choose({"DISK50100", "DISK60100"}))
        .next()
        .next()
        .set(O::kUnitName, "D20")
        .next()
        .then(onPage(4))
        .then([&](ui::Dialog& d) { first = members(d); })
        .back()
        .next()
        .then(onPage(4))
        .then([&](ui::Dialog& d) { second = members(d); })
        .cancel();
    run();
    EXPECT_EQ(first, (Texts{"DISK50100", "DISK60100"}));
    EXPECT_EQ(second, (Texts{"DISK60100", "DISK50100"}));
    EXPECT_TRUE(changesSent().empty());
}

// Cancelled on any page: nothing reaches the pair; through the agent the lock is taken before
// the wizard opens and given back after it.
TEST_F(KxbWizard, CancelSendsNothingAndTheAgentsLockComesBack) {
    startNetwork();
    givePassword();
    for (int page = 0; page < 5; ++page) {
        // The position from which sent() reads the agent's requests, so that each pass sees its
        // own lock and release and nothing of connecting or of earlier passes.
        mark = agent.requests().size();
        Step& step = wizard();
        if (page > 0) step.click(kJbod).next().then(choose({"DISK50100"}));
        // The first Next above has already led to page 1, so page - 1 more are needed. For page 4
        // the loop runs with p = 1, 2 and 3, and on page 3 it types a unit name, without which the
        // wizard would not go on.
        for (int p = 1; p < page; ++p) {
            if (p == 3) step.set(O::kUnitName, "D9");
            step.next();
        }
        step.then(onPage(page)).cancel();
        run();
        // Request 201 takes the lock and 202 gives it back. No 200, which carries a command, may
        // stand between them, whichever page was cancelled.
        EXPECT_EQ(sent(), (Texts{"201|lab|", "202|lab|"})) << "cancel on page " << page;
    }
}

TEST_F(KxbWizard, ARefusedLockNeverOpensTheWizard) {
    startNetwork();
    givePassword();
    mark = agent.requests().size();
    // Set after connecting, so that it is the wizard's own request for the lock that is refused.
    // No script is queued for the wizard, only the answer to the box.
    agent.refuseLocks = true;
    user.box(ui::IDOK, "Command Execution Error:");
    run();
    // No 202 follows, as a lock that was not granted is not given back.
    EXPECT_EQ(sent(), Texts{"201|lab|"});
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Cannot Obtain Agent Configuraton Lock");
}

// A refused set add is shown; the unit is not tried, the subsystem is scanned again and the
// lock given back.
TEST_F(KxbWizard, ARefusedSetAddSendsNoUnitRescansAndGivesTheLockBack) {
    // Stands between the agent and the pair: the adding of a stripeset is answered with an error
    // and never reaches the pair, and all other commands are carried out by its controller 0. It
    // is in place before the network starts, so the first scan passes through it too.
    agent.onCommand = [this](const std::string&, const std::string& command) {
        if (platform::asciiLowered(command).rfind("add stripeset", 0) == 0) return std::string("Error 1234: set refused\r\n");
        return pair->execute(0, command).value_or("");
    };
    startNetwork();
    givePassword();
    mark = agent.requests().size();
    Step& step = wizard().click(kRaid0).next().then(choose({"DISK50100", "DISK60100"})).next().next();
    finishAs(step, "D20");
    user.box(ui::IDOK, "Error 1234: set refused");
    run();
    const Texts requests = sent();
    // Between lock and release stands the refused command alone, with no initialize and no unit
    // after it.
    EXPECT_EQ(requests, (Texts{"201|lab|", "200|lab|add stripeset DvGrpS0 DISK50100 DISK60100 ", "202|lab|"}));
    const auto all = agent.requests();
    // The rescan is looked for in the agent's full list, because sent() leaves out such reading
    // commands. The search starts at the mark, as the scan made on connecting would satisfy it
    // otherwise.
    EXPECT_NE(std::find(all.begin() + static_cast<long>(mark), all.end(), "200|lab|sho this"), all.end());
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Add Virtual Disk");
    EXPECT_EQ(pair->snapshot().findUnit("D20"), nullptr);
}

// The next run starts from what the last one left: a run cancelled on its first page keeps
// the last run's set and unit as they were.
TEST_F(KxbWizard, TheNextRunStartsFromWhatTheLastLeft) {
    Texts disks;
    startWith([&](kxsim::Subsystem& s) { disks = addFreeDisks(s, 2, 100000); });
    finishAs(wizard().click(kJbod).next().then(choose({disks[0]})).next().next(), "D20");
    run();
    ASSERT_TRUE(modelHasUnit("D20"));
    kxwin::CSubsystemHelper& helper = frame()->GetHelper();
    // Both values are copied before the second run, which could otherwise change what they are
    // compared with. Unit_UsedBy holds the name of the unit here, D20.
    const std::string unit = helper.PendingUnit().Get("Unit_UsedBy");
    const std::string set = helper.PendingStorageSet().Get("Set_Name_Start");
    EXPECT_EQ(unit, "D20");
    // Opened and cancelled on page 0 with no level clicked, so any difference found afterwards
    // would come from the opening of the wizard itself.
    wizard().then(onPage(0)).cancel();
    run();
    EXPECT_EQ(helper.PendingUnit().Get("Unit_UsedBy"), unit);
    EXPECT_EQ(helper.PendingStorageSet().Get("Set_Name_Start"), set);
}

TEST_F(KxbWizard, LosingTheAgentWhileCreatingEndsTheProgram) {
    startNetwork();
    givePassword();
    // The connection is lost in the middle of the work, at the first step of making a JBOD unit,
    // when the lock is held and the device is being initialized.
    agent.dropOnCommand = "initialize disk50100 nosave_configuration";
    agent.resetOnDrop = true;
    Step& step = wizard().click(kJbod).next().then(choose({"DISK50100"})).next().next();
    finishAs(step, "D20");
    user.box(ui::IDOK, "WILL NOW TERMINATE!!!");
    // The program ends inside this command, so exitCodeOf takes the place of run() and catches the
    // exit code. What run() would check afterwards, that the script was used up, is checked on the
    // next line.
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK)); }), kxwin::kExitError);
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Lost Communication with Agent");
}

}  // namespace
