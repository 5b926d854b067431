// KxbWindow's Add Virtual Disk wizard and its run against the emulated KXB37 pair over the
// maintenance port (and through the small agent, which records the lock requests): the
// selection refusals and maxima, the capacity in decimal megabytes, the unit names, the
// options by level and family, and what Finish sends, the emulator holds and the rescanned
// model shows, read back from the commands the pair received.
#include <algorithm>
#include <functional>

#include "platform/base/ascii_text.h"
#include "platform/ui/list_view.h"
#include "tests/window/classic/program_fixture.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "window/classic/classic_wizard.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/avd_capacity_ids.h"

namespace ui = platform::ui;
using Step = ui::ScriptedUser::Step;
using O = classic::CAvdKXNOptions;
using namespace kxtest::wizard;

namespace {

constexpr const char* kOnlyOne =
    "You must select only 1 Free/Unassigned Partition, Available Device Group, or only available devices";
constexpr int kCapacityEdit = kxwin::avd_capacity_ids::IDC_CAPACITY;
constexpr int kConfirmUnitName = classic::avd_kxn_confirm_ids::IDC_UNIT_NAME;

class KxbWizard : public kxtest::KxbProgram {
protected:
    void startWith(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startSerial();
    }
    Step& wizard() { return user.dialog("Add Virtual Disk"); }
    void run() {
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    // Through page 4 with `name` as the unit, then Finish.
    static void finishAs(Step& step, const std::string& name) {
        step.set(O::kUnitName, name).next().then(onPage(4)).finish();
    }
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    bool modelHasUnit(const std::string& name) {
        return std::any_of(model().units.begin(), model().units.end(),
                           [&](const kxwin::CUnitRecord& u) { return u.Get("Unit_Name_Start") == name; });
    }
};

kxwin::CAvdCapacity& capacityPage(ui::Dialog& d) {
    return dynamic_cast<kxwin::CAvdCapacity&>(*sheetOf(d).page(kxwin::kPageCapacity));
}

// The free space of a container, by its number in the available list.
std::function<void(ui::Dialog&)> chooseFreeSpaceNumbered(std::string name, std::string number) {
    return [name, number](ui::Dialog& d) {
        ui::ListView& list = d.listView(kAvailable);
        int row = -1;
        for (int r = 0; r < list.itemCount() && row < 0; ++r)
            if (list.itemText(r, 0) == name && list.itemText(r, 2) == "(Free Space)" && list.itemText(r, 4) == number)
                row = r;
        ASSERT_GE(row, 0) << "no free space " << number << " of " << name << "\n" << d.picture();
        EXPECT_TRUE(list.userClick(row));
    };
}

// ---------------------------------------------------------------- page 2

TEST_F(KxbWizard, SelectionRefusalsKeepPageTwoWithTheirTexts) {
    Texts disks;
    startWith([&](kxsim::Subsystem& s) { disks = addFreeDisks(s, 29, 100000); });
    struct Case {
        int level;
        int devices;
        bool freeSpace;
        std::string text;
        bool plainBox = false;  // no icon, the application's title
    };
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
        if (c.freeSpace) step.then(chooseFreeSpaceNumbered("R1", "3"));
        step.then(choose(Texts(disks.begin(), disks.begin() + c.devices))).next().then(onPage(1)).cancel();
        user.box(ui::IDOK, c.text);
        run();
        ASSERT_TRUE(ui::Transcript::lastBox()) << c.text;
        const ui::Effect box = *ui::Transcript::lastBox();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.title, c.plainBox ? "Tessaly" : kDevicesCaption) << c.text;
        EXPECT_EQ(box.style & 0xF0u, c.plainBox ? 0u : unsigned{ui::MB_ICONWARNING}) << c.text;
        EXPECT_TRUE(changesSent().empty()) << c.text;
    }
    // At the limits the selections pass.
    for (auto [level, count] : {std::pair{kRaid0, 14}, {kRaid10, 28}, {kRaid1, 6}}) {
        wizard().click(level).next().then(choose(Texts(disks.begin(), disks.begin() + count))).next().then(onPage(2)).cancel();
        run();
    }
}

TEST_F(KxbWizard, TheMaximumFollowsTheLevelAndTheSmallestRow) {
    startWith([](kxsim::Subsystem& s) {
        kxsim::Blocks sizes[] = {1000, 2000, 3000, 1000, 1000, 1000, 1000};
        for (int i = 0; i < 7; ++i) s.devices.push_back(disk(1 + i % 6, 2 + i / 6, sizes[i]));
        s.sortDevices();
    });
    const Texts three = {diskName(1, 2), diskName(2, 2), diskName(3, 2)};
    const Texts equal = {diskName(4, 2), diskName(5, 2), diskName(6, 2), diskName(1, 3)};
    struct Case {
        int level;
        Texts rows;
        std::string blocks, megabytes;
    };
    for (const Case& c : {Case{kRaid35, three, "2000", "1.02"}, Case{kRaid0, three, "3000", "1.54"},
                          Case{kRaid1, three, "1000", "0.51"}, Case{kRaid10, Texts(equal.begin(), equal.begin() + 2), "2000", "1.02"},
                          Case{kRaid10, Texts(equal.begin(), equal.begin() + 3), "2000", "1.02"},
                          Case{kRaid10, equal, "2000", "1.02"}}) {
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
        std::erase_if(s.units, [](const kxsim::Unit& u) { return u.name == "D0"; });
    });
    const std::string invalid =
        "Invalid Name has been entered for virtual disk.  Please enter a valid Name(i.e..D0-D4094.";
    const std::string conflict = "Conflicting Name has been entered for virtual disk.  Please enter a Name that "
                                 "does not conflict with existing units.";
    struct Case {
        std::string typed, refusal;
    };
    for (const Case& c : {Case{"D0", ""}, Case{"d0", ""}, Case{"D4094", ""}, Case{"D00", invalid},
                          Case{"D4095", invalid}, Case{"X1", invalid}, Case{"D-1", invalid}, Case{"", invalid},
                          Case{"d10", conflict}}) {
        Step& step = wizard().click(kJbod).next().then(choose({"DISK50100"})).next().next();
        step.set(O::kUnitName, c.typed).next().then(onPage(c.refusal.empty() ? 4 : 3));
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
    EXPECT_EQ(changesSent(), (Texts{"add stripeset DvGrpS0 DISK50100 DISK60100 ",
                                    "initialize DvGrpS0 chunksize=DEFAULT NOSAVE_CONFIGURATION",
                                    "add unit D20 DvGrpS0 WRITEBACK max=32", "set D20 norun", "set D20 run"}));
    const kxsim::Subsystem after = pair->snapshot();
    ASSERT_NE(after.findUnit("D20"), nullptr);
    EXPECT_TRUE(platform::iequals(after.findUnit("D20")->uses, "DvGrpS0"));
    ASSERT_NE(after.findSet("DvGrpS0"), nullptr);
    EXPECT_EQ(after.findSet("DvGrpS0")->members, (Texts{"DISK50100", "DISK60100"}));
    EXPECT_TRUE(modelHasUnit("D20"));
    EXPECT_GE(frame()->GetHelper().FindSet("DvGrpS0"), 0);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// The free space after R1's two partitions is its partition 3: only the partition and the unit
// are made, also when a device moved in after it and out again had emptied the choice.
TEST_F(KxbWizard, AFreeSpaceRowOfAPartitionedRaidsetMakesOnlyThePartitionAndTheUnit) {
    for (bool deviceInAndOut : {false, true}) {
        startWith();
        Step& step = wizard().click(kRaid35).next().then(chooseFreeSpaceNumbered("R1", "3"));
        if (deviceInAndOut)
            step.then(choose({"DISK50100"})).then([](ui::Dialog& d) {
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
        EXPECT_EQ(sent[0], "create_partition R1 blocks=" + std::to_string(2 * 8377528 - 8000000));
        EXPECT_EQ(sent[1], "add unit D20 R1 partition=3 WRITEBACK max=32");
        const kxsim::Unit* unit = pair->snapshot().findUnit("D20");
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->uses, "R1");
        EXPECT_EQ(unit->partition, 3);
        EXPECT_EQ(pair->snapshot().findSet("R1")->partitions.size(), 3u);
        app.reset();
    }
}

// A group chosen in one run leaves nothing that makes the devices of the next pass for it.
TEST_F(KxbWizard, AGroupInOneRunAndDevicesInTheNextEachGetTheirOwnCommands) {
    startWith([](kxsim::Subsystem& s) {
        s.devices.push_back(disk(1, 2, 100000));
        s.devices.push_back(disk(2, 2, 100000));
        s.sortDevices();
        kxsim::StorageSet g;
        g.name = "SG";
        g.type = "stripeset";
        g.members = {diskName(1, 2), diskName(2, 2)};
        s.sets.push_back(g);
    });
    Step& first = wizard().click(kRaid0).next().then(choose({"SG"}, "(Available)")).next().next();
    finishAs(first, "D20");
    run();
    EXPECT_EQ(changesSent(), (Texts{"add unit D20 SG WRITEBACK max=32", "set D20 norun", "set D20 run"}));
    pair->clearCommands();

    Step& second = wizard().click(kRaid0).next().then(choose({"DISK50100", "DISK60100"})).next().next();
    finishAs(second, "D21");
    run();
    const Texts sent = changesSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "add stripeset DvGrpS0 DISK50100 DISK60100 ");
    ASSERT_NE(pair->snapshot().findUnit("D21"), nullptr);
    EXPECT_TRUE(platform::iequals(pair->snapshot().findUnit("D21")->uses, "DvGrpS0"));
}

// Cancelled on any page: nothing reaches the pair; through the agent the lock is taken before
// the wizard opens and given back after it.
TEST_F(KxbWizard, CancelSendsNothingAndTheAgentsLockComesBack) {
    startNetwork();
    givePassword();
    for (int page = 0; page < 5; ++page) {
        mark = agent.requests().size();
        Step& step = wizard();
        if (page > 0) step.click(kJbod).next().then(choose({"DISK50100"}));
        for (int p = 1; p < page; ++p) {
            if (p == 3) step.set(O::kUnitName, "D9");
            step.next();
        }
        step.then(onPage(page)).cancel();
        run();
        EXPECT_EQ(sent(), (Texts{"201|lab|", "202|lab|"})) << "cancel on page " << page;
    }
}

}  // namespace
