// Kxm59Window's composer on virtual disks against the emulated KXM59 pair: the Add Virtual
// Disk run (mirrorset naming, available groups, remote disks, partitions), deletion, the
// virtual-disk settings with a chunk-size change, and a saved configuration made again on an
// empty subsystem; each checked by the commands the emulator received and its state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/kxm59/kxm59_command.h"
#include "window/kxm59/kxm59_tables.h"

namespace {

using kxtest::emptied;
using kxtest::expectStarts;
using kxtest::setList;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;
using platform::ui::IDOK;
using Commands = std::vector<std::string>;

const kxwin::ModelLayouts& layouts() { return kxm59::kxm59Layouts(); }

using Wizard = kxtest::WizardResult;

void finish(kxtest::Kxm59Frame& frame, const Wizard& w) { kxtest::finishWizard(frame.helper, layouts(), w); }

// Each scenario gets its own pair from framed(), so sets and units made in one case cannot reach
// the next. The frame's model comes from a scan and does not follow later changes on the pair, so
// whatever a case needs beforehand belongs in `prepare`.
class Kxm59Disks : public kxtest::Kxm59Emulated {
protected:
    // The pair changed by `prepare` and a frame scanned from it.
    std::unique_ptr<kxtest::Kxm59Frame> framed(bool empty, const Commands& prepare) {
        // The emptying happens inside the makePair callback, on the subsystem the pair is built
        // from, so no delete commands are needed to reach an empty state.
        makePair([&](kxsim::Subsystem& s) {
            if (empty) emptied(s);
        });
        // Preparation goes straight to controller 0, past the composer. A missing reply is turned
        // into "Error: none", so silence fails the check just as a refusal does.
        for (const std::string& c : prepare)
            EXPECT_EQ(pair->execute(0, c).value_or("Error: none").find("Error"), std::string::npos) << c;
        // The scan has to come last: sets and partitions made by `prepare` would otherwise be
        // unknown to the model the composer works from.
        return scannedFrame();
    }
};

// The tail shared by the expected "add unit" commands. It starts with a blank because it is
// appended to a cache word, or to the set name when no cache word is sent. The expected texts are
// compared exactly, so the doubled blanks in them count.
const std::string kUnitSwitches = " readahead_cache read_cache nowrite_protect max=32 DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=ALL";

// Four raid10 disks are paired in the order given, 10000 with 20000 and 30000 with 40000; two
// disks give two mirrorsets of one member each. Each mirrorset takes the lowest free number: with
// mirr_0 and mirr_2 taken, the new ones are mirr_1 and mirr_3. Groups marked "(Available)" or
// "(Unassigned)" exist already, so just the unit is added, with "partition=2" for the second
// partition.
TEST_F(Kxm59Disks, AddVirtualDisk) {
    // `result` is what the last call made returned: AddStorageSet's when that is not 1, otherwise
    // AddUnit's. `sent` is the complete list in order, refused commands included, which is why
    // "chunksize=7" stands there before its "chunksize=default" replacement.
    struct Case {
        const char* name;
        Commands prepare;
        Wizard wizard;
        int result;
        Commands sent;
        // Null means the run must show no message.
        const char* box = nullptr;
    } cases[] = {
        {"raid 0+1 of four",
         {},
         {"raid10", {"DISK10000", "DISK20000", "DISK30000", "DISK40000"}, "S9"},
         1,
         {"add mirrorset mirr_0 DISK10000 DISK20000  NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add mirrorset mirr_1 DISK30000 DISK40000  NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add stripeset S9 mirr_0 mirr_1", "initialize S9 chunksize=128 NOSAVE_CONFIGURATION",
          "add unit D9 S9  writeback_cache" + kUnitSwitches, "set D9 norun", "set D9 run"}},
        {"raid 0+1 between taken names",
         {"add mirrorset mirr_0 DISK50000", "add mirrorset mirr_2 DISK50100"},
         {"raid10", {"DISK10000", "DISK20000"}, "S9"},
         1,
         {"add mirrorset mirr_1 DISK10000 NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add mirrorset mirr_3 DISK20000 NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "add stripeset S9 mirr_1 mirr_3", "initialize S9 chunksize=128 NOSAVE_CONFIGURATION",
          "add unit D9 S9  writeback_cache" + kUnitSwitches, "set D9 norun", "set D9 run"}},
        {"an available raid 0+1 group",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA"},
         {"raid10", {"MA", "MB"}, "SA", "", "(Available)"},
         1,
         {"add unit D9 SA  writeback_cache" + kUnitSwitches, "set D9 norun", "set D9 run"}},
        {"a free partition of a raid 0+1 group",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA",
          "create_partition SA blocks=1000000", "create_partition SA blocks=1000000"},
         {"raid10", {"MA", "MB"}, "SA", "2", "", "(Unassigned)"},
         1,
         {"add unit D9 SA partition=2  writeback_cache" + kUnitSwitches, "set D9 norun", "set D9 run"}},
        {"a stripeset with a remote disk",
         {},
         {"stripeset", {"DISK60100", "DISK10100"}, "S9"},
         0,
         {"add st S9 DISK60100 DISK10100"},
         "No REMOTE disks may be present in STRIPESETS."},
        {"a new partition of a disk",
         {},
         {"JBOD", {"DISK10000"}, "DISK10000", "1", "", "", "NOWRITEBACK"},
         1,
         {"initialize DISK10000 NOSAVE_CONFIGURATION", "create_partition DISK10000 blocks=1000000",
          "add unit D9 DISK10000 partition=1  nowriteback_cache" + kUnitSwitches}},
        {"a chunk size the controller refuses",
         {},
         {"raidset", {"DISK10000", "DISK20000", "DISK30000"}, "R9", "", "", "", "WRITEBACK", "", "7"},
         1,
         {"add raidset R9 DISK10000 DISK20000 DISK30000 NOPOLICY reconstruct=NORMAL",
          "initialize R9 chunksize=7 NOSAVE_CONFIGURATION", "initialize R9 chunksize=default",
          "add unit D9 R9  writeback_cache" + kUnitSwitches, "set D9 norun", "set D9 run"},
         "Chunksize initialization error, reset to default."},
        {"a mirrorset reaching a remote disk, without writeback",
         {},
         {"mirrorset", {"DISK10000", "DISK60000"}, "M9", "", "", "", "NOWRITEBACK", "FAILSAFE"},
         1,
         {"add mirrorset M9 DISK10000 DISK60000 NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
          "initialize M9 NOSAVE_CONFIGURATION", "add unit D9 M9 " + kUnitSwitches + " ERROR_MODE=FAILSAFE",
          "set D9 norun", "set D9 run"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = framed(true, c.prepare);
        // Drops what preparation and scan left behind, so that the comparison below sees the
        // composer's own commands alone.
        pair->clearCommands();
        // Leaves the wizard's answers in the helper as the pending set and the pending unit, which
        // the two calls below read back.
        finish(*frame, c.wizard);
        // The answer is queued before the run because the message opens inside it.
        if (c.box) user.box(IDOK, c.box);
        kxm59::CCliCommand cli(*frame);
        // The suffix is added to the first "initialize" of a set or disk; the fallback to the
        // default chunk size goes out without it.
        int result = cli.AddStorageSet(frame->helper.PendingStorageSet(), "NOSAVE_CONFIGURATION", 1);
        // A unit is tried only on a set that was made. The stripeset with a remote disk stops at 0
        // after its single "add st", so no "add unit" follows. The type matters here as well: the
        // JBOD unit is not taken through norun and run like the others.
        if (result == 1) result = cli.AddUnit(frame->helper.PendingUnit(), c.wizard.type);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        const kxsim::Subsystem state = pair->snapshot();
        // Checked on the emulator's state, since a command in the sent list may have been refused.
        // D9 has to exist exactly when the run returned 1.
        EXPECT_EQ(state.findUnit("D9") != nullptr, c.result == 1);
        if (c.box) {
            EXPECT_EQ(kxtest::SessionUser::boxes().back().title, "Create Virtual Disk");
        }
        // Fails if a queued answer was never asked for, so a notice that stays away is noticed
        // too.
        EXPECT_TRUE(user.done());
    }
}

// A deletion goes on past refusals; the partition deletes expect 9260 and 9070 and rescan.
TEST_F(Kxm59Disks, DeleteVirtualDisk) {
    // `result` is 2 for units on a partition and 0 for the others. The order runs from the top
    // down: for D0 the unit goes first, then stripeset S0, then the mirrorsets it was built on.
    // With a second partition on R1 the commands are the same, but "delete R1" is refused, so R1
    // is listed under `kept`. The text is compared with its case, as in "Delete D7".
    struct Case {
        const char* unit;
        Commands prepare;
        int result;
        Commands sent;
        std::vector<const char*> gone;
        std::vector<const char*> kept;
    } cases[] = {
        {"D101", {}, 2, {"delete D101", "destroy_partition DISK50100 partition=1", "initialize DISK50100"}, {"D101"}, {}},
        {"D2", {}, 2, {"delete D2", "destroy_partition R1 partition=1", "delete R1"}, {"D2", "R1"}, {}},
        {"D2", {"create_partition R1 blocks=1000"}, 2, {"delete D2", "destroy_partition R1 partition=1", "delete R1"},
         {"D2"}, {"R1"}},
        {"D7", {"add unit D7 DISK60100"}, 0, {"show D7", "Delete D7"}, {"D7"}, {}},
        {"D0",
         {},
         0,
         {"show D0", "delete D0", "delete S0", "delete MIRR_0", "delete MIRR_1"},
         {"D0", "S0", "MIRR_0", "MIRR_1"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        auto frame = framed(false, c.prepare);
        kxm59::CCliCommand cli(*frame);
        EXPECT_EQ(cli.DeleteVirtualDisk(c.unit), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        const kxsim::Subsystem state = pair->snapshot();
        // The lists mix unit and set names, so a deleted name must be found by neither lookup,
        // while a kept one needs just one of them.
        for (const char* name : c.gone) EXPECT_TRUE(!state.findUnit(name) && !state.findSet(name)) << name;
        for (const char* name : c.kept) EXPECT_TRUE(state.findUnit(name) || state.findSet(name)) << name;
        // A partitioned unit's deletion rescans: the model no longer has it.
        EXPECT_EQ(frame->helper.FindUnit(c.unit) < 0, c.result == 2);
    }
}

}  // namespace

namespace {

// A chunk-size change takes the units away, initialises the set anew and puts them back on
// their partitions; a chunk size the controller refuses becomes the default after a notice.
TEST_F(Kxm59Disks, ChunkSizeChangeMakesTheUnitsAgain) {
    // `starts` holds the beginning of each command, which leaves the value after "max=" open. R1
    // shows the full round: its partition is destroyed before the initialize and created again
    // with 30000000 blocks before D2 can return to partition 1. `chunkAfter` is the size the set
    // ends with; a refused 7 on S0 ends as the default, 256.
    struct Case {
        const char* set;
        const char* unit;
        const char* chunk;
        Commands starts;
        const char* chunkAfter;
    } cases[] = {
        {"S0", "D0", "64",
         {"show D0", "delete D0", "initialize S0 chunksize=64", "add unit D0 S0 writeback_cache max=", "show D0"}, "64"},
        {"R1", "D2", "64",
         {"show D2", "delete D2", "destroy_partition R1 partition=1", "initialize R1 chunksize=64",
          "create_partition R1 blocks=30000000", "add unit D2 R1 partition=1 nowriteback_cache max=", "show D2"},
         "64"},
        {"S0", "D0", "7",
         {"show D0", "delete D0", "initialize S0 chunksize=7", "initialize S0 chunksize=default",
          "add unit D0 S0 writeback_cache max=", "show D0"},
         "256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.chunk);
        auto frame = framed(false, {});
        // Of the sizes tried, 7 is the one refused, so a message in the other cases would be
        // unexpected.
        if (std::string(c.chunk) == "7") user.box(IDOK, "Chunksize initialization error, reset to default.");
        // Just the names and the chunk size are filled in. The remaining fields stay blank, and
        // the expected commands show no other setting being changed for them.
        CStorageSetRecord set(*layouts().storageSet);
        set.Set("Set_Name_Start", c.set);
        set.Set("Set_Chunksize", c.chunk);
        CUnitRecord unit(*layouts().unit);
        unit.Set("Unit_Name_Start", c.unit);
        kxm59::CCliCommand cli(*frame);
        // Falling back to the default still counts as success, provided the second initialize is
        // accepted.
        EXPECT_EQ(cli.ApplyVirtualDiskSettings(set, unit), 1);
        expectStarts(kxtest::changesSent(*pair), c.starts);
        const kxsim::Subsystem state = pair->snapshot();
        EXPECT_EQ(state.findSet(c.set)->chunksize, c.chunkAfter);
        const kxsim::Unit* back = state.findUnit(c.unit);
        // The unit was deleted on the way, so it may really be absent; the checks below
        // dereference it.
        ASSERT_NE(back, nullptr);
        // The comparison needs the unit as it was before the change. The pair no longer has that,
        // so a newly built default subsystem supplies it.
        const kxsim::Subsystem original = kxsim::defaultKxm59Subsystem();
        const kxsim::Unit* before = original.findUnit(c.unit);
        EXPECT_EQ(back->uses, before->uses);
        EXPECT_EQ(back->partition, before->partition);
        EXPECT_EQ(back->writeback, before->writeback);
        EXPECT_EQ(back->errorMode, before->errorMode);
        EXPECT_TRUE(user.done());
    }
}

// The sheet's settings: a raid10's policies go to its mirrorsets, each cycled through norun and
// run; the reconstruct rate twice; the error mode only when given.
TEST_F(Kxm59Disks, VirtualDiskSettings) {
    // Both field lists hold name and value pairs for the records. For D0 the two cache switches
    // share one command, while D2's settings go out one by one. R1's reconstruct rate is sent
    // before the unit's settings and again before the error mode. The lists are compared exactly,
    // so a change in this order fails the test.
    struct Case {
        const char* set;
        const char* unit;
        std::vector<std::pair<const char*, const char*>> setFields, unitFields;
        Commands sent;
    } cases[] = {
        {"S0",
         "D0",
         {{"Set_Type", "raid10"}, {"Set_Policy", "BEST_FIT"}, {"Set_Copy", "FAST"}},
         {{"Unit_Writeback_Cache", "disable"}, {"Unit_Read_Cache", "enable"}},
         {"set D0 nowriteback_cache  read_cache", "set MIRR_0 norun", "set MIRR_0 run", "set MIRR_0 policy=BEST_FIT",
          "set MIRR_0 copy=FAST", "set MIRR_1 norun", "set MIRR_1 run", "set MIRR_1 policy=BEST_FIT",
          "set MIRR_1 copy=FAST"}},
        {"R1",
         "D2",
         {{"Set_Type", "raidset"}, {"Set_Reconstruct", "FAST"}},
         {{"Unit_Readahead_Cache", "disable"}, {"Unit_Write_Protect", "enable"}, {"Unit_Cache_Transfer", "64"},
          {"Unit_Access_Id", "4"}, {"Error_Mode", "FAILSAFE"}},
         {"set R1 reconstruct=FAST", "set D2 noreadahead_cache", "set D2 write_protect",
          "set D2 maximum_cached_transfer=64", "set D2 DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=4",
          "set R1 reconstruct=FAST", "set D2 ERROR_MODE=FAILSAFE"}},
        {"M2", "D1", {{"Set_Policy", "nopolicy"}}, {}, {"set M2 nopolicy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        auto frame = framed(false, {});
        CStorageSetRecord set(*layouts().storageSet);
        set.Set("Set_Name_Start", c.set);
        for (const auto& [k, v] : c.setFields) set.Set(k, v);
        CUnitRecord unit(*layouts().unit);
        unit.Set("Unit_Name_Start", c.unit);
        for (const auto& [k, v] : c.unitFields) unit.Set(k, v);
        kxm59::CCliCommand cli(*frame);
        EXPECT_EQ(cli.ApplyVirtualDiskSettings(set, unit), 1);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
    }
    // This looks at the pair of the last case, since each round builds a new one. M2 therefore has
    // to stay last in the table. Its policy is given in lower case and reported by the controller
    // in capitals.
    const kxsim::Subsystem state = pair->snapshot();
    EXPECT_EQ(state.findSet("M2")->policy, "NOPOLICY");
}

// A saved configuration (the model of a scan) made again on a subsystem without sets and units
// gives back its sets, spares, partitions and units.
TEST_F(Kxm59Disks, ASavedConfigurationIsMadeAgain) {
    auto original = framed(false, {});
    // A copy, because the frame that owns the model is destroyed on the next line.
    const kxwin::CSubsystemModel saved = original->model();
    original.reset();
    makePair([](kxsim::Subsystem& s) {
        emptied(s);
        // Sets still listed after emptied() lose their members too; otherwise a spare could seem
        // restored without any command having been sent for it.
        for (kxsim::StorageSet& set : s.sets) set.members.clear();
    });
    auto frame = scannedFrame();
    // The restore works on its own copy, so `saved` stays as it was for the comparison at the end.
    kxwin::CSubsystemModel fileModel = saved;
    kxm59::CCliCommand cli(*frame);
    // The order is devices, sets, units, because each step builds on the ones before. D101, for
    // instance, sits on a partition of DISK50100, which must exist before its unit can be added. A
    // return of -1 means the partitions could not be made.
    for (const kxwin::CDeviceRecord& device : fileModel.devices) EXPECT_NE(cli.CreateDevicePartitions(device), -1);
    cli.RestoreStorageSets(fileModel, 1);
    cli.RestoreUnits(fileModel);
    // Refusals are reported in message boxes, so an empty list shows that the restore ran through
    // without one.
    EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
    // Without this scan the model would still show the empty subsystem.
    ASSERT_TRUE(frame->link.Scan());
    const kxwin::CSubsystemModel& now = frame->model();
    for (const CStorageSetRecord& was : saved.storageSets) {
        SCOPED_TRACE(was.Get("Set_Name_Start"));
        // Looked up by name, as the sets may come back in another order. The index is checked
        // before the cast, which would turn -1 into a huge position.
        const int i = frame->helper.FindSet(was.Get("Set_Name_Start"));
        ASSERT_GE(i, 0);
        const CStorageSetRecord& is = now.storageSets[static_cast<std::size_t>(i)];
        EXPECT_EQ(is.Get("Set_Type"), was.Get("Set_Type"));
        EXPECT_EQ(is.List("Set_Member"), was.List("Set_Member"));
        EXPECT_EQ(is.List("Set_Partition_Size"), was.List("Set_Partition_Size"));
    }
    // Together with the lookup by name this also rules out extra units.
    ASSERT_EQ(now.units.size(), saved.units.size());
    for (const CUnitRecord& was : saved.units) {
        SCOPED_TRACE(was.Get("Unit_Name_Start"));
        const int i = frame->helper.FindUnit(was.Get("Unit_Name_Start"));
        ASSERT_GE(i, 0);
        const CUnitRecord& is = now.units[static_cast<std::size_t>(i)];
        for (const char* key : {"Unit_UsedBy", "Unit_Partition", "Unit_Partition_Number", "Unit_Writeback_Cache",
                                "Unit_Cache_Transfer", "Unit_Access_Id", "Error_Mode"})
            EXPECT_EQ(is.Get(key), was.Get(key)) << key;
    }
    // One index serves both models, which works because the restore leaves the devices in the same
    // order.
    const int partitioned = frame->helper.FindDevice("DISK50100");
    ASSERT_GE(partitioned, 0);
    EXPECT_EQ(now.devices[static_cast<std::size_t>(partitioned)].List("Device_Partition_Size"),
              saved.devices[static_cast<std::size_t>(partitioned)].List("Device_Partition_Size"));
}

// A saved set whose add the controller refuses (its name is taken) is neither initialised nor
// partitioned, nor initialised "nodestroy" when kept: each would act on the controller's own
// set of that name.
TEST_F(Kxm59Disks, ASetWhoseAddIsRefusedIsLeftAlone) {
    // The pair keeps its configuration here, so S0 exists already and adding it again must fail.
    auto frame = framed(false, {});
    const int s = frame->helper.FindSet("S0");
    ASSERT_GE(s, 0);
    // Copied, so the record does not depend on the frame's model while commands run.
    const CStorageSetRecord set = frame->model().storageSets[static_cast<std::size_t>(s)];
    ASSERT_EQ(set.Get("Set_Type"), "raid10");
    // Both ways of restoring are tried, 1 with initializing and 0 keeping the data.
    for (int initialize : {1, 0}) {
        SCOPED_TRACE(initialize);
        pair->clearCommands();
        user.box(IDOK, "Error");
        kxm59::CCliCommand cli(*frame);
        EXPECT_NE(cli.RestoreStorageSet(set, "", initialize), 1);
        EXPECT_TRUE(user.done()) << user.pending();
        const Commands sent = kxtest::commandTexts(*pair);
        // The refused add must be the sole command. One more, such as an initialize, would reach
        // the S0 already in use.
        ASSERT_EQ(sent.size(), 1u) << sent.back();
        EXPECT_EQ(sent[0].rfind("add stripeset S0 ", 0), 0u) << sent[0];
    }
}

// Spares as the reference makes and removes them, under the family's judgement.
TEST_F(Kxm59Disks, Spares) {
    // One frame serves the four calls, so the command list and the spareset at the end show their
    // combined effect.
    auto frame = framed(false, {});
    kxm59::CCliCommand cli(*frame);
    EXPECT_EQ(cli.MakeSpare("DISK60100"), 1);
    EXPECT_EQ(cli.RemoveSpare("DISK40100"), 1);
    // These refusals are decided before anything is sent: they return -1, and the command list
    // below holds just the two accepted changes.
    user.box(IDOK, "DISK10000 is already used in a configuration.");
    EXPECT_EQ(cli.MakeSpare("DISK10000"), -1);
    user.box(IDOK, "DISK20100 is not configured as a spare.");
    EXPECT_EQ(cli.RemoveSpare("DISK20100"), -1);
    EXPECT_EQ(kxtest::changesSent(*pair), (Commands{"add spare DISK60100", "delete spare DISK40100"}));
    // DISK40100 was the spare at the start; with it removed and DISK60100 added, a single member
    // is left.
    EXPECT_EQ(pair->snapshot().findSet("SPARESET")->members, (std::vector<std::string>{"DISK60100"}));
    EXPECT_TRUE(user.done());
}

}  // namespace

namespace {

// A chunk size the controller refuses is put back to the default; the resend must be
// accepted: a refused one is shown, the unit comes back as it was and the set keeps its size.
TEST_F(Kxm59Disks, ARefusedDefaultChunkSizeResendFailsTheChange) {
    auto frame = framed(false, {});
    const kxsim::Subsystem before = pair->snapshot();
    kxsim::Faults f;
    // The fault matches the resend alone. The first attempt, with 7, is refused by the controller
    // itself, so both refusals occur in one run.
    f.refusedCommand = "initialize S0 chunksize=default";
    pair->setFaults(0, f);
    // Queued in the order they appear: the notice about the reset, then the refused resend.
    user.box(IDOK, "Chunksize initialization error, reset to default.");
    user.box(IDOK, "Command refused: initialize S0 chunksize=default");
    CStorageSetRecord set(*layouts().storageSet);
    set.Set("Set_Name_Start", "S0");
    set.Set("Set_Chunksize", "7");
    CUnitRecord unit(*layouts().unit);
    unit.Set("Unit_Name_Start", "D0");
    kxm59::CCliCommand cli(*frame);
    // The result is 0 here, whereas an accepted default returns 1.
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(set, unit), 0);
    const kxsim::Subsystem state = pair->snapshot();
    EXPECT_EQ(state.findSet("S0")->chunksize, before.findSet("S0")->chunksize);
    // D0 is deleted before the first initialize, so finding it on S0 shows that it was put back
    // although the change failed.
    ASSERT_NE(state.findUnit("D0"), nullptr);
    EXPECT_EQ(state.findUnit("D0")->uses, "S0");
    EXPECT_TRUE(user.done()) << user.pending();
}

}  // namespace
