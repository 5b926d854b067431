// The older generation's composer on storage against kxsim's KXB37 pair over the maintenance
// port: the Add Virtual Disk run (mirrorset naming, available groups, JBOD, further
// partitions, a partition the listing lacks, a refused add), deletions, and the virtual-disk
// apply; each checked by the commands the emulator logged and the state it holds after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/classic/classic_fixture.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/classic/classic_command.h"
#include "window/classic/classic_tables.h"

namespace {

using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;
using platform::ui::IDOK;
using Commands = std::vector<std::string>;

using Wizard = kxtest::WizardResult;

// Each test drives the composer over the maintenance port against an emulated pair stripped of its
// virtual disks. A row's prepare commands go straight to the pair, then a frame scans the result,
// so the composer starts from a model that matches the pair. The test calls the composer through
// CHostPortCommands and compares the logged commands with the expected list, order and blanks
// included. Any box the composer should show must be queued on the user before the call.
class ClassicDisks : public kxtest::ClassicEmulated {
protected:
    kxtest::ManualClockScope clock;
    std::unique_ptr<kxtest::ClassicFrame> framed(const Commands& prepare) {
        // Builds a new pair on each call, so the rows of a table can reuse names such as R9, S9
        // and MA without meeting the sets of the row before.
        makePair([](kxsim::Subsystem& s) { kxtest::emptied(s); });
        // A command that gets no reply becomes "Error: none" and fails the same check as a
        // refusal. EXPECT is needed here because ASSERT cannot return from a function that has a
        // return value.
        for (const std::string& c : prepare)
            EXPECT_EQ(pair->execute(0, c).value_or("Error: none").find("Error"), std::string::npos) << c;
        return scannedFrame();
    }
    // The wizard leaves a pending set and a pending unit in the frame's helper, and the unit is
    // added only when the set step returned 1. Any other result is handed back as it is, so a
    // refused mirrorset gives 0 and no "add unit" is logged.
    int addVirtualDisk(kxtest::ClassicFrame& frame, const Wizard& w) {
        kxtest::finishWizard(frame.helper, classic::classicLayouts(), w);
        classic::CHostPortCommands cli(frame);
        const int result = cli.AddStorageSet(frame.helper.PendingStorageSet(), "NOSAVE_CONFIGURATION", 1);
        return result == 1 ? cli.AddUnit(frame.helper.PendingUnit(), w.type) : result;
    }
};

// Starts with a blank so that it can follow the last member directly. The refused M9 row writes
// that blank itself and appends substr(1), which gives the same single blank.
const std::string kMirrorTail = " NOPOLICY copy=NORMAL read_source=LEAST_BUSY";
// Rows pass this as the range kFive to kFive + 5, so the 5 there must follow the length of this
// array.
const char* const kFive[] = {"DISK10000", "DISK20000", "DISK30000", "DISK40000", "DISK50000"};

// Five devices are paired in the order given, which leaves DISK50000 alone in the third mirrorset.
// New mirrorsets take the free mirr_ numbers: with mirr_0 taken they are mirr_1 to mirr_3, on an
// empty pair mirr_0 and mirr_1.
TEST_F(ClassicDisks, AddVirtualDisk) {
    struct Case {
        const char* name;
        Commands prepare;
        // Filled by position: type, members, set name, partition number, then the marks for an
        // available and an unassigned group. The ninth value is the chunk size and the tenth the
        // partition's blocks, so a value left out in the middle must be written as "".
        Wizard wizard;
        const char* family;
        // 1 means the run reached its end and D9 exists; 0 means it stopped on the way, and the
        // check on the final state relies on that.
        int result;
        // Compared character by character: "add stripeset S9 mirr_1 mirr_2 mirr_3 " keeps its
        // closing blank.
        Commands sent;
        const char* box = nullptr;
    } cases[] = {
        {"raid 0+1 of five: 2, 2, 1 members, mirr_0 taken",
         {"add mirrorset mirr_0 DISK60000"},
         {"raid10", {kFive, kFive + 5}, "S9"},
         "26",
         1,
         {"add mirrorset mirr_1 DISK10000 DISK20000" + kMirrorTail, "add mirrorset mirr_2 DISK30000 DISK40000" + kMirrorTail,
          "add mirrorset mirr_3 DISK50000" + kMirrorTail, "add stripeset S9 mirr_1 mirr_2 mirr_3 ",
          "initialize S9 chunksize=128 NOSAVE_CONFIGURATION", "add unit D9 S9 WRITEBACK max=32", "set D9 norun",
          "set D9 run"}},
        {"raid 0+1 of two: one device each, one blank before NOPOLICY",
         {},
         {"raid10", {"DISK10000", "DISK20000"}, "S9"},
         "26",
         1,
         {"add mirrorset mirr_0 DISK10000" + kMirrorTail, "add mirrorset mirr_1 DISK20000" + kMirrorTail,
          "add stripeset S9 mirr_0 mirr_1 ", "initialize S9 chunksize=128 NOSAVE_CONFIGURATION",
          "add unit D9 S9 WRITEBACK max=32", "set D9 norun", "set D9 run"}},
        {"an available raid 0+1 group makes no mirrorsets",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA"},
         {"raid10", {"MA", "MB"}, "SA", "", "(Available)"},
         "26",
         1,
         {"add unit D9 SA WRITEBACK max=32", "set D9 norun", "set D9 run"}},
        {"an unassigned partition of a raid 0+1 group",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA",
          "create_partition SA blocks=1000000", "create_partition SA blocks=1000000"},
         {"raid10", {"MA", "MB"}, "SA", "2", "", "(Unassigned)"},
         "26",
         1,
         {"add unit D9 SA partition=2 WRITEBACK max=32", "set D9 norun", "set D9 run"}},
        {"a whole JBOD: only its initialize; family 48 gives the access id",
         {},
         {"jbod", {"DISK10000"}, "DISK10000"},
         "48",
         1,
         {"initialize DISK10000 NOSAVE_CONFIGURATION", "add unit D9 DISK10000 WRITEBACK max=32 ACCESS_ID=ALL",
          "set D9 norun", "set D9 run"}},
        {"a third partition: create_partition and the look-up only",
         {"add raidset R9 DISK10000 DISK20000 DISK30000", "initialize R9", "create_partition R9 blocks=1000000",
          "create_partition R9 blocks=1000000", "add unit D1 R9 partition=1", "add unit D2 R9 partition=2"},
         {"raidset", {"DISK10000", "DISK20000", "DISK30000"}, "R9", "3"},
         "26",
         1,
         {"create_partition R9 blocks=1000000", "add unit D9 R9 partition=3 WRITEBACK max=32"}},
        {"a new raidset: policy= without blank, no run cycle after a partition",
         {},
         {"raidset", {"DISK10000", "DISK20000", "DISK30000"}, "R9", "1"},
         "26",
         1,
         {"add raidset R9 DISK10000 DISK20000 DISK30000 NOPOLICY reconstruct=NORMAL",
          "initialize R9 chunksize=128 NOSAVE_CONFIGURATION", "create_partition R9 blocks=1000000",
          "add unit D9 R9 partition=1 WRITEBACK max=32"}},
        {"a partition the listing does not show ends the run",
         {},
         {"stripeset", {"DISK10000", "DISK20000"}, "R9", "1", "", "", "WRITEBACK", "", "128", "01000000"},
         "26",
         0,
         {"add stripeset R9 DISK10000 DISK20000 ", "initialize R9 chunksize=128 NOSAVE_CONFIGURATION",
          "create_partition R9 blocks=01000000"},
         "The new partition of R9 was not found in the controller's listing."},
        {"a refused add is a refusal over the serial line: no initialize",
         {"add mirrorset M9 DISK60000"},
         {"mirrorset", {"DISK10000", "DISK20000"}, "M9"},
         "26",
         0,
         {"add mirrorset M9 DISK10000 DISK20000 " + kMirrorTail.substr(1)},
         "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = framed(c.prepare);
        // Overwrites the family in the scanned model only; the emulated pair stays the same. It
        // has to happen before the run, since "48" is what adds ACCESS_ID=ALL to the JBOD's unit.
        frame->model().controllers[0]->Set("Controller_Family", c.family);
        if (c.box) user.box(IDOK, c.box);
        EXPECT_EQ(addVirtualDisk(*frame, c.wizard), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        const kxsim::Subsystem state = pair->snapshot();
        EXPECT_EQ(state.findUnit("D9") != nullptr, c.result == 1);
        // Fails when a queued box was never shown, which the command list alone would not reveal.
        EXPECT_TRUE(user.done());
    }
}

// Deletions report each refusal and go on; a set that still holds partitions refuses its
// deletion with 9070, which shows no box.
TEST_F(ClassicDisks, DeleteVirtualDisk) {
    struct Case {
        const char* name;
        Commands prepare;
        // 0 when everything under the unit is gone. The 2 belongs to the row where D9 and
        // partition 1 are deleted but R9 stays, because D8 still uses partition 2.
        int result;
        // Ordered from the user down to what it uses: unit, then partition or set, then
        // mirrorsets. Case counts too, as a unit on a plain device is removed with "Delete" and
        // the others with "delete".
        Commands sent;
        // Concerns R9 alone, so it is false in the rows that never create that set.
        bool setRemains;
    } cases[] = {
        {"a unit on a device", {"add unit D9 DISK10000"}, 0, {"show D9", "Delete D9"}, false},
        {"a partition of a set that keeps another",
         {"add raidset R9 DISK10000 DISK20000 DISK30000", "initialize R9", "create_partition R9 blocks=1000000",
          "create_partition R9 blocks=1000000", "add unit D9 R9 partition=1", "add unit D8 R9 partition=2"},
         2,
         {"delete D9", "destroy_partition R9 partition=1", "delete R9"},
         true},
        {"a whole raid 0+1 with its mirrorsets",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA",
          "add unit D9 SA"},
         0,
         {"show D9", "delete D9", "delete SA", "delete MA", "delete MB"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = framed(c.prepare);
        classic::CHostPortCommands cli(*frame);
        EXPECT_EQ(cli.DeleteVirtualDisk("D9"), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        const kxsim::Subsystem state = pair->snapshot();
        // Holds in every row: D9 goes even when the deletion of its set is refused.
        EXPECT_EQ(state.findUnit("D9"), nullptr);
        EXPECT_EQ(state.findSet("R9") != nullptr, c.setRemains);
        EXPECT_EQ(state.findSet("MA"), nullptr);
        EXPECT_TRUE(user.done());
    }
}

// The sheet's apply sends only what changed, in the generation's words.
TEST_F(ClassicDisks, VirtualDiskSettings) {
    struct Case {
        const char* name;
        // Works on records that hold little more than the names. A field left blank counts as
        // unchanged, which is why the first row sends nothing.
        std::function<void(CStorageSetRecord&, CUnitRecord&)> edit;
        // Tells whether something changed, not how many commands went out: the last row sends two
        // and still returns 1.
        int result;
        Commands sent;
    } cases[] = {
        {"nothing changed", [](CStorageSetRecord&, CUnitRecord&) {}, 0, {}},
        {"write-back alone", [](CStorageSetRecord&, CUnitRecord& u) { u.Set("Unit_Writeback_Cache", "disable"); }, 1,
         {"set D9 nowriteback_cache"}},
        {"policy and transfer",
         [](CStorageSetRecord& s, CUnitRecord& u) {
             s.Set("Set_Policy", "nopolicy");
             u.Set("Unit_Cache_Transfer", "64");
         },
         1,
         {"set M9 nopolicy", "set D9 maximum_cached_transfer=64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = framed({"add mirrorset M9 DISK10000 DISK20000", "initialize M9", "add unit D9 M9"});
        CStorageSetRecord set(*classic::classicLayouts().storageSet);
        CUnitRecord unit(*classic::classicLayouts().unit);
        set.Set("Set_Name_Start", "M9");
        set.Set("Set_Type", "mirrorset");
        unit.Set("Unit_Name_Start", "D9");
        c.edit(set, unit);
        classic::CHostPortCommands cli(*frame);
        EXPECT_EQ(cli.ApplyVirtualDiskSettings(set, unit), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        EXPECT_TRUE(user.done());
    }
}

// A chunk size the set cannot take (1020) is said so and the set goes to the default; the
// unit comes back on it with the switches the model read.
TEST_F(ClassicDisks, ChunksizeFallsBackToTheDefault) {
    // The switches writeback_cache and max=32 are given here and nowhere in the unit record below,
    // so their return in the last "add unit" shows that they came from the scanned model.
    auto frame = framed({"add stripeset S9 DISK10000 DISK20000", "initialize S9", "add unit D9 S9 writeback_cache max=32"});
    CStorageSetRecord set(*classic::classicLayouts().storageSet);
    CUnitRecord unit(*classic::classicLayouts().unit);
    set.Set("Set_Name_Start", "S9");
    set.Set("Set_Chunksize", "3");
    unit.Set("Unit_Name_Start", "D9");
    user.box(IDOK, std::string(classic::CCliCommand::kChunksizeReset));
    classic::CHostPortCommands cli(*frame);
    // Still 1 although the first initialize was refused, since the set was initialised with the
    // default instead.
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(set, unit), 1);
    // The unit has to leave the set before the initialize and can return only after it, so both
    // initialize commands stand between the delete and the add.
    EXPECT_EQ(kxtest::changesSent(*pair),
              (Commands{"show D9", "delete D9", "initialize S9 chunksize=3", "initialize S9 chunksize=default",
                        "add unit D9 S9 writeback_cache max=32", "show D9"}));
    const kxsim::Subsystem state = pair->snapshot();
    ASSERT_NE(state.findUnit("D9"), nullptr);
    EXPECT_EQ(state.findSet("S9")->chunksize, "256");
    EXPECT_TRUE(user.done());
}

// A RAID 0+1 apply cycles the run state of each member mirrorset, whether or not a value of
// theirs changed; the changed values follow on each member.
TEST_F(ClassicDisks, ARaid01ApplyCyclesEveryMemberMirrorset) {
    // Each member finishes its norun and run before the next one starts.
    const Commands cycles = {"set MIRR_0 norun", "set MIRR_0 run", "set MIRR_1 norun", "set MIRR_1 run"};
    struct Case {
        const char* name;
        const char* policy;
        // The run cycles do not count as a change: the first row sends four commands and returns
        // 0.
        int result;
        Commands sent;
    } cases[] = {
        {"nothing changed", "", 0, cycles},
        {"a new policy", "nopolicy", 1,
         {"set MIRR_0 norun", "set MIRR_0 run", "set MIRR_0 nopolicy", "set MIRR_1 norun", "set MIRR_1 run",
          "set MIRR_1 nopolicy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = framed({"add mirrorset MIRR_0 DISK10000", "add mirrorset MIRR_1 DISK20000",
                             "add stripeset S9 MIRR_0 MIRR_1", "initialize S9", "add unit D9 S9"});
        CStorageSetRecord set(*classic::classicLayouts().storageSet);
        CUnitRecord unit(*classic::classicLayouts().unit);
        set.Set("Set_Name_Start", "S9");
        // Set on the record of the stripeset S9, yet the command goes to the mirrorsets beneath
        // it, once for each.
        set.Set("Set_Policy", c.policy);
        unit.Set("Unit_Name_Start", "D9");
        classic::CHostPortCommands cli(*frame);
        EXPECT_EQ(cli.ApplyVirtualDiskSettings(set, unit), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
    }
}

// A refused command shows the connection's error text, the controller's refusal, under the
// operation's own title; a unit put back from the model is refused without a box.
TEST_F(ClassicDisks, ARefusalShowsTheErrorTextUnderTheOperationsTitle) {
    using Cli = classic::CHostPortCommands;
    struct Case {
        // Used twice: as the command the emulator refuses and as the end of the box text the user
        // waits for.
        const char* refused;
        std::function<int(Cli&)> run;
        // The operations that show a box return -1; the unit put back from its record returns 0.
        int result;
        const char* title;  // none: no box
    } cases[] = {
        {"add raidset",
         [](Cli& cli) {
             CStorageSetRecord set(*classic::classicLayouts().storageSet);
             set.Set("Set_Name_Start", "R9");
             set.Set("Set_Type", "raidset");
             set.Set("Set_Policy", "BEST_PERFORMANCE");
             set.Set("Set_Reconstruct", "NORMAL");
             const int members = set.GroupOf("Set_Member_Num");
             for (const char* d : {"DISK30000", "DISK40000", "DISK50000"}) set.AppendRow(members, {d});
             // Must agree with the three rows appended above it.
             set.Set("Set_Member_Num", "3");
             return cli.AddStorageSetFromRecord(set);
         },
         -1, "Virtual Disk Settings"},
        {"init", [](Cli& cli) { return cli.InitStorageSetNoDestroy("M9", "disable"); }, -1, "Applet"},
        {"set failedset", [](Cli& cli) { return cli.SetAutospare("enable"); }, -1, "Controller Settings"},
        {"set M9 copy", [](Cli& cli) { return cli.SetCopySpeed("M9", "FAST"); }, -1, "Virtual Disk Settings"},
        {"add unit",
         [](Cli& cli) {
             CUnitRecord unit(*classic::classicLayouts().unit);
             unit.Set("Unit_Name_Start", "D8");
             unit.Set("Unit_UsedBy", "M9");
             unit.Set("Unit_Cache_Transfer", "32");
             return cli.AddUnitFromRecord(unit);
         },
         0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        auto frame = framed({"add mirrorset M9 DISK10000 DISK20000", "initialize M9", "add unit D9 M9"});
        kxsim::Faults f = pair->faults(0);
        // Set only after framed() has run, because a fault on "add unit" would already refuse the
        // prepared "add unit D9 M9".
        f.refusedCommand = c.refused;
        pair->setFaults(0, f);
        // Empties the transcript so that the count of boxes below covers this row alone.
        platform::ui::Transcript::clear();
        if (c.title) user.box(IDOK, "Command refused: " + std::string(c.refused));
        Cli cli(*frame);
        EXPECT_EQ(c.run(cli), c.result);
        EXPECT_TRUE(user.done()) << user.pending();
        const auto shown = kxtest::SessionUser::boxes();
        // An ASSERT, because shown[0] is read below and must exist.
        ASSERT_EQ(shown.size(), c.title ? 1u : 0u);
        if (!c.title) continue;
        EXPECT_EQ(shown[0].title, c.title);
        // The box carries the controller's error text without the "CLI command:" part.
        EXPECT_EQ(shown[0].text.find("CLI command:"), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find("Error "), std::string::npos) << shown[0].text;
    }
}

}  // namespace
