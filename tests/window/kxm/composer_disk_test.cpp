// KxmWindow's composer on storage against kxsim's KXM48 pair over the maintenance port: the
// Add Virtual Disk run (mirrorset names after those the subsystem has, the write-back rule of
// a new unit, the access ID of family "48", available groups and partitions, a partition
// the listing lacks, a refused add) and a chunk-size change whose initialize is refused; each
// checked by the commands the emulator logged and the state it holds after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/kxm/kxm_fixture.h"
#include "window/classic/classic_tables.h"

namespace {

using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;
using platform::ui::IDOK;
using Texts = std::vector<std::string>;
using Wizard = kxtest::WizardResult;

class KxmDisks : public kxtest::KxmEmulated {
protected:
    kxtest::ManualClockScope clock;
    // The preparing commands run straight on the first controller before the scan, so the model
    // the composer works from already shows their sets and units.
    std::unique_ptr<kxtest::KxmFrame> framed(const Texts& prepare) {
        makePair([](kxsim::Subsystem& s) { kxtest::emptied(s); });
        // A command that gets no reply is counted as an error too, so a broken preparation is
        // reported here and not as a puzzling difference in the log later.
        for (const std::string& c : prepare)
            EXPECT_EQ(pair->execute(0, c).value_or("Error: none").find("Error"), std::string::npos) << c;
        // The old line has to leave COM9 before the scan; it is stopped before it is detached and
        // released last.
        if (serial) {
            serial->stop();
            platform::detachVirtualSerialLine("COM9");
            serial.reset();
        }
        return scannedFrame();
    }
    // Takes the wizard's answers through both halves of the run. The unit is added only if the
    // storage set step returned 1; any other result is handed back as it is, so a refused set
    // leaves no unit command in the log.
    int addVirtualDisk(kxtest::KxmFrame& frame, const Wizard& w) {
        kxtest::finishWizard(frame.helper, classic::classicLayouts(), w);
        kxm::CCliCommand cli(frame);
        const int result = cli.AddStorageSet(frame.helper.PendingStorageSet(), "NOSAVE_CONFIGURATION", 1);
        return result == 1 ? cli.AddUnit(frame.helper.PendingUnit(), w.type) : result;
    }
};

// Starts with a space so that it can follow the last disk name directly. The refused mirrorset
// case has that space in its own text and therefore cuts it off here.
const std::string kMirrorTail = " NOPOLICY copy=NORMAL read_source=LEAST_BUSY";
// A plain array, so that a row can build its disk list from the range kFive to kFive + 5; the 5
// must follow the array's length.
const char* const kFive[] = {"DISK10000", "DISK20000", "DISK30000", "DISK40000", "DISK50000"};
// Expected after the unit is added, except where the run itself has just created the partition: R9
// partition 1 gets no cycle, while the existing partition 2 of SA does.
const Texts kRunCycle = {"set D9 norun", "set D9 run"};

Texts operator+(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Disks are mirrored two at a time in the order given, so five make pairs of 10000 with 20000 and
// 30000 with 40000, and 50000 stands alone; the stripeset is then built over the three. In the
// case of the missing partition the size is requested as 01000000, and the set and partition
// commands have gone out by the time the run ends with 0.
TEST_F(KxmDisks, AddVirtualDisk) {
    struct Case {
        const char* name;
        Texts prepare;
        Wizard wizard;
        // Decides the access ID: the rows with 48 expect ACCESS_ID=ALL at the end of the add, the
        // one with 26 does not.
        const char* family;
        int result;
        Texts sent;
        // Null when no box is expected; otherwise the text of the one box, which is answered with
        // OK.
        const char* box = nullptr;
    } cases[] = {
        {"raid 0+1 of five after mirr_0 and mirr_1: mirr_2 to mirr_4 of 2, 2 and 1; a set takes no switch",
         {"add mirrorset mirr_0 DISK60000", "add mirrorset mirr_1 DISK60100"},
         {"raid10", {kFive, kFive + 5}, "S9"},
         "48",
         1,
         Texts{"add mirrorset mirr_2 DISK10000 DISK20000" + kMirrorTail, "add mirrorset mirr_3 DISK30000 DISK40000" + kMirrorTail,
               "add mirrorset mirr_4 DISK50000" + kMirrorTail, "add stripeset S9 mirr_2 mirr_3 mirr_4 ",
               "initialize S9 chunksize=128 NOSAVE_CONFIGURATION", "add unit D9 S9  max=32 ACCESS_ID=ALL"} +
             kRunCycle},
        {"a device that stays in its subsystem takes the switch",
         {},
         {"jbod", {"DISK10000"}, "DISK10000", "", "", "", "NOWRITEBACK"},
         "48",
         1,
         Texts{"initialize DISK10000 NOSAVE_CONFIGURATION",
               "add unit D9 DISK10000  nowriteback_cache max=32 ACCESS_ID=ALL"} + kRunCycle},
        {"a transportable device takes none; family 26 no access ID",
         {"set DISK10000 transportable"},
         {"jbod", {"DISK10000"}, "DISK10000"},
         "26",
         1,
         Texts{"initialize DISK10000 NOSAVE_CONFIGURATION", "add unit D9 DISK10000  max=32"} + kRunCycle},
        {"a new partition always takes it, and the run state is left alone",
         {},
         {"raidset", {"DISK10000", "DISK20000", "DISK30000"}, "R9", "1"},
         "48",
         1,
         {"add raidset R9 DISK10000 DISK20000 DISK30000 NOPOLICY reconstruct=NORMAL",
          "initialize R9 chunksize=128 NOSAVE_CONFIGURATION", "create_partition R9 blocks=1000000",
          "add unit D9 R9 partition=1  writeback_cache max=32 ACCESS_ID=ALL"}},
        {"an available raid 0+1 group makes no mirrorsets",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA"},
         {"raid10", {"MA", "MB"}, "SA", "", "(Available)"},
         "48",
         1,
         Texts{"add unit D9 SA  max=32 ACCESS_ID=ALL"} + kRunCycle},
        {"an unassigned partition of a raid 0+1 group makes no mirrorsets",
         {"add mirrorset MA DISK10000", "add mirrorset MB DISK20000", "add stripeset SA MA MB", "initialize SA",
          "create_partition SA blocks=1000000", "create_partition SA blocks=1000000"},
         {"raid10", {"MA", "MB"}, "SA", "2", "", "(Unassigned)"},
         "48",
         1,
         Texts{"add unit D9 SA partition=2  writeback_cache max=32 ACCESS_ID=ALL"} + kRunCycle},
        {"a partition the listing does not show ends the run",
         {},
         {"stripeset", {"DISK10000", "DISK20000"}, "R9", "1", "", "", "WRITEBACK", "", "128", "01000000"},
         "48",
         0,
         {"add stripeset R9 DISK10000 DISK20000 ", "initialize R9 chunksize=128 NOSAVE_CONFIGURATION",
          "create_partition R9 blocks=01000000"},
         "The new partition of R9 was not found in the controller's listing."},
        {"an add the controller refuses is a refusal over the serial line: no initialize",
         {"add mirrorset M9 DISK60000"},
         {"mirrorset", {"DISK10000", "DISK20000"}, "M9"},
         "48",
         0,
         {"add mirrorset M9 DISK10000 DISK20000 " + kMirrorTail.substr(1)},
         "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = framed(c.prepare);
        // Replaces the family in the scanned model alone, not in the simulated pair. It has to
        // come after the scan and before the run that reads it.
        frame->model().controllers[0]->Set("Controller_Family", c.family);
        if (c.box) user.box(IDOK, c.box);
        EXPECT_EQ(addVirtualDisk(*frame, c.wizard), c.result);
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        const kxsim::Subsystem state = pair->snapshot();
        // No row names the unit, so D9 here and in the expected commands must be the name the
        // wizard's result carries by default. A run that returns 0 must leave no such unit behind.
        EXPECT_EQ(state.findUnit("D9") != nullptr, c.result == 1);
        EXPECT_TRUE(user.done());
    }
}

// A chunk size the controller refuses to initialize with: the unit, deleted for the change,
// is put back on its set with the switches the model read, and the other settings still go.
TEST_F(KxmDisks, ARefusedChunkSizePutsTheUnitBack) {
    auto frame = framed({"add stripeset S9 DISK10000 DISK20000", "initialize S9",
                         "add unit D9 S9 writeback_cache max=64 ACCESS_ID=ALL"});
    // Set after the preparation, so that the fault meets only the change under test. The text
    // stops at the equals sign and so covers the chunksize=64 sent below.
    pair->with([](kxsim::Subsystem& s) {
        s.controllers[0].faults.refusedCommand = "initialize S9 chunksize=";
        return 0;
    });
    CStorageSetRecord set(*classic::classicLayouts().storageSet);
    CUnitRecord unit(*classic::classicLayouts().unit);
    set.Set("Set_Name_Start", "S9");
    set.Set("Set_Chunksize", "64");
    unit.Set("Unit_Name_Start", "D9");
    // Differs from the 64 the unit was created with, which tells the two steps apart: the unit is
    // put back with max=64 first, and a separate set command then raises it to 128.
    unit.Set("Unit_Cache_Transfer", "128");
    user.box(IDOK, "Command refused");
    kxm::CCliCommand cli(*frame);
    // The result is 1 in spite of the refused chunk size, because the apply carries on with the
    // remaining settings.
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(set, unit), 1);
    EXPECT_EQ(kxtest::changesSent(*pair),
              (Texts{"show D9", "delete D9", "initialize S9 chunksize=64",
                     "add unit D9 S9 writeback_cache max=64 ACCESS_ID=ALL", "show D9",
                     "set D9 maximum_cached_transfer=128"}));
    // Kept in a local because several statements below look units up in it and follow the pointers
    // they get.
    const kxsim::Subsystem state = pair->snapshot();
    ASSERT_NE(state.findUnit("D9"), nullptr);
    EXPECT_EQ(state.findUnit("D9")->maxCached, "128");
    EXPECT_TRUE(user.done());
}

}  // namespace

namespace {

// A chunk size the set cannot take is put back to the default after the warning; the resend
// must be accepted (a refusal is shown and the unit goes back as it was), and the apply goes
// on with the transfer size either way.
TEST_F(KxmDisks, TheDefaultChunkSizesResendMustBeAccepted) {
    const struct {
        bool resendRefused;
        // 256 is the chunk size after an accepted reset to the default. 128 is what the
        // preparation set, so it shows that the refused resend changed nothing.
        const char* chunkAfter;
        Texts boxes;
    } cases[] = {{false, "256", {"reset to default"}}, {true, "128", {"reset to default", "Command refused: initialize S9 chunksize=default"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resendRefused);
        // The chunk size is given explicitly as 128, unlike the default of 256, or the two
        // outcomes could not be told apart.
        auto frame = framed({"add stripeset S9 DISK10000 DISK20000", "initialize S9 chunksize=128",
                             "add unit D9 S9 writeback_cache max=64 ACCESS_ID=ALL"});
        if (c.resendRefused)
            pair->with([](kxsim::Subsystem& s) {
                // Names the resend in full, so the first initialize with 15 is not caught by it
                // and still leads to the warning about the default.
                s.controllers[0].faults.refusedCommand = "initialize S9 chunksize=default";
                return 0;
            });
        CStorageSetRecord set(*classic::classicLayouts().storageSet);
        CUnitRecord unit(*classic::classicLayouts().unit);
        set.Set("Set_Name_Start", "S9");
        set.Set("Set_Chunksize", "15");
        unit.Set("Unit_Name_Start", "D9");
        unit.Set("Unit_Cache_Transfer", "128");
        // Queued in the order they appear: the warning first, then the refusal if the resend
        // fails.
        for (const std::string& b : c.boxes) user.box(IDOK, b);
        kxm::CCliCommand cli(*frame);
        EXPECT_EQ(cli.ApplyVirtualDiskSettings(set, unit), 1);
        const kxsim::Subsystem state = pair->snapshot();
        ASSERT_NE(state.findSet("S9"), nullptr);
        EXPECT_EQ(state.findSet("S9")->chunksize, c.chunkAfter);
        ASSERT_NE(state.findUnit("D9"), nullptr);
        // Expected in both cases: the unit came back with 64, and the new transfer size was
        // applied after the chunk size was settled.
        EXPECT_EQ(state.findUnit("D9")->maxCached, "128");
        EXPECT_TRUE(user.done()) << user.pending();
    }
}

}  // namespace
