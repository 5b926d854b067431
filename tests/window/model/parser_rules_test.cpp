// The parse rules one by one, on small replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/kxr59/kxr59_tables.h"
#include "tests/window/model/model_test_support.h"
#include "window/model/controller_position.h"

using namespace kxwin;

namespace {

// A "sho this" reply: the controller section of a family-59 controller at the given SCSI
// address, then `rest` (further lines or sections).
std::string thisReply(std::string_view redundancy, std::string_view address, std::string_view rest = "") {
    // The identity line names KXR59, which makes the family 59 whatever the address line says.
    std::string r =
        "Controller:\n"
        "  KXR59 AB12345678 Firmware V85R-0, Hardware E01\n"
        "  NODE_ID = 5000-1FE1-0000-0001\n"
        "  ALLOCATION_CLASS = 0\n"
        "  SCSI_VERSION = SCSI-3\n";
    // `redundancy` may carry further lines. The two blanks go before its first line alone, so the
    // others bring their own indentation.
    r += std::string("  ") + std::string(redundancy) + "\n";
    r += "  Device Port SCSI address " + std::string(address) + "\n";
    r += rest;
    return r;
}

// This wording makes the parser count two controllers.
const std::string kDual = "Configured for dual-redundancy with AB12345679";

TEST(ControllerParse, IdentityLineWithoutVendor) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The comma behind the firmware word in the reply is not part of the stored value, and the
    // family 59 comes from the name. The dual-redundancy line sets the count to 2 although just
    // one side has been parsed.
    const CControllerRecord& c = p.ParseShowController("this", thisReply(kDual, "7"));
    EXPECT_EQ(c.Get("Controller_Name_Start"), "KXR59");
    EXPECT_EQ(c.Get("Controller_Serial_Number"), "AB12345678");
    EXPECT_EQ(c.Get("Controller_Firmware"), "V85R-0");
    EXPECT_EQ(c.Get("Controller_Harware"), "E01");
    EXPECT_EQ(c.Get("Controller_Family"), "59");
    EXPECT_EQ(c.Get("Controller_Vendor"), "");
    EXPECT_EQ(c.Get("Controller_Scsi_Id"), "7");
    EXPECT_EQ(p.Model().controllerCount, 2);
}

TEST(ControllerParse, AnIdentityLineThatDoesNotScanIsReportedAndEndsTheParse) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    std::vector<std::string> warnings;
    // Collects the warnings, so the test can require exactly one. The handler has to be set before
    // the parse it listens to.
    p.SetWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    const CControllerRecord& c = p.ParseShowController(
        "this", "Controller:\n  NODE_ID = 5000-1\n  KXR59 Hardware\n  SCSI_VERSION = SCSI-3\n");
    EXPECT_EQ(warnings, std::vector<std::string>{"Invalid fields in Controller CLI Info"});
    EXPECT_EQ(c.Get("Controller_Node_ID"), "5000-1");  // stored before that line
    EXPECT_EQ(c.Get("Controller_Name_Start"), "");
    EXPECT_EQ(c.Get("Controller_Scsi_Version"), "");  // never reached
    EXPECT_EQ(c.Get("Controller_Object"), "this");
}

TEST(ControllerParse, AddressLineDecidesTheFamilyOfOtherControllers) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // With no KXR59 in the section the wording of the address line decides: a plain "SCSI address"
    // gives family 26, "Device Port SCSI address" gives 48. The results are checked before the
    // second parse of the same side.
    const auto& a = p.ParseShowController("this", "Controller:\n  HSX 1\n  x\n  y\n  SCSI address 5\n");
    EXPECT_EQ(a.Get("Controller_Family"), "26");
    EXPECT_EQ(a.Get("Controller_Scsi_Id"), "5");
    const auto& b = p.ParseShowController("this", "Controller:\n  x\n  y\n  z\n  Device Port SCSI address 3\n");
    EXPECT_EQ(b.Get("Controller_Family"), "48");
    EXPECT_EQ(b.Get("Controller_Scsi_Id"), "3");
}

TEST(ControllerParse, AReplyWithoutAControllerLineLeavesAFreshRecord) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The port section is ignored because no "Controller:" line opened the reply. The status
    // "good" is the record's starting value, not something read, and the controller count stays 0.
    const auto& c = p.ParseShowController("other", "Host PORT_1:\n  Reported PORT_ID = 1\n");
    EXPECT_EQ(c.Get("Controller_Object"), "other");
    EXPECT_EQ(c.Get("Controller_Status"), "good");
    EXPECT_EQ(c.Get("Controller_Port_1_PORT_ID"), "");
    EXPECT_EQ(p.Model().controllerCount, 0);
    ASSERT_NE(p.Model().ThisController(), nullptr);  // both slots made on the first parse
}

TEST(ControllerParse, TargetLists) {
    struct Case {
        std::string line;
        std::vector<std::string> targets;
        std::vector<std::string> preferred;
    };
    // At most eight targets are kept: of the ten in the third case, 0 to 7 remain and the count
    // says 8, not 10. Empty brackets and "No preferred targets" both give a count of "0" and no
    // entries.
    const std::vector<Case> cases = {
        {"SCSI target(s) (0, 1, 2), Preferred target(s) (1)", {"0", "1", "2"}, {"1"}},
        {"SCSI target(s) (0, 1), No preferred targets", {"0", "1"}, {}},
        {"SCSI target(s) (0, 1, 2, 3, 4, 5, 6, 7, 8, 9), Preferred target(s) ()",
         {"0", "1", "2", "3", "4", "5", "6", "7"}, {}},
        {"SCSI target(s) ()", {}, {}},
    };
    for (const Case& c : cases) {
        CCliReplyParser p{kxwin::kxr59Layouts()};
        // The target line is read as part of the "Host port:" section, so that heading has to come
        // before it.
        const auto& r = p.ParseShowController("this", "Controller:\nHost port:\n" + c.line + "\n");
        EXPECT_EQ(r.Get("Controller_Scsi_Target_Num"), std::to_string(c.targets.size())) << c.line;
        EXPECT_EQ(r.List("Controller_Scsi_Target"), c.targets) << c.line;
        EXPECT_EQ(r.Get("Controller_Pref_Target_Num"), std::to_string(c.preferred.size())) << c.line;
        EXPECT_EQ(r.List("Controller_Pref_Target"), c.preferred) << c.line;
    }
    // A preferred line of its own fills only the preferred list.
    CCliReplyParser p{kxwin::kxr59Layouts()};
    const auto& r = p.ParseShowController("this", "Controller:\nHost port:\nPreferred target(s) (4, 5)\n");
    // Empty and "0" differ: the count is empty when no target line was read, and "0" when a line
    // was read that named none.
    EXPECT_EQ(r.Get("Controller_Scsi_Target_Num"), "");
    EXPECT_EQ(r.List("Controller_Pref_Target"), (std::vector<std::string>{"4", "5"}));
}

TEST(ControllerParse, HostPortSectionLines) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // One line for each rule of this section. Values are stored in different shapes: the transfer
    // rate loses its unit and its blank, "ON" becomes "enable", and MAXIMUM_HOSTS keeps the blank
    // behind its "=".
    const auto& r = p.ParseShowController(
        "this",
        "Controller:\nHost port:\n"
        "  SCSI target(s) (0)\n"
        "  TRANSFER_RATE_REQUESTED = 20MHZ\n"
        "  Host Function = A\n"
        "  Host Function = B\n"
        "  Brindell LUN is target 5, lun 3\n"
        "  Node name: N1 N2 N3 N4 N5, N6 N7\n"
        "  System ID 0x42\n"
        "  Host path is ON\n"
        "  QVTP allocation class 4\n"
        "  BRTP allocation class 6\n"
        "  MAXIMUM_HOSTS = 32\n");
    EXPECT_EQ(r.Get("Controller_Transfer_Rate"), "20");
    // The two lines do not replace each other: each one adds a row, and the count follows.
    EXPECT_EQ(r.Get("Controller_Host_Functionality_Num"), "2");
    EXPECT_EQ(r.List("Controller_Host_Functionality"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(r.Get("Controller_Virtual_Target"), "5");
    EXPECT_EQ(r.Get("Controller_Virtual_Lun"), "3");
    EXPECT_EQ(r.Get(keys::kNodeNameWord1), "N1");
    // The fifth word loses its comma and is stored under two keys, so a change to one must be made
    // to the other as well.
    EXPECT_EQ(r.Get(keys::kNodeNameWord5), "N5");
    EXPECT_EQ(r.Get(keys::kNodeNameWord5Again), "N5");
    EXPECT_EQ(r.Get(keys::kNodeNameWord6), "N6");
    EXPECT_EQ(r.Get(keys::kSystemId), "0x42");
    EXPECT_EQ(r.Get(keys::kHostPath), "enable");
    EXPECT_EQ(r.Get(keys::kQvtpAllocationClass), "4");
    EXPECT_EQ(r.Get(keys::kBrtpAllocationClass), "6");
    EXPECT_EQ(r.Get(keys::kMaximumHosts), " 32");
}

TEST(ControllerParse, ArbitratedLoopAddressState) {
    struct Case {
        std::string topology;
        std::string alpa;
        std::string state;
    };
    // The address is stored as 71 in all three cases; the state depends on the topology and on the
    // remark in brackets. The same "(negotiated)" line gives 71 under LOOP_SOFT but another text
    // under LOOP_HARD, so the topology line stands before the address line in the reply.
    const std::vector<Case> cases = {
        {"FABRIC", "PORT_1_AL_PA = 71 (not yet negotiated)", "Not yet known"},
        {"LOOP_SOFT", "PORT_1_AL_PA = 71 (negotiated)", "71"},
        {"LOOP_HARD", "PORT_1_AL_PA = 71 (negotiated)", "ne"},
    };
    for (const Case& c : cases) {
        CCliReplyParser p{kxwin::kxr59Layouts()};
        const auto& r = p.ParseShowController(
            "this", "Controller:\nHost PORT_1:\n  PORT_1_TOPOLOGY = " + c.topology + " (up)\n  " + c.alpa + "\n");
        EXPECT_EQ(r.Get("Controller_Port_1_AL_PA"), "71") << c.topology;
        EXPECT_EQ(r.Get("Controller_Port_1_AL_PA_State"), c.state) << c.topology;
    }
}

TEST(ControllerParse, HostPortHeadersNeedTheirExactCase) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The lower-case heading does not open the port 1 section, so the 9 below it is stored nowhere
    // in that section. The next heading is written as expected and its 8 arrives.
    const auto& r = p.ParseShowController(
        "this", "Controller:\nhost port_1:\n  Reported PORT_ID = 9\nHost PORT_2:\n  Reported PORT_ID = 8\n");
    EXPECT_EQ(r.Get("Controller_Port_1_PORT_ID"), "");
    EXPECT_EQ(r.Get("Controller_Port_2_PORT_ID"), "8");
}

TEST(ControllerParse, TheLastLineOfThePort2SectionDecidesTheRemoteCopyNode) {
    // The result is returned by value, because the parser and its records end with each call of
    // the lambda.
    auto node = [](std::string_view lines) {
        CCliReplyParser p{kxwin::kxr59Layouts()};
        return p.ParseShowController("this", "Controller:\nHost PORT_2:\n" + std::string(lines))
            .Get("Controller_Remote_Copy_Node");
    };
    EXPECT_EQ(node("REMOTE_COPY = NODEA\n"), "NODEA");
    // A node name read earlier in the section does not last: the PORT_ID line behind it sets the
    // node back to "none".
    EXPECT_EQ(node("REMOTE_COPY = NODEA\nReported PORT_ID = 1\n"), "none");
    EXPECT_EQ(node("NOREMOTE_COPY\n"), "none");
    // A REMOTE_COPY line without an equals sign gives this fixed text instead of a node name.
    EXPECT_EQ(node("REMOTE_COPY NODEA\n"), "no =");
}

TEST(ControllerParse, TroubleWithTheOtherControllerMarksItBad) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The other side is parsed first and so already holds its own remark when the reply of "this"
    // reports the trouble.
    p.ParseShowController("other", thisReply(kDual + "\n      In dual-redundant configuration", "6"));
    p.ParseShowController(
        "this",
        thisReply(kDual + "\n      In dual-redundant configuration -- other controller not responding", "7"));
    const auto& m = p.Model();
    // The remark about the other controller is not kept on this side; what remains is the
    // separator ". " alone.
    EXPECT_EQ(m.ThisController()->Get("Controller_String"), ". ");
    EXPECT_EQ(m.OtherController()->Get("Controller_Status"), "bad");
    // The other side's own remark comes first, then ". ", then the remark taken from the reply of
    // "this".
    EXPECT_EQ(m.OtherController()->Get("Controller_String"),
              "In dual-redundant configuration. "
              "In dual-redundant configuration -- other controller not responding");
}

TEST(ControllerParse, ASingleControllerKeepsItsRemarksAndMarksTheOtherBad) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // Here the remark describes this controller's own setup, so it stays on this side. The other
    // is marked bad with no text, and the count drops to 1.
    const auto& c = p.ParseShowController(
        "this", thisReply("Not configured for dual-redundancy\n      Other controller present", "7"));
    EXPECT_EQ(c.Get("Controller_String"), "Other controller present");
    EXPECT_EQ(p.Model().controllerCount, 1);
    EXPECT_EQ(p.Model().OtherController()->Get("Controller_Status"), "bad");
    EXPECT_EQ(p.Model().OtherController()->Get("Controller_String"), "");
}

TEST(ControllerParse, ParsingOneSideLeavesTheOtherUntouched) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    kxtest::scanFixtures(p, "dual");
    // A copy and not a reference, as the comparison after the next parse needs the old values.
    const CControllerRecord before = *p.Model().ThisController();
    p.ParseShowController("other", kxtest::fixture("sho_other", "dual"));
    EXPECT_EQ(*p.Model().ThisController(), before);
    // Taken after the second parse of "other", so the comparison below measures the effect of
    // parsing "this" alone.
    const CControllerRecord other = *p.Model().OtherController();
    p.ParseShowController("this", kxtest::fixture("sho_this", "dual"));
    EXPECT_EQ(*p.Model().OtherController(), other);
}

TEST(ControllerParse, AMirroredCacheSectionAtTheEndIsDisabled) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The cache counts as enabled only once another section follows. Here the reply ends inside
    // the section, so it is "disable" although the state GOOD was read; the Battery section in the
    // second reply turns it into "enable".
    const auto& r = p.ParseShowController("this", "Controller:\nMirrored Cache:\n  Cache is GOOD\n");
    EXPECT_EQ(r.Get("Controller_Mirror_Cache"), "disable");
    EXPECT_EQ(r.Get("Controller_Mirror_Cache_State"), "GOOD");
    const auto& s = p.ParseShowController(
        "this", "Controller:\nMirrored Cache:\n  Cache is GOOD\nBattery:\n  NOUPS\n");
    EXPECT_EQ(s.Get("Controller_Mirror_Cache"), "enable");
}

TEST(ReleaseVersion, OnlyADualPairSharesTheRelease) {
    // Both pairs must have the same type for the list to compile, so kDual is passed as a C string
    // like the literals beside it.
    for (auto [redundancy, other] : {std::pair{"Configured for MULTIBUS_FAILOVER with X", ""},
                                     std::pair{kDual.c_str(), "V87"}}) {
        CCliReplyParser p{kxwin::kxr59Layouts()};
        p.ParseShowController("other", thisReply(redundancy, "6"));
        p.ParseShowController("this", thisReply(redundancy, "7"));
        // The first release line wins, with the blanks around it ignored: V87 is stored and V99 is
        // not looked at.
        p.ParseReleaseVersion("x\n  Release V87  \r\nRelease V99\n");
        EXPECT_EQ(p.Model().ThisController()->Get("Controller_Release_Version"), "V87");
        EXPECT_EQ(p.Model().OtherController()->Get("Controller_Release_Version"), other);
    }
    CCliReplyParser p{kxwin::kxr59Layouts()};
    p.ParseShowController("this", thisReply(kDual, "7"));
    p.ParseReleaseVersion("Release V87\n");
    // A release found earlier does not outlive a reply in which none is found: V87 is gone and the
    // field is empty.
    p.ParseReleaseVersion("Release V88");  // the unterminated tail is not looked at
    EXPECT_EQ(p.Model().ThisController()->Get("Controller_Release_Version"), "");
}

TEST(DeviceParse, UsersInformationAndSavedConfiguration) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // Lines below a heading sort themselves by shape: "D12" is a user, while "DISK20000 KESTREL"
    // and "X" are information. The second device names its user D1 on the heading itself.
    const auto& d = p.ParseShowDevice(
        "DISK10000 disk 1 0 0\n"
        "D12\n"
        "DISK20000 KESTREL\n"
        "X\n"
        "Switches:\n"
        "Size: 100 blocks\n"
        "Configuration being backed up on this container\n"
        "DISK10100 disk 1 1 0 D1\n"
        "DISK20000 is not a user\n"
        "Switches:\n"
        "Size: 200 blocks\n"
        "Configuration being backed up on this container\n"
        "Partitions:\n"
        "1 4096000 ( 2097.15 MB) 0 D1\n"
        "2 4096000 ( 2097.15 MB) 4096000 D9\n"
        "4096000 ( 2097.15 MB) 8192000 free\n");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].Get("Device_UsedBy_Num"), "1");
    EXPECT_EQ(d[0].List("Device_UsedBy"), std::vector<std::string>{"D12"});
    EXPECT_EQ(d[0].Get("Device_Information"), "X");  // a later line replaces the earlier
    EXPECT_EQ(d[0].Get("Device_Save_Config"), "enable");
    EXPECT_EQ(d[1].Get("Device_Information"), "DISK20000 is not a user");
    EXPECT_EQ(d[1].Get("Device_Save_Config"), "disable");  // set back by the partition lines
    // D1 stands on the heading and again in partition 1 but gets one row, so the partition lines
    // do not simply add to the heading's user.
    EXPECT_EQ(d[1].Get("Device_UsedBy_Num"), "2");
    EXPECT_EQ(d[1].List("Device_UsedBy"), (std::vector<std::string>{"D1", "free"}));
    // Free space has no partition number, so its row keeps an empty one and the lists stay equally
    // long.
    EXPECT_EQ(d[1].List("Device_Partition_Num"), (std::vector<std::string>{"1", ""}));
    EXPECT_EQ(d[1].List("Device_Partition_Size"), (std::vector<std::string>{"4096000", "4096000"}));
}

TEST(DeviceParse, ADeviceWithoutUsersHoldsNoLists) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    const auto& d = p.ParseShowDevice("DISK10000 disk 1 0 0\nSwitches:\n");
    ASSERT_EQ(d.size(), 1u);
    // The count is "0" and not empty, and the group has no rows at all. A set line without users
    // behaves differently: it owns lists of one empty entry.
    EXPECT_EQ(d[0].Get("Device_UsedBy_Num"), "0");
    EXPECT_EQ(d[0].Rows(d[0].GroupOf("Device_UsedBy_Num")), 0u);
}

TEST(StorageParse, DerivedSetTypes) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // A stripeset over a mirrorset becomes "raid10", and S1 names M1 before M1 has been read, so
    // the type depends on later lines. A concatset takes its type from its first member: S2 makes
    // it "concatstripeset", R2 "concatraidset", and a disk or no member at all "concatJBOD". S2
    // stays a "stripeset" because its members are disks.
    const auto& s = p.ParseShowStorage(
        "S1 stripeset M1 D1\nM2\n"
        "M1 mirrorset DISK1\nDISK2\n"
        "M2 mirrorset DISK3\nDISK4\n"
        "S2 stripeset DISK5\nDISK6\n"
        "R2 raidset DISK7\nDISK8\n"
        "C1 concatset S2 D2\n"
        "C2 concatset R2 D3\n"
        "C3 concatset DISK9 D4\n"
        "C4 concatset\n"
        "T1 stripeset\n");
    std::vector<std::string> types;
    for (const auto& r : s) types.push_back(r.Get("Set_Type"));
    EXPECT_EQ(types, (std::vector<std::string>{"raid10", "mirrorset", "mirrorset", "stripeset", "raidset",
                                               "concatstripeset", "concatraidset", "concatJBOD",
                                               "concatJBOD", "stripeset"}));
    // A set line of two words: both counts "0", but the set owns one-entry lists.
    const auto& t = s.back();
    EXPECT_EQ(t.Get("Set_Member_Num"), "0");
    EXPECT_EQ(t.Get("Set_UsedBy_Num"), "0");
    // The lists hold one empty entry each, so code that walks them must go by the counts and not
    // by the number of rows.
    EXPECT_EQ(t.List("Set_Member"), std::vector<std::string>{""});
    EXPECT_EQ(t.List("Set_Member_State"), std::vector<std::string>{""});
    EXPECT_EQ(t.List("Set_UsedBy"), std::vector<std::string>{""});
    EXPECT_EQ(t.List("Set_Partition_Num"), std::vector<std::string>{""});
}

TEST(StorageParse, SetPartitions) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The four partitions add up to the set's size: 100 + 100 + 50 + 50 = 300 blocks. A numbered
    // partition without a user is "unassigned"; the last line has no number and is free space.
    const auto& s = p.ParseShowStorage(
        "R1 raidset DISK1 D1\nDISK2 D2\nSwitches:\nState:\nNORMAL\nSize: 300 blocks\nPartitions:\n"
        "1 100 ( 0.05 MB) 0 D1\n2 100 ( 0.05 MB) 100 D2\n3 50 ( 0.02 MB) 200\n50 ( 0.02 MB) 250 free\n");
    ASSERT_EQ(s.size(), 1u);
    // The heading lines already named D1 and D2, yet the count is 4 and not 6: the partition rows
    // take the place of those users, while the members stay as they were.
    EXPECT_EQ(s[0].Get("Set_UsedBy_Num"), "4");
    EXPECT_EQ(s[0].List("Set_UsedBy"), (std::vector<std::string>{"D1", "D2", "unassigned", "free"}));
    EXPECT_EQ(s[0].List("Set_Partition_Num"), (std::vector<std::string>{"1", "2", "3", ""}));
    EXPECT_EQ(s[0].List("Set_Partition_Size"), (std::vector<std::string>{"100", "100", "50", "50"}));
    EXPECT_EQ(s[0].List("Set_Member"), (std::vector<std::string>{"DISK1", "DISK2"}));
}

// A parser whose "this" controller is a family-59 controller at the given address.
struct Family59 {
    // `p` is built before this body runs although it is declared below, so the parse can use it.
    explicit Family59(std::string_view address = "7") {
        p.ParseShowController("this", thisReply(kDual, address));
    }
    CCliReplyParser p{kxwin::kxr59Layouts()};
};

TEST(UnitParse, HeadingSwitchesAccessAndSnapshots) {
    Family59 f;
    // Two units in one reply: each new heading ends the unit before it. A switch with NO in front
    // gives "disable", so NOWRITE_PROTECT must not be taken for WRITE_PROTECT, nor READAHEAD_CACHE
    // for READ_CACHE.
    const auto& u = f.p.ParseShowUnit(
        "D1 M1\n"
        "LUN ID: 6000-0000-0001-0002\n"
        "Switches:\n"
        "RUN NOWRITE_PROTECT READ_CACHE\n"
        "READAHEAD_CACHE NOWRITEBACK_CACHE\n"
        "Access:\n"
        "HOSTA,\n"
        "HOSTB\n"
        "State:\n"
        "Snapshot of unit D2\n"
        "D5 DISK100 (partition)\n"
        "LUN ID: 1\n"
        "Switches:\n");
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].Get("Unit_Name_Start"), "D1");
    EXPECT_EQ(u[0].Get("Unit_Uses"), "M1");
    EXPECT_EQ(u[0].Get("Unit_UsedBy"), "disable");
    EXPECT_EQ(u[0].Get("Unit_Partition"), "disable");
    EXPECT_EQ(u[0].Get("Unit_Lun_ID"), "6000-0000-0001-0002");
    EXPECT_EQ(u[0].Get("Unit_Run_State"), "enable");
    EXPECT_EQ(u[0].Get("Unit_Write_Protect"), "disable");
    EXPECT_EQ(u[0].Get("Unit_Read_Cache"), "enable");
    EXPECT_EQ(u[0].Get("Unit_Readahead_Cache"), "enable");
    EXPECT_EQ(u[0].Get("Unit_Writeback_Cache"), "disable");
    // The comma and the line end each become a blank.
    EXPECT_EQ(u[0].Get("Host_Access"), "HOSTA  HOSTB");
    // The snapshot line is found among the state lines. The name keeps the blank in front of it,
    // and the model's snapshot count goes up by one.
    EXPECT_EQ(u[0].Get(keys::kSnapshotSource), " D2");
    EXPECT_EQ(f.p.Model().snapshotCount, 1);
    // "(partition)" on the heading sets this field and is not mistaken for a user of the unit.
    EXPECT_EQ(u[1].Get("Unit_Partition"), "enable");
    EXPECT_EQ(u[1].Get("Unit_UsedBy"), "disable");
}

TEST(UnitParse, IdentifierLinesAndState) {
    Family59 f;
    // The identifier may stand on a line of its own or directly behind "Switches:", and in both
    // places it leaves the LUN ID alone. The ONLINE line behind the geometry does not change the
    // state read earlier.
    const auto& u = f.p.ParseShowUnit(
        "D1 R1\nLUN ID: 1\nIDENTIFIER = 11\nSwitches:\nState:\nAVAILABLE ONLINE\nPREFERRED_PATH = OTHER\n"
        "Size: 100 blocks\nGeometry (C/H/S): ( 1 / 2 / 3 )\nONLINE\n"
        "D2 R2\nLUN ID: 2\nSwitches: IDENTIFIER = 12\nState:\nUNKNOWN\n");
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].Get("Identifier"), "11");
    EXPECT_EQ(u[0].Get("Unit_Lun_ID"), "1");
    EXPECT_EQ(u[0].Get("Unit_State"), "available");  // the last match of the line wins
    // State and path words are stored in lower case, so comparisons elsewhere must use that form.
    EXPECT_EQ(u[0].Get("Unit_Preferred_Path"), "other");
    EXPECT_EQ(u[0].Get("Unit_Size"), "100");
    EXPECT_EQ(u[0].Get("Unit_Num_Cyl"), "1");
    EXPECT_EQ(u[0].Get("Unit_Num_Heads"), "2");
    EXPECT_EQ(u[0].Get("Unit_Num_Sectors_Track"), "3");
    EXPECT_EQ(u[1].Get("Identifier"), "12");
    EXPECT_EQ(u[1].Get("Unit_Lun_ID"), "2");
    EXPECT_EQ(u[1].Get("Unit_State"), "unknown");
}

TEST(UnitParse, UnitsOnlyForFamily59) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The plain address line makes this a family-26 controller, for which the unit reply is not
    // turned into records.
    p.ParseShowController("this", "Controller:\n  a\n  b\n  SCSI address 7\n");
    ASSERT_EQ(p.Model().ThisController()->Get("Controller_Family"), "26");
    EXPECT_TRUE(p.ParseShowUnit(kxtest::fixture("sho_unit", "dual")).empty());
    // With no controller parsed at all there is no family either, and the result is the same. A
    // controller reply therefore has to be parsed before the unit reply.
    CCliReplyParser none{kxwin::kxr59Layouts()};
    EXPECT_TRUE(none.ParseShowUnit(kxtest::fixture("sho_unit", "dual")).empty());
}

// The position word follows the controller pages' headings: "this" is on top when the
// look-up object's answer for it is 0 (families 48 and 59 at address 7, the others elsewhere).
TEST(ConnectionParse, TopAndBottomFollowTheControllerPagesHeadings) {
    // Each connection takes two lines, the second holding its identifiers. OL marks it as online,
    // and the word behind it says which controller it runs on.
    const std::string reply =
        "A WINNT THIS 1 000001 OL this 0\nHOST_ID=1111-1111-1111-1111 ADAPTER_ID=2222-2222-2222-2222\n"
        "B WINNT OTHER 2 000002 OL other 8\nHOST_ID=3333-3333-3333-3333 ADAPTER_ID=4444-4444-4444-4444\n";
    // Traced for one address: at 7, family 59 puts "this" on top, while family 26 puts it at the
    // bottom. At 6 both answers turn round.
    for (auto [family, address, toThis, toOther] :
         {std::tuple{"59", "7", "Online Top", "Online Bottom"}, std::tuple{"59", "6", "Online Bottom", "Online Top"},
          std::tuple{"26", "7", "Online Bottom", "Online Top"}, std::tuple{"26", "6", "Online Top", "Online Bottom"}}) {
        Family59 f(address);
        // The helper always yields family 59, so the family is overwritten by hand. This must
        // happen before the connection parse, which reads family and address from the model.
        f.p.Model().ThisController()->Set("Controller_Family", family);
        const auto& h = f.p.ParseShowConnection(reply);
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h[0].Get("Host_Status"), toThis) << family << " " << address;
        EXPECT_EQ(h[1].Get("Host_Status"), toOther) << family << " " << address;
        EXPECT_EQ(h[1].Get("Unit_Offset"), "8");
        EXPECT_EQ(h[1].Get("Port_ID"), "4444-4444-4444-4444");
        // The same rule heads the pages: the look-up object answers 0 for the top controller.
        EXPECT_EQ(TopControllerAnswer(*f.p.Model().ThisController()) == 0, std::string(toThis) == "Online Top");
    }
}

TEST(ConnectionParse, IdentifiersAreCutToNineteenCharacters) {
    Family59 f;
    // Nineteen characters are four groups of four digits and three dashes: 4 * 4 + 3. The fifth
    // group is cut off, while the short "22" stays as it is.
    const auto& h = f.p.ParseShowConnection(
        "A WINNT THIS 1 offline 0\nHOST_ID=1111-1111-1111-1111-9999 ADAPTER_ID=22\n");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].Get("Host_Status"), "Offline");
    // An offline line has one word fewer, as the address is missing; the field stays empty instead
    // of taking the "offline" or the offset.
    EXPECT_EQ(h[0].Get("Host_Address"), "");
    EXPECT_EQ(h[0].Get("Host_ID"), "1111-1111-1111-1111");
    EXPECT_EQ(h[0].Get("Port_ID"), "22");
}

TEST(RemoteParse, HeadingsModesAndTargets) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The number of words decides what counts as a target: "N\D1 is NORMAL" has three and counts,
    // the same line with "now" has four and does not. The COPYING line counts in spite of its five
    // words, so RC1 has two targets, D1 and D3.
    const auto& r = p.ParseShowRemote(
        "RC1 remote copy D1\n"
        "  OPERATION_MODE = SYNCHRONOUS\n"
        "  Target state:\n"
        "    N\\D1 is NORMAL\n"
        "    N\\D2 is NORMAL now\n"
        "    N\\D3 is COPYING 50% done\n"
        "RC2 remote copy D2 N\\D2\n"
        "  Target state:\n"
        "    M\\D2 is NORMAL\n"
        "  ERROR_MODE = FAILSAFE\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Get("RC_Name"), "RC1");
    EXPECT_EQ(r[0].Get("RC_Uses"), "D1");
    // A heading that ends after the unit names no user, which is stored as "disable"; RC2 names
    // one.
    EXPECT_EQ(r[0].Get("RC_UsedBy"), "disable");
    EXPECT_EQ(r[0].Get("RC_Operation_Mode"), "SYNCHRONOUS");
    EXPECT_EQ(r[0].Get("RC_Target_Num"), "2");
    ASSERT_EQ(r[0].TargetCount(), 2u);
    EXPECT_EQ(r[0].Target(0).name.value, "N\\D1");
    EXPECT_EQ(r[0].Target(1).name.value, "N\\D3");
    EXPECT_EQ(r[0].Target(1).state.value, "COPYING");
    // The last run of target lines ends at the end of the text, where a line of three words
    // counts as a target, and is then read again as ordinary lines.
    EXPECT_EQ(r[1].Get("RC_UsedBy"), "N\\D2");
    EXPECT_EQ(r[1].Get("RC_Target_Num"), "2");
    EXPECT_EQ(r[1].Target(1).name.value, "ERROR_MODE");
    EXPECT_EQ(r[1].Get("RC_Error_Mode"), "FAILSAFE");
}

TEST(RemoteParse, TargetCountAndEntriesAgree) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The target found first does not survive: "No targets" sets the count to 0, and the entries
    // have to go with it. RC2 has no target section, so its count stays empty and not "0".
    const auto& r = p.ParseShowRemote(
        "RC1 remote copy D1\n  Target state:\n    N\\D1 is NORMAL\n  <EoM>\n  No targets\n"
        "RC2 remote copy D2\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Get("RC_Target_Num"), "0");
    EXPECT_EQ(r[0].TargetCount(), 0u);
    EXPECT_EQ(r[1].Get("RC_Target_Num"), "");
    EXPECT_EQ(r[1].TargetCount(), 0u);
}

TEST(RemoteParse, NoSets) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // This line mentions "remote copy" too, yet the reply as a whole says that there are none, so
    // no record is made.
    EXPECT_TRUE(p.ParseShowRemote("No REMOTE_COPY sets (remote copy)\n").empty());
    // Counts mentions and not headings: two on the first line and one on the second.
    EXPECT_EQ(CCliReplyParser::CountRemoteCopySets("remote copy remote copy\nRC1 remote copy"), 3);
    // More mentions than headings: the last records stay empty.
    const auto& r = p.ParseShowRemote("RC1 remote copy D1 (remote copy)\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], CRemoteCopySetRecord(*kxwin::kxr59Layouts().remoteCopySet));
}

TEST(AssociationParse, HeadingMembersAndSwitches) {
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // The echoed command also holds the word "association" but opens no record. Members come from
    // the heading and from the first word of the lines below it, so "extra" is dropped.
    const auto& a = p.ParseShowAssociation(
        "show association full\n"
        "AS1 association RC1\n"
        "  RC2 extra\n"
        "  Switches:\n"
        "  NOFAIL_ALL\n"
        "  ORDER_ALL\n"
        "  LOG_UNIT = D5\n"
        "AS2 association RC3\n"
        "  <EoM>\n"
        "  FAIL_ALL\n"
        "  NOLOG_UNIT\n");
    ASSERT_EQ(a.size(), 2u);
    const auto& as1 = a.at("AS1");
    EXPECT_EQ(as1.Name(), "AS1");
    ASSERT_EQ(as1.MemberCount(), 2u);
    EXPECT_EQ(as1.Member(0), "RC1");
    EXPECT_EQ(as1.Member(1), "RC2");
    EXPECT_EQ(as1.Get("Assoc_Fail_All"), "disable");
    EXPECT_EQ(as1.Get("Assoc_Order_All"), "enable");
    EXPECT_EQ(as1.Get("Assoc_Log"), "D5");
    // This field is not filled by the parse; MemberCount is the way to ask for the number of
    // members.
    EXPECT_EQ(as1.Get("Assoc_Member_Num"), "");
    const auto& as2 = a.at("AS2");
    EXPECT_EQ(as2.MemberCount(), 1u);
    // The switches are read here without a "Switches:" heading; the <EoM> line before them neither
    // adds a member nor ends the reply.
    EXPECT_EQ(as2.Get("Assoc_Fail_All"), "enable");
    EXPECT_EQ(as2.Get("Assoc_Log"), "disable");

    // A first line that says there are none, or that begins with the bare word "association",
    // yields no records, even with a valid heading behind it.
    EXPECT_TRUE(p.ParseShowAssociation("No ASSOCIATIONS\nAS1 association RC1\n").empty());
    EXPECT_TRUE(p.ParseShowAssociation("association x\nAS1 association RC1\n").empty());
}

TEST(Parsers, LongWordsAreCutToTheirRoom) {
    const std::string word(500, 'W');
    CCliReplyParser p{kxwin::kxr59Layouts()};
    // Cutting a word does not shift the ones behind it: "disk" is still the second word, so the
    // heading is recognised.
    const auto& d = p.ParseShowDevice(word + " disk 1 0 0 D" + word + "\n");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].Get("Device_Name_Start"), word.substr(0, 127));
    // The leading D uses one of the 127 places, which leaves 126 for the rest.
    EXPECT_EQ(d[0].Entry("Device_UsedBy", 0), "D" + word.substr(0, 126));
    const auto& a = p.ParseShowAssociation(word + " association " + word + "\n");
    ASSERT_EQ(a.size(), 1u);
    // The map key is cut as well, so two names that agree in their first 127 characters would
    // share one key.
    EXPECT_EQ(a.begin()->first, word.substr(0, 127));
}

}  // namespace
