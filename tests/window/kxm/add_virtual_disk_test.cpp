// KxmWindow's Add Virtual Disk wizard and its run under the scripted user against the emulated
// KXM48 and KXM37 pairs: the selection limits, the capacity offered, the free space a family
// offers, the target and LUN buttons and the unit's name, the new set's name, the options
// the family takes, what reaches the pair over each transport and what the rescanned model
// holds; Cancel sends nothing, and a run without a free set name sends nothing either.
#include <algorithm>
#include <functional>

#include "platform/base/ascii_text.h"
#include "platform/ui/list_view.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "tests/window/kxm/program_fixture.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "window/kxm/ids/kxm_avd_options_ids.h"
#include "window/kxm/kxm_wizard.h"
#include "window/kxm59/ids/kxm_avd_confirm_ids.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_process.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/avd_capacity_ids.h"

namespace ui = platform::ui;
using Step = ui::ScriptedUser::Step;
using Texts = std::vector<std::string>;

namespace {

using namespace kxtest::wizard;
namespace opt = kxm::kxm_avd_options_ids;
namespace confirm = kxm59::kxm_avd_confirm_ids;

// The buttons of a page carry consecutive ids, so IDC_TARGET_0 + k with k below kTargets, or
// IDC_LUN_0 + l with l below kLuns, addresses one of them.
constexpr int kTargets = kxm::CAvdOptions::kTargets, kLuns = kxm::CAvdOptions::kLuns;

// Clicks the target button labelled `label`, then the LUN button `lun`.
std::function<void(ui::Dialog&)> targetAndLun(std::string label, int lun) {
    // Label and LUN are captured by value because the returned step runs later, when the scripted
    // user gets to the options page and the caller's arguments are gone.
    return [label, lun](ui::Dialog& d) {
        // The target is looked up by the button's text, not by its position. A label such as "12"
        // thus needs no knowledge of which k shows it.
        int k = 0;
        while (k < kTargets && d.itemText(opt::IDC_TARGET_0 + k) != label) ++k;
        // k equal to kTargets means that no button has the label. The assertion leaves only this
        // step; the rest of the script still runs, so later failures may follow from this one.
        ASSERT_LT(k, kTargets) << "no target button " << label << "\n" << d.picture();
        EXPECT_TRUE(d.button(opt::IDC_TARGET_0 + k).userClick());
        // The LUN button is looked at only after the target is clicked, because the LUNs that can
        // be chosen belong to the chosen target. A disabled button would mean that the address is
        // taken.
        ASSERT_TRUE(d.findControl(opt::IDC_LUN_0 + lun)->isEnabled()) << d.picture();
        EXPECT_TRUE(d.button(opt::IDC_LUN_0 + lun).userClick());
    };
}

// The transport under test, used both as the argument of startOver() and as the parameter of the
// KxmWizardOver tests.
enum class Way { Serial, Scsi, Agent };

// The text also becomes part of the test's name, where the generator of the instantiation takes
// the blank out of "direct SCSI".
const char* nameOf(Way way) {
    switch (way) {
    case Way::Serial: return "serial";
    case Way::Scsi: return "direct SCSI";
    default: return "agent";
    }
}

// A test first calls startOver(), then queues the user's steps on wizard(), and run() plays them.
// Afterwards changes() and requests() tell what was sent, the pair's snapshot tells what it now
// holds, and the model helpers tell what the program read back. The steps must be queued before
// run(), since the wizard is worked through inside that one call.
class KxmWizard : public kxtest::KxmProgram {
protected:
    void SetUp() override {
        KxmProgram::SetUp();
        // The record of missing fields is reached through a static function and outlives a single
        // test, so it is emptied here. Otherwise an entry left by an earlier test would fail this
        // one in TearDown().
        kxtest::MissingFields::seen().clear();
    }
    void TearDown() override {
        // A field that was missed anywhere during the test fails it here, even if the test's own
        // checks passed. The message calls front() only when the check fails, so it is not
        // evaluated on an empty list.
        EXPECT_TRUE(kxtest::MissingFields::seen().empty()) << kxtest::MissingFields::seen().front();
        KxmProgram::TearDown();
    }
    // The pair holds the built-in subsystem of `model` after `change`; the program starts over
    // `way` (the agent's password is given before the first wizard).
    void startOver(Way way, const std::function<void(kxsim::Subsystem&)>& change = {},
                   const std::string& model = "KXM48") {
        // The changes are made on a local subsystem before the pair gets it and before the program
        // starts, so the program's first scan already sees the added disks, sets or ports.
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem(model);
        // The default argument is an empty function, which tests false here; calling it would
        // throw.
        if (change) change(s);
        usePair(s);
        agent.subsystems[0].model = model;
        switch (way) {
        case Way::Serial: startSerial(); break;
        // The assertion leaves only startOver(). The calling test goes on, and its following
        // failures then come from the program that did not start.
        case Way::Scsi: ASSERT_FALSE(startScsi().empty()); break;
        case Way::Agent:
            startNetwork();
            givePassword();
            break;
        }
        // Starting the program may itself send commands to the pair. They are dropped here, so
        // that the first changes() of a test holds the wizard's commands alone.
        pair->clearCommands();
    }
    // Each call queues one more run through the dialog and returns it for chaining. Nothing
    // happens on screen until run().
    Step& wizard() { return user.dialog("Add Virtual Disk"); }
    void run() {
        // The command returns once the wizard is closed, so the queued script must be used up by
        // then. Steps still pending mean that the wizard closed early or did not open, and the
        // transcript in the message shows how far it got.
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    // The pair's commands since the last call, the show commands left out.
    Texts changes() {
        // The list is taken before the log is cleared; in the other order it would be lost. Since
        // each call empties the log, a test with several runs sees each run's commands separately.
        Texts r = changesSent();
        pair->clearCommands();
        return r;
    }
    // The agent's requests since the last call that are no scan or status.
    Texts requests() {
        // The requests are read from the old mark before the mark moves to the end of the agent's
        // list. Moving it first would give an empty result.
        Texts r = sent();
        mark = agent.requests().size();
        return r;
    }
    // The reference leads to the session's live model, so a test can also write into it, as the
    // test without a free set name does.
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    bool modelHoldsUnit(const std::string& unit, const std::string& container) {
        // The first record with the unit's name decides. The container is compared without regard
        // to case because the agent passes names on in lower case, so "dvgrpr0" must count as
        // "DvGrpR0". An unknown unit gives false.
        for (const kxwin::CUnitRecord& u : model().units)
            if (u.Get("Unit_Name_Start") == unit) return platform::iequals(u.Get("Unit_UsedBy"), container);
        return false;
    }
    // FindSet() gives an index, so 0 is a hit and only a negative result means that the set is not
    // there.
    bool modelHoldsSet(const std::string& name) { return frame()->GetHelper().FindSet(name) >= 0; }

    // As a member it exists before SetUp() empties the record and is destroyed only after
    // TearDown() has read it, so it covers the whole test.
    kxtest::MissingFields missing;
};

// With start position 0, rfind() can match only at the beginning, so the text is not searched
// further. A text shorter than the prefix gives false.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The "add unit" command among them, or empty.
std::string unitCommand(const Texts& sent) {
    // The blank at the end of the prefix keeps the match to the whole word "unit". If several
    // units were added, only the first command would be returned.
    const auto at = std::find_if(sent.begin(), sent.end(), [](const std::string& t) { return startsWith(t, "add unit "); });
    return at == sent.end() ? std::string() : *at;
}

// ---------------------------------------------------------------- what reaches the pair

class KxmWizardOver : public KxmWizard, public ::testing::WithParamInterface<Way> {};

// Target 2 and LUN 1 give the unit D201. The run is checked at three places in turn: the commands
// in their order, the state of the pair, and the model that the program read back after the
// change.
TEST_P(KxmWizardOver, ARaid35ReachesThePairAndTheRescannedModelHoldsIt) {
    const Way way = GetParam();
    {
        startOver(way, [](kxsim::Subsystem& s) { addFreeDisks(s, 3); });
        wizard()
            .click(kRaid35)
            .next()
            .then(choose({"DISK10200", "DISK20200", "DISK30200"}))
            .next()
            .next()
            .then(targetAndLun("2", 1))
            .next()
            .expect(confirm::IDC_TARGET_ID, "2")
            .expect(confirm::IDC_LUN, "1")
            .expect(confirm::IDC_MEMBER_COUNT, "3")
            .finish();
        run();
        const Texts sent = changes();
        // The agent hands the pair its commands in lower case.
        Texts expected{
            "add raidset DvGrpR0 DISK10200 DISK20200 DISK30200 policy=BEST_PERFORMANCE reconstruct=NORMAL",
                               "initialize DvGrpR0 chunksize=DEFAULT NOSAVE_CONFIGURATION",
                               "add unit D201 DvGrpR0  writeback_cache max=32 ACCESS_ID=ALL", "set D201 norun",
                               "set D201 run"};
        // Only the expected texts are lowered, not those received, so this also checks that the
        // agent really sends lower case and that the other two transports keep the program's
        // spelling.
        if (way == Way::Agent)
            for (std::string& t : expected) t = platform::asciiLowered(t);
        // The comparison is exact, including the two blanks after the container's name and the
        // order: the set must exist before it is initialized, and must be initialized before a
        // unit is put on it.
        EXPECT_EQ(sent, expected);
        if (way == Way::Agent) {
            const Texts lock = requests();
            // Two entries are needed so that front() and back() are different requests. The lock
            // is the first thing asked for and its return the last, with the requests for the
            // commands in between.
            ASSERT_GE(lock.size(), 2u);
            EXPECT_EQ(lock.front(), "201|lab|");
            EXPECT_EQ(lock.back(), "202|lab|");
            EXPECT_EQ(agent.lockHolder("lab"), 0);
        }
        const kxsim::Subsystem after = pair->snapshot();
        // A null result ends the test here, since the next line reads through the pointer.
        ASSERT_NE(after.findSet("DvGrpR0"), nullptr);
        EXPECT_EQ(after.findSet("DvGrpR0")->type, "raidset");
        ASSERT_NE(after.findUnit("D201"), nullptr);
        // Over the agent the pair was told the name in lower case, so the container is compared
        // without regard to case.
        EXPECT_TRUE(platform::iequals(after.findUnit("D201")->uses, "DvGrpR0"));
        EXPECT_TRUE(modelHoldsSet("DvGrpR0"));
        EXPECT_TRUE(modelHoldsUnit("D201", "DvGrpR0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, KxmWizardOver, ::testing::Values(Way::Serial, Way::Scsi, Way::Agent),
                         [](const ::testing::TestParamInfo<Way>& i) {
                             // GoogleTest does not accept blanks in the name of a parameterized
                             // test, so "direct SCSI" becomes "directSCSI".
                             std::string n = nameOf(i.param);
                             std::erase(n, ' ');
                             return n;
                         });

// The program stays up through all five rounds. Each one needs the lock that the round before gave
// back, so a lock kept after one Cancel would show in the next round as well.
TEST_F(KxmWizard, CancelOnAnyPageSendsNothingAndGivesTheLockBack) {
    startOver(Way::Agent, [](kxsim::Subsystem& s) { addFreeDisks(s, 3); });
    // Pages are counted from 0, the choice of the level, to 4, the confirmation.
    for (int page = 0; page < 5; ++page) {
        Step& step = wizard();
        // This step runs on the first page, before any other input: the lock is already held when
        // the wizard appears, not only from Finish on.
        step.then([this](ui::Dialog&) { EXPECT_NE(agent.lockHolder("lab"), 0); });
        // Page 0 is cancelled without a level chosen. From page 1 on a level and enough devices
        // are needed, or Next would be refused on the selection page.
        if (page > 0) step.click(kRaid35).next().then(choose({"DISK10200", "DISK20200", "DISK30200"}));
        // The line above already led to page 1, so page - 1 more steps are due. For page 3 the
        // loop runs with p = 1 and 2, from page 1 to 2 and from 2 to 3.
        for (int p = 1; p < page; ++p) step.next();
        step.then(onPage(page)).cancel();
        run();
        // requests() moves its mark on, so each round must show exactly its own pair of requests:
        // the lock taken and the lock given back.
        EXPECT_EQ(requests(), (Texts{"201|lab|", "202|lab|"})) << "cancel on page " << page;
        EXPECT_EQ(agent.lockHolder("lab"), 0);
    }
    // The command log is not read inside the loop, so this one check covers all five rounds.
    EXPECT_EQ(changes(), Texts{});
}

// A configuration file on view: the command does nothing at all.
TEST_F(KxmWizard, NothingHappensWhileAConfigurationFileIsShown) {
    startOver(Way::Scsi);
    // The flag is set after the start, on a frame that already has a session. No wizard steps are
    // queued, so run() expects nothing of the scripted user.
    frame()->m_offline = 1;
    run();
    EXPECT_EQ(changes(), Texts{});
}

// ---------------------------------------------------------------- the selection rules

TEST_F(KxmWizard, TheSelectionLimitsOfTheFamily) {
    Texts free;
    // 29 disks are one more than the highest limit tested, 28 for RAID 0+1. Their names are kept
    // in `free`, which the callback fills through the reference during startOver().
    startOver(Way::Scsi, [&](kxsim::Subsystem& s) { free = addFreeDisks(s, 29); });
    // Takes the first n names; n must not be above the 29 that were added.
    auto first = [&](int n) { return Texts(free.begin(), free.begin() + n); };
    struct Case {
        std::string what;
        int level;
        int rows;
        std::string refusal;  // empty: accepted
        // The defaults are those of the limit warnings. The case with nothing selected overrides
        // both, because its message comes with another caption and without an icon.
        std::string caption = kDevicesCaption;
        unsigned icon = ui::MB_ICONWARNING;
    };
    // The upper limits are tried at the last accepted count and one above it. For RAID 3/5 the
    // message counts the devices still missing to three: two chosen lack 1, "selection", and one
    // chosen lacks 2, "selections".
    const std::vector<Case> cases = {
        {"RAID 1 with none", kRaid1, 0, "You must make at least 1 device selection or 1 device group selection.",
         "Applet", 0},
        {"RAID 0 with 15", kRaid0, 15, "Your selections must be 14 or less devices."},
        {"RAID 0 with 14", kRaid0, 14, ""},
        {"RAID 0+1 with 29", kRaid10, 29, "Your selections must be 28 or less devices."},
        {"RAID 0+1 with 28", kRaid10, 28, ""},
        {"RAID 3/5 with 15", kRaid35, 15, "Your selections must be 14 or less devices."},
        {"RAID 3/5 with two", kRaid35, 2, "You must make at least 1 more device selection."},
        {"RAID 3/5 with one", kRaid35, 1, "You must make at least 2 more device selections."},
        {"RAID 1 with 7", kRaid1, 7, "Your selections must be 6 or less devices."},
        {"RAID 1 with 6", kRaid1, 6, ""},
    };
    for (const Case& c : cases) {
        // A refused selection leaves the wizard on page 1, an accepted one brings it to page 2.
        // Each case ends with Cancel, so the same disks are free again for the next.
        wizard().click(c.level).next().then(choose(first(c.rows))).next().then(onPage(c.refusal.empty() ? 2 : 1)).cancel();
        // The answer to the message box is queued only where a refusal is expected. An unused
        // answer would remain pending and fail run().
        if (!c.refusal.empty()) user.box(ui::IDOK, c.refusal);
        run();
        if (!c.refusal.empty()) {
            const std::optional<ui::Effect> box = ui::Transcript::lastBox();
            // Without a box the optional is empty, and the lines below would read through it.
            ASSERT_TRUE(box) << c.what;
            EXPECT_EQ(box->text, c.refusal) << c.what;
            EXPECT_EQ(box->title, c.caption) << c.what;
            // The style also holds the bits of the buttons, so only the icon's bits are compared.
            // 0 stands for no icon.
            EXPECT_EQ(box->style & ui::kMessageBoxIconMask, c.icon) << c.what;
        }
    }
    EXPECT_EQ(changes(), Texts{});
}

// Free space is offered in a container's first 4 places off family "48", its first 8 on it.
struct SlotCase {
    std::string model;
    int partitions;  // the free space follows them
    // The free space would be the next place after the partitions. After 5 it is the sixth, within
    // the 8 places of KXM48 but beyond the 4 of KXM37; after 3 it is the fourth, the last one
    // KXM37 still has.
    bool offered;
};
class KxmWizardSlots : public KxmWizard, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(KxmWizardSlots, FreeSpaceIsOfferedInTheFamilysPartitionPlacesOnly) {
    const SlotCase c = GetParam();
    startOver(
        Way::Scsi,
        [&](kxsim::Subsystem& s) {
            // The device shows up as DISK10200. Its partitions of 1,000,000 blocks lie end to end
            // from block 0, so even five of them leave half of the 10,000,000 blocks free. A
            // missing row is therefore due to the places, not to a lack of space.
            s.devices.push_back(disk(1, 2, 10000000));
            for (int p = 0; p < c.partitions; ++p) s.devices.back().partitions.push_back({p + 1, 1000000, p * 1000000});
            // The disk was appended at the end, so the list is put in order again before the pair
            // gets it.
            s.sortDevices();
        },
        c.model);
    wizard()
        .click(kJbod)
        .next()
        .then([&](ui::Dialog& d) {
            ui::ListView& list = d.listView(kAvailable);
            int unassigned = 0;
            std::string freeNumber;
            for (int r = 0; r < list.itemCount(); ++r) {
                // The list also shows the built-in subsystem's devices, which may have partitions
                // and free space of their own, so rows of other devices are left out.
                if (list.itemText(r, 0) != "DISK10200") continue;
                if (list.itemText(r, 2) == "(Unassigned)") ++unassigned;
                if (list.itemText(r, 2) == "(Free Space)") freeNumber = list.itemText(r, 4);
            }
            EXPECT_EQ(unassigned, c.partitions) << d.picture();
            // The free space carries the number its partition would get: with 5 partitions "6",
            // with 3 "4". Without such a row the text stays empty, which is what a case that is
            // not offered expects.
            EXPECT_EQ(freeNumber, c.offered ? std::to_string(c.partitions + 1) : "") << d.picture();
        })
        .cancel();
    run();
}

INSTANTIATE_TEST_SUITE_P(Families, KxmWizardSlots,
                         ::testing::Values(SlotCase{"KXM48", 5, true}, SlotCase{"KXM37", 5, false},
                                           SlotCase{"KXM37", 3, true}));

// The free space after a device's partitions becomes a partition of its own; the device is
// neither added nor initialized again.
TEST_F(KxmWizard, FreeSpaceBecomesAPartitionAndItsContainerIsNeverInitialized) {
    startOver(Way::Scsi);
    // The free space is picked by its container, its size in blocks and the number "3", the next
    // after the device's two partitions. The capacity page is passed unchanged, so the partition
    // takes all 4,377,528 blocks.
    wizard().click(kJbod).next().then(chooseFreeSpace("DISK50000", "4377528", "3")).next().next().next().finish();
    run();
    const Texts sent = changes();
    for (const std::string& t : sent) {
        EXPECT_FALSE(startsWith(t, "initialize")) << ::testing::PrintToString(sent);
        EXPECT_FALSE(startsWith(t, "add disk")) << ::testing::PrintToString(sent);
    }
    EXPECT_NE(std::find(sent.begin(), sent.end(), "create_partition DISK50000 blocks=4377528"), sent.end())
        << ::testing::PrintToString(sent);
    const kxsim::Subsystem after = pair->snapshot();
    const kxsim::Device* d = after.findDevice("DISK50000");
    ASSERT_NE(d, nullptr);
    // The size is asserted first because the lines below read the third entry.
    ASSERT_EQ(d->partitions.size(), 3u);
    // The unit is looked up by the partition's number as the pair holds it, so the test does not
    // depend on the LUN that the wizard proposed.
    EXPECT_NE(after.unitOnPartition("DISK50000", d->partitions[2].number), nullptr);
    // The units on the first two partitions stay.
    EXPECT_NE(after.findUnit("D2"), nullptr);
}

// A raidset's free space alone passes page 2; its unit goes on the target of the set's other
// units, the only target offered.
TEST_F(KxmWizard, ASetsFreeSpaceTakesItsUnitsTargetOnly) {
    startOver(Way::Scsi);
    wizard()
        .click(kRaid35)
        .next()
        .then(chooseFreeSpace("R1", "8755056", "3"))
        .next()
        .next()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.button(opt::IDC_TARGET_0).checked(), 1) << d.picture();
            // The loop begins at 1 because button 0 is the one that stays usable and is already
            // checked. Control ids are by position, so k is reported and not a target number.
            for (int k = 1; k < kTargets; ++k) EXPECT_FALSE(d.findControl(opt::IDC_TARGET_0 + k)->isEnabled()) << k;
            // Strip size and saved configuration go out with the initialize command. This set is
            // not initialized again, so neither could take effect and both are disabled.
            EXPECT_FALSE(d.findControl(opt::IDC_STRIP_SIZE)->isEnabled());
            EXPECT_FALSE(d.findControl(opt::IDC_SAVE_CONFIGURATION)->isEnabled());
        })
        .next()
        .expect(confirm::IDC_TARGET_ID, "0")
        .finish();
    run();
    const Texts sent = changes();
    for (const std::string& t : sent) {
        EXPECT_FALSE(startsWith(t, "initialize")) << ::testing::PrintToString(sent);
        EXPECT_FALSE(startsWith(t, "add raidset")) << ::testing::PrintToString(sent);
    }
    EXPECT_NE(std::find(sent.begin(), sent.end(), "create_partition R1 blocks=8755056"), sent.end())
        << ::testing::PrintToString(sent);
    const kxsim::Subsystem after = pair->snapshot();
    ASSERT_EQ(after.findSet("R1")->partitions.size(), 3u);
    // The unit's name is taken from the pair, since the script leaves the LUN to the wizard. The
    // model is then asked for that same name.
    const kxsim::Unit* unit = after.unitOnPartition("R1", after.findSet("R1")->partitions[2].number);
    ASSERT_NE(unit, nullptr) << ::testing::PrintToString(sent);
    EXPECT_TRUE(modelHoldsUnit(unit->name, "R1"));
}

// The agent lost while creating: the program ends with the error code.
TEST_F(KxmWizard, LosingTheAgentWhileCreatingEndsTheProgram) {
    startOver(Way::Agent);
    // The text is in lower case because that is how the agent hands commands on. A spelling as the
    // wizard writes it would not match, and the connection would not drop.
    agent.dropOnCommand = "initialize disk50100 nosave_configuration";
    wizard().click(kJbod).next().then(choose({"DISK50100"})).next().next().next().finish();
    user.box(ui::IDOK, "WILL NOW TERMINATE!!!");
    // run() is not used here: the command ends the program instead of returning in the usual way,
    // so exitCodeOf() wraps the call and gives the code. The queued answer must close the message
    // box first, or the program would not reach its end.
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK)); }), kxwin::kExitError);
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Lost Communication with Agent");
}

// ---------------------------------------------------------------- capacity

TEST_F(KxmWizard, RaidZeroPlusOneOffersTwiceTheSmallerOfTwoAndAnOddCountMakesWhatItOffered) {
    // Two devices of unequal size show that the smaller one counts, and three equal ones that an
    // odd count still offers two devices' worth. Both offer 2,000 blocks, which at 512 bytes are
    // 1,024,000 bytes, shown as 1.02.
    startOver(Way::Scsi, [](kxsim::Subsystem& s) {
        s.devices.push_back(disk(1, 2, 1000));
        s.devices.push_back(disk(2, 2, 2000));
        for (int port = 1; port <= 3; ++port) s.devices.push_back(disk(port, 3, 1000));
        s.sortDevices();
    });
    // Two devices: twice the smaller one's 1,000 blocks.
    wizard()
        .click(kRaid10)
        .next()
        .then(choose({"DISK10200", "DISK20200"}))
        .next()
        .expect(kxwin::avd_capacity_ids::IDC_MAXIMUM, "1.02")
        .cancel();
    // The first run is cancelled, so it leaves the pair as it was, and changes() below holds the
    // commands of the second run alone.
    run();
    // Three: one mirrorset of two and one of one, 2,000 blocks, taken whole.
    wizard()
        .click(kRaid10)
        .next()
        .then(choose({"DISK10300", "DISK20300", "DISK30300"}))
        .next()
        .expect(kxwin::avd_capacity_ids::IDC_MAXIMUM, "1.02")
        .next()
        .next()
        .expect(confirm::IDC_CAPACITY, "1.02 MB")
        .finish();
    run();
    const Texts sent = changes();
    // The 1.02 MB shown are rounded down, about 1,992 blocks, less than the 2,000 offered. That
    // must not lead to a partition: the request is still above 3 x 1,000 / 2 = 1,500 blocks, so
    // the set is taken whole.
    for (const std::string& t : sent) EXPECT_FALSE(startsWith(t, "create_partition")) << ::testing::PrintToString(sent);
    const kxsim::Subsystem after = pair->snapshot();
    ASSERT_NE(after.findSet("DvGrpSM0"), nullptr) << ::testing::PrintToString(sent);
    EXPECT_TRUE(modelHoldsSet("DvGrpSM0"));
}

// Three devices of 10,000 blocks as RAID 0+1: 20,000 blocks are offered, and Finish measures
// the request against 3 x 10,000 / 2 blocks: below it a partition of the request is made,
// from there on the set is taken whole.
TEST_F(KxmWizard, AnOddRaidZeroPlusOneIsMeasuredAtHalfItsDevices) {
    // At 512 bytes a block, 7.00 MB are about 13,671 blocks, below the 15,000 of the measure. 8.50
    // MB are about 16,601, above it although less than the 20,000 offered, which is the telling
    // case. 10.24 MB are exactly 20,000.
    const struct {
        const char* megabytes;
        bool partition;
    } cases[] = {{"7.00", true}, {"8.50", false}, {"10.24", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        // Each amount needs a fresh pair, because Finish uses up the three disks of the round
        // before.
        startOver(Way::Scsi, [](kxsim::Subsystem& s) {
            for (int port = 1; port <= 3; ++port) s.devices.push_back(disk(port, 3, 10000));
            s.sortDevices();
        });
        wizard()
            .click(kRaid10)
            .next()
            .then(choose({"DISK10300", "DISK20300", "DISK30300"}))
            .next()
            .set(kxwin::avd_capacity_ids::IDC_CAPACITY, c.megabytes)
            .next()
            .next()
            .finish();
        run();
        const Texts sent = changes();
        const bool partitioned = std::any_of(sent.begin(), sent.end(),
                                             [](const std::string& t) { return startsWith(t, "create_partition"); });
        EXPECT_EQ(partitioned, c.partition) << ::testing::PrintToString(sent);
        // With or without a partition a unit must be made. Otherwise a run that stopped early
        // would pass as one that took the set whole.
        EXPECT_FALSE(unitCommand(sent).empty()) << ::testing::PrintToString(sent);
        // The program is ended inside the loop so that startOver() can start it again for the next
        // amount.
        endProgram();
    }
}

// Step 2's two lists have the seven columns 90 wide each; step 5 lists the members last
// chosen first.
TEST_F(KxmWizard, TheListsColumnsAndTheMembersLastChosenFirst) {
    startOver(Way::Scsi, [](kxsim::Subsystem& s) { addFreeDisks(s, 3); });
    wizard()
        .click(kRaid35)
        .next()
        .then([](ui::Dialog& d) {
            for (int id : {kAvailable, kSelected}) {
                ui::ListView& list = d.listView(id);
                ASSERT_EQ(list.columnCount(), 7);
                for (int c = 0; c < 7; ++c) EXPECT_EQ(list.column(c).width, 90) << id << " " << c;
            }
        })
        .then(choose({"DISK10200", "DISK20200", "DISK30200"}))
        .next()
        .next()
        .next()
        .then([](ui::Dialog& d) {
            ui::ListView& members = d.listView(confirm::IDC_MEMBER_LIST);
            // The names are gathered from the top row down, so the comparison covers their order
            // and not just which members are listed.
            Texts names;
            for (int r = 0; r < members.itemCount(); ++r) names.push_back(members.itemText(r, 0));
            EXPECT_EQ(names, (Texts{"DISK30200", "DISK20200", "DISK10200"}));
        })
        .cancel();
    run();
}

// The options of a new set are the level's again at every exchange: a strip size typed, then
// Back and Next again, reads "DEFAULT"; a level's copy speed does not stay for RAID 3/5.
TEST_F(KxmWizard, TheLevelsOptionsComeBackAtEveryExchange) {
    startOver(Way::Scsi, [](kxsim::Subsystem& s) { addFreeDisks(s, 3); });
    // Three Back steps lead from the options page to the level page. After each change of level
    // the devices are chosen anew, and the last pass must show RAID 3/5 with its own reconstruct
    // speed and an empty copy speed, not the "NORMAL" that RAID 1 had.
    wizard()
        .click(kRaid35)
        .next()
        .then(choose({"DISK10200", "DISK20200", "DISK30200"}))
        .next()
        .next()
        .set(opt::IDC_STRIP_SIZE, "128")
        .back()
        .next()
        .expect(opt::IDC_STRIP_SIZE, "DEFAULT")
        .back()
        .back()
        .back()
        .click(kRaid1)
        .next()
        .then(choose({"DISK10200", "DISK20200"}))
        .next()
        .next()
        .expect(opt::IDC_COPY_SPEED, "NORMAL")
        .back()
        .back()
        .back()
        .click(kRaid35)
        .next()
        .then(choose({"DISK10200", "DISK20200", "DISK30200"}))
        .next()
        .next()
        .expect(opt::IDC_COPY_SPEED, "")
        .expect(opt::IDC_RECONSTRUCT, "NORMAL")
        .cancel();
    run();
}

// ---------------------------------------------------------------- names, targets and LUNs

TEST_F(KxmWizard, TheTargetAndLunNameTheUnitAndANewSetTakesTheFirstFreeName) {
    startOver(Way::Scsi, [](kxsim::Subsystem& s) {
        addFreeDisks(s, 9);
        // Both controllers get the same three targets, but each prefers its own: the first 0 and
        // 12, the second 2. Targets of both are used below.
        for (int i = 0; i < 2; ++i) {
            kxsim::HostPort& hp = s.controllers[i].ports[0];
            hp.targets = {0, 2, 12};
            hp.hostFunctions = {"A", "B", "A"};
            hp.preferredTargets = i == 0 ? std::vector<int>{0, 12} : std::vector<int>{2};
        }
        // D3 is the address of target 0, LUN 3. It is removed from the built-in units so that the
        // third case finds that LUN button enabled.
        std::erase_if(s.units, [](const kxsim::Unit& u) { return u.name == "D3"; });
        // The set uses three of the added disks that are not chosen below, so its only effect on
        // the runs is that the name DvGrpR0 is taken.
        s.sets.push_back(kxsim::makeSet("DvGrpR0", "raidset", {"DISK40200", "DISK50200", "DISK60200"}));
    });
    struct Case {
        std::string target;
        int lun;
        std::string disk, unit;
    };
    // The unit's number is target x 100 + LUN: 2 and 1 give D201, 12 and 5 give D1205, 0 and 3
    // give D3 without leading zeros.
    for (const Case& c : {Case{"2", 1, "DISK10200", "D201"}, Case{"12", 5, "DISK20200", "D1205"},
                          Case{"0", 3, "DISK30200", "D3"}}) {
        wizard().click(kJbod).next().then(choose({c.disk})).next().next().then(targetAndLun(c.target, c.lun)).next().finish();
        run();
        // Reading the commands in each round also empties the log, so the front() checked after
        // the loop is the first command of the RAID 3/5 run.
        const Texts sent = changes();
        const kxsim::Subsystem after = pair->snapshot();
        ASSERT_NE(after.findUnit(c.unit), nullptr) << c.unit << ::testing::PrintToString(sent);
        EXPECT_TRUE(platform::iequals(after.findUnit(c.unit)->uses, c.disk)) << c.unit;
        EXPECT_TRUE(modelHoldsUnit(c.unit, c.disk)) << c.unit;
    }
    // DvGrpR0 is taken: a new RAID 3/5 set is DvGrpR1.
    wizard().click(kRaid35).next().then(choose({"DISK10300", "DISK20300", "DISK30300"})).next().next().next().finish();
    run();
    const Texts sent = changes();
    ASSERT_FALSE(sent.empty());
    // The blank after the name ends it; without it DvGrpR10 would pass as well.
    EXPECT_TRUE(startsWith(sent.front(), "add raidset DvGrpR1 ")) << sent.front();
    EXPECT_NE(pair->snapshot().findSet("DvGrpR1"), nullptr);
}

// The communications LUN's address is no unit's on family "48" unless the manager's view
// flags say it floats; on family 37 every LUN button starts enabled.
struct CommLunCase {
    std::string model;
    bool floating;
    // True where the LUN button of the communications address must be disabled. It holds only for
    // KXM48 with `floating` false.
    bool taken;
};
class KxmWizardCommLun : public KxmWizard, public ::testing::WithParamInterface<CommLunCase> {};

TEST_P(KxmWizardCommLun, TheCommunicationsLunTakesItsButtonOnFamily48Only) {
    const CommLunCase c = GetParam();
    startOver(
        Way::Scsi,
        [](kxsim::Subsystem& s) {
            addFreeDisks(s, 1);
            // Both controllers get the address target 2, LUN 3, so the outcome does not depend on
            // which of them the wizard asks.
            for (kxsim::Controller& ctl : s.controllers) {
                ctl.commandLunTarget = 2;
                ctl.commandLunNumber = 3;
            }
        },
        c.model);
    // Only the lowest bit is set and the other view flags stay. It is set after the start, when
    // the application object exists, and before the wizard opens.
    if (c.floating) kxwin::CAppletApp::Get()->m_viewFlags |= 1;
    wizard()
        .click(kJbod)
        .next()
        .then(choose({"DISK10200"}))
        .next()
        .next()
        .click(opt::IDC_TARGET_0 + 2)
        .then([&](ui::Dialog& d) {
            // The target was clicked by position, so its text is checked first: the LUN states
            // below mean something only if this button is target 2.
            ASSERT_EQ(d.itemText(opt::IDC_TARGET_0 + 2), "2");
            // All LUNs are compared, so one disabled too many fails just like LUN 3 left enabled.
            // When `taken` is false, each must be enabled.
            for (int l = 0; l < kLuns; ++l)
                EXPECT_EQ(d.findControl(opt::IDC_LUN_0 + l)->isEnabled(), !(c.taken && l == 3)) << l;
            // LUN 0 is the proposal once the target is clicked. The disabled LUN 3 does not change
            // it.
            EXPECT_EQ(d.button(opt::IDC_LUN_0).checked(), 1);
        })
        .cancel();
    run();
}

INSTANTIATE_TEST_SUITE_P(Families, KxmWizardCommLun,
                         ::testing::Values(CommLunCase{"KXM48", false, true}, CommLunCase{"KXM48", true, false},
                                           CommLunCase{"KXM37", false, false}));

// ---------------------------------------------------------------- the options the family takes

class KxmWizardOptions : public KxmWizard, public ::testing::WithParamInterface<std::string> {};

TEST_P(KxmWizardOptions, NoReadCacheOrErrorModeAndTheAccessIdOnFamily48Only) {
    const struct {
        std::string model;
        bool accessId;
    } c{GetParam(), GetParam() == "KXM48"};
    {
        startOver(Way::Scsi, [](kxsim::Subsystem& s) { addFreeDisks(s, 2); }, c.model);
        wizard()
            .click(kRaid0)
            .next()
            .then(choose({"DISK10200", "DISK20200"}))
            .next()
            .next()
            .then([&](ui::Dialog& d) {
                // These controls must be absent from the page altogether; a disabled or hidden one
                // would still be found and fail.
                for (int id : {kxm59::CAvdOptions::kReadCache, kxm59::CAvdOptions::kReadahead,
                               kxm59::CAvdOptions::kWriteProtect, kxm59::CAvdOptions::kErrorMode})
                    EXPECT_EQ(d.findControl(id), nullptr) << id;
                // The access id is there on both families. On KXM37 it is disabled and empty
                // instead of absent.
                EXPECT_EQ(d.findControl(opt::IDC_ACCESS_ID)->isEnabled(), c.accessId);
                EXPECT_EQ(d.itemText(opt::IDC_ACCESS_ID), c.accessId ? "ALL" : "");
                EXPECT_TRUE(d.findControl(opt::IDC_WRITEBACK)->isVisible());
                EXPECT_TRUE(d.findControl(opt::IDC_STRIP_SIZE)->isEnabled());
            })
            .next()
            .then([](ui::Dialog& d) {
                EXPECT_EQ(d.findControl(confirm::IDC_READ_CACHE), nullptr);
                EXPECT_EQ(d.findControl(confirm::IDC_WRITE_PROTECT), nullptr);
            })
            .expect(confirm::IDC_WRITEBACK, "ON")
            .finish();
        run();
        const Texts sent = changes();
        const std::string unit = unitCommand(sent);
        ASSERT_FALSE(unit.empty()) << ::testing::PrintToString(sent);
        // The two truth values are compared, so the option must be present on KXM48 and must be
        // missing on KXM37.
        EXPECT_EQ(unit.find("ACCESS_ID") != std::string::npos, c.accessId) << unit;
        // This covers read cache and readahead alike. It does not hit "writeback_cache", which has
        // no "read" in it.
        EXPECT_EQ(unit.find("read"), std::string::npos) << unit;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, KxmWizardOptions, ::testing::Values("KXM48", "KXM37"));

// A transportable device is taken for JBOD without the question, and its unit has no
// write-back switch.
TEST_F(KxmWizard, ATransportableJbodDeviceHasNoWritebackBox) {
    startOver(Way::Scsi);
    // The rest relies on this device of the built-in subsystem, so a change of that subsystem
    // fails here and not in the middle of the wizard.
    ASSERT_NE(pair->snapshot().findDevice("DISK60100"), nullptr);
    wizard()
        .click(kJbod)
        .next()
        .then(choose({"DISK60100"}))
        .next()
        .next()
        .then([](ui::Dialog& d) { EXPECT_FALSE(d.findControl(opt::IDC_WRITEBACK)->isVisible()); })
        .next()
        .finish();
    run();
    const Texts sent = changes();
    for (const std::string& t : sent) EXPECT_EQ(t.find("NOTRANSPORTABLE"), std::string::npos) << t;
    const std::string unit = unitCommand(sent);
    ASSERT_FALSE(unit.empty()) << ::testing::PrintToString(sent);
    // The option must be left out entirely, so an "on" and an "off" form would both fail.
    EXPECT_EQ(unit.find("writeback"), std::string::npos) << unit;
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_NE(after.unitOnPartition("DISK60100", 0), nullptr) << ::testing::PrintToString(sent);
}

// ---------------------------------------------------------------- the result as chosen last

// A device group chosen, then a device added and taken back: the group is the container.
// A group chosen, then the level changed: the refilled lists carry nothing of it.
TEST_F(KxmWizard, TheResultComesFromTheFinalSelection) {
    startOver(Way::Scsi, [](kxsim::Subsystem& s) {
        addFreeDisks(s, 4);
        // Ports 3 to 6 at target 15 give four disks apart from the free ones: SX takes ports 3 and
        // 4, SY takes 5 and 6.
        for (int port = 3; port <= 6; ++port) s.devices.push_back(disk(port, 15));
        s.sortDevices();
        for (const auto& [name, port] : {std::pair{"SX", 3}, {"SY", 5}}) {
            kxsim::StorageSet group = kxsim::makeSet(name, "stripeset", {diskName(port, 15), diskName(port + 1, 15)});
            group.initialized = true;
            s.sets.push_back(group);
        }
    });
    wizard()
        .click(kRaid0)
        .next()
        .then(choose({"SX", "DISK10200"}))
        .then([](ui::Dialog& d) {
            ui::ListView& selected = d.listView(kSelected);
            // The rows follow the order of choice, so row 1 is DISK10200 and row 0 the group. The
            // count is asserted before the click because that row must exist.
            ASSERT_EQ(selected.itemCount(), 2);
            EXPECT_TRUE(selected.userClick(1));
            EXPECT_EQ(selected.itemCount(), 1);
        })
        .next()
        .next()
        .next()
        .finish();
    run();
    Texts sent = changes();
    ASSERT_FALSE(sent.empty());
    // A result still based on the two entries chosen earlier would need a new stripeset. With SX
    // alone none may be made.
    for (const std::string& t : sent) EXPECT_FALSE(startsWith(t, "add stripeset")) << t;
    kxsim::Subsystem after = pair->snapshot();
    // The unit is found by its container, because its name was left to the wizard.
    const auto onSx = std::find_if(after.units.begin(), after.units.end(),
                                   [](const kxsim::Unit& u) { return platform::iequals(u.uses, "SX"); });
    EXPECT_NE(onSx, after.units.end()) << ::testing::PrintToString(sent);

    // A group chosen, then a RAID 3/5 level: the raidset is made.
    wizard()
        .click(kRaid0)
        .next()
        .then(choose({"SY"}))
        .back()
        .click(kRaid35)
        .next()
        .then(choose({"DISK20200", "DISK30200", "DISK40200"}))
        .next()
        .next()
        .next()
        .finish();
    run();
    sent = changes();
    ASSERT_FALSE(sent.empty());
    // DvGrpR0 is free here, and it must be the first command: had SY been carried over from the
    // first choice, the run would not begin with a new raidset.
    EXPECT_TRUE(startsWith(sent.front(), "add raidset DvGrpR0 ")) << ::testing::PrintToString(sent);
    EXPECT_NE(pair->snapshot().findSet("DvGrpR0"), nullptr);
}

// All 1,000 names of the prefix taken: nothing is sent, the user is told, the lock goes back.
TEST_F(KxmWizard, ARunWithoutAFreeSetNameSendsNothingAndSaysSo) {
    startOver(Way::Agent, [](kxsim::Subsystem& s) { addFreeDisks(s, 2); });
    // The 1,000 names go into the program's model only, not to the pair, which shows that a name
    // is looked for in the model. The count must match the numbers 0 to 999; one less would leave
    // a free name.
    for (int i = 0; i < 1000; ++i) {
        model().storageSets.push_back(model().NewStorageSet());
        model().storageSets.back().Set("Set_Name_Start", "DvGrpS" + std::to_string(i));
    }
    (void)requests();
    wizard().click(kRaid0).next().then(choose({"DISK10200", "DISK20200"})).next().next().next().finish();
    user.box(ui::IDOK, "No name is left for the new device group: DvGrpS0 to DvGrpS999 are all taken.");
    run();
    // The caption is read from the transcript after the run, because the queued answer above gives
    // only the button and the text.
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Add Virtual Disk");
    EXPECT_EQ(changes(), Texts{});
    // The lock was taken when the wizard opened, so it must be given back although Finish created
    // nothing. The requests from before this run were discarded above, so just these two remain.
    EXPECT_EQ(requests(), (Texts{"201|lab|", "202|lab|"}));
    EXPECT_EQ(agent.lockHolder("lab"), 0);
}

}  // namespace
