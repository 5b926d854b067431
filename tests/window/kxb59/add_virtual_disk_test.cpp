// Kxb59Window's Add Virtual Disk wizard and its run, through the agent (which records the lock
// requests) against the emulated KXB59 pair: the unit name rules, the capacity and partition
// decision, the firmware gate on the cached transfer sizes, per-port access, transportable
// disks, the lock around the wizard, and what the emulator and the rescanned model hold.
#include <algorithm>
#include <functional>

#include "platform/ui/list_view.h"
#include "tests/window/kxb59/kxb59_program.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "window/kxb59/ids/kxb_avd_confirm_ids.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/ids/avd_select_devices_ids.h"

namespace ui = platform::ui;
using Step = ui::ScriptedUser::Step;
using O = kxb59::CAvdKXBOptions;
using namespace kxtest::wizard;

namespace {

constexpr int kConfirmUnitName = kxb59::kxb_avd_confirm_ids::IDC_NAME,
              kConfirmTransfer = kxb59::kxb_avd_confirm_ids::IDC_MAX_CACHED,
              kConfirmWriteback = kxb59::kxb_avd_confirm_ids::IDC_WRITEBACK;

class Kxb59Wizard : public kxtest::Kxb59Pages {
protected:
    Step& wizard() { return user.dialog("Add Virtual Disk"); }
    void run() {
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    // Through the device and capacity pages to the options page of a JBOD on `device`.
    Step& jbodOptions(const std::string& device) {
        return wizard().click(kJbod).next().then(choose({device})).next().next();
    }
};

// No unit D0 or D4094, so that both names are free.
void withoutD0AndD4094(kxsim::Subsystem& s) {
    std::erase_if(s.units, [](const kxsim::Unit& u) { return u.name == "D0" || u.name == "D4094"; });
}

TEST_F(Kxb59Wizard, UnitNamesD0ToD4094AreTakenAndOthersRefusedWithTheirTexts) {
    startWith(withoutD0AndD4094);
    const std::string invalid =
        "Invalid Name has been entered for virtual disk.  Please enter a valid Name(i.e..D0-D4094.";
    const std::string conflict = "Conflicting Name has been entered for virtual disk.  Please enter a Name that "
                                 "does not conflict with existing units.";
    struct Case {
        std::string typed, taken, refusal;
    };
    const std::vector<Case> cases = {
        {"D0", "D0", ""},         {"d0", "D0", ""},     {"D00", "", invalid},  {"D4095", "", invalid},
        {"E5", "", invalid},      {"D4094", "D4094", ""}, {"D12x", "D12", ""}, {"d1", "", conflict},
        {"", "", invalid},
    };
    for (const Case& c : cases) {
        Step& step = jbodOptions("DISK50000");
        step.set(O::kUnitName, c.typed).next().then(onPage(c.refusal.empty() ? 4 : 3));
        if (c.refusal.empty()) step.expect(kConfirmUnitName, c.taken);
        step.cancel();
        if (!c.refusal.empty()) user.box(ui::IDOK, c.refusal);
        run();
        if (!c.refusal.empty()) {
            ASSERT_TRUE(ui::Transcript::lastBox()) << c.typed;
            EXPECT_EQ(ui::Transcript::lastBox()->text, c.refusal) << c.typed;
            EXPECT_EQ(ui::Transcript::lastBox()->title, O::kCaption) << c.typed;
        }
        EXPECT_EQ(commands(), Texts{}) << c.typed;
    }
}

TEST_F(Kxb59Wizard, CancelOnAnyPageReleasesTheLockAndSendsNothing) {
    startWith();
    for (int page = 0; page < 5; ++page) {
        Step& step = wizard();
        step.then([this](ui::Dialog&) { EXPECT_NE(agent.lockHolder("lab"), 0); });
        if (page > 0) step.click(kJbod).next().then(choose({"DISK50000"}));
        for (int p = 1; p < page; ++p) {
            if (p == 3) step.set(O::kUnitName, "D9");
            step.next();
        }
        step.then(onPage(page)).cancel();
        run();
        EXPECT_EQ(sent(), (Texts{"201|lab|", "202|lab|"})) << "cancel on page " << page;
        EXPECT_EQ(agent.lockHolder("lab"), 0);
    }
}

// RAID 0+1 over three disks of 10,000 blocks offers (4 x 10,000) / 2 blocks: all of it makes no
// partition, 14,000 blocks make partition 1 of the new set.
TEST_F(Kxb59Wizard, ARaid10RequestBelowItsOfferGetsPartitionOneOfTheNewSet) {
    Texts disks;
    startWith([&](kxsim::Subsystem& s) { disks = addFreeDisks(s, 6, 10000); });
    struct Case {
        std::string megabytes, unit;
        bool partition;
    };
    int run_ = 0;
    for (const Case& c : {Case{"10.24", "D20", false}, Case{"7.168", "D21", true}}) {
        const Texts three(disks.begin() + 3 * run_, disks.begin() + 3 * run_ + 3);
        ++run_;
        wizard()
            .click(kRaid10)
            .next()
            .then(choose(three))
            .next()
            .expect(kxwin::avd_capacity_ids::IDC_MAXIMUM, "10.24")
            .set(kxwin::avd_capacity_ids::IDC_CAPACITY, c.megabytes)
            .next()
            .set(O::kUnitName, c.unit)
            .next()
            .finish();
        run();
        const Texts sent = commands();
        const bool partitioned = std::any_of(sent.begin(), sent.end(),
                                             [](const std::string& t) { return t.rfind("create_partition", 0) == 0; });
        EXPECT_EQ(partitioned, c.partition) << ::testing::PrintToString(sent);
        const kxsim::Subsystem after = pair->snapshot();
        const kxsim::Unit* unit = after.findUnit(c.unit);
        ASSERT_NE(unit, nullptr) << ::testing::PrintToString(sent);
        EXPECT_EQ(unit->partition, c.partition ? 1 : 0);
        if (c.partition) {
            const kxsim::StorageSet* set = after.findSet(unit->uses);
            ASSERT_NE(set, nullptr);
            ASSERT_EQ(set->partitions.size(), 1u);
            EXPECT_EQ(set->partitions[0].blocks, 14000);
        }
        EXPECT_EQ(agent.lockHolder("lab"), 0);
    }
}

// Below "V85B-0" one cached transfer size; from it on the read and write sizes.
struct GateCase {
    std::string firmware, label, shown, switches;
    bool separate;
};

class Kxb59WizardGate : public Kxb59Wizard, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Kxb59WizardGate, TheFirmwareDecidesBetweenOneAndTwoCachedTransferSizes) {
    const GateCase& c = GetParam();
    startWith([&](kxsim::Subsystem& s) {
        for (kxsim::Controller& k : s.controllers) k.firmware = c.firmware;
    });
    jbodOptions("DISK50000")
        .then([&](ui::Dialog& d) {
            EXPECT_EQ(d.findControl(O::kMaxReadTransfer)->isVisible(), c.separate);
            EXPECT_EQ(d.findControl(O::kMaxWriteTransfer)->isVisible(), c.separate);
            EXPECT_EQ(d.findControl(O::kMaxTransfer)->isVisible(), !c.separate);
        })
        .set(O::kUnitName, "D30")
        .next()
        .expect(kxb59::kxb_avd_confirm_ids::IDC_MAX_CACHED_LABEL, c.label)
        .expect(kConfirmTransfer, c.shown)
        .finish();
    run();
    const Texts sent = commands();
    const auto add =
        std::find_if(sent.begin(), sent.end(), [](const std::string& t) { return t.rfind("add unit D30 ", 0) == 0; });
    ASSERT_NE(add, sent.end()) << ::testing::PrintToString(sent);
    EXPECT_NE(add->find(c.switches), std::string::npos) << *add;
    EXPECT_NE(pair->snapshot().findUnit("D30"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Firmware, Kxb59WizardGate,
    ::testing::Values(GateCase{"V57B-0", "Max cached transfer", "32", " max=32", false},
                      GateCase{"V85B-0", "Max R/W cached transfer", "32/32",
                               " max_read_cached_transfer_size=32 max_write_cached_transfer_size=32", true}));

// The cached transfer sizes and the cache switches are judged on Next, against the fields the
// firmware offers: a refusal keeps page 4 with the focus on the field and sends nothing.
struct TransferCase {
    std::string what;
    std::function<void(Step&)> edit;
    std::string refusal;
    int focus;         // the control the refusal puts the focus on (0: not looked at)
    std::string shown; // page 5's transfer text when accepted
};

class Kxb59WizardTransfers : public Kxb59Wizard {
protected:
    void runCases(const std::string& firmware, const std::vector<TransferCase>& cases) {
        startWith([&](kxsim::Subsystem& s) {
            for (kxsim::Controller& k : s.controllers) k.firmware = firmware;
        });
        for (const TransferCase& c : cases) {
            Step& step = jbodOptions("DISK50000").set(O::kUnitName, "D30");
            c.edit(step);
            step.next().then(onPage(c.refusal.empty() ? 4 : 3));
            if (c.refusal.empty()) {
                step.expect(kConfirmTransfer, c.shown);
            } else {
                if (c.focus)
                    step.then([c](ui::Dialog& d) { EXPECT_TRUE(d.findControl(c.focus)->hasFocus()) << c.what; });
                user.box(ui::IDOK, c.refusal);
            }
            step.cancel();
            run();
            if (!c.refusal.empty()) {
                ASSERT_TRUE(ui::Transcript::lastBox()) << c.what;
                EXPECT_EQ(ui::Transcript::lastBox()->text, c.refusal) << c.what;
                EXPECT_EQ(ui::Transcript::lastBox()->title, O::kCaption) << c.what;
            }
            EXPECT_EQ(commands(), Texts{}) << c.what;
        }
    }
};

TEST_F(Kxb59WizardTransfers, ReadAndWriteSizesFrom0To2048FromV85B0On) {
    const std::string read = "The Maximum Read Cached Transfer Size must be between 0 and 2048 inclusive.";
    const std::string write = "The Maximum Write Cached Transfer Size must be between 0 and 2048 inclusive.";
    runCases("V85B-0",
             {
                 {"bounds", [](Step& s) { s.set(O::kMaxReadTransfer, "0").set(O::kMaxWriteTransfer, "2048"); }, "", 0,
                  "0/2048"},
                 {"empty read", [](Step& s) { s.set(O::kMaxReadTransfer, ""); }, read, O::kMaxReadTransfer, ""},
                 {"read 2049", [](Step& s) { s.set(O::kMaxReadTransfer, "2049"); }, read, O::kMaxReadTransfer, ""},
                 {"read 64k", [](Step& s) { s.set(O::kMaxReadTransfer, "64k"); }, read, O::kMaxReadTransfer, ""},
                 {"write -1", [](Step& s) { s.set(O::kMaxWriteTransfer, "-1"); }, write, O::kMaxWriteTransfer, ""},
                 {"writeback without read cache", [](Step& s) { s.uncheck(O::kReadCache); },
                  "Writeback cache cannot be enabled when read cache is disabled.", O::kWriteback, ""},
             });
}

TEST_F(Kxb59WizardTransfers, OneSizeFrom1To1024BelowV85B0) {
    const std::string range = "The Maximum Cached Transfer Size must be between 1 and 1024 inclusive.";
    runCases("V57B-0", {
                           {"1024", [](Step& s) { s.set(O::kMaxTransfer, "1024"); }, "", 0, "1024"},
                           {"0", [](Step& s) { s.set(O::kMaxTransfer, "0"); }, range, 0, ""},
                           {"1025", [](Step& s) { s.set(O::kMaxTransfer, "1025"); }, range, 0, ""},
                           {"32k", [](Step& s) { s.set(O::kMaxTransfer, "32k"); }, range, 0, ""},
                       });
}

// A JBOD on a transportable disk keeps the controller's cache choice: no writeback box, no
// saved configuration, NOWRITEBACK in the result and no cache switch sent.
TEST_F(Kxb59Wizard, ATransportableJbodGetsNoWriteback) {
    startWith([](kxsim::Subsystem& s) { s.findDevice("DISK50000")->transportable = true; });
    jbodOptions("DISK50000")
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(O::kWriteback)->isVisible());
            EXPECT_FALSE(d.findControl(O::kSaveConfiguration)->isEnabled());
        })
        .set(O::kUnitName, "D31")
        .next()
        .expect(kConfirmWriteback, "OFF")
        .finish();
    run();
    EXPECT_EQ(frame()->GetHelper().PendingUnit().Get("Unit_Writeback_Cache"), "NOWRITEBACK");
    const Texts sent = commands();
    const auto add = std::find_if(sent.begin(), sent.end(), [](const std::string& t) { return t.rfind("add unit D31 ", 0) == 0; });
    ASSERT_NE(add, sent.end()) << ::testing::PrintToString(sent);
    EXPECT_EQ(add->find("writeback_cache"), std::string::npos) << *add;
}

// A mirrorset with per-port access: the cluster setting offers the two port fields with READ;
// after Finish and the rescan the emulator and the model hold the set and the unit.
TEST_F(Kxb59Wizard, FinishMakesTheSetAndTheUnitWithItsPortAccessAndTheRescanShowsThem) {
    startWith();
    wizard()
        .click(kRaid1)
        .next()
        .then(choose({"DISK50000", "DISK60000"}))
        .next()
        .next()
        .expect(O::kPort1Access, "Read")
        .then([](ui::Dialog& d) { EXPECT_TRUE(d.findControl(O::kPort1Access)->isVisible()); })
        .select(O::kPort2Access, "Full")
        .set(O::kUnitName, "D40")
        .next()
        .finish();
    run();
    const Texts sent = commands();
    ASSERT_GE(sent.size(), 2u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0], "add mirrorset DvGrpM0 DISK50000 DISK60000  policy=BEST_PERFORMANCE copy=NORMAL "
                       "read_source=LEAST_BUSY")
        << ::testing::PrintToString(sent);
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::StorageSet* set = after.findSet("DvGrpM0");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->members, (Texts{"DISK50000", "DISK60000"}));
    const kxsim::Unit* unit = after.findUnit("D40");
    ASSERT_NE(unit, nullptr) << ::testing::PrintToString(sent);
    EXPECT_EQ(unit->uses, set->name);
    EXPECT_EQ(unit->portAccess[0], "READ");
    EXPECT_EQ(unit->portAccess[1], "FULL");
    bool listed = false;
    for (const kxwin::CUnitRecord& u : model().units)
        if (u.Get("Unit_Name_Start") == "D40") {
            listed = true;
            EXPECT_EQ(u.Get("Port1_Unit_Access"), "READ");
            EXPECT_EQ(u.Get("Port2_Unit_Access"), "FULL");
        }
    EXPECT_TRUE(listed);
    EXPECT_EQ(agent.lockHolder("lab"), 0);
}

// The result names every member the device page lets the user select: all 48 of a RAID 0+1.
TEST_F(Kxb59Wizard, TheResultKeepsAll48MembersOfARaid10) {
    Texts disks;
    startWith([&](kxsim::Subsystem& s) { disks = addFreeDisks(s, 48, 4000); });
    wizard().click(kRaid10).next().then(choose(disks)).next().next().set(O::kUnitName, "D41").next().finish();
    run();
    const kxwin::CStorageSetRecord& set = frame()->GetHelper().PendingStorageSet();
    EXPECT_EQ(set.Get("Set_Member_Num"), "48");
    ASSERT_GE(set.ListLength("Set_Member"), 48u);
    Texts members;
    for (std::size_t i = 0; i < 48; ++i) members.push_back(set.Entry("Set_Member", i));
    Texts expected = disks;
    std::sort(members.begin(), members.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(members, expected);
    const Texts sent = commands();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [&](const std::string& t) { return t.find(disks.back()) != std::string::npos; }))
        << ::testing::PrintToString(sent);
}

}  // namespace

namespace {

// Free space ahead of a device's only partition is numbered 1 by the device page: it is made
// into a partition, never taken for a whole new device, which an "initialize" would wipe.
TEST_F(Kxb59Wizard, FreeSpaceAheadOfAPartitionBecomesAPartitionAndTheDeviceIsNeverInitialized) {
    startWith([](kxsim::Subsystem& s) {
        s.findDevice("DISK50100")->partitions = {{2, 8000000, 8000000}};
        std::erase_if(s.units, [](const kxsim::Unit& u) { return u.name == "D4094"; });
    });
    wizard()
        .click(kJbod)
        .next()
        .then(chooseFreeSpace("DISK50100", "8000000", "1"))
        .next()
        .next()
        .set(O::kUnitName, "D50")
        .next()
        .finish();
    run();
    const Texts sent = commands();
    for (const std::string& t : sent) EXPECT_NE(t.rfind("initialize", 0), 0u) << ::testing::PrintToString(sent);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "create_partition DISK50100 blocks=8000000"), 1)
        << ::testing::PrintToString(sent);
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::Unit* unit = after.findUnit("D50");
    ASSERT_NE(unit, nullptr) << ::testing::PrintToString(sent);
    ASSERT_EQ(after.findDevice("DISK50100")->partitions.size(), 2u);
    EXPECT_EQ(after.findDevice("DISK50100")->partitions[1].start, 0);
    EXPECT_EQ(unit->partition, after.findDevice("DISK50100")->partitions[1].number);
}

// Enter in the available list moves every selected row as a click does. A row the user will
// not prepare stops the move there: the rows before it stay moved, and the count labels say
// what each list holds.
TEST_F(Kxb59Wizard, EnterMovesTheSelectedRowsAndARefusedRowStopsTheMoveWithTrueCounts) {
    startWith([](kxsim::Subsystem& s) { s.findDevice("DISK50000")->transportable = true; });
    const std::string question = "Device is currently set TRANSPORTABLE. It cannot be used to create a Virtual Disk.";
    std::string moved;
    wizard()
        .click(kRaid0)
        .next()
        .then([&](ui::Dialog& d) {
            ui::ListView& available = d.listView(kAvailable);
            const int all = available.itemCount();
            const int refused = available.findItem("DISK50000");
            // The rows are handled from the top: a device row above the refused one goes first.
            int first = -1;
            for (int r = 0; r < refused && first < 0; ++r)
                if (available.itemText(r, 4) == "FALSE" && available.itemText(r, 2) != "(Available)") first = r;
            ASSERT_GE(first, 0) << d.picture();
            moved = available.itemText(first, 0);
            for (int r : {first, refused}) available.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
            EXPECT_TRUE(available.userKey(ui::VK_RETURN));
            ui::ListView& selected = d.listView(kSelected);
            ASSERT_EQ(selected.itemCount(), 1) << d.picture();
            EXPECT_EQ(selected.itemText(0, 0), moved);
            EXPECT_EQ(available.itemCount(), all - 1);
            EXPECT_GE(available.findItem("DISK50000"), 0);
            EXPECT_EQ(d.itemText(kxwin::avd_select_devices_ids::IDC_SELECTED_COUNT), "1");
            EXPECT_EQ(d.itemText(kxwin::avd_select_devices_ids::IDC_AVAILABLE_COUNT), std::to_string(all - 1));
        })
        .cancel();
    user.box(ui::IDNO, question);
    run();
    ASSERT_TRUE(ui::Transcript::lastBox());
    EXPECT_EQ(ui::Transcript::lastBox()->title, kDevicesCaption);
    EXPECT_EQ(commands(), Texts{});
    EXPECT_TRUE(pair->snapshot().findDevice("DISK50000")->transportable);
}

// F1 on each page opens the program's help at that page's dialog number, the family's own
// pages 4 and 5 included.
TEST_F(Kxb59Wizard, F1OnEachPageOpensTheHelpOfItsDialog) {
    startWith();
    wizard()
        .help()
        .click(kJbod)
        .next()
        .then(choose({"DISK50000"}))
        .help()
        .next()
        .help()
        .next()
        .set(O::kUnitName, "D31")
        .help()
        .next()
        .help()
        .cancel();
    ui::Transcript::clear();
    run();
    EXPECT_EQ(kxtest::helpContextsOpened(),
              (std::vector<int>{136, 157, 2039, kxb59::IDD_AVD_KXB_OPTIONS, kxb59::IDD_AVD_KXB_CONFIRM}));
}

}  // namespace
