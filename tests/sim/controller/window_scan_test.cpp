// The emulator's replies read by the window programs' reply parsers, in a scan's order: the
// model they build must be the subsystem the emulator holds.
#include <gtest/gtest.h>

#include "sim/controller/controller_pair.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/model/cli_reply_parser.h"
#include "window/model/scan_series.h"

using namespace kxsim;

namespace {

// A missing reply fails the test but does not stop it: the caller goes on with an empty string.
std::string run(ControllerPair& pair, const std::string& command, int slot = 0) {
    auto reply = pair.execute(slot, command);
    EXPECT_TRUE(reply.has_value()) << command;
    return reply.value_or("");
}

// The scan of a window program, reply by reply, with the echo a serial line adds.
void scan(ControllerPair& pair, kxwin::CCliReplyParser& parser, int slot = 0) {
    // The pair's own reply has no echo, so the command and a CR LF are put in front of it, as they
    // would come over the line.
    auto reply = [&](const std::string& c) { return c + "\r\n" + run(pair, c, slot); };
    std::vector<std::string> warnings;
    parser.SetWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    kxwin::CParserScanTarget target(parser, reply);
    EXPECT_TRUE(kxwin::RunScanSeries(kxwin::kxr59ScanSeries(), target));
    // A series that runs to its end is not enough. A line the parser merely warned about would
    // also mean that the emulator's text and the parser disagree.
    EXPECT_TRUE(warnings.empty());
}

// Gives the first record whose `key` field equals `name`, or null when there is none. The key
// differs by kind of record, for example "Device_Name_Start" or "Unit_Name_Start". The pointer
// leads into the model's own vector, so it holds only as long as that vector is left unchanged.
template <class R>
const R* named(const std::vector<R>& records, const char* key, const std::string& name) {
    for (const auto& r : records)
        if (r.Get(key) == name) return &r;
    return nullptr;
}

}  // namespace

// Scans an unchanged default pair through slot 0 and compares the model with literal values, so a
// change to the default subsystem has to be followed here. Cross-references are checked from both
// ends where both exist: S1 says it is used by D1, and D1 says it uses S1.
TEST(WindowScan, TheModelIsTheEmulatedSubsystem) {
    ControllerPair pair;
    kxwin::CCliReplyParser parser{kxwin::kxr59Layouts()};
    scan(pair, parser);
    const kxwin::CSubsystemModel& m = parser.Model();

    // Stops the test here if a controller is missing, because both controller records are
    // dereferenced below.
    ASSERT_EQ(m.controllerCount, 2);
    const auto& self = *m.ThisController();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Controller_Status", "good"}, {"Controller_Object", "this"},
        {"Controller_Name_Start", "KXR59"}, {"Controller_Family", "59"},
        {"Controller_Serial_Number", "ZG80900183"}, {"Controller_Firmware", "V86P-0"},
        {"Controller_Release_Version", "V86P"}, {"Controller_Harware", "E01"},
        {"Controller_Redundancy", "dual"}, {"Controller_Prompt", "KXR59"},
        {"Controller_Scsi_Id", "7"}, {"Controller_Time", "NOT SET"},
        {"Controller_Virtual_Lun", "0"}, {"Controller_Identifier", "99"},
        {"Controller_Cache_Size", "512"}, {"Controller_Cache_Type", "write"},
        {"Controller_Cache_Version", "0012"}, {"Controller_Cache_Data", "No"},
        {"Controller_Cache_State", "GOOD"}, {"Controller_Cache_Timer", "10"},
        {"Controller_Cache_Ups", "NOUPS"}, {"Controller_Mirror_Cache", "enable"},
        {"Controller_Mirror_Cache_State", "GOOD"}, {"Controller_Node_ID", "5000-1FE1-0001-3F00"},
        {"Controller_Port_1_PORT_ID", "5000-1FE1-0001-3F01"}, {"Controller_Port_1_Topology", "FABRIC"},
        {"Controller_Port_1_Top_State", "fabric up"}, {"Controller_Port_2_PORT_ID", "5000-1FE1-0001-3F02"},
        {"Controller_Allocation_Class", "0"}, {"Controller_Scsi_Version", "SCSI-3"},
        {"Controller_Remote_Copy_Node", "BUILDNG1"}, {"Controller_Battery_Charge", "FULLY CHARGED"},
        {"Controller_Battery_Expiration", "UNKNOWN EXPIRATION DATE!"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(self.Get(key), value) << key;
    // The scan ran on slot 0, so "this" is ZG80900183 with SCSI id 7 and "other" is its partner
    // ZG80900190 with id 6.
    const auto& other = *m.OtherController();
    EXPECT_EQ(other.Get("Controller_Serial_Number"), "ZG80900190");
    EXPECT_EQ(other.Get("Controller_Scsi_Id"), "6");
    EXPECT_EQ(other.Get("Controller_Status"), "good");
    EXPECT_EQ(other.Get("Controller_Release_Version"), "V86P");

    // Devices.
    ASSERT_EQ(m.devices.size(), 14u);
    const auto* d = named(m.devices, "Device_Name_Start", "DISK10000");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Get("Device_Type"), "disk");
    EXPECT_EQ(d->Get("Device_Port"), "1");
    // A field that can hold several values is read with List, which gives them in order; a single
    // value is read with Get. Here one set uses the disk, so the list has one entry.
    EXPECT_EQ(d->List("Device_UsedBy"), (std::vector<std::string>{"S1"}));
    EXPECT_EQ(d->Get("Device_Transportable"), "disable");
    EXPECT_EQ(d->Get("Device_Transfer"), "20");
    EXPECT_EQ(d->Get("Device_Size"), "35556389");
    EXPECT_EQ(named(m.devices, "Device_Name_Start", "DISK40100")->List("Device_UsedBy"),
              (std::vector<std::string>{"SPARESET"}));
    // A disk nobody uses is recognised by its count, which is kept as text like the other fields:
    // "0".
    EXPECT_EQ(named(m.devices, "Device_Name_Start", "DISK20100")->Get("Device_UsedBy_Num"), "0");

    // Storage sets, with the partitions of R1.
    ASSERT_EQ(m.storageSets.size(), 5u);
    const auto* s1 = named(m.storageSets, "Set_Name_Start", "S1");
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->Get("Set_Type"), "stripeset");
    EXPECT_EQ(s1->List("Set_Member"), (std::vector<std::string>{"DISK10000", "DISK20000"}));
    EXPECT_EQ(s1->List("Set_UsedBy"), (std::vector<std::string>{"D1"}));
    EXPECT_EQ(s1->Get("Set_Chunksize"), "256");
    EXPECT_EQ(s1->Get("Set_State"), "NORMAL");
    // Twice the 35556389 blocks of DISK10000, as S1 stripes over two disks: 2 x 35556389 =
    // 71112778.
    EXPECT_EQ(s1->Get("Set_Size"), "71112778");
    const auto* m1 = named(m.storageSets, "Set_Name_Start", "M1");
    EXPECT_EQ(m1->Get("Set_Policy"), "BEST_PERFORMANCE");
    EXPECT_EQ(m1->Get("Set_Copy"), "NORMAL");
    EXPECT_EQ(m1->Get("Set_ReadSource"), "LEAST_BUSY");
    EXPECT_EQ(m1->Get("Set_Members_Present"), "2");
    EXPECT_EQ(m1->List("Set_Member_State"), (std::vector<std::string>{"NORMAL", "NORMAL"}));
    const auto* r1 = named(m.storageSets, "Set_Name_Start", "R1");
    EXPECT_EQ(r1->Get("Set_Reconstruct"), "NORMAL");
    // The three partition lists run in parallel, one position for each partition. Position 0 is
    // partition 1 with 20000000 blocks, used by D3; position 2 is the free rest, which has no
    // number, so an empty string keeps its place. The sizes add up to 71112778.
    EXPECT_EQ(r1->List("Set_UsedBy"), (std::vector<std::string>{"D3", "D4", "free"}));
    EXPECT_EQ(r1->List("Set_Partition_Num"), (std::vector<std::string>{"1", "2", ""}));
    EXPECT_EQ(r1->List("Set_Partition_Size"), (std::vector<std::string>{"20000000", "20000000", "31112778"}));
    EXPECT_EQ(named(m.storageSets, "Set_Name_Start", "SPARESET")->List("Set_Member"),
              (std::vector<std::string>{"DISK40100"}));
    EXPECT_EQ(named(m.storageSets, "Set_Name_Start", "FAILEDSET")->Get("Set_Autospare"), "disable");

    // Units.
    ASSERT_EQ(m.units.size(), 5u);
    const auto* u1 = named(m.units, "Unit_Name_Start", "D1");
    ASSERT_TRUE(u1);
    // D1 takes the whole of S1, so its partition field is "disable" and its size equals the set's
    // 71112778 blocks.
    const std::vector<std::pair<const char*, const char*>> unit = {
        {"Unit_Uses", "S1"}, {"Unit_UsedBy", "RC1"}, {"Unit_Partition", "disable"},
        {"Unit_Run_State", "enable"}, {"Unit_Write_Protect", "disable"}, {"Unit_Read_Cache", "enable"},
        {"Unit_Readahead_Cache", "enable"}, {"Unit_Writeback_Cache", "enable"},
        {"Unit_Read_Cache_Transfer", "32"}, {"Unit_Write_Cache_Transfer", "32"},
        {"Unit_Lun_ID", "6000-1FE1-0001-3F00-0009-1230-0001-0001"}, {"Identifier", "1"},
        {"Host_Access", "ALL"}, {"Unit_State", "online"}, {"Unit_Preferred_Path", "none"},
        {"Unit_Size", "71112778"}, {"Unit_Num_Heads", "20"}, {"Unit_Num_Sectors_Track", "254"},
    };
    for (const auto& [key, value] : unit) EXPECT_EQ(u1->Get(key), value) << key;
    EXPECT_EQ(named(m.units, "Unit_Name_Start", "D2")->Get("Host_Access"), "!NEWCON01");
    const auto* u3 = named(m.units, "Unit_Name_Start", "D3");
    // The counterpart of R1's lists above: D3 sits on partition 1, the first entry there. It also
    // shows a unit without an identifier, which reads "none" and not an empty string.
    EXPECT_EQ(u3->Get("Unit_Partition"), "enable");
    EXPECT_EQ(u3->Get("Unit_Partition_Number"), "1");
    EXPECT_EQ(u3->Get("Identifier"), "none");
    // D5 lies directly on a disk, with no storage set between.
    EXPECT_EQ(named(m.units, "Unit_Name_Start", "D5")->Get("Unit_Uses"), "DISK30100");

    // Host connections.
    ASSERT_EQ(m.hostConnections.size(), 3u);
    const auto* h = named(m.hostConnections, "Host_Name", "!NEWCON01");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Get("Host_Operating_System"), "WINNT");
    EXPECT_EQ(h->Get("Host_Controller"), "THIS");
    EXPECT_EQ(h->Get("Host_Port"), "1");
    EXPECT_EQ(h->Get("Host_Address"), "210813");
    EXPECT_EQ(h->Get("Unit_Offset"), "0");
    EXPECT_EQ(h->Get("Host_ID"), "2000-0000-C920-0A3E");
    EXPECT_EQ(h->Get("Port_ID"), "1000-0000-C920-0A3E");
    // Only the start is compared: more text follows "Online ", while an offline connection reads
    // exactly "Offline".
    EXPECT_EQ(h->Get("Host_Status").rfind("Online ", 0), 0u);
    const auto* off = named(m.hostConnections, "Host_Name", "!NEWCON02");
    EXPECT_EQ(off->Get("Host_Status"), "Offline");
    EXPECT_EQ(off->Get("Host_Controller"), "OTHER");
    EXPECT_EQ(named(m.hostConnections, "Host_Name", "BUILDNG2A")->Get("Unit_Offset"), "100");

    // Remote copy and associations.
    ASSERT_EQ(m.remoteCopySets.size(), 1u);
    const auto& rc = m.remoteCopySets[0];
    EXPECT_EQ(rc.Get("RC_Name"), "RC1");
    // The chain D1, RC1, AS1 must agree in three records: the unit named RC1 as its user, RC1
    // names D1 and AS1, and AS1 lists RC1 as its member below.
    EXPECT_EQ(rc.Get("RC_Uses"), "D1");
    EXPECT_EQ(rc.Get("RC_UsedBy"), "AS1");
    EXPECT_EQ(rc.Get("RC_Operation_Mode"), "SYNCHRONOUS");
    EXPECT_EQ(rc.Get("RC_Error_Mode"), "NORMAL");
    EXPECT_EQ(rc.Get("RC_Failover_Mode"), "MANUAL");
    EXPECT_EQ(rc.Get("RC_Outstanding_IO"), "20");
    // The name is the node, a backslash and the unit. The node is the one this controller gave as
    // its Controller_Remote_Copy_Node, BUILDNG1.
    EXPECT_EQ(rc.Get("RC_Initiator"), "BUILDNG1\\D1");
    ASSERT_EQ(rc.TargetCount(), 1u);
    EXPECT_EQ(rc.Target(0).name.value, "BUILDNG2\\D1");
    EXPECT_EQ(rc.Target(0).state.value, "NORMAL");
    // Checked before the lookup, because at() throws for a name that is not there.
    ASSERT_EQ(m.associations.count("AS1"), 1u);
    const auto& as = m.associations.at("AS1");
    ASSERT_EQ(as.MemberCount(), 1u);
    EXPECT_EQ(as.Member(0), "RC1");
    EXPECT_EQ(as.Get("Assoc_Fail_All"), "disable");
    EXPECT_EQ(as.Get("Assoc_Log"), "disable");
}

// Builds nested sets and a snapshot by command, shuts one controller down and scans through the
// survivor, then scans a pair set up with a single controller.
TEST(WindowScan, ChangesAndStatesReachTheModel) {
    ControllerPair pair;
    // Each command needs the ones before it: the mirrorsets MA and MB must exist before S10
    // stripes over them, and S10 is initialized before D10 is put on it.
    for (const char* c : {"add mirrorset MA DISK20100 DISK50100", "add mirrorset MB DISK60100 DISK10200",
                          "add stripeset S10 MA MB", "initialize S10", "add unit D10 S10",
                          "add concatset C1 DISK20200", "add unit D11 C1",
                          "add snapshot_unit D12 DISK40100 D5"}) {
        // DISK40100 starts out in the spareset and has to leave it before the snapshot can use it.
        // The check only wants the reply's prompt; whether the snapshot was then accepted shows in
        // the "Error" check below.
        if (std::string(c).find("snapshot") != std::string::npos) {
            ASSERT_NE(run(pair, "delete spare DISK40100").find("KXR59>"), std::string::npos);
        }
        const std::string r = run(pair, c);
        ASSERT_EQ(r.find("Error"), std::string::npos) << c << "\n" << r;
    }
    // Comes after the changes and before the scan, so that the model is built from the replies of
    // slot 0 with slot 1 already down.
    pair.shutdown(1);
    kxwin::CCliReplyParser parser{kxwin::kxr59Layouts()};
    scan(pair, parser);
    const auto& m = parser.Model();
    // The survivor's "sho this" marks the other controller bad (the scan's "sho other",
    // refused, then leaves a fresh record in its slot).
    kxwin::CCliReplyParser thisOnly{kxwin::kxr59Layouts()};
    // A parser of its own, given just this one reply, keeps the mark that the full scan would
    // replace. This reply is parsed without an echo.
    thisOnly.ParseShowController("this", run(pair, "sho this"));
    EXPECT_EQ(thisOnly.Model().OtherController()->Get("Controller_Status"), "bad");
    // The type in the model comes from the members and not only from the command: a stripeset over
    // mirrorsets reads "raid10", while S1, over plain disks, reads "stripeset".
    EXPECT_EQ(named(m.storageSets, "Set_Name_Start", "S10")->Get("Set_Type"), "raid10");
    EXPECT_EQ(named(m.storageSets, "Set_Name_Start", "C1")->Get("Set_Type"), "concatJBOD");
    const auto* d12 = named(m.units, "Unit_Name_Start", "D12");
    ASSERT_TRUE(d12);
    // The leading blank is part of the stored value, so code comparing it with a unit name has to
    // allow for it. The link is kept at both ends: D12 names its source and D5 its current
    // snapshot.
    EXPECT_EQ(d12->Get(kxwin::keys::kSnapshotSource), " D5");
    EXPECT_EQ(named(m.units, "Unit_Name_Start", "D5")->Get(kxwin::keys::kCurrentSnapshot), " D12");
    EXPECT_EQ(m.snapshotCount, 1);
    EXPECT_EQ(named(m.units, "Unit_Name_Start", "D2")->Get("Unit_State"), "online");

    // A single controller, as seen by the scan.
    Subsystem s = defaultKxr59Subsystem();
    // The remote copy node, sets and associations go together with the second controller, since
    // AS1 refers to RC1 and RC1 to the node. The subsystem is changed before the pair is made from
    // it.
    s.redundancy = Redundancy::Single;
    s.controllers[0].remoteCopyNode.clear();
    s.remoteCopySets.clear();
    s.associations.clear();
    ControllerPair one(s);
    kxwin::CCliReplyParser p1{kxwin::kxr59Layouts()};
    scan(one, p1);
    EXPECT_EQ(p1.Model().controllerCount, 1);
    EXPECT_EQ(p1.Model().ThisController()->Get("Controller_Redundancy"), "single");
    // The node name was cleared to an empty string, but the model holds the word "none".
    EXPECT_EQ(p1.Model().ThisController()->Get("Controller_Remote_Copy_Node"), "none");
    EXPECT_TRUE(p1.Model().remoteCopySets.empty());
}
