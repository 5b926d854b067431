// Change commands: what they do to the next show reply, and the refusals that change nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/controller/controller_pair.h"
#include "sim/controller/render_kxn37.h"
#include "sim/controller/state_file.h"
#include "tests/sim/controller/reply_lines.h"
#include "tests/support/test_support.h"

using namespace kxsim;
using simtest::cutLines;
using simtest::wordsOf;

namespace {

// Gives the reply of the controller in the given slot. No reply at all fails the test but comes
// back as an empty string, so the caller's checks can go on. Commands that are meant to get no
// answer must call pair.execute directly.
std::string run(ControllerPair& pair, const std::string& command, int slot = 0) {
    auto reply = pair.execute(slot, command);
    EXPECT_TRUE(reply.has_value()) << command;
    return reply.value_or("");
}

// Runs a command that must succeed. The reply may not contain "Error" or "error" anywhere, not
// merely at its start, and a failure prints the command with the full reply.
void accept(ControllerPair& pair, const std::string& command, int slot = 0) {
    const std::string r = run(pair, command, slot);
    EXPECT_EQ(r.find("Error"), std::string::npos) << command << "\n" << r;
    EXPECT_EQ(r.find("error"), std::string::npos) << command << "\n" << r;
}

// The words of the record line of a device, set or unit heading in a show reply.
std::vector<std::string> recordLine(const std::string& reply, const std::string& name) {
    // Takes the first line whose first word is exactly the name, so D2 doesn't match D20. A
    // missing name gives an empty vector, which is why callers that use back() must ask for
    // something that is listed.
    for (const auto& l : cutLines(reply)) {
        const auto w = wordsOf(l);
        if (!w.empty() && w[0] == name) return w;
    }
    return {};
}

}  // namespace

TEST(Cli, AddSpareShowsInTheNextDeviceReplyAndDeleteSpareUndoesIt) {
    ControllerPair pair;
    // A disk that nothing uses has five words in its record. Once it is used, the record ends with
    // the name of its user, here SPARESET.
    EXPECT_EQ(recordLine(run(pair, "sho device full"), "DISK20100").size(), 5u);
    accept(pair, "add spare DISK20100");
    EXPECT_EQ(recordLine(run(pair, "sho device full"), "DISK20100").back(), "SPARESET");
    const auto stor = cutLines(run(pair, "sho stor full"));
    EXPECT_NE(std::find_if(stor.begin(), stor.end(),
                           [](const std::string& l) { return wordsOf(l) == std::vector<std::string>{"DISK20100"}; }),
              stor.end());
    accept(pair, "delete spare DISK20100");
    EXPECT_EQ(recordLine(run(pair, "sho device full"), "DISK20100").size(), 5u);
}

TEST(Cli, RefusedCommandsGiveTheirErrorAndChangeNothing) {
    Subsystem s = defaultKxr59Subsystem();
    // With this flag a host counts as holding D5 online, which gives "delete D5" its own error
    // instead of a plain success.
    s.findUnit("D5")->hostBusy = true;
    // Copying an existing device fills the fields not set here. The name follows from the place:
    // port 6 and target 2 make DISK60200.
    Device remote = s.devices.back();
    remote.name = "DISK60200";
    remote.port = 6;
    remote.target = 2;
    remote.remote = true;
    s.devices.push_back(remote);
    Device parted = s.devices.back();
    parted.name = "DISK50200";
    parted.port = 5;
    // This disk was copied from the remote one just added, so the flag has to be taken back;
    // target 2 is kept from it, which fits the name DISK50200.
    parted.remote = false;
    parted.partitions = {{1, 1000, 0}};
    s.devices.push_back(parted);
    // The two disks were appended at the end of the list; this puts the devices back in order
    // before controllers are built on them.
    s.sortDevices();
    // A command with the error number it must give. The numbers tell different reasons apart:
    // DISK10000 as a spare is in use (2030), while DISK99999 doesn't exist (2020).
    struct Case {
        const char* command;
        int error;
    } cases[] = {
        {"frobnicate the array", 1000},
        {"add spare DISK10000", 2030},                          // a member of S1
        {"add spare DISK99999", 2020},
        {"add stripeset S9 DISK20100", 2040},                   // one member
        {"add stripeset S9 DISK20100 DISK60200", 9520},         // a remote disk
        {"add raidset R9 DISK20100 DISK50100", 2040},
        {"add mirrorset M1 DISK20100", 2010},                   // name in use
        {"add stripeset 9S DISK20100 DISK50100", 2050},
        {"add unit D1 DISK20100", 2010},
        {"add unit D9 R1", 2060},                               // partitioned: name one
        {"add unit D9 R1 partition=1", 2030},                   // D3 is there
        {"add unit D9 S1", 2030},
        {"add unit D9 DISK20100 writeback_cache colour=blue", 1010},
        {"add unit D9 DISK20100 max_read_cached_transfer_size=5000", 1040},
        {"delete S1", 2030},                                    // D1 uses it
        {"delete D1", 2030},                                    // in remote copy set RC1
        {"delete D5", 9130},                                    // a host holds it online
        {"delete SPARESET", 2090},
        {"initialize DISK50200", 9260},                         // partitions left
        {"initialize S1", 2030},
        {"initialize DISK20100 chunksize=7", 1020},
        {"create_partition DISK20100 blocks=999999999", 2060},
        {"destroy_partition R1 partition=1", 2030},             // D3 uses it
        {"set D1 write_protect colour", 1010},
        {"set this cache_flush_timer=0", 1040},
        {"set this port_1_max_nodes=10", 4240},                 // not above max hosts (32)
        {"set this port_1_maximum_hosts=64", 4400},             // not below max nodes (64)
        {"set M1 policy=WORST", 1040},
        {"set RC1 outstanding_ios=500", 1040},
        {"rename !NEWCON01 9BAD", 2050},
        {"sho nothing_here", 2020},
    };
    for (const auto& c : cases) {
        // Each case gets a new pair built from the same state, so no case depends on what an
        // earlier command did.
        ControllerPair pair(s);
        // The whole state is compared as text, which also catches a command that changed something
        // before it was refused.
        const std::string before = stateText(pair.snapshot());
        const std::string reply = run(pair, c.command);
        char expected[32];
        std::snprintf(expected, sizeof expected, "Error %04d: ", c.error);
        EXPECT_EQ(reply.rfind(expected, 0), 0u) << c.command << "\n" << reply;
        // An error reply still ends with the prompt on its last line, as a good one does.
        EXPECT_EQ(cutLines(reply).back(), "KXR59>");
        EXPECT_EQ(stateText(pair.snapshot()), before) << c.command;
    }
}

TEST(Cli, WizardCommandsBuildAUnitThatTheNextScanShows) {
    ControllerPair pair;
    // The spelling is part of the test: "st" is short for stripeset, and trailing or double blanks
    // must do no harm.
    accept(pair, "add st S9 DISK20100 DISK50100 ");
    accept(pair, "initialize S9 chunksize=128 NOSAVE_CONFIGURATION");
    // The unit is created with access closed to all connections and then opened to two, so the
    // access list below must hold just those two.
    accept(pair, "add unit D9 S9  WRITEBACK MAX_READ_CACHED_TRANSFER_SIZE=64 "
                 "MAX_WRITE_CACHED_TRANSFER_SIZE=128 READAHEAD NOREAD_CACHE NOWRITE_PROTECT "
                 " disable_access_path=ALL ");
    accept(pair, "set unit D9  enable_access_path=!NEWCON01 !NEWCON02 ");
    const std::string units = run(pair, "sho unit full");
    // Dropping the blank lines lets the checks below count lines from a heading.
    const auto lines = simtest::nonEmpty(cutLines(units));
    auto head = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return wordsOf(l) == std::vector<std::string>{"D9", "S9"}; });
    ASSERT_NE(head, lines.end());
    // The search starts at D9's own heading, and later ones continue from there; a search from the
    // top would find the switches of an earlier unit.
    auto it = std::find(head, lines.end(), "Switches:");
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(wordsOf(*(it + 1)), (std::vector<std::string>{"RUN", "NOWRITE_PROTECT", "NOREAD_CACHE"}));
    // The reply uses the full switch names: READAHEAD was typed and READAHEAD_CACHE is shown.
    EXPECT_EQ(wordsOf(*(it + 2)), (std::vector<std::string>{"READAHEAD_CACHE", "WRITEBACK_CACHE"}));
    EXPECT_EQ(*(it + 3), "MAX_READ_CACHED_TRANSFER_SIZE = 64");
    EXPECT_EQ(*(it + 4), "MAX_WRITE_CACHED_TRANSFER_SIZE = 128");
    auto access = std::find(it, lines.end(), "Access:");
    ASSERT_NE(access, lines.end());
    EXPECT_EQ(*(access + 1), "!NEWCON01");
    EXPECT_EQ(*(access + 2), "!NEWCON02");
    // The next heading follows directly, so no third connection has access.
    EXPECT_EQ(*(access + 3), "State:");
    auto size = std::find_if(access, lines.end(), [](const std::string& l) { return l.rfind("Size:", 0) == 0; });
    ASSERT_NE(size, lines.end());
    EXPECT_EQ(wordsOf(*size)[1], "71112778");  // two 35556389-block members
    EXPECT_NE(run(pair, "sho stor full").find("CHUNKSIZE = 128 blocks"), std::string::npos);
    EXPECT_EQ(recordLine(run(pair, "sho device full"), "DISK20100").back(), "S9");
}

TEST(Cli, ASavedConfigurationLoadsBackWithTheComposersCommands) {
    ControllerPair pair;
    // The order matters: sets are initialized before they are partitioned, and units need their
    // partition. R2 is initialized again after its two partitions were made, this time with
    // nodestroy, which must keep both. Later commands change what earlier ones set, so the checks
    // below look at the final values.
    for (const char* c : {
             "run config",
             "add mirrorset M2 DISK20100 DISK50100 policy=NOPOLICY copy=NORMAL read_source=LEAST_BUSY",
             "init M2 NOSAVE_CONFIGURATION",
             "add raidset R2 DISK60100 DISK10200 DISK20200 policy=BEST_FIT reconstruct=NORMAL",
             "init R2 NOSAVE_CONFIGURATION", "create_partition R2 blocks=20000000",
             "create_partition R2 blocks=20000000", "init R2 nodestroy NOSAVE_CONFIGURATION",
             "add unit D20 R2 partition=1 writeback_cache max_read_cached_transfer_size=32 "
             "max_write_cached_transfer_size=32 readahead_cache enable_access_path=ALL ",
             "add unit D21 R2 partition=2 nowriteback_cache max=64 noreadahead_cache "
             "disable_access_path=ALL ",
             "show D21",
             "add unit D22 M2 nowriteback_cache max_read_cached_transfer_size=32 "
             "max_write_cached_transfer_size=32 readahead_cache  nopreferred_path  "
             "enable_access_path=!NEWCON01     BUILDNG2A ",
             "set R2 reconstruct=FAST", "set M2 nopolicy ", "set M2 copy=FAST", "set D22 write_protect",
             "set D22 identifier = 22 ", "set D22 disable_access = BUILDNG2A",
             "set D21 enable_access = !NEWCON01,!NEWCON02", "Set DISK30100 transfer_rate_requested=10",
             "rename !NEWCON02 HOSTB", "set HOSTB operating_system = SUN", "set HOSTB unit_offset = 10",
             "set failedset autospare", "locate DISK10000", "locate cancel"})
        accept(pair, c);
    const Subsystem s = pair.snapshot();
    // D22 was created with access for !NEWCON01 and BUILDNG2A, and the later disable_access took
    // the second away.
    EXPECT_EQ(s.findUnit("D22")->access, "!NEWCON01");
    EXPECT_EQ(s.findUnit("D21")->access, "!NEWCON01 HOSTB");  // renamed with its connection
    // The shortened switch "max=64" was taken as the maximum read transfer size.
    EXPECT_EQ(s.findUnit("D21")->maxCached, "64");
    EXPECT_TRUE(s.findUnit("D22")->writeProtect);
    EXPECT_EQ(s.findSet("M2")->policy, "NOPOLICY");
    EXPECT_EQ(s.findSet("R2")->reconstruct, "FAST");
    EXPECT_EQ(s.findDevice("DISK30100")->transferRate, "10");
    EXPECT_TRUE(s.findSet("FAILEDSET")->autospare);
    ASSERT_EQ(s.findSet("R2")->partitions.size(), 2u);
    // Partition 2 starts where the 20000000 blocks of the first one end. That both are still there
    // shows that "init R2 nodestroy" left them alone.
    EXPECT_EQ(s.findSet("R2")->partitions[1].start, 20000000);
}

// The composer deletes a partitioned raid10 set's members after the set, tolerating 9070
// while another partition keeps the set; the members answer as their set does.
TEST(Cli, MembersOfAPartitionedSetRefuseWithThePartitionError) {
    // S8 is a stripeset over two mirrorsets with two partitions. Unit D71 and partition 1 are gone
    // again after the loop, while D72 on partition 2 still keeps the set.
    ControllerPair pair;
    for (const char* c : {"add mirrorset M8 DISK20100 DISK50100", "add mirrorset M9 DISK60100 DISK10200",
                          "add stripeset S8 M8 M9", "init S8", "create_partition S8 blocks=20000000",
                          "create_partition S8 size=largest", "add unit D71 S8 partition=1",
                          "add unit D72 S8 partition=2", "delete D71",
                          "destroy_partition S8 partition=1"})
        accept(pair, c);
    EXPECT_EQ(run(pair, "delete S8").rfind("Error 9070:", 0), 0u);
    EXPECT_EQ(run(pair, "delete M8").rfind("Error 9070:", 0), 0u);
    EXPECT_EQ(run(pair, "delete M9").rfind("Error 9070:", 0), 0u);
    // After three refusals the mirrorset must still be listed.
    EXPECT_FALSE(recordLine(run(pair, "sho stor full"), "M8").empty());
    // Without partitions a set's member is simply in use.
    accept(pair, "delete D72");
    // D72 had to go first, because a partition that a unit uses can't be destroyed.
    accept(pair, "destroy_partition S8 partition=2");
    EXPECT_EQ(run(pair, "delete M8").rfind("Error 2030:", 0), 0u);
    // The sets come apart from the top: the mirrorsets can be deleted only when the stripeset no
    // longer uses them.
    accept(pair, "delete S8");
    accept(pair, "delete M8");
    accept(pair, "delete M9");
}

TEST(Cli, PartitionedSetIsDeletedOnlyWithItsLastPartition) {
    ControllerPair pair;
    // The composer's order for a unit on a partition of R1: delete, destroy_partition, then
    // try the set, which refuses while D4's partition remains.
    accept(pair, "show D3");
    accept(pair, "delete D3");
    accept(pair, "destroy_partition R1 partition=1");
    EXPECT_EQ(run(pair, "delete R1").rfind("Error 9070:", 0), 0u);
    accept(pair, "delete D4");
    accept(pair, "destroy_partition R1 partition=2");
    accept(pair, "delete R1");
    EXPECT_TRUE(recordLine(run(pair, "sho stor full"), "R1").empty());
    // Deleting the set frees its member disks: the record is back to the five words of an unused
    // disk.
    EXPECT_EQ(recordLine(run(pair, "sho device full"), "DISK50000").size(), 5u);

    // A device partition: the unit's partition number comes back in the device reply.
    accept(pair, "initialize DISK20100");
    accept(pair, "create_partition DISK20100 blocks=4096000");
    // The first partition takes 4096000 blocks and "largest" takes the biggest piece left, so the
    // unit below lies on partition 2.
    accept(pair, "create_partition DISK20100 size=largest");
    accept(pair, "add unit D7 DISK20100 partition=2");
    bool found = false;
    for (const auto& l : cutLines(run(pair, "sho device full"))) {
        const auto w = wordsOf(l);
        // A partition line has seven words when a unit uses it: the partition number comes first
        // and the unit last. The line that names D7 must start with 2.
        if (w.size() == 7 && w[6] == "D7") found = w[0] == "2";
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(run(pair, "initialize DISK20100").rfind("Error 9260:", 0), 0u);
}

TEST(Cli, ControllerSettingsRestartsAndTheOtherController) {
    // The manual clock is in place before the pair is built, so the test can step over restart
    // times instead of waiting for them.
    kxtest::ManualClockScope clock;
    ControllerPair pair;
    // Blanks after the equals sign are allowed. The time is typed with a colon between date and
    // hour, and the reply below shows a blank there.
    accept(pair, "set this cache_flush_timer= 30  time=12-JAN-2001:10:00:00 noidentifier ");
    accept(pair, "set other cache_flush_timer=20 ");
    const std::string self = run(pair, "sho this");
    EXPECT_NE(self.find("CACHE_FLUSH_TIMER = 30 (seconds)"), std::string::npos);
    EXPECT_NE(self.find("Time: 12-JAN-2001 10:00:00"), std::string::npos);
    EXPECT_NE(self.find("Brindell LUN is lun 0 (NOIDENTIFIER)"), std::string::npos);
    EXPECT_NE(run(pair, "sho other").find("CACHE_FLUSH_TIMER = 20 (seconds)"), std::string::npos);
    // Seen from the other side, the same settings swap places.
    EXPECT_NE(run(pair, "sho other", 1).find("CACHE_FLUSH_TIMER = 30 (seconds)"), std::string::npos);

    // "restart other" answers; the other controller is gone until its restart ends.
    accept(pair, "restart other");
    EXPECT_FALSE(pair.running(1));
    EXPECT_EQ(run(pair, "sho other").rfind("Error 3000:", 0), 0u);
    EXPECT_EQ(pair.answeringSlot(1), 0);  // the survivor answers on the other's path
    // The units are reported online to the controller that is left, so they stay in use while its
    // partner restarts.
    EXPECT_NE(run(pair, "sho unit full").find("ONLINE to this controller"), std::string::npos);
    clock.clock().advance(60000);
    EXPECT_TRUE(pair.running(1));

    // "restart this" gets no answer at all.
    EXPECT_FALSE(pair.execute(0, "restart this").has_value());
    // Until the restart ends the controller stays silent to further commands too. This calls
    // execute and not run, which would count the missing reply as a failure.
    EXPECT_FALSE(pair.execute(0, "sho this").has_value());
    clock.clock().advance(60000);
    accept(pair, "sho this");

    // Mirrored cache is a pair setting: both restart, no answer.
    EXPECT_FALSE(pair.execute(0, "set this nomirrored_cache").has_value());
    EXPECT_FALSE(pair.running(0));
    EXPECT_FALSE(pair.running(1));
    clock.clock().advance(60000);
    EXPECT_NE(run(pair, "sho other").find("Mirrored Cache:\r\n        Not enabled"), std::string::npos);

    // A single controller whose online unit a host holds cannot be run down.
    Subsystem s = defaultKxr59Subsystem();
    // Without a second controller nobody can take the unit over. The plain restart is therefore
    // refused and the controller keeps running, while ignore_errors restarts it all the same.
    s.redundancy = Redundancy::Single;
    s.findUnit("D2")->hostBusy = true;
    ControllerPair single(s);
    EXPECT_EQ(run(single, "restart this").rfind("Error 4150:", 0), 0u);
    EXPECT_TRUE(single.running(0));
    EXPECT_FALSE(single.execute(0, "restart this ignore_errors").has_value());
}

TEST(Cli, FirmwareImageAndPatchRunAfterTheRestart) {
    kxtest::ManualClockScope clock;
    ControllerPair pair;
    // The new revision is read from this text in the image. The filler makes the image 5025 bytes
    // long, so it needs ten writes: nine of 512 bytes and a last one of 417.
    const std::string image = "KX image REVISION=V87P-0 " + std::string(5000, 'x');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
    for (std::size_t off = 0; off < image.size(); off += 512)
        ASSERT_TRUE(pair.writeFirmware(0, static_cast<std::uint32_t>(off), bytes + off,
                                       std::min<std::size_t>(512, image.size() - off)));
    // Committing the image takes the controller down at once; the new revision shows after the
    // restart.
    ASSERT_TRUE(pair.commitFirmware(0));
    EXPECT_FALSE(pair.running(0));
    clock.clock().advance(60000);
    EXPECT_NE(run(pair, "sho this").find("Firmware V87P-0,"), std::string::npos);
    // An image belongs to the controller it was written to, so the other one still runs its old
    // revision.
    EXPECT_NE(run(pair, "sho other").find("Firmware V86P-0,"), std::string::npos);

    // The patch dialogue of the code-load utility, as the agent types it.
    for (const char* step : {"run ptld", "2", "1", "y", "V86P", "1", "0A1B2C3D", "FFEE"})
        EXPECT_FALSE(run(pair, step, 1).empty()) << step;
    // Answering 0 leaves the patch dialogue, and the normal prompt comes back.
    EXPECT_NE(run(pair, "0", 1).find("KXR59>"), std::string::npos);
    // The same patch again is refused while entered.
    for (const char* step : {"run ptld", "2", "1", "y", "V86P"}) run(pair, step, 1);
    // The dialogue accepts the release and refuses at the patch number, because this patch is
    // already entered.
    EXPECT_NE(run(pair, "1", 1).find("already installed in this controller"), std::string::npos);
    // The dialogue has to be left first; otherwise the restart command would be taken as an answer
    // to its question.
    run(pair, "0", 1);
    // An entered patch takes effect with the restart: V86P-0 then reports itself as V86P-1.
    EXPECT_FALSE(pair.execute(1, "restart this").has_value());
    clock.clock().advance(60000);
    EXPECT_NE(run(pair, "sho this", 1).find("Firmware V86P-1,"), std::string::npos);

    // A patch for another release is refused.
    for (const char* step : {"run ptld", "2", "1", "y"}) run(pair, step, 1);
    // Here the refusal comes one step earlier, at the release: the controller runs V86P, not V85P.
    // The revision checked below is unchanged.
    EXPECT_NE(run(pair, "V85P", 1).find("You incorrectly entered the patch information"), std::string::npos);
    run(pair, "0", 1);
    EXPECT_NE(run(pair, "sho this", 1).find("Firmware V86P-1,"), std::string::npos);
}

TEST(Cli, RemoteCopySetsAndAssociations) {
    ControllerPair pair;
    // Blanks on both sides of the equals signs are accepted. The doubled backslash is a single one
    // in the command, between the remote system and its unit.
    accept(pair, "add remote_copy_set RC2 D2  OPERATION_MODE = ASYNCHRONOUS  OUTSTANDING_IOS = 50  BUILDNG2\\D2 ");
    accept(pair, "Set AS1 ADD = RC2");
    accept(pair, "Set AS1  LOG = D5");
    accept(pair, "Set AS1 FAIL_ALL");
    accept(pair, "set RC2  ERROR_MODE =  FAILSAFE ");
    accept(pair, "set RC1 suspend = BUILDNG2\\D1");
    const std::string remote = run(pair, "show remote full");
    EXPECT_NE(remote.find("OPERATION_MODE = ASYNCHRONOUS"), std::string::npos);
    EXPECT_NE(remote.find("ERROR_MODE = FAILSAFE"), std::string::npos);
    EXPECT_NE(remote.find("BUILDNG2\\D1 is SUSPENDED"), std::string::npos);
    const std::string assoc = run(pair, "show association full");
    EXPECT_NE(assoc.find("LOG_UNIT = D5"), std::string::npos);
    // The line ends and the indent are part of the search, so FAIL_ALL must stand alone on its
    // line and can't be matched inside a longer word.
    EXPECT_NE(assoc.find("\r\n          FAIL_ALL\r\n"), std::string::npos);
    EXPECT_NE(run(pair, "sho unit full").find("Write history log"), std::string::npos);
    EXPECT_EQ(run(pair, "delete D5").rfind("Error 2030:", 0), 0u);  // the log unit
    // The association is taken apart step by step: its log unit is released, RC2 is removed from
    // it, and it is then deleted before the copy sets are.
    accept(pair, "Set AS1  NOLOG ");
    accept(pair, "Set AS1 Remove = RC2");
    accept(pair, "delete AS1");
    accept(pair, "delete RC1");
    accept(pair, "delete RC2");
    EXPECT_NE(run(pair, "show remote full").find("No REMOTE_COPY_SETS"), std::string::npos);
    EXPECT_NE(run(pair, "show association full").find("No ASSOCIATIONS"), std::string::npos);
}

TEST(Cli, EveryCommandIsRecorded) {
    ControllerPair pair;
    std::vector<std::string> seen;
    // The observer writes into seen by reference, so seen must live as long as commands can still
    // arrive.
    pair.setCommandObserver([&](const ReceivedCommand& c) { seen.push_back(c.text); });
    // The trailing carriage return is not part of the recorded text. An unknown command, as on the
    // next line, is recorded as well, together with its slot and the front it came through.
    run(pair, "sho this\r", 0);
    pair.execute(1, "bogus", "scsi");
    const auto record = pair.commands();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].text, "sho this");
    EXPECT_EQ(record[1].slot, 1);
    EXPECT_EQ(record[1].front, "scsi");
    EXPECT_EQ(seen, (std::vector<std::string>{"sho this", "bogus"}));
}

TEST(Cli, TheRecordKeepsTheLatestCommandsOnly) {
    ControllerPair pair;
    // This sends 100001 commands, one more than the record may hold, and marks the last one so it
    // can be recognized.
    for (int i = 0; i <= 100'000; ++i) pair.execute(0, i == 100'000 ? "last" : "", "scsi");
    const auto record = pair.commands();
    EXPECT_LE(record.size(), 100'000u);
    // The lower bound allows old entries to be dropped in large blocks, up to about half the
    // record at a time, but not a record that is emptied.
    EXPECT_GE(record.size(), 50'000u);
    EXPECT_EQ(record.back().text, "last");
}

TEST(Cli, AnyCommandStreamLeavesAConsistentSubsystem) {
    kxtest::ManualClockScope clock;
    ControllerPair pair;
    // The words y, 0, 1, 2 and the empty one are there to answer the patch dialogue, which "run"
    // followed by "ptld" can open.
    const std::vector<std::string> verbs = {"add", "delete", "set", "show", "init", "create_partition",
                                            "destroy_partition", "rename", "locate", "run", "restart",
                                            "shutdown", "clear_errors", "y", "0", "1", "2", ""};
    // Good names are mixed with broken ones: a partition number too large for an integer, a
    // negative size, unclosed brackets, control characters and a word of 300 letters.
    const std::vector<std::string> nouns = {
        "spare", "unit", "stripeset", "mirrorset", "raidset", "concatset", "snapshot_unit", "this",
        "other", "D1", "D2", "D3", "D9", "S1", "M1", "R1", "S9", "C9", "DISK20100", "DISK50100",
        "DISK60100", "DISK10200", "DISK20200", "DISK40100", "RC1", "RC9", "AS1", "!NEWCON01", "ptld",
        "config", "failedset", "partition=1", "blocks=1000", "size=50", "chunksize=64", "policy=BEST_FIT",
        "remove=DISK30000", "add=DISK20200", "enable_access_path=ALL", "disable_access_path=!NEWCON01",
        "preferred_path=other", "write_protect", "norun", "log=D2", "fail_all", "BUILDNG2\\D9",
        "cache_flush_timer=5", "=", "==", "(", "((0,1", "blocks=-4", "partition=999999999999999999999",
        "\x01\x7f", std::string(300, 'X')};
    // The fixed seed gives the same 4000 commands on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&](std::size_t n) {
        // The unsigned product wraps by definition, without overflow errors. The result uses the
        // upper 16 bits, because the low bits of such a generator repeat after a short period. n
        // must not be 0.
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 16) % n);
    };
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string cmd = verbs[next(verbs.size())];
        // Adds none to four words; the loop asks for the count once, at its start.
        for (std::size_t k = next(5); k > 0; --k) cmd += " " + nouns[next(nouns.size())];
        const int slot = static_cast<int>(next(2));
        const auto reply = pair.execute(slot, cmd);
        // No reply is allowed here, since the controller may be restarting or shut down; a reply
        // that does come must not be empty.
        if (reply) {
            EXPECT_FALSE(reply->empty()) << cmd;
            if (reply->find("Error") == std::string::npos) ++accepted;
        }
        // Every 50 commands the clock moves on; otherwise both controllers could soon be down and
        // leave the rest of the stream unanswered.
        if (i % 50 == 0) clock.clock().advance(60000);  // restarts end
    }
    EXPECT_GT(accepted, 150);  // the stream changes things, not only refusals
    Subsystem loaded;
    std::string error;
    ASSERT_TRUE(parseStateText(stateText(pair.snapshot()), loaded, &error)) << error;
    // Parsing the text and writing it again must give the same text, so nothing the stream created
    // is lost or changed by a save and load.
    EXPECT_EQ(stateText(loaded), stateText(pair.snapshot()));
    // Every unit still lies on something that exists.
    for (const auto& u : loaded.units)
        EXPECT_TRUE(loaded.findDevice(u.uses) || loaded.findSet(u.uses)) << u.name << " on " << u.uses;
}

// The KXN37 host path: "set this id=N" moves the controller's KLDB node (0 to 7), the path
// switches turn its one host path on and off, each on the controller named; neither is a
// switch of other host ports.
TEST(Cli, AKxnHostPathTakesItsNodeAndPathSwitches) {
    auto hostPort = [](const std::string& reply) { return simtest::section(reply, "Host port:"); };
    ControllerPair pair(defaultKxn37Subsystem());
    EXPECT_EQ(hostPort(run(pair, "sho this")),
              (std::vector<std::string>{"Node name: KXNC1 valid node number 1, 8", "Host path is ON",
                                        "BRTP allocation class 2", "QVTP allocation class 1",
                                        "MAXIMUM_HOSTS = 4"}));
    // These cases run in order on one pair and build on each other: "id=8" and "id=x" are refused,
    // and the line they expect still shows node 4 from the first case.
    const struct {
        const char* command;
        const char* refusal;  // the error's start, or nothing
        int side;             // whose reply shows it: 0 this, 1 other
        const char* line;     // the host port line it changes
    } cases[] = {
        {"set this id=4", nullptr, 0, "Node name: KXNC1 valid node number 4, 8"},
        {"set other id =3", nullptr, 1, "Node name: KXNC2 valid node number 3, 8"},
        {"set this nopath", nullptr, 0, "Host path is OFF"},
        {"set other path", nullptr, 1, "Host path is ON"},
        {"set this id=8", "Error 1040:", 0, "Node name: KXNC1 valid node number 4, 8"},
        {"set this id=x", "Error 1040:", 0, "Node name: KXNC1 valid node number 4, 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string reply = run(pair, c.command);
        if (c.refusal) EXPECT_EQ(reply.rfind(c.refusal, 0), 0u) << reply;
        else EXPECT_EQ(reply.find("Error"), std::string::npos) << reply;
        // The change is looked up in a fresh show reply for the controller the command named,
        // always asked from slot 0.
        const auto lines = hostPort(run(pair, c.side ? "sho other" : "sho this"));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << ::testing::PrintToString(lines);
    }
    // Seen from the other controller, the same settings swap places.
    EXPECT_EQ(hostPort(run(pair, "sho this", 1))[0], "Node name: KXNC2 valid node number 3, 8");

    ControllerPair kxb(defaultKxb37Subsystem());
    // This model has lettered paths and doesn't know the plain "nopath" switch: it answers with an
    // error and path A stays on.
    EXPECT_EQ(run(kxb, "set this nopath").rfind("Error 1010:", 0), 0u);
    EXPECT_NE(run(kxb, "sho this").find("Path A is ON"), std::string::npos);
}
