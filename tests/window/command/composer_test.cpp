// The command composer against the controller emulator: the commands it sends, letter for
// letter, and the state of the emulated subsystem afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/ui/effects.h"
#include "window/kxr59/kxr59_tables.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_user.h"
#include "tests/window/command/emulator_frame.h"
#include "tests/window/session/emptied_subsystem.h"
#include "window/command/cli_command.h"

namespace {

using namespace kxwin;
using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;
using platform::ui::Transcript;
using Commands = std::vector<std::string>;

// Sends one setup command straight to controller 0 of the pair, past any recording link, so setup
// never shows up among the commands a test compares. No reply, or a reply with "Error" in it,
// fails the test at once, which keeps a broken setup from passing for a fault of the composer.
std::string run(kxsim::ControllerPair& pair, const std::string& command) {
    std::optional<std::string> reply = pair.execute(0, command);
    EXPECT_TRUE(reply && reply->find("Error") == std::string::npos) << command << ": " << reply.value_or("(none)");
    return reply.value_or("");
}

// Builds a disk that the default subsystem lacks. The name follows from the place: port 1 and
// target 3 give "DISK10300", the target always padded to two digits. The caller must sort the
// devices after adding it.
kxsim::Device extraDisk(int port, int target) {
    kxsim::Device d;
    char name[16];
    std::snprintf(name, sizeof name, "DISK%d%02d00", port, target);
    d.name = name;
    d.port = port;
    d.target = target;
    d.blocks = 35556389;
    return d;
}

// The emulator's subsystem after some commands.
kxsim::Subsystem subsystemAfter(const Commands& commands,
                                const std::function<void(kxsim::Subsystem&)>& change = nullptr) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    // `change` works on the plain data before the emulator takes it over, so it can set what no
    // command here sets, and the commands after it already meet the changed state.
    if (change) change(s);
    kxsim::ControllerPair pair(s);
    for (const std::string& c : commands) run(pair, c);
    return pair.snapshot();
}

// Lists the partitions of a set or a device as "number:blocks", for example "1:10000000". A
// container without a partition list gives an empty result, the same as one whose list is empty.
std::vector<std::string> partitionsOf(const kxsim::Subsystem& s, const std::string& container) {
    std::vector<std::string> out;
    if (const auto* parts = s.partitionsOf(container))
        for (const auto& p : *parts) out.push_back(std::to_string(p.number) + ":" + std::to_string(p.blocks));
    return out;
}

// The Add Virtual Disk wizard's result, written into the look-up object as the wizard does.
struct WizardResult {
    std::string type;
    std::string name;
    // Normally the disks. For a group that exists already the list holds the group's own name, as
    // in {"SM"}.
    Commands members;
    // Number and size both empty means the whole container. The number "-1" with a size stands for
    // free space that still has to be partitioned, and a number with `unitPartition`
    // "(Unassigned)" for a partition that exists.
    std::string partitionNumber = {};
    std::string partitionSize = {};
    // The new unit's own name. It ends up in Unit_Uses and not in Unit_Name_Start, see writeInto.
    std::string unit = "D7";
    std::string access = "ALL";
    // "(Available)" marks a set that exists already, so that nothing is sent to create or
    // initialize it.
    std::string setState = {};
    std::string unitPartition = {};

    // Fills the pending set, the initialize switches and the pending unit of the helper. All three
    // have to be in place before addVirtualDisk runs, since it reads its input from nowhere else.
    void writeInto(CSubsystemHelper& helper) const {
        CStorageSetRecord set{*kxwin::kxr59Layouts().storageSet};
        set.Set("Set_Name_Start", name);
        set.Set("Set_Type", type);
        set.Set("Set_State", setState);
        set.Set("Set_Member_Num", std::to_string(members.size()));
        for (const auto& m : members) set.AppendRow(set.GroupOf("Set_Member_Num"), {m, ""});
        // The partition row goes into the group of the set's users, with an empty user name
        // because no unit stands on it yet. Without number and size there is no row, and the whole
        // set is used.
        if (!partitionNumber.empty() || !partitionSize.empty())
            set.AppendRow(set.GroupOf("Set_UsedBy_Num"), {"", partitionNumber, partitionSize});
        // Every setting is filled in whatever the type. The composer picks what suits it: a
        // raidset gets policy and reconstruct, a mirrorset policy, copy and read source, and a
        // plain stripeset none of them in its add command.
        set.Set("Set_Policy", "BEST_PERFORMANCE");
        set.Set("Set_Reconstruct", "NORMAL");
        set.Set("Set_Chunksize", "128");
        set.Set("Set_Copy", "NORMAL");
        set.Set("Set_ReadSource", "LEAST_BUSY");
        helper.ReplacePendingStorageSet(std::move(set));
        helper.InitializeSwitches() = "NOSAVE_CONFIGURATION";
        CUnitRecord& u = helper.PendingUnit();
        // In the pending unit the two names stand the other way round than in a scanned one:
        // Unit_Name_Start holds the container and Unit_Uses the new unit. A JBOD has no set, so
        // its container is its first member, and the member list must not be empty.
        u.Set("Unit_Name_Start", iequalsJbod() ? members.front() : name);
        u.Set("Unit_Uses", unit);
        u.Set("Unit_Partition", unitPartition);
        u.Set("Unit_Writeback_Cache", "NOWRITEBACK");
        // These three values carry their own leading blank, and the finished command has exactly
        // one blank between the switches. An added or dropped blank would break the comparison
        // letter for letter.
        u.Set("Unit_Readahead_Cache", " READAHEAD");
        u.Set("Unit_Read_Cache", " READ_CACHE");
        u.Set("Unit_Write_Protect", " NOWRITE_PROTECT");
        u.Set("Unit_Cache_Transfer", "32");
        u.Set("Unit_Read_Cache_Transfer", "32");
        u.Set("Unit_Write_Cache_Transfer", "32");
        u.Set("Unit_Preferred_Path", "none");
        u.Set("Host_Access", access);
    }
    bool iequalsJbod() const { return type == "JBOD"; }
};

// The Add Virtual Disk run: the set, then the unit when the set was made.
int addVirtualDisk(kxtest::EmulatorFrame& frame) {
    // Runs both halves in the wizard's order and gives AddUnit's result, or 0 when the set could
    // not be made. In that case no unit command is sent, as the unit would have no container.
    CCliCommand cli(frame);
    CSubsystemHelper& h = frame.helper;
    // The type is copied before AddStorageSet is handed the pending record itself, so AddUnit gets
    // what the wizard chose.
    const std::string type = h.PendingStorageSet().Get("Set_Type");
    if (cli.AddStorageSet(h.PendingStorageSet(), h.InitializeSwitches(), 1) == 0) return 0;
    return cli.AddUnit(h.PendingUnit(), type);
}

// The switches that writeInto's values lead to on the emulator's default firmware, with access for
// all hosts. The blank at the end is part of the command and is compared too.
const std::string kUnitSwitches =
    "NOWRITEBACK MAX_READ_CACHED_TRANSFER_SIZE=32 MAX_WRITE_CACHED_TRANSFER_SIZE=32 READAHEAD "
    "READ_CACHE NOWRITE_PROTECT enable_access_path=ALL ";

// ---------------------------------------------------------------- Add Virtual Disk

TEST(AddVirtualDisk, RaidsetWholeOrOnANewPartition) {
    struct Case {
        std::string partition, size;
        Commands expected;
        int unitPartition;
    };
    const Commands make = {"add raidset R2 DISK20100 DISK50100 DISK60100 policy=BEST_PERFORMANCE reconstruct=NORMAL",
                           "initialize R2 chunksize=128 NOSAVE_CONFIGURATION"};
    // The first case takes the whole raidset, so the unit has partition 0. The second has a size,
    // which adds a create_partition between initialize and add unit; the unit then names partition
    // 1, the first on a new set.
    for (const Case& c :
         {Case{"", "", {make[0], make[1], "add unit D7 R2 " + kUnitSwitches}, 0},
          Case{"1", "10000000",
               {make[0], make[1], "create_partition R2 blocks=10000000", "add unit D7 R2 partition=1 " + kUnitSwitches},
               1}}) {
        kxtest::TestUser user;
        kxtest::EmulatorFrame frame;
        WizardResult{"raidset", "R2", {"DISK20100", "DISK50100", "DISK60100"}, c.partition, c.size}.writeInto(frame.helper);
        // Drops what the link has recorded so far, so that the lists compared below hold this run
        // alone.
        frame.link->clear();
        EXPECT_EQ(addVirtualDisk(frame), 1);
        // The comparison uses changes(), because `sent` also holds queries such as "show D5".
        EXPECT_EQ(frame.link->changes(), c.expected);

        const kxsim::Subsystem s = frame.state();
        const kxsim::StorageSet* set = s.findSet("R2");
        ASSERT_TRUE(set);
        EXPECT_EQ(set->type, "raidset");
        EXPECT_EQ(set->members, (Commands{"DISK20100", "DISK50100", "DISK60100"}));
        EXPECT_TRUE(set->initialized);
        EXPECT_EQ(set->chunksize, "128");
        const kxsim::Unit* unit = s.findUnit("D7");
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->uses, "R2");
        EXPECT_EQ(unit->partition, c.unitPartition);
        EXPECT_EQ(partitionsOf(s, "R2"), c.partition.empty() ? Commands{} : Commands{"1:10000000"});
    }
}

TEST(AddVirtualDisk, Raid10NamesItsMirrorsetsAfterTheExistingOnes) {
    kxtest::TestUser user;
    // mirr_0 and mirr_1 are taken before the run, so the composer has to go on with mirr_2 for its
    // own mirrorsets.
    kxtest::EmulatorFrame frame(subsystemAfter(
        {"add mirrorset mirr_0 DISK10200", "add mirrorset mirr_1 DISK20200"},
        [](kxsim::Subsystem& s) {
            // The two existing mirrorsets use up disks, so a fourth member, DISK10300, is added to
            // the default ones.
            s.devices.push_back(extraDisk(1, 3));
            s.sortDevices();
        }));
    WizardResult{"raid10", "S2", {"DISK20100", "DISK50100", "DISK60100", "DISK10300"}}.writeInto(frame.helper);
    frame.link->clear();
    EXPECT_EQ(addVirtualDisk(frame), 1);
    // Members are paired in the order given: the first two become mirr_2, the next two mirr_3. The
    // mirrorsets must exist before the stripeset that names them, and the stripeset must be
    // initialized before a unit goes on it. The blanks, two before "policy" and one at the end of
    // the stripeset's command, are compared as well.
    EXPECT_EQ(frame.link->changes(),
              (Commands{"add mirrorset mirr_2 DISK20100 DISK50100  policy=BEST_PERFORMANCE copy=NORMAL read_source=LEAST_BUSY",
                        "add mirrorset mirr_3 DISK60100 DISK10300  policy=BEST_PERFORMANCE copy=NORMAL read_source=LEAST_BUSY",
                        "add stripeset S2 mirr_2 mirr_3 ", "initialize S2 chunksize=128 NOSAVE_CONFIGURATION",
                        "add unit D7 S2 " + kUnitSwitches}));
    const kxsim::Subsystem s = frame.state();
    ASSERT_TRUE(s.findSet("mirr_2") && s.findSet("mirr_3") && s.findSet("S2"));
    EXPECT_EQ(s.findSet("mirr_2")->members, (Commands{"DISK20100", "DISK50100"}));
    EXPECT_EQ(s.findSet("mirr_3")->members, (Commands{"DISK60100", "DISK10300"}));
    // The emulator stores the member names in capitals, while findSet finds the sets by the small
    // letters that were sent.
    EXPECT_EQ(s.findSet("S2")->members, (Commands{"MIRR_2", "MIRR_3"}));
    EXPECT_EQ(s.findUnit("D7")->uses, "S2");
    // No command ever says "raid10". The type is worked out by the scan from a stripeset whose
    // members are mirrorsets, so the model must be read again before it can be checked.
    frame.rescan();
    EXPECT_EQ(frame.model().storageSets[frame.helper.FindSet("S2")].Get("Set_Type"), "raid10");
}

TEST(AddVirtualDisk, Raid10OfAnOddCountPutsTheLastMemberAlone) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    // Five disks make two full pairs and a rest: DISK10200 with DISK20100, DISK20200 with
    // DISK50100, and DISK60100 in a mirrorset of one member.
    WizardResult{"raid10", "S3", {"DISK10200", "DISK20100", "DISK20200", "DISK50100", "DISK60100"}}.writeInto(frame.helper);
    frame.link->clear();
    EXPECT_EQ(addVirtualDisk(frame), 1);
    const Commands sent = frame.link->changes();
    // Checked with an ASSERT because sent[2] and sent[3] are read next; on a shorter list they
    // would lie past its end.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[2], "add mirrorset mirr_2 DISK60100  policy=BEST_PERFORMANCE copy=NORMAL read_source=LEAST_BUSY");
    EXPECT_EQ(sent[3], "add stripeset S3 mirr_0 mirr_1 mirr_2 ");
    const kxsim::Subsystem s = frame.state();
    EXPECT_EQ(s.findSet("mirr_2")->members, (Commands{"DISK60100"}));
    EXPECT_EQ(s.findSet("S3")->members.size(), 3u);
}

TEST(AddVirtualDisk, AnAvailableRaid10GroupGetsOnlyTheUnit) {
    kxtest::TestUser user;  // any box fails the test
    kxtest::EmulatorFrame frame(subsystemAfter(
        {"add mirrorset MA DISK20100", "add mirrorset MB DISK50100", "add stripeset SM MA MB", "init SM"}));
    // The group stands in its own member list. Together with the state set below this tells the
    // composer that there are no disks to pair up.
    WizardResult w{"raid10", "SM", {"SM"}};
    w.setState = "(Available)";
    w.writeInto(frame.helper);
    frame.link->clear();
    EXPECT_EQ(addVirtualDisk(frame), 1);
    EXPECT_EQ(frame.link->changes(), (Commands{"add unit D7 SM " + kUnitSwitches}));
    const kxsim::Subsystem s = frame.state();
    ASSERT_TRUE(s.findUnit("D7"));
    EXPECT_EQ(s.findUnit("D7")->uses, "SM");
    // Had "SM" been taken for a disk, it would have been put into a new mirrorset, and mirr_0
    // would exist now.
    EXPECT_FALSE(s.findSet("mirr_0"));
}

TEST(AddVirtualDisk, FreeSpaceNumberedOneOfARaid10SetIsPartitionedNotInitialized) {
    kxtest::TestUser user;  // any box fails the test
    kxtest::EmulatorFrame frame(subsystemAfter(
        {"add mirrorset MA DISK20100", "add mirrorset MB DISK50100", "add stripeset SM MA MB", "init SM",
         "create_partition SM blocks=1000000", "create_partition SM blocks=1000000", "add unit D8 SM partition=2",
         "destroy_partition SM partition=1"}));
    // The setup leaves a gap at number 1 and D8 on partition 2. The wizard hands over the free
    // space as number "-1" with a size, so the composer must create a partition and may not send
    // an initialize, because D8 still stands on the set.
    WizardResult w{"raid10", "SM", {"SM"}, "-1", "500000"};
    w.writeInto(frame.helper);
    frame.link->clear();
    EXPECT_EQ(addVirtualDisk(frame), 1);
    EXPECT_EQ(frame.link->changes(),
              (Commands{"create_partition SM blocks=500000", "add unit D7 SM partition=3 " + kUnitSwitches}));
    // D8 keeps its place, and the new partition gets number 3 although 1 is free. The unit must
    // therefore name the number the controller gave, not the gap the space came from.
    EXPECT_EQ(frame.state().findUnit("D8")->partition, 2);
    EXPECT_EQ(frame.state().findUnit("D7")->partition, 3);
}

TEST(AddVirtualDisk, ExistingUnassignedPartitionSendsOnlyTheUnit) {
    kxtest::TestUser user;
    // R1 has two partitions from the start, so this one gets number 3, the number the wizard
    // result names below.
    kxtest::EmulatorFrame frame(subsystemAfter({"create_partition R1 blocks=10000000"}));
    WizardResult w{"raidset", "R1", {}, "3", "10000000"};
    // This state keeps the composer from creating a partition, although number and size are filled
    // in just as for a new one.
    w.unitPartition = "(Unassigned)";
    w.writeInto(frame.helper);
    frame.link->clear();
    EXPECT_EQ(addVirtualDisk(frame), 1);
    EXPECT_EQ(frame.link->changes(), (Commands{"add unit D7 R1 partition=3 " + kUnitSwitches}));
    EXPECT_EQ(frame.state().findUnit("D7")->partition, 3);
}

TEST(AddVirtualDisk, UnitSwitchesFollowFirmwareHostsAndKind) {
    struct Case {
        std::string firmware, redundancy, access, type;
        Commands expected;
        std::string stored = {};  // the unit's access afterwards, when not `access`
    };
    // The start and the end that the expected commands share. What differs between the cases is
    // the transfer size switch in the middle, the preferred path and the access at the end.
    const std::string wb = "add unit D7 DISK20100 NOWRITEBACK";
    const std::string rest = " READAHEAD READ_CACHE NOWRITE_PROTECT";
    for (const Case& c : {
             // This firmware takes one switch, "max=32", for both transfer sizes; "V86P-0" gets
             // separate ones for read and write. Access "None" closes all paths in the add
             // command, and nothing has to follow.
             Case{"V85P-0", "dual", "None", "JBOD", {wb + " max=32" + rest + " disable_access_path=ALL "}},
             Case{"V86P-0", "multibus", "!NEWCON01 !NEWCON02", "JBOD",
                  {wb + " MAX_READ_CACHED_TRANSFER_SIZE=32 MAX_WRITE_CACHED_TRANSFER_SIZE=32" + rest +
                       " nopreferred_path  disable_access_path=ALL ",
                   "set unit D7  enable_access_path=!NEWCON01 !NEWCON02 "}},
             // A host list as a reply's lines leave it: sent as it stands.
             Case{"V85P-0", "dual", "!NEWCON01                  !NEWCON02", "JBOD",
                  {wb + " max=32" + rest + " disable_access_path=ALL ",
                   "set unit D7  enable_access_path=!NEWCON01                  !NEWCON02 "},
                  "!NEWCON01 !NEWCON02"},
             Case{"V86P-0", "dual", "ALL", "concatraidset",
                  {wb + " MAX_READ_CACHED_TRANSFER_SIZE=32 MAX_WRITE_CACHED_TRANSFER_SIZE=32" + rest +
                       " enable_access_path=ALL "}},
         }) {
        kxtest::TestUser user;
        // The firmware is set on the emulated controllers before the frame is built on them, while
        // the redundancy is changed afterwards, in the model alone.
        kxtest::EmulatorFrame frame(subsystemAfter({}, [&](kxsim::Subsystem& s) {
            for (auto& ctl : s.controllers) ctl.firmware = c.firmware;
        }));
        frame.model().ThisController()->Set("Controller_Redundancy", c.redundancy);
        WizardResult w{c.type, "G1", {"DISK20100"}};
        w.access = c.access;
        w.writeInto(frame.helper);
        // For the concatenated set writeInto has put "G1" here, which exists nowhere in the
        // emulator. The unit is placed on the disk instead, so that the command can succeed.
        frame.helper.PendingUnit().Set("Unit_Name_Start", "DISK20100");
        frame.link->clear();
        CCliCommand cli(frame);
        if (c.type != "JBOD") {
            // A concatenated set sends nothing of its own.
            EXPECT_EQ(cli.AddStorageSet(frame.helper.PendingStorageSet(), "NOSAVE_CONFIGURATION", 1), 1);
            // `sent` is checked and not changes(), so even a query would fail the test here.
            EXPECT_TRUE(frame.link->sent.empty());
        }
        EXPECT_EQ(cli.AddUnit(frame.helper.PendingUnit(), c.type), 1) << c.firmware << " " << c.access;
        EXPECT_EQ(frame.link->changes(), c.expected);
        const kxsim::Subsystem after = frame.state();
        const kxsim::Unit* unit = after.findUnit("D7");
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->access, c.stored.empty() ? c.access : c.stored);
    }
}

TEST(AddVirtualDisk, RefusedInitializationTakesTheNewSetAway) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    WizardResult{"stripeset", "S4", {"DISK20100", "DISK50100"}}.writeInto(frame.helper);
    // Overwrites the "128" from writeInto. The set itself can still be made, so the failure comes
    // at the second command, when there is something to take away again.
    frame.helper.PendingStorageSet().Set("Set_Chunksize", "7");  // the emulator refuses it
    frame.link->clear();
    user.box(IDOK, "CLI command: initialize S4 chunksize=7 NOSAVE_CONFIGURATION\n Error 1020:");
    EXPECT_EQ(addVirtualDisk(frame), 0);
    EXPECT_EQ(Transcript::lastBox()->title, "Add Virtual Disk");
    // The new set is deleted after the refusal, so its disks are free for another attempt, and no
    // unit command follows. A plain stripeset is added with the short "add st", unlike the one of
    // a raid10.
    EXPECT_EQ(frame.link->changes(), (Commands{"add st S4 DISK20100 DISK50100 ",
                                               "initialize S4 chunksize=7 NOSAVE_CONFIGURATION", "delete S4"}));
    EXPECT_FALSE(frame.state().findSet("S4"));
    EXPECT_FALSE(frame.state().findUnit("D7"));
}

// ---------------------------------------------------------------- spares and deletion

TEST(Delete, PartitionedUnitsTolerateTheRemainingPartitions) {
    struct Case {
        std::string unit, container;
        Commands expected;
        std::vector<std::string> partitionsLeft;
    };
    // In both cases another unit holds partition 2 of the same container: D4 on R1 and D9 on
    // DISK10200. The unit and its partition go, but the last command, delete for a set or
    // initialize for a disk, is refused because of the partition that remains.
    for (const Case& c : {Case{"D3", "R1", {"delete D3", "destroy_partition R1 partition=1", "delete R1"}, {"2:20000000"}},
                          Case{"D8", "DISK10200",
                               {"delete D8", "destroy_partition DISK10200 partition=1", "initialize DISK10200"},
                               {"2:2000000"}}}) {
        kxtest::TestUser user;  // any box fails the test
        kxtest::EmulatorFrame frame(subsystemAfter(
            {"initialize DISK10200", "create_partition DISK10200 blocks=1000000",
             "create_partition DISK10200 blocks=2000000", "add unit D8 DISK10200 partition=1",
             "add unit D9 DISK10200 partition=2"}));
        frame.link->clear();
        // Taken after the setup, so that the check below counts the single scan at the end of the
        // deletion.
        const int scans = frame.link->scans;
        CCliCommand cli(frame);
        // 2 says that the unit is gone but its container had to stay. No box may come up for it,
        // as the refusal is expected; 0 is the answer when everything went, and -1 when the unit
        // itself was refused.
        EXPECT_EQ(cli.DeleteVirtualDisk(c.unit), 2) << c.unit;
        EXPECT_EQ(frame.link->changes(), c.expected);
        EXPECT_EQ(frame.link->scans, scans + 1);
        const kxsim::Subsystem s = frame.state();
        EXPECT_FALSE(s.findUnit(c.unit));
        EXPECT_EQ(partitionsOf(s, c.container), c.partitionsLeft);
        EXPECT_TRUE(s.findSet("R1"));
        EXPECT_EQ(frame.helper.FindUnit(c.unit), -1) << "the model was rescanned";
    }
}

TEST(Delete, WholeUnitsAndTheirSets) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame(subsystemAfter({"add mirrorset MA DISK20100", "add mirrorset MB DISK50100",
                                                "add stripeset SM MA MB", "init SM", "add unit D10 SM"}));
    CCliCommand cli(frame);
    frame.link->clear();
    // No set is deleted along with D5, just the unit. The capital in "Delete D5" belongs to the
    // expected text.
    EXPECT_EQ(cli.DeleteVirtualDisk("D5"), 0);
    EXPECT_EQ(frame.link->sent, (Commands{"show D5", "Delete D5"}));
    frame.link->clear();
    EXPECT_EQ(cli.DeleteVirtualDisk("D10"), 0);
    // The order goes from the top down: the unit, the stripeset it stood on, then the mirrorsets
    // inside. Each one goes once nothing uses it any more.
    EXPECT_EQ(frame.link->sent, (Commands{"show D10", "delete D10", "delete SM", "delete MA", "delete MB"}));
    const kxsim::Subsystem s = frame.state();
    EXPECT_FALSE(s.findUnit("D5") || s.findUnit("D10") || s.findSet("SM") || s.findSet("MA") || s.findSet("MB"));

    // A unit a remote copy set uses is refused by the controller: shown, -1, nothing gone.
    user.box(IDOK, "CLI command: delete D1\n Error 2030:");
    EXPECT_EQ(cli.DeleteVirtualDisk("D1"), -1);
    EXPECT_EQ(Transcript::lastBox()->title, "Delete Unit");
    // The refusal of the unit ended the run before its set was touched.
    EXPECT_TRUE(frame.state().findSet("S1"));

    user.box(IDOK, "CLI command: delete RC1\n Error 2030:");
    // The answer is 0 in three situations: the controller refuses RC1, D2 belongs to no remote
    // copy set, and there is no unit at index -1. Just the first shows a box.
    EXPECT_EQ(CCliCommand::DeleteRemoteCopySet(frame, frame.helper.FindUnit("D1")), 0);
    EXPECT_EQ(CCliCommand::DeleteRemoteCopySet(frame, frame.helper.FindUnit("D2")), 0);
    EXPECT_EQ(CCliCommand::DeleteRemoteCopySet(frame, -1), 0);
}

TEST(Spares, MakeAndRemove) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    CCliCommand cli(frame);
    frame.link->clear();
    user.box(IDOK, "DISK10000 is already used in a configuration.");
    // The model already says that the disk is in use, so the user is told without asking the
    // controller, and the list of sent commands stays empty. A name the model does not know gives
    // the same -1, but silently.
    EXPECT_EQ(cli.MakeSpare("DISK10000"), -1);
    EXPECT_EQ(Transcript::lastBox()->title, "Make Spare");
    EXPECT_EQ(Transcript::lastBox()->style, platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
    EXPECT_TRUE(frame.link->sent.empty());
    EXPECT_EQ(cli.MakeSpare("NOSUCH"), -1);  // no box

    user.box(IDOK, "DISK20100 is not configured as a spare.");
    EXPECT_EQ(cli.RemoveSpare("DISK20100"), -1);
    EXPECT_EQ(Transcript::lastBox()->title, "Remove Spare");
    EXPECT_TRUE(frame.link->sent.empty());

    EXPECT_EQ(cli.MakeSpare("DISK20100"), 1);
    // DISK40100 is a spare from the start, and DISK20100 became one a line earlier. After both
    // commands the spare set holds just the new one.
    EXPECT_EQ(cli.RemoveSpare("DISK40100"), 1);
    EXPECT_EQ(frame.link->sent, (Commands{"add spare DISK20100", "delete spare DISK40100"}));
    EXPECT_EQ(frame.state().findSet("SPARESET")->members, (Commands{"DISK20100"}));
    EXPECT_EQ(cli.RunConfig(), 1);
}

TEST(Replies, ErrorTextsAreFailuresExceptTheToleratedNumbers) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    CCliCommand cli(frame);
    // An answered command whose reply is a refusal fails and shows the refusal.
    frame.link->refuse = [](const std::string& c) -> std::optional<std::string> {
        // Only commands that begin with "add spare" are refused here; nullopt lets the emulator
        // answer the others itself. This is why the refusal of "delete D1" further down is the
        // emulator's own.
        if (c.rfind("add spare", 0) == 0) return kxtest::refusal(2030, "DISK20100 is already used by S9");
        return std::nullopt;
    };
    user.box(IDOK, "Error 2030: DISK20100 is already used by S9");
    EXPECT_EQ(cli.MakeSpare("DISK20100"), -1);
    EXPECT_EQ(Transcript::lastBox()->title, "Make Spare");
    // The controller's prompt closes a reply but must not reach the user's box.
    EXPECT_EQ(Transcript::lastBox()->text.find("KXR59>"), std::string::npos);

    user.box(IDOK, "Error 2030: D1 is used by remote copy set RC1");
    EXPECT_EQ(cli.DeleteUnit("D1"), -1);
    EXPECT_EQ(Transcript::lastBox()->title, "Virtual Disk Settings");
    EXPECT_TRUE(frame.state().findUnit("D1"));

    // The agent's end marker is no part of the text shown.
    frame.link->refuse = [](const std::string&) -> std::optional<std::string> {
        // Now every command gets this reply, so whatever CycleRunState sends first is refused.
        return std::string("Error 4150: Cannot run down unit D2\n<EoM>\n");
    };
    user.box(IDOK, "Error 4150: Cannot run down unit D2");
    EXPECT_EQ(cli.CycleRunState("D2"), -1);
    // Compared as a whole: neither the marker nor the line breaks around it may be left over.
    EXPECT_EQ(Transcript::lastBox()->text, "Error 4150: Cannot run down unit D2");
    // A reply that merely names errors in a word is no refusal.
    frame.link->refuse = [](const std::string&) -> std::optional<std::string> {
        // The reply contains "errors" inside a word and in small letters. A plain search for that
        // word would turn this success into a failure.
        return std::string("clear_errors done\r\nKXR59> ");
    };
    EXPECT_EQ(cli.RunConfig(), 1);
}

// ---------------------------------------------------------------- controller settings

TEST(Controller, UpsChangeRestartsBothControllersUnderOneCountdown) {
    // The course is the same on both connections; what differs is how the restart commands are
    // sent, which is checked below.
    for (kxwin::ConnectionType type : {kxwin::ConnectionType::Serial, kxwin::ConnectionType::Scsi}) {
        // The waiting runs on this clock, so the countdown of more than three minutes passes at
        // once and can still be measured.
        kxtest::ManualClockScope clock;
        kxtest::TestUser user;
        kxtest::EmulatorFrame frame;
        frame.connectionType = type;
        // The records start empty, and an empty field means "leave as it is". Just the fields set
        // here can lead to a command.
        CControllerRecord self{*kxwin::kxr59Layouts().controller}, other{*kxwin::kxr59Layouts().controller};
        self.Set("Controller_Cache_Ups", "DATACENTER_WIDE");
        self.Set("Controller_Redundancy", "dual");
        frame.link->clear();
        user.box(IDYES, "WARNING: Controller restart is needed for all your changes to take effect.  "
                        "Are you sure you wish to restart your controller?");
        CCliCommand cli(frame);
        const platform::Millis before = clock.clock().now();
        EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), 1);
        EXPECT_EQ(Transcript::lastBox()->title, "Controller Settings");
        EXPECT_EQ(Transcript::lastBox()->style, platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING);

        // The other controller is restarted first, because the commands travel through "this" one,
        // which goes down with its own restart.
        const Commands restarts = {"restart other", "restart this", "clear_errors cli"};
        // Over SCSI the restarts and the clearing go out without waiting for a reply and so are
        // recorded in a list of their own. On the serial line all commands stand in one list, in
        // order.
        if (type == kxwin::ConnectionType::Scsi) {
            EXPECT_EQ(frame.link->sent, (Commands{"set this UPS = DATACENTER_WIDE "}));
            EXPECT_EQ(frame.link->sentNoWait, restarts);
        } else {
            Commands all = {"set this UPS = DATACENTER_WIDE "};
            all.insert(all.end(), restarts.begin(), restarts.end());
            EXPECT_EQ(frame.link->sent, all);
        }
        EXPECT_EQ(frame.status.windows, 1);
        EXPECT_EQ(frame.status.open, 0);
        // The countdown shows 200 down to 0, both included, which makes 201 titles. Each stands
        // for one second, hence the 201 x 1000 ms measured on the clock below.
        ASSERT_EQ(frame.status.titles.size(), 201u);
        EXPECT_EQ(frame.status.titles.front(), "Waiting 200 seconds...");
        EXPECT_EQ(frame.status.titles.back(), "Waiting 0 seconds...");
        EXPECT_EQ(frame.status.statuses, (Commands{"Restarting Both controllers"}));
        EXPECT_EQ(clock.clock().now() - before, 201 * 1000);
        // Both came back within the countdown, so "clear_errors cli" met a running pair.
        EXPECT_TRUE(frame.pair.running(0) && frame.pair.running(1));
        // Taken from the emulator and not from the link: the last command really arrived after the
        // restarts and was not merely sent.
        const auto received = frame.pair.commands();
        EXPECT_EQ(received.back().text, "clear_errors cli");
        EXPECT_EQ(frame.state().controllers[0].ups, "DATACENTER_WIDE");
    }
}

TEST(Controller, SettingsCollectIntoFewCommands) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    CCliCommand cli(frame);
    CControllerRecord self{*kxwin::kxr59Layouts().controller}, other{*kxwin::kxr59Layouts().controller};
    // `self` stays empty, so no "set this" is sent at all and the run consists of one command.
    other.Set("Controller_Cache_Timer", "30");
    frame.link->clear();
    EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), 1);
    EXPECT_EQ(frame.link->sent, (Commands{"set other cache_flush_timer= 30 "}));
    EXPECT_EQ(frame.state().controllers[1].cacheFlushTimer, "30");

    CControllerRecord self2{*kxwin::kxr59Layouts().controller}, other2{*kxwin::kxr59Layouts().controller};
    // "NOT SET" is what an unset clock reads as, not a time to send; it leaves no trace in the
    // commands below. "NONE" as identifier does, since it becomes "noidentifier".
    self2.Set("Controller_Time", "NOT SET");
    self2.Set("Controller_Identifier", "NONE");
    self2.Set("Controller_Allocation_Class", "2");
    // One blank record for each possible row; rows that stay blank send nothing.
    CCliCommand::ConnectionChanges changes(128, CHostConnectionRecord(*kxwin::kxr59Layouts().hostConnection));
    // A row marked "delete" without an old name has no connection behind it, so there is nothing
    // to send for it either.
    changes[0].Set("Host_Name", "delete");
    changes[3].Set("Host_Name", "HOSTB");
    // Old and new name differ, so the connection is renamed first. The offset then has to be set
    // under the new name, because the old one no longer exists.
    changes[3].Set("Old_Host_Name", "!NEWCON02");
    changes[3].Set("Unit_Offset", "10");
    frame.link->clear();
    EXPECT_EQ(cli.ApplyControllerSettings({&self2, &other2}, "enable", &changes), 1);
    // The spare policy comes first, then the connections, then the controller. Allocation class
    // and identifier are joined in a single "set this".
    EXPECT_EQ(frame.link->sent, (Commands{"set failedset autospare", "rename !NEWCON02 HOSTB",
                                          "set HOSTB unit_offset = 10",
                                          "set this allocation_class= 2  noidentifier "}));
    kxsim::Subsystem s = frame.state();
    EXPECT_TRUE(s.findSet("FAILEDSET")->autospare);
    ASSERT_TRUE(s.findConnection("HOSTB"));
    EXPECT_EQ(s.findConnection("HOSTB")->unitOffset, 10);
    EXPECT_EQ(s.controllers[0].allocationClass, 2);
    EXPECT_EQ(s.controllers[0].commandLunIdentifier, "");

    // A refused "set this" stops "set other" and gives -1.
    CControllerRecord self3{*kxwin::kxr59Layouts().controller}, other3{*kxwin::kxr59Layouts().controller};
    // The emulator refuses 0. The value for the other controller is valid and would be sent if the
    // run went on.
    self3.Set("Controller_Cache_Timer", "0");
    other3.Set("Controller_Cache_Timer", "40");
    frame.link->clear();
    user.box(IDOK, "CLI command: set this cache_flush_timer= 0 \n Error 1040:");
    EXPECT_EQ(cli.ApplyControllerSettings({&self3, &other3}, "", nullptr), -1);
    EXPECT_EQ(Transcript::lastBox()->title, "Configure Controller");
    EXPECT_EQ(frame.link->sent.size(), 1u);
}

TEST(Controller, DeclinedMirroredCacheLeavesTheRemoteCopyChange) {
    kxtest::ManualClockScope clock;
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    CControllerRecord self{*kxwin::kxr59Layouts().controller}, other{*kxwin::kxr59Layouts().controller};
    self.Set("Controller_Mirror_Cache", "disable");
    self.Set("Controller_Remote_Copy_Node", "BUILDNG9");
    // Two changes need a restart, and each asks for itself. The first answer refuses the mirrored
    // cache, the second accepts the remote copy node.
    user.box(IDNO, "WARNING: Automatic controller restart will take place. Are you sure you wish to restart your controller?");
    user.box(IDYES, "Automatic controller restart");
    frame.link->clear();
    CCliCommand cli(frame);
    EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), 1);
    // The declined value is emptied in the caller's own record, so the rest of the run no longer
    // sees it as a change.
    EXPECT_EQ(self.Get("Controller_Mirror_Cache"), "");
    EXPECT_EQ(frame.link->sent, (Commands{"set this REMOTE_COPY = BUILDNG9", "clear_errors cli"}));
    // Again one title for each second down to 0, so 131 titles mean a wait that starts at 130.
    EXPECT_EQ(frame.status.titles.size(), 131u);
    EXPECT_EQ(frame.status.statuses, (Commands{"Restarting CONTROLLER: changing remote copy setting"}));
    EXPECT_EQ(frame.state().controllers[0].remoteCopyNode, "BUILDNG9");
    EXPECT_TRUE(frame.state().controllers[0].mirroredCache);
}

TEST(Devices, TransferRateAndTransportable) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    CCliCommand cli(frame);
    CDeviceRecord d{*kxwin::kxr59Layouts().device};
    d.Set("Device_Name_Start", "DISK20100");
    d.Set("Device_Transportable", "enable");
    EXPECT_EQ(cli.ApplyDeviceSettings(d), 1);
    // The first setting is emptied again, so that the second call sends the transfer rate alone.
    d.Set("Device_Transportable", "");
    d.Set("Device_Transfer", "10");
    EXPECT_EQ(cli.ApplyDeviceSettings(d), 1);
    EXPECT_EQ(frame.link->changes(),
              (Commands{"Set DISK20100 transportable", "Set DISK20100 transfer_rate_requested=10"}));
    EXPECT_TRUE(frame.state().findDevice("DISK20100")->transportable);
    d.Set("Device_Transfer", "");
    // With nothing left to change the answer is 0, which differs from 1 for a command that
    // succeeded and -1 for one that was refused.
    EXPECT_EQ(cli.ApplyDeviceSettings(d), 0);
    d.Set("Device_Name_Start", "DISK10000");  // in a set: its transportable setting is fixed
    d.Set("Device_Transportable", "enable");
    user.box(IDOK, "CLI command: Set DISK10000 transportable");
    EXPECT_EQ(cli.ApplyDeviceSettings(d), -1);
    EXPECT_EQ(Transcript::lastBox()->title, "Controller settings");
}

// ---------------------------------------------------------------- virtual disk settings

CStorageSetRecord setEdit(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> values = {}) {
    // A set's edit holds its name and just the values the user changed. A field that stays empty
    // is not sent, so an edit without values changes nothing.
    CStorageSetRecord r{*kxwin::kxr59Layouts().storageSet};
    r.Set("Set_Name_Start", name);
    for (auto [k, v] : values) r.Set(k, v);
    return r;
}

CUnitRecord unitEdit(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> values = {}) {
    // The same for a unit: the name says which one is meant, and the other fields are changes.
    CUnitRecord r{*kxwin::kxr59Layouts().unit};
    r.Set("Unit_Name_Start", name);
    for (auto [k, v] : values) r.Set(k, v);
    return r;
}

// The switches with which an existing unit is added again from its scanned record. They use the
// "_cache" forms and small letters, unlike the wizard's kUnitSwitches. The blank in front joins
// them to the partition number, and the one at the end is sent too.
const std::string kReadd =
    " nowriteback_cache max_read_cached_transfer_size=32 max_write_cached_transfer_size=32 readahead_cache "
    "enable_access_path=ALL ";

TEST(VirtualDiskSettings, ChunkSizeChangeReaddsTheUnitsOnTheirPartitions) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    frame.link->clear();
    CCliCommand cli(frame);
    // The edit names D3, but D4 stands on the same raidset and has to be removed and put back as
    // well.
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(setEdit("R1", {{"Set_Chunksize", "128"}}), unitEdit("D3")), 1);
    // Units go before their partitions, and partitions before the initialize. They are destroyed
    // from the highest number down and created in rising order, so each unit finds its partition
    // under the old number.
    EXPECT_EQ(frame.link->changes(),
              (Commands{"delete D3", "delete D4", "destroy_partition R1 partition=2",
                        "destroy_partition R1 partition=1", "initialize R1 chunksize=128",
                        "create_partition R1 blocks=20000000", "create_partition R1 blocks=20000000",
                        "add unit D3 R1 partition=1" + kReadd, "add unit D4 R1 partition=2" + kReadd}));
    const kxsim::Subsystem s = frame.state();
    EXPECT_EQ(s.findSet("R1")->chunksize, "128");
    EXPECT_EQ(partitionsOf(s, "R1"), (Commands{"1:20000000", "2:20000000"}));
    EXPECT_EQ(s.findUnit("D3")->partition, 1);
    EXPECT_EQ(s.findUnit("D4")->partition, 2);
}

// A refused initialization puts the units back and the apply goes on: with nothing else to
// change it answers 0.
TEST(VirtualDiskSettings, RefusedInitializationPutsTheUnitsBack) {
    struct Case {
        std::string chunk;
        bool refuseAll;
        int result;
        std::string chunkAfter;
        Commands boxes;
    };
    // With every initialize refused, the fallback to the default chunk size fails too: two boxes,
    // and the answer 0. With "15" just the first is refused, the fallback works and the answer is
    // 1. The chunk size reads 256 afterwards in both cases.
    for (const Case& c : {Case{"128", true, 0, "256",
                               {"CLI command: initialize R1 chunksize=128", "CLI command: initialize R1 chunksize=default"}},
                          Case{"15", false, 1, "256", {"CLI command: initialize R1 chunksize=15\n Error 1020:"}}}) {
        // The transcript is shared by the cases, and all its boxes are checked below, so those of
        // the case before must go.
        Transcript::clear();
        kxtest::TestUser user;
        kxtest::EmulatorFrame frame(subsystemAfter({}, [](kxsim::Subsystem& s) {
            // D4 gets a write protection and a host list of its own, so that the test can tell a
            // unit put back as it was from one made anew with default values.
            s.findUnit("D4")->writeProtect = true;
            s.findUnit("D4")->access = "!NEWCON02";
        }));
        if (c.refuseAll)
            frame.link->refuse = [](const std::string& command) -> std::optional<std::string> {
                if (command.rfind("initialize", 0) == 0) return kxtest::refusal(9999, "Initialization failed");
                return std::nullopt;
            };
        for (const auto& b : c.boxes) user.box(IDOK, b);
        CCliCommand cli(frame);
        EXPECT_EQ(cli.ApplyVirtualDiskSettings(setEdit("R1", {{"Set_Chunksize", c.chunk.c_str()}}), unitEdit("D3")),
                  c.result)
            << c.chunk;
        for (const auto& b : Transcript::boxes()) EXPECT_EQ(b.title, "Virtual Disk Settings");
        const kxsim::Subsystem s = frame.state();
        EXPECT_EQ(s.findSet("R1")->chunksize, c.chunkAfter);
        // The partitions are made again even though the initialization failed; without them the
        // units could not be added back to their places.
        EXPECT_EQ(partitionsOf(s, "R1"), (Commands{"1:20000000", "2:20000000"}));
        ASSERT_TRUE(s.findUnit("D3") && s.findUnit("D4"));
        EXPECT_EQ(s.findUnit("D3")->partition, 1);
        EXPECT_EQ(s.findUnit("D4")->partition, 2);
        EXPECT_EQ(s.findUnit("D4")->access, "!NEWCON02");
        if (c.refuseAll) {
            EXPECT_TRUE(s.findUnit("D4")->writeProtect) << "put back as it was";
        }
    }
}

TEST(VirtualDiskSettings, EachChangedValueIsOneCommand) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame;
    CCliCommand cli(frame);
    frame.link->clear();
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(setEdit("M1"), unitEdit("D2", {{"Unit_Write_Protect", "enable"}})), 1);
    EXPECT_EQ(frame.link->sent, (Commands{"set D2 write_protect"}));
    // Empty names with no values mean nothing to do: the answer is 0 and no box appears.
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(setEdit(""), unitEdit("")), 0);

    frame.link->clear();
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(
                  setEdit("M1", {{"Set_Policy", "NOPOLICY"}, {"Set_Copy", "FAST"}}),
                  unitEdit("D2", {{"Unit_Read_Cache", "disable"}, {"Identifier", "5"},
                                  {"Unit_Read_Cache_Transfer", "64"}, {"Unit_Access_Id", "ABC"}})),
              1);
    // The order is the composer's own and not that of the edit: the unit's cache and identifier,
    // then the set's policy and copy, then the unit's transfer size and access id.
    EXPECT_EQ(frame.link->sent,
              (Commands{"set D2 noread_cache ", "set D2 identifier = 5 ", "set M1 nopolicy ", "set M1 copy=FAST",
                        "set D2 max_read_cached_transfer_size=64", "set D2 access_id=ABC"}));
    const kxsim::Subsystem s = frame.state();
    EXPECT_EQ(s.findSet("M1")->policy, "NOPOLICY");
    EXPECT_EQ(s.findSet("M1")->copy, "FAST");
    EXPECT_FALSE(s.findUnit("D2")->readCache);
    EXPECT_EQ(s.findUnit("D2")->identifier, "5");
    EXPECT_EQ(s.findUnit("D2")->maxReadCached, "64");

    // The first refusal ends the run.
    frame.link->clear();
    user.box(IDOK, "CLI command: set D2 identifier = 99999 ");
    // The set's copy change is valid, but the composer comes to it after the identifier, so it is
    // never sent.
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(setEdit("M1", {{"Set_Copy", "NORMAL"}}),
                                           unitEdit("D2", {{"Identifier", "99999"}})),
              -1);
    EXPECT_EQ(frame.link->sent, (Commands{"set D2 identifier = 99999 "}));

    user.box(IDOK, "Unknown preferred path param");
    // A word that is no known path is answered with a box and 0, not with the -1 of a refused
    // command.
    EXPECT_EQ(cli.SetPreferredPath("D2", "sideways"), 0);
    EXPECT_EQ(Transcript::lastBox()->title, "Set Virtual Disk Proberties");
}

TEST(VirtualDiskSettings, Raid10SettingsGoToItsMirrorsets) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame frame(subsystemAfter({"add mirrorset MA DISK20100", "add mirrorset MB DISK50100",
                                                "add stripeset SM MA MB", "init SM", "add unit D10 SM"}));
    CCliCommand cli(frame);
    frame.link->clear();
    // The edit names the stripeset SM, yet no command goes to it, as the policy belongs to
    // mirrorsets. Each of its mirrorsets is stopped, started again and then given the policy, MA
    // completely before MB.
    EXPECT_EQ(cli.ApplyVirtualDiskSettings(setEdit("SM", {{"Set_Policy", "BEST_FIT"}}), unitEdit("D10")), 1);
    EXPECT_EQ(frame.link->sent, (Commands{"set MA norun", "set MA run", "set MA policy=BEST_FIT", "set MB norun",
                                          "set MB run", "set MB policy=BEST_FIT"}));
    EXPECT_EQ(frame.state().findSet("MB")->policy, "BEST_FIT");
    // The stop must not last: the mirrorset runs again after the change.
    EXPECT_TRUE(frame.state().findSet("MB")->run);
}

TEST(VirtualDiskSettings, HostAccessComparesWholeNames) {
    struct Case {
        std::string before, after;
        Commands expected;
        std::string access;
    };
    for (const Case& c : {
             // "ALL" is first spelled out as the connections that exist. Two of the three are also
             // in the new list, so a single command that takes BUILDNG2A away is enough.
             Case{"ALL", "!NEWCON01 !NEWCON02", {"set D5 disable_access = BUILDNG2A"}, "!NEWCON01 !NEWCON02"},
             Case{"None", "H1", {"set D5 enable_access = H1"}, "H1"},
             // H1 is part of H10 but not the same name.
             Case{"H10", "H1", {"set D5 disable_access = H10", "set D5 enable_access = H1"}, "H1"},
             Case{"H1 H10", "None", {"set D5 disable_access = H1,H10"}, "None"},
         }) {
        kxtest::TestUser user;
        kxtest::EmulatorFrame frame(subsystemAfter({}, [&](kxsim::Subsystem& s) {
            // "ALL" stands for the three connections of the emulator's own subsystem.
            if (c.before != "ALL")
                for (const char* name : {"H1", "H10"}) {
                    // A copy of an existing connection under a new name, so that the emulator
                    // knows the hosts the commands will mention.
                    kxsim::HostConnection h = s.connections[0];
                    h.name = name;
                    s.connections.push_back(h);
                }
            s.findUnit("D5")->access = c.before;
        }));
        frame.link->clear();
        CCliCommand cli(frame);
        EXPECT_EQ(cli.SetHostAccess(c.after, "D5"), 1) << c.before << " -> " << c.after;
        EXPECT_EQ(frame.link->sent, c.expected) << c.before << " -> " << c.after;
        EXPECT_EQ(frame.state().findUnit("D5")->access, c.access);
    }
}

// ---------------------------------------------------------------- unsafe input

TEST(UnsafeInput, RefusedBeforeAnyCommand) {
    struct Case {
        const char* what;
        std::function<int(CCliCommand&, kxtest::EmulatorFrame&)> call;
        int refused;
    };
    const std::vector<Case> cases = {
        {"wizard member", [](CCliCommand& cli, kxtest::EmulatorFrame& f) {
             // The bad name is the second member. Were the check made command by command, other
             // work could already have been sent by then.
             WizardResult{"raid10", "S2", {"DISK20100", "DISK50100\r\ndelete D1"}}.writeInto(f.helper);
             return cli.AddStorageSet(f.helper.PendingStorageSet(), "NOSAVE_CONFIGURATION", 1);
         }, 0},
        {"host list", [](CCliCommand& cli, kxtest::EmulatorFrame& f) {
             WizardResult w{"JBOD", "X", {"DISK20100"}};
             w.access = "H1|200|KXSIM|delete D1";
             w.writeInto(f.helper);
             return cli.AddUnit(f.helper.PendingUnit(), "JBOD");
         }, 0},
        {"identifier", [](CCliCommand& cli, kxtest::EmulatorFrame&) {
             // The copy change is harmless in itself but must not be sent either: the edit is
             // refused as a whole.
             return cli.ApplyVirtualDiskSettings(setEdit("M1", {{"Set_Copy", "FAST"}}),
                                                 unitEdit("D2", {{"Identifier", "5\ndelete D2"}}));
         }, -1},
        {"controller time", [](CCliCommand& cli, kxtest::EmulatorFrame&) {
             CControllerRecord self{*kxwin::kxr59Layouts().controller}, other{*kxwin::kxr59Layouts().controller};
             // A valid value next to the bad one, for the same reason: no part of the settings may
             // go out.
             self.Set("Controller_Cache_Timer", "30");
             self.Set("Controller_Time", "01-JAN-2000:00:00:00\rrestart this");
             return cli.ApplyControllerSettings({&self, &other}, "", nullptr);
         }, -1},
        {"access id", [](CCliCommand& cli, kxtest::EmulatorFrame&) { return cli.SetAccessId("D2", "A|B"); }, -1},
        {"file model", [](CCliCommand& cli, kxtest::EmulatorFrame& f) {
             // The check covers values that come from a saved model too. Just the copy is changed,
             // and the frame's own model stays as scanned.
             CSubsystemModel file = f.model();
             file.storageSets[0].Set("Set_Policy", "x|y");
             cli.RestoreStorageSets(file, 1);
             // RestoreStorageSets' outcome is not looked at; this value merely fills the table,
             // and the box and the empty list decide the case.
             return -1;
         }, -1},
    };
    for (const Case& c : cases) {
        kxtest::TestUser user;
        kxtest::EmulatorFrame frame;
        frame.link->clear();
        user.box(IDOK, "holds a line break or \"|\" and cannot be sent to the controller");
        CCliCommand cli(frame);
        EXPECT_EQ(c.call(cli, frame), c.refused) << c.what;
        // The text after the check is built only when it fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(frame.link->sent.empty()) << c.what << ": " << frame.link->sent.front();
    }
    // A model without records has no such value, so the search finds nothing.
    CSubsystemModel clean{kxwin::kxr59Layouts()};
    EXPECT_FALSE(CCliCommand::FindUnsafeValue(clean));
}

// ---------------------------------------------------------------- saved configurations

kxsim::Subsystem savedSource() {
    // The association goes before the remote copy set, as the controller refuses to delete RC1
    // while it is in use. What remains are sets, partitions, spares and units, which are what the
    // restore calls below recreate. D10 adds a raid10, and D5 a unit with no access.
    return subsystemAfter({"delete AS1", "delete RC1", "add mirrorset MA DISK20100", "add mirrorset MB DISK50100",
                           "add stripeset SM MA MB", "init SM", "add unit D10 SM", "set D5 disable_access=ALL"});
}

// The subsystem's configuration as the comparison sees it.
Commands configurationOf(const kxsim::Subsystem& s) {
    // Turns each set and each unit into one line of text, so two subsystems can be compared as
    // lists. Chunk sizes and policies are left out; a difference there does not show.
    Commands out;
    for (const auto& set : s.sets) {
        std::string line = "set " + set.name + " " + set.type + ":";
        for (const auto& m : set.members) line += " " + m;
        for (const auto& p : partitionsOf(s, set.name)) line += " p" + p;
        out.push_back(line);
    }
    for (const auto& u : s.units)
        out.push_back("unit " + u.name + " on " + u.uses + " partition " + std::to_string(u.partition) +
                      " access " + u.access + (u.writeback ? " writeback" : ""));
    // Sorted, so the order in which sets and units were made does not count. The order of the
    // members within a set still does.
    std::sort(out.begin(), out.end());
    return out;
}

using kxtest::emptied;

TEST(SavedConfiguration, RecreatedOnAnEmptySubsystem) {
    kxtest::TestUser user;  // no refusal may come
    const kxsim::Subsystem source = savedSource();
    kxtest::EmulatorFrame saved(source);
    // The scanned model of the source stands in for what would be read from a file.
    CSubsystemModel fileModel = saved.model();
    kxtest::EmulatorFrame target(emptied(source));
    // Makes sure that the target really differs at the start; otherwise the equality after the
    // restore would prove nothing.
    ASSERT_NE(configurationOf(target.state()), configurationOf(source));

    CCliCommand cli(target);
    // Sets and their partitions first, as the units are added on top of them.
    cli.RestoreStorageSets(fileModel, 1);
    cli.RestoreUnits(fileModel);
    EXPECT_EQ(configurationOf(target.state()), configurationOf(source));

    // The raid10 comes after its mirrorsets; partitioned sets are initialised again without
    // destroying what was just made.
    const Commands sent = target.link->changes();
    // Gives a command's position, or sent.size() when it was not sent. So "less than the size"
    // below means sent, and "equal to the size" means not sent.
    const auto at = [&](const std::string& c) { return std::find(sent.begin(), sent.end(), c) - sent.begin(); };
    EXPECT_LT(at("add mirrorset MB DISK50100 policy=BEST_PERFORMANCE copy=NORMAL read_source=LEAST_BUSY"),
              at("add stripeset SM MA MB "));
    // R1's partitions are created before the initialize, so it needs "nodestroy" to keep them. S1
    // has no partitions and gets the plain form.
    EXPECT_LT(at("create_partition R1 blocks=20000000"), at("init R1 nodestroy NOSAVE_CONFIGURATION"));
    EXPECT_LT(at("init S1 NOSAVE_CONFIGURATION"), static_cast<long>(sent.size()));
    EXPECT_EQ(at("init S1 nodestroy NOSAVE_CONFIGURATION"), static_cast<long>(sent.size()));
    EXPECT_LT(at("add unit D3 R1 partition=1" + kReadd), static_cast<long>(sent.size()));
    EXPECT_LT(at("add spare DISK40100"), static_cast<long>(sent.size()));
}

TEST(SavedConfiguration, NoPolicyIsSentAsAPolicyValue) {
    kxtest::TestUser user;  // no refusal may come
    kxtest::EmulatorFrame frame;
    // Builds a set as a saved model holds it. Copy, read source and reconstruct are filled in for
    // either type, and the add command takes those that fit.
    auto saved = [](const std::string& name, const std::string& type, const Commands& members) {
        CStorageSetRecord set{*kxwin::kxr59Layouts().storageSet};
        set.Set("Set_Name_Start", name);
        set.Set("Set_Type", type);
        set.Set("Set_Member_Num", std::to_string(members.size()));
        for (const auto& m : members) set.AppendRow(set.GroupOf("Set_Member_Num"), {m, ""});
        set.Set("Set_Policy", "NOPOLICY");
        set.Set("Set_Copy", "NORMAL");
        set.Set("Set_ReadSource", "LEAST_BUSY");
        set.Set("Set_Reconstruct", "NORMAL");
        return set;
    };
    CCliCommand cli(frame);
    frame.link->clear();
    EXPECT_EQ(cli.AddStorageSetFromRecord(saved("M9", "mirrorset", {"DISK20100"})), 1);
    EXPECT_EQ(cli.AddStorageSetFromRecord(saved("R9", "raidset", {"DISK10200", "DISK50100", "DISK60100"})), 1);
    // When a set is added, the missing policy is sent as a value, "policy=NOPOLICY". A change to
    // an existing set uses the bare word "nopolicy" instead, as EachChangedValueIsOneCommand
    // shows.
    EXPECT_EQ(frame.link->changes(),
              (Commands{"add mirrorset M9 DISK20100 policy=NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
                        "add raidset R9 DISK10200 DISK50100 DISK60100 policy=NOPOLICY reconstruct=NORMAL"}));
    const kxsim::Subsystem s = frame.state();
    ASSERT_TRUE(s.findSet("M9") && s.findSet("R9"));
    EXPECT_EQ(s.findSet("M9")->policy, "NOPOLICY");
    EXPECT_EQ(s.findSet("R9")->policy, "NOPOLICY");
}

TEST(SavedConfiguration, WithoutInitialisingOnlyTheAddCommands) {
    kxtest::TestUser user;
    kxtest::EmulatorFrame saved(savedSource());
    CSubsystemModel fileModel = saved.model();
    kxtest::EmulatorFrame target(emptied(savedSource()));
    CCliCommand cli(target);
    // The 0 switches the initialization off. The loop below then allows nothing but "add"
    // commands, so neither an "init" nor a "create_partition" may appear.
    cli.RestoreStorageSets(fileModel, 0);
    for (const std::string& c : target.link->changes())
        EXPECT_TRUE(c.rfind("add ", 0) == 0) << c;
    // A spare set without a count sends nothing and gives 0; one of count 0 gives 1.
    CStorageSetRecord spares{*kxwin::kxr59Layouts().storageSet};
    EXPECT_EQ(cli.AddSparesFromSet(spares), 0);
    // An empty count means that the record holds no spare set, while "0" is a spare set without
    // members, which counts as done.
    spares.Set("Set_Member_Num", "0");
    EXPECT_EQ(cli.AddSparesFromSet(spares), 1);
}

}  // namespace
