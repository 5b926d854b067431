// Kxm59Window's Add Virtual Disk wizard and its run, through the agent (which records the lock
// requests) against the emulated KXM59 pair: the selection rules, the capacity and partition
// decisions, the unit's name from the target and LUN buttons, the new set's name, the lock
// around the wizard, and what the emulator and the main view hold afterwards.
#include <algorithm>
#include <functional>

#include "window/ui/applet_process.h"
#include "platform/base/ascii_text.h"
#include "platform/ui/list_view.h"
#include "platform/ui/property_sheet.h"
#include "tests/window/kxm59/program_fixture.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "window/kxm59/ids/kxm_avd_confirm_ids.h"
#include "window/kxm59/kxm59_wizard.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;
using Step = ui::ScriptedUser::Step;
using Texts = std::vector<std::string>;

namespace {

using namespace kxtest::wizard;

// Clicks the first target button labelled `label`, then the LUN button `lun`.
std::function<void(ui::Dialog&)> targetAndLun(std::string label, int lun) {
    return [label, lun](ui::Dialog& d) {
        int k = 0;
        while (k < 16 && d.itemText(kxm59::CAvdOptions::kFirstTarget + k) != label) ++k;
        ASSERT_LT(k, 16) << "no target button " << label << "\n" << d.picture();
        EXPECT_TRUE(d.button(kxm59::CAvdOptions::kFirstTarget + k).userClick());
        ASSERT_TRUE(d.findControl(kxm59::CAvdOptions::kFirstLun + lun)->isEnabled()) << d.picture();
        EXPECT_TRUE(d.button(kxm59::CAvdOptions::kFirstLun + lun).userClick());
    };
}

// `disks` free disks, with units D<firstLun> to D<lastLun> each on one of them, in order.
Texts addUnitsOnFreeDisks(kxsim::Subsystem& s, int disks, int firstLun, int lastLun) {
    const Texts names = addFreeDisks(s, disks);
    for (int lun = firstLun; lun <= lastLun; ++lun) {
        kxsim::Unit u;
        u.name = "D" + std::to_string(lun);
        u.uses = names[static_cast<std::size_t>(lun - firstLun)];
        s.units.push_back(u);
    }
    return names;
}

// The index of the last checked target button, -1 when none is checked.
int checkedTarget(ui::Dialog& d) {
    int checked = -1;
    for (int k = 0; k < 16; ++k)
        if (d.button(kxm59::CAvdOptions::kFirstTarget + k).checked()) checked = k;
    return checked;
}

class Kxm59Wizard : public kxtest::Kxm59Program {
protected:
    // Starts through Connect Network with "lab" of the agent, the pair holding the built-in
    // subsystem after `change`; the password is asked before the first wizard.
    void startWith(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startAgent();
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
        user.dialog(kxwin::IDD_CONNECT_NETWORK)
            .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
            .click(kxwin::connect_network_ids::IDC_DETECT)
            .ok();
        ASSERT_TRUE(start({})) << exitCode << ui::Transcript::text() << user.pending();
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
        mark = agent.requests().size();
    }
    Step& wizard() { return user.dialog("Add Virtual Disk"); }
    void run() {
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    // The requests since the last call, scans and status left out.
    Texts sent() {
        const auto all = agent.requests();
        Texts r;
        for (auto i = mark; i < all.size(); ++i)
            if (all[i].rfind("200|lab|sho", 0) != 0 && all[i].rfind("103|", 0) != 0) r.push_back(all[i]);
        mark = all.size();
        return r;
    }
    // The configuration commands among them, without the lock requests.
    Texts commands() {
        Texts r;
        for (const std::string& t : sent())
            if (t.rfind("200|lab|", 0) == 0) r.push_back(t.substr(8));
        return r;
    }
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    std::string mainView() { return frame()->GetActiveView()->picture(); }

    std::size_t mark = 0;
};

// ---------------------------------------------------------------- the selection rules

TEST_F(Kxm59Wizard, SelectionRefusalsShowTheirTextsAndKeepThePage) {
    Texts free;
    startWith([&](kxsim::Subsystem& s) {
        free = addFreeDisks(s, 49);
        kxsim::StorageSet group = kxsim::makeSet("SX", "stripeset", {});
        s.devices.push_back(disk(6, 15));
        s.devices.push_back(disk(5, 15));
        group.members = {diskName(5, 15), diskName(6, 15)};
        group.memberStates = {"NORMAL", "NORMAL"};
        group.initialized = true;
        s.sets.push_back(group);
    });
    auto first = [&](int n) { return Texts(free.begin(), free.begin() + n); };
    struct Refusal {
        std::string what;
        int level;
        Texts rows;
        std::string text;
        std::string caption = kDevicesCaption;
        unsigned icon = ui::MB_ICONWARNING;
    };
    const std::vector<Refusal> cases = {
        {"RAID 3/5 with two", kRaid35, first(2), "You must make at least 1 more device selection."},
        {"RAID 3/5 with fifteen", kRaid35, first(15), "Your selections must be 14 or less devices."},
        {"RAID 0 with 25", kRaid0, first(25), "Your selections must be 24 or less devices."},
        {"RAID 0+1 with 49", kRaid10, first(49), "Your selections must be 48 or less devices."},
        {"a group and a device", kRaid0, {"SX", free[0]},
         "You must select only 1 Free/Unassigned Partition, Available Device Group, or only available devices"},
        {"RAID 1 with nothing", kRaid1, {}, "You must make at least 1 device selection or 1 device group selection.",
         "Tessaly", 0},
    };
    for (const Refusal& c : cases) {
        wizard().click(c.level).next().then(choose(c.rows)).next().then(onPage(1)).cancel();
        user.box(ui::IDOK, c.text);
        run();
        const std::optional<ui::Effect> box = ui::Transcript::lastBox();
        ASSERT_TRUE(box) << c.what;
        EXPECT_EQ(box->text, c.text) << c.what;
        EXPECT_EQ(box->title, c.caption) << c.what;
        EXPECT_EQ(box->style & ui::kMessageBoxIconMask, c.icon) << c.what;
        EXPECT_EQ(commands(), Texts{}) << c.what;
    }
    // RAID 0+1 takes 48.
    wizard().click(kRaid10).next().then(choose(first(48))).next().then(onPage(2)).cancel();
    run();
    EXPECT_EQ(commands(), Texts{});
}

// ---------------------------------------------------------------- the device page's own commands

// A controller's refusal of the page's own commands is a failure: it is shown, the entry stays
// offered and the model keeps the device as it was.
TEST_F(Kxm59Wizard, TheDevicePagesCommandsRefusedByTheControllerChangeNothing) {
    startWith([](kxsim::Subsystem& s) {
        s.devices.push_back(disk(1, 2));
        s.devices.back().transportable = true;
        s.devices.push_back(disk(1, 3));
        s.devices.back().initialized = false;
        s.sortDevices();
    });
    const std::string refusal = "Error 9999: The command was refused by the controller";
    agent.onCommand = [this, refusal](const std::string&, const std::string& command) {
        if (command == "set disk10200 notransportable" || command == "initialize disk10300") return refusal + "\r\n";
        return pair->execute(0, command).value_or("");
    };
    struct Case {
        std::string device, question, field, before;
    };
    for (const Case& c : {Case{"DISK10200", "Device is currently set TRANSPORTABLE", "Device_Transportable", "enable"},
                          Case{"DISK10300", "currently has no metadata", "Device_Size", ""}}) {
        const int d = frame()->GetHelper().FindDevice(c.device);
        ASSERT_GE(d, 0);
        ASSERT_EQ(model().devices[static_cast<std::size_t>(d)].Get(c.field), c.before) << c.device;
        wizard()
            .next()
            .then(choose({c.device}))
            .then([&](ui::Dialog& dlg) {
                EXPECT_EQ(dlg.listView(kSelected).itemCount(), 0) << c.device;
                bool offered = false;
                for (int r = 0; r < dlg.listView(kAvailable).itemCount(); ++r)
                    offered = offered || dlg.listView(kAvailable).itemText(r, 0) == c.device;
                EXPECT_TRUE(offered) << c.device;
            })
            .cancel();
        user.box(ui::IDYES, c.question);
        user.box(ui::IDOK, refusal);
        run();
        const std::optional<ui::Effect> box = ui::Transcript::lastBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, refusal);
        EXPECT_EQ(box->title, kDevicesCaption);
        EXPECT_EQ(box->style & ui::kMessageBoxIconMask, static_cast<unsigned>(ui::MB_ICONWARNING));
        EXPECT_EQ(model().devices[static_cast<std::size_t>(d)].Get(c.field), c.before) << c.device;
    }
    // Neither device was read again.
    const Texts after = commands();
    EXPECT_EQ(after, (Texts{"set DISK10200 NOTRANSPORTABLE", "initialize DISK10300"}));
}

// ---------------------------------------------------------------- the lock around the wizard

TEST_F(Kxm59Wizard, CancelOnAnyPageSendsNothingBetweenTheLockAndItsRelease) {
    startWith([](kxsim::Subsystem& s) { addFreeDisks(s, 3); });
    for (int page = 0; page < 5; ++page) {
        Step& step = wizard();
        step.then([this](ui::Dialog&) { EXPECT_NE(agent.lockHolder("lab"), 0); });
        if (page > 0) step.click(kRaid35).next().then(choose({"DISK10200", "DISK20200", "DISK30200"}));
        for (int p = 1; p < page; ++p) step.next();
        step.then(onPage(page)).cancel();
        run();
        EXPECT_EQ(sent(), (Texts{"201|lab|", "202|lab|"})) << "cancel on page " << page;
        EXPECT_EQ(agent.lockHolder("lab"), 0);
    }
}

TEST_F(Kxm59Wizard, ARefusedLockNeverOpensTheWizard) {
    startWith();
    agent.refuseLocks = true;
    user.box(ui::IDOK, "Command Execution Error:");
    run();
    EXPECT_EQ(sent(), Texts{"201|lab|"});
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Cannot Obtain Agent Configuraton Lock");
}

TEST_F(Kxm59Wizard, LosingTheAgentWhileCreatingEndsTheProgramWithTheErrorCode) {
    startWith([](kxsim::Subsystem& s) { addFreeDisks(s, 1); });
    agent.dropOnCommand = "initialize disk10200 nosave_configuration";
    wizard().click(kJbod).next().then(choose({"DISK10200"})).next().next().next().finish();
    user.box(ui::IDOK, "WILL NOW TERMINATE!!!");
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK)); }), kxwin::kExitError);
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Lost Communication with Agent");
}

// ---------------------------------------------------------------- capacity and partitions

// The disks of a RAID 0 of four and a RAID 0+1 of three, twice each: the full capacity, and one
// block less typed in megabytes.
TEST_F(Kxm59Wizard, ACapacityBelowTheFullOneMakesAPartitionOfItAndTheFullOneNone) {
    const Texts a = {"DISK10200", "DISK20200", "DISK30200", "DISK40200"}, b = {"DISK10300", "DISK20300", "DISK30300", "DISK40300"};
    const Texts c = {"DISK10400", "DISK20400", "DISK30400"}, d = {"DISK10500", "DISK20500", "DISK30500"};
    startWith([](kxsim::Subsystem& s) {
        const kxsim::Blocks sizes[] = {1000, 1200, 1500, 2000};
        for (int target = 2; target <= 3; ++target)
            for (int port = 1; port <= 4; ++port) s.devices.push_back(disk(port, target, sizes[port - 1]));
        for (int target = 4; target <= 5; ++target)
            for (int port = 1; port <= 3; ++port) s.devices.push_back(disk(port, target, 1000));
        s.sortDevices();
    });
    struct Case {
        std::string what;
        int level;
        Texts rows;
        std::string maximum, typed, summary, set;
        Texts partition;
        std::string unitSize;
    };
    const std::vector<Case> cases = {
        {"RAID 0, 4000 blocks", kRaid0, a, "2.05", "", "2.05 MB", "DvGrpS0", {}, "4000"},
        {"RAID 0, 3999 blocks", kRaid0, b, "2.05", "2.047488", "2.05 MB", "DvGrpS1",
         {"create_partition DvGrpS1 blocks=3999"}, "3999"},
        {"RAID 0+1 of three, 2000 blocks", kRaid10, c, "1.02", "", "1.02 MB", "DvGrpSM0", {}, "2000"},
        {"RAID 0+1 of three, 1990 blocks", kRaid10, d, "1.02", "1.01888", "1.02 MB", "DvGrpSM1",
         {"create_partition DvGrpSM1 blocks=1990"}, "1990"},
    };
    for (const Case& k : cases) {
        Step& step = wizard();
        step.click(k.level).next().then(choose(k.rows)).next().expect(kxwin::avd_capacity_ids::IDC_MAXIMUM, k.maximum);
        if (!k.typed.empty()) step.set(kxwin::avd_capacity_ids::IDC_CAPACITY, k.typed);
        step.next()
            .next()
            .expect(kxm59::kxm_avd_confirm_ids::IDC_CAPACITY, k.summary)
            .expect(kxm59::kxm_avd_confirm_ids::IDC_MEMBER_COUNT, std::to_string(k.rows.size()))
            .finish();
        run();
        const Texts sent = commands();
        Texts partitions;
        for (const std::string& t : sent)
            if (t.rfind("create_partition", 0) == 0) partitions.push_back(t);
        EXPECT_EQ(partitions, k.partition) << k.what << "\n" << ::testing::PrintToString(sent);
        const kxsim::Subsystem after = pair->snapshot();
        const kxsim::StorageSet* set = after.findSet(k.set);
        ASSERT_NE(set, nullptr) << k.what << "\n" << ::testing::PrintToString(sent);
        // The rescanned model holds the new unit on the set with the size asked for.
        const kxwin::CUnitRecord* unit = nullptr;
        for (const kxwin::CUnitRecord& u : model().units)
            if (platform::iequals(u.Get("Unit_UsedBy"), k.set)) unit = &u;
        ASSERT_NE(unit, nullptr) << k.what;
        EXPECT_EQ(unit->Get("Unit_Size"), k.unitSize) << k.what;
        EXPECT_NE(mainView().find(unit->Get("Unit_Name_Start")), std::string::npos) << k.what;
    }
}

// ---------------------------------------------------------------- names, targets and LUNs

TEST_F(Kxm59Wizard, TheTargetAndLunButtonsNameTheUnitAndANewSetTakesTheFirstFreeName) {
    startWith([](kxsim::Subsystem& s) {
        addFreeDisks(s, 10);
        s.sets.push_back(kxsim::makeSet("DvGrpR0", "raidset", {"DISK10200", "DISK20200", "DISK30200"}));
        s.sets.push_back(kxsim::makeSet("DvGrpR1", "raidset", {"DISK40200", "DISK50200", "DISK60200"}));
    });
    wizard()
        .click(kRaid35)
        .next()
        .then(choose({"DISK10300", "DISK20300", "DISK30300"}))
        .next()
        .next()
        .then(targetAndLun("2", 0))
        .next()
        .expect(kxm59::kxm_avd_confirm_ids::IDC_TARGET_ID, "2")
        .expect(kxm59::kxm_avd_confirm_ids::IDC_LUN, "0")
        .expect(kxm59::kxm_avd_confirm_ids::IDC_RAID_LEVEL, "3/5 (striped parity device)")
        .finish();
    run();
    Texts sent = commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().rfind("add raidset DvGrpR2 DISK10300 DISK20300 DISK30300", 0), 0u) << sent.front();
    kxsim::Subsystem after = pair->snapshot();
    ASSERT_NE(after.findSet("DvGrpR2"), nullptr);
    EXPECT_EQ(after.findSet("DvGrpR2")->type, "raidset");
    ASSERT_NE(after.findUnit("D200"), nullptr) << ::testing::PrintToString(sent);
    EXPECT_TRUE(platform::iequals(after.findUnit("D200")->uses, "DvGrpR2"));
    EXPECT_NE(mainView().find("D200"), std::string::npos) << mainView();

    wizard().click(kJbod).next().then(choose({"DISK40300"})).next().next().then(targetAndLun("0", 7)).next().finish();
    run();
    sent = commands();
    after = pair->snapshot();
    ASSERT_NE(after.findUnit("D7"), nullptr) << ::testing::PrintToString(sent);
    EXPECT_TRUE(platform::iequals(after.findUnit("D7")->uses, "DISK40300"));
}

// An unassigned partition of an existing set takes a unit and nothing else; the container's
// target is the only one offered.
TEST_F(Kxm59Wizard, AnUnassignedPartitionTakesTheUnitWithNoSetInitializeOrPartitionCommand) {
    startWith([](kxsim::Subsystem& s) { s.findSet("R1")->partitions.push_back({2, 20000000, 30000000}); });
    wizard()
        .click(kRaid35)
        .next()
        .then(choose({"R1"}, "(Unassigned)"))
        .next()
        .then([](ui::Dialog& d) { EXPECT_TRUE(d.edit(kxwin::avd_capacity_ids::IDC_CAPACITY).readOnly()); })
        .next()
        .then([](ui::Dialog& d) {
            // The container's units are on target 0: only its buttons stay enabled.
            for (int k = 0; k < 16; ++k) {
                const bool zero = d.itemText(kxm59::CAvdOptions::kFirstTarget + k) == "0";
                if (!zero) {
                    EXPECT_FALSE(d.findControl(kxm59::CAvdOptions::kFirstTarget + k)->isEnabled()) << k;
                }
            }
            EXPECT_FALSE(d.findControl(kxm59::CAvdOptions::kStripSize)->isEnabled());
        })
        .next()
        .expect(kxm59::kxm_avd_confirm_ids::IDC_SAVE_CONFIGURATION, "")
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(kxm59::kxm_avd_confirm_ids::IDC_REPLACEMENT_POLICY)->isVisible());
        })
        .finish();
    run();
    const Texts sent = commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(),
              "add unit D3 R1 partition=2  writeback_cache readahead_cache read_cache nowrite_protect max=32 "
              "DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=ALL");
    for (const std::string& t : sent)
        EXPECT_TRUE(t.rfind("add unit", 0) == 0 || t.rfind("set D3 ", 0) == 0) << t;
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::Unit* unit = after.findUnit("D3");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->uses, "R1");
    EXPECT_EQ(unit->partition, 2);
}

// Seven units on the container's target make a free target give way, never the container's
// own: the partition's unit takes the one LUN left there.
TEST_F(Kxm59Wizard, APartitionKeepsItsContainersTargetWithSevenUnitsOnIt) {
    startWith([](kxsim::Subsystem& s) {
        s.findSet("R1")->partitions.push_back({2, 20000000, 30000000});
        addUnitsOnFreeDisks(s, 4, 3, 6);
    });
    using O = kxm59::CAvdOptions;
    wizard()
        .click(kRaid35)
        .next()
        .then(choose({"R1"}, "(Unassigned)"))
        .next()
        .next()
        .then([](ui::Dialog& d) {
            const int checked = checkedTarget(d);
            ASSERT_GE(checked, 0) << d.picture();
            EXPECT_EQ(d.itemText(O::kFirstTarget + checked), "0");
            EXPECT_TRUE(d.findControl(O::kFirstTarget + checked)->isEnabled());
            EXPECT_TRUE(d.button(O::kFirstLun + 7).checked()) << d.picture();
        })
        .next()
        .finish();
    run();
    const Texts sent = commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(),
              "add unit D7 R1 partition=2  writeback_cache readahead_cache read_cache nowrite_protect max=32 "
              "DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=ALL");
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::Unit* unit = after.findUnit("D7");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->uses, "R1");
    EXPECT_EQ(unit->partition, 2);
}

// Free space ahead of a device's only partition (partition 1 and its unit gone, partition 2
// kept unassigned) is numbered 1 by the device page: it must be made into a partition, never
// taken for a whole new device, which an "initialize" would wipe, partition 2 and all.
TEST_F(Kxm59Wizard, FreeSpaceAheadOfAPartitionBecomesAPartitionAndTheDeviceIsNeverInitialized) {
    startWith([](kxsim::Subsystem& s) {
        s.findDevice("DISK50100")->partitions = {{2, 10000000, 10000000}};
        std::erase_if(s.units, [](const kxsim::Unit& u) { return u.name == "D101"; });
    });
    wizard()
        .click(kJbod)
        .next()
        .then(chooseFreeSpace("DISK50100", "10000000", "1"))
        .next()
        .next()
        .next()
        .finish();
    run();
    const Texts sent = commands();
    for (const std::string& t : sent) EXPECT_NE(t.rfind("initialize", 0), 0u) << ::testing::PrintToString(sent);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "create_partition DISK50100 blocks=10000000"), sent.end())
        << ::testing::PrintToString(sent);
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::Device* disk = after.findDevice("DISK50100");
    ASSERT_NE(disk, nullptr);
    ASSERT_EQ(disk->partitions.size(), 2u);
    const kxsim::Partition& made = disk->partitions[1];
    EXPECT_EQ(made.start, 0);
    EXPECT_EQ(made.blocks, 10000000);
    ASSERT_NE(after.unitOnPartition("DISK50100", made.number), nullptr);
    EXPECT_EQ(disk->partitions[0].number, 2);
    // The rescanned model lists the new partition's unit and keeps the old one.
    const std::string name = after.unitOnPartition("DISK50100", made.number)->name;
    bool listed = false;
    for (const kxwin::CUnitRecord& u : model().units) listed = listed || u.Get("Unit_Name_Start") == name;
    EXPECT_TRUE(listed) << name;
}

// ---------------------------------------------------------------- the options page

TEST_F(Kxm59Wizard, TheOptionsPageRefusesWhatTheControllerWouldNotTake) {
    startWith([](kxsim::Subsystem& s) { addFreeDisks(s, 3); });
    using O = kxm59::CAvdOptions;
    const Texts three = {"DISK10200", "DISK20200", "DISK30200"};
    struct Case {
        std::string what;
        int level;
        std::function<void(Step&)> edit;
        std::string refusal;  // empty: accepted
    };
    const std::string transfer = "The Maximum Cached Transfer Size must be between 1 and 1024 inclusive.";
    const std::vector<Case> cases = {
        {"transfer 0", kRaid0, [](Step& s) { s.set(O::kMaxTransfer, "0"); }, transfer},
        {"transfer 1025", kRaid0, [](Step& s) { s.set(O::kMaxTransfer, "1025"); }, transfer},
        {"transfer empty", kRaid0, [](Step& s) { s.set(O::kMaxTransfer, ""); }, transfer},
        {"transfer 32k", kRaid0, [](Step& s) { s.set(O::kMaxTransfer, "32k"); }, transfer},
        {"transfer 1", kRaid0, [](Step& s) { s.set(O::kMaxTransfer, "1"); }, ""},
        {"transfer 1024", kRaid0, [](Step& s) { s.set(O::kMaxTransfer, "1024"); }, ""},
        {"writeback without read cache", kRaid0, [](Step& s) { s.click(O::kReadCache); },
         "Writeback cache cannot be enabled when read cache is disabled."},
        {"strip 15", kRaid0, [](Step& s) { s.set(O::kStripSize, "15"); },
         "The strip size must be between 16 and 32768 inclusive."},
        {"strip 32769", kRaid0, [](Step& s) { s.set(O::kStripSize, "32769"); },
         "The strip size must be between 16 and 32768 inclusive."},
        {"strip 64k", kRaid0, [](Step& s) { s.set(O::kStripSize, "64k"); },
         "The strip size must be between 16 and 32768 inclusive."},
        {"strip default", kRaid0, [](Step& s) { s.set(O::kStripSize, "default"); }, ""},
        {"strip 1025 of RAID 3/5", kRaid35, [](Step& s) { s.set(O::kStripSize, "1025"); },
         "The strip size must be between 16 and 1024 inclusive."},
        {"no policy for RAID 3/5", kRaid35, [](Step& s) { s.set(O::kPolicy, "SOME"); },
         "Please select an entry for the Replacement Policy edit box."},
    };
    for (const Case& c : cases) {
        Step& step = wizard();
        step.click(c.level).next().then(choose(three)).next().next();
        c.edit(step);
        step.next().then(onPage(c.refusal.empty() ? 4 : 3)).cancel();
        if (!c.refusal.empty()) user.box(ui::IDOK, c.refusal);
        run();
        if (!c.refusal.empty()) {
            EXPECT_EQ(ui::Transcript::lastBox()->text, c.refusal) << c.what;
            EXPECT_EQ(ui::Transcript::lastBox()->title, "Add Virtual Disk Options") << c.what;
        }
        EXPECT_EQ(commands(), Texts{}) << c.what;
    }
}

// RAID 1: the error mode when some set of the model supports disaster tolerance (M2 does, the
// sets after it do not); a disk at the remote site takes no replacement policy or writeback.
TEST_F(Kxm59Wizard, Raid1sErrorModeFollowsAnyDtSetAndARemoteDiskTakesNoPolicyOrWriteback) {
    startWith([](kxsim::Subsystem& s) { addFreeDisks(s, 1); });
    using O = kxm59::CAvdOptions;
    auto state = [](bool errorMode, bool policy, std::string policyText, bool writeback) {
        return [=](ui::Dialog& d) {
            EXPECT_EQ(d.findControl(O::kErrorMode)->isEnabled(), errorMode) << d.picture();
            EXPECT_EQ(d.findControl(O::kPolicy)->isEnabled(), policy);
            EXPECT_EQ(d.itemText(O::kPolicy), policyText);
            EXPECT_EQ(d.findControl(O::kWriteback)->isEnabled(), writeback);
            EXPECT_EQ(d.button(O::kWriteback).checked(), writeback ? 1 : 0);
        };
    };
    wizard().click(kRaid1).next().then(choose({"DISK10200"})).next().next().then(state(true, true, "BEST_PERFORMANCE", true)).cancel();
    run();
    wizard().click(kRaid1).next().then(choose({"DISK60100"})).next().next().then(state(true, false, "NOPOLICY", false)).cancel();
    run();
    // Without a disaster-tolerant set the list is off.
    for (kxwin::CStorageSetRecord& set : model().storageSets) set.Set("Set_Support", "NODT_SUPPORT");
    wizard().click(kRaid1).next().then(choose({"DISK10200"})).next().next().then(state(false, true, "BEST_PERFORMANCE", true)).cancel();
    run();
    EXPECT_EQ(commands(), Texts{});
}

// Target 0 holds D0, D1, D2, the communications LUN and units D3 to D7 on disks of their own:
// the options page starts on the next target, and target 0 chosen again has no LUN left.
TEST_F(Kxm59Wizard, ATargetWithoutAFreeLunGivesWayAndCannotBeChosen) {
    startWith([](kxsim::Subsystem& s) {
        addUnitsOnFreeDisks(s, 6, 3, 7);
    });
    using O = kxm59::CAvdOptions;
    const std::string refusal = "No LUNs available for this TARGET.  Please choose another TARGET/LUN combination.";
    wizard()
        .click(kJbod)
        .next()
        .then(choose({"DISK60200"}))
        .next()
        .next()
        .then([](ui::Dialog& d) {
            // Both ports' buttons of target 0 gave way to target 1.
            const int checked = checkedTarget(d);
            ASSERT_GE(checked, 0) << d.picture();
            EXPECT_EQ(d.itemText(O::kFirstTarget + checked), "1");
            EXPECT_EQ(d.itemText(O::kFirstTarget), "0");
        })
        .click(O::kFirstTarget)
        .then([](ui::Dialog& d) {
            for (int l = 0; l < O::kLuns; ++l) EXPECT_FALSE(d.findControl(O::kFirstLun + l)->isEnabled()) << l;
        })
        .next()
        .then(onPage(3))
        .cancel();
    user.box(ui::IDOK, refusal);
    run();
    EXPECT_EQ(ui::Transcript::lastBox()->text, refusal);
    EXPECT_EQ(commands(), Texts{});
}

// The communications LUN at a target of two digits takes its LUN at that target, and leaves
// the target of its first digit as its units leave it (D101 holds LUN 1 of target 1).
TEST_F(Kxm59Wizard, ACommunicationsLunAtTarget10TakesItsLunThere) {
    Texts free;
    startWith([&](kxsim::Subsystem& s) {
        free = addFreeDisks(s, 1);
        for (kxsim::Controller& c : s.controllers) {
            c.commandLunTarget = 10;
            c.commandLunNumber = 3;
        }
    });
    using O = kxm59::CAvdOptions;
    auto lunsAt = [](std::string label, int taken) {
        return [label, taken](ui::Dialog& d) {
            int k = 0;
            while (k < 16 && d.itemText(O::kFirstTarget + k) != label) ++k;
            ASSERT_LT(k, 16) << "no target button " << label << "\n" << d.picture();
            EXPECT_TRUE(d.button(O::kFirstTarget + k).userClick());
            for (int l = 0; l < O::kLuns; ++l)
                EXPECT_EQ(d.findControl(O::kFirstLun + l)->isEnabled(), l != taken) << "target " << label << " LUN " << l;
        };
    };
    wizard().click(kJbod).next().then(choose(free)).next().next().then(lunsAt("10", 3)).then(lunsAt("1", 1)).cancel();
    run();
    EXPECT_EQ(commands(), Texts{});
}

}  // namespace
