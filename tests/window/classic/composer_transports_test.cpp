// The older generation's composer against kxsim's KXB37 pair over each of its transports (the
// maintenance port, a unit's drive letter and a small agent): the RAID 0+1 run and a chunk-size
// change whose initialize the controller refuses, each read back from the pair's log and
// state; and the mirrored-cache question of a family "48" pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/ascii_text.h"
#include "tests/support/test_support.h"
#include "tests/window/classic/classic_fixture.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/classic/classic_command.h"
#include "window/classic/classic_tables.h"

namespace {

using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;
using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;
using Commands = std::vector<std::string>;

enum class Transport { Serial, DriveLetter, Agent };

std::string nameOf(Transport t) {
    switch (t) {
        case Transport::Serial: return "Serial";
        case Transport::DriveLetter: return "DriveLetter";
        case Transport::Agent: return "Agent";
    }
    return {};
}

// The agent hands commands on in lower case; the drive's diagnostic page carries no blanks at
// a command's end.
Commands lowered(Commands in) {
    for (std::string& c : in) c = platform::asciiLowered(c);
    return in;
}
Commands trimmed(Commands in) {
    for (std::string& c : in) c = std::string(platform::trimBlanksRight(c));
    return in;
}

class ClassicComposerOver : public kxtest::ClassicEmulated, public ::testing::WithParamInterface<Transport> {
protected:
    kxtest::ManualClockScope clock;

    // The emptied pair with `prepare` run on it, and a frame scanned over the transport.
    std::unique_ptr<kxtest::ClassicFrame> framed(const Commands& prepare) {
        makePair([](kxsim::Subsystem& s) { kxtest::emptied(s); });
        for (const std::string& c : prepare)
            EXPECT_EQ(pair->execute(0, c).value_or("Error: none").find("Error"), std::string::npos) << c;
        std::unique_ptr<kxwin::CSubsystemSession> s;
        switch (GetParam()) {
            case Transport::Serial: s = session(0); break;
            case Transport::DriveLetter: s = driveLetterSession(); break;
            case Transport::Agent:
                s = session(2);
                EXPECT_EQ(s->ValidatePassword("test", 2), 1) << s->GetErrorTextRaw();
                break;
        }
        auto frame = std::make_unique<kxtest::ClassicFrame>(std::move(s));
        EXPECT_TRUE(frame->link.Scan()) << frame->session->GetErrorTextRaw();
        pair->clearCommands();
        return frame;
    }
    Commands expected(const Commands& sent) const {
        switch (GetParam()) {
            case Transport::Agent: return lowered(sent);
            case Transport::DriveLetter: return trimmed(sent);
            case Transport::Serial: break;
        }
        return sent;
    }
};

const std::string kMirrorTail = " NOPOLICY copy=NORMAL read_source=LEAST_BUSY";

TEST_P(ClassicComposerOver, RaidZeroPlusOneOfFiveDevices) {
    auto frame = framed({"add mirrorset mirr_0 DISK60000"});
    kxtest::finishWizard(frame->helper, classic::classicLayouts(),
                         {"raid10", {"DISK10000", "DISK20000", "DISK30000", "DISK40000", "DISK50000"}, "S9"});
    classic::CHostPortCommands cli(*frame);
    ASSERT_EQ(cli.AddStorageSet(frame->helper.PendingStorageSet(), "NOSAVE_CONFIGURATION", 1), 1);
    EXPECT_EQ(cli.AddUnit(frame->helper.PendingUnit(), "raid10"), 1);
    EXPECT_EQ(kxtest::changesSent(*pair),
              expected({"add mirrorset mirr_1 DISK10000 DISK20000" + kMirrorTail,
                        "add mirrorset mirr_2 DISK30000 DISK40000" + kMirrorTail, "add mirrorset mirr_3 DISK50000" + kMirrorTail,
                        "add stripeset S9 mirr_1 mirr_2 mirr_3 ", "initialize S9 chunksize=128 NOSAVE_CONFIGURATION",
                        "add unit D9 S9 WRITEBACK max=32", "set D9 norun", "set D9 run"}));
    const kxsim::Subsystem state = pair->snapshot();
    ASSERT_NE(state.findSet("S9"), nullptr);
    EXPECT_EQ(state.findSet("S9")->members, (std::vector<std::string>{"MIRR_1", "MIRR_2", "MIRR_3"}));
    ASSERT_NE(state.findUnit("D9"), nullptr);
    EXPECT_TRUE(state.findUnit("D9")->run);
    EXPECT_TRUE(user.done()) << user.pending();
}

// The set's initialize with the new chunk size is refused (shown): the unit that was taken off
// the set goes back on it with the switches it had, and the set keeps its chunk size.
TEST_P(ClassicComposerOver, AChunkSizeChangeWhoseInitializeFailsPutsTheUnitBack) {
    auto frame = framed({"add stripeset S9 DISK10000 DISK20000", "initialize S9 chunksize=64",
                         "add unit D9 S9 writeback_cache max=32"});
    kxsim::Faults f = pair->faults(0);
    f.refusedCommand = "initialize";
    pair->setFaults(0, f);
    CStorageSetRecord set(*classic::classicLayouts().storageSet);
    CUnitRecord unit(*classic::classicLayouts().unit);
    set.Set("Set_Name_Start", "S9");
    set.Set("Set_Chunksize", "128");
    unit.Set("Unit_Name_Start", "D9");
    user.box(IDOK, "Command refused");
    classic::CHostPortCommands cli(*frame);
    (void)cli.ApplyVirtualDiskSettings(set, unit);
    EXPECT_TRUE(user.done()) << user.pending();
    const Commands sent = kxtest::changesSent(*pair);
    const Commands order = expected({"delete D9", "initialize S9 chunksize=128", "add unit D9 S9 writeback_cache max=32"});
    std::string all;
    for (const std::string& c : sent) all += c + "\n";
    EXPECT_EQ(kxtest::foundInOrder(all, order), order) << all;
    const kxsim::Subsystem state = pair->snapshot();
    ASSERT_NE(state.findUnit("D9"), nullptr) << all;
    EXPECT_EQ(state.findUnit("D9")->uses, "S9");
    EXPECT_TRUE(state.findUnit("D9")->writeback);
    EXPECT_EQ(state.findSet("S9")->chunksize, "64");
}

// A partitioned set's chunk size: every user is taken off and the set is initialised with
// its partitions standing, none destroyed. The controller refuses to initialise a set that
// holds partitions (shown); the units go back on their partitions.
TEST_P(ClassicComposerOver, APartitionedSetsChunkSizeChangeDestroysNoPartition) {
    auto frame = framed({"add stripeset S9 DISK10000 DISK20000", "initialize S9 chunksize=64",
                         "create_partition S9 blocks=1000000", "create_partition S9 blocks=1000000",
                         "add unit D1 S9 partition=1 writeback_cache max=32",
                         "add unit D2 S9 partition=2 nowriteback_cache max=32"});
    CStorageSetRecord set(*classic::classicLayouts().storageSet);
    CUnitRecord unit(*classic::classicLayouts().unit);
    set.Set("Set_Name_Start", "S9");
    set.Set("Set_Chunksize", "128");
    unit.Set("Unit_Name_Start", "D1");
    user.box(IDOK, "still has partitions");
    classic::CHostPortCommands cli(*frame);
    (void)cli.ApplyVirtualDiskSettings(set, unit);
    EXPECT_TRUE(user.done()) << user.pending();
    std::string all;
    for (const std::string& c : kxtest::changesSent(*pair)) all += c + "\n";
    const Commands order = expected({"delete D1", "delete D2", "initialize S9 chunksize=128", "add unit D1 S9",
                                     "add unit D2 S9"});
    EXPECT_EQ(kxtest::foundInOrder(all, order), order) << all;
    EXPECT_EQ(platform::asciiLowered(all).find("destroy_partition"), std::string::npos) << all;
    EXPECT_EQ(platform::asciiLowered(all).find("create_partition"), std::string::npos) << all;
    const kxsim::Subsystem state = pair->snapshot();
    for (const auto& [name, partition] : {std::pair{"D1", 1}, std::pair{"D2", 2}}) {
        ASSERT_NE(state.findUnit(name), nullptr) << name << "\n" << all;
        EXPECT_EQ(state.findUnit(name)->partition, partition);
    }
    EXPECT_EQ(state.findSet("S9")->chunksize, "64");
}

INSTANTIATE_TEST_SUITE_P(Transports, ClassicComposerOver,
                         ::testing::Values(Transport::Serial, Transport::DriveLetter, Transport::Agent),
                         [](const ::testing::TestParamInfo<Transport>& i) { return nameOf(i.param); });

// Family "48" (the address line names the device port): a mirrored-cache change asks its own
// question; Yes sends it (the controllers restart themselves, so no restart question
// follows), No sends nothing and drops the change. Family "26" is never asked.
class ClassicMirroredCache : public kxtest::ClassicEmulated {
protected:
    kxtest::ManualClockScope clock;
};

TEST_F(ClassicMirroredCache, OnlyFamily48IsAskedAndYesSendsTheChange) {
    struct Case {
        const char* name;
        const char* model;
        int answer;  // 0: no question
        int result;
        Commands sent;
        bool mirrored;
    };
    const Case cases[] = {
        {"family 48, Yes", "KXB48", IDYES, 1, {"set this mirrored_cache"}, true},
        {"family 48, No", "KXB48", IDNO, 0, {}, false},
        {"family 26", "KXB37", 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePair([&](kxsim::Subsystem& s) {
            for (kxsim::Controller& k : s.controllers) {
                k.model = c.model;
                k.mirroredCache = false;
            }
        });
        auto frame = scannedFrame();
        ASSERT_EQ(frame->model().ThisController()->Get("Controller_Family"), c.answer ? "48" : "26");
        kxwin::CControllerRecord self(*classic::classicLayouts().controller);
        kxwin::CControllerRecord other(*classic::classicLayouts().controller);
        self.Set("Controller_Mirror_Cache", "enable");
        if (c.answer) user.box(c.answer, std::string(classic::CCliCommand::kMirroredQuestion));
        classic::CHostPortCommands cli(*frame);
        EXPECT_EQ(cli.classic::CCliCommand::ApplyControllerSettings({&self, &other}, "", nullptr), c.result);
        EXPECT_TRUE(user.done()) << user.pending();
        EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
        EXPECT_EQ(pair->snapshot().controllers[0].mirroredCache, c.mirrored);
        if (c.answer == IDNO) {
            EXPECT_EQ(self.Get("Controller_Mirror_Cache"), "");
        }
    }
}

}  // namespace
