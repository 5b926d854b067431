// The KXM59 reply parser on short replies: the edge cases of its controller, device, storage-set
// and unit rules, each a small reply and what the model must hold afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/effects.h"
#include "tests/support/ui_test_user.h"
#include "window/kxm59/kxm59_parser.h"
#include "window/kxm59/kxm59_profile.h"

namespace {

using kxwin::CControllerRecord;

// Ends each line with a line feed, the last one too, so a reply never stops in the middle of a
// line. The text is copied into the result here, so the pointers need to live only as long as the
// call.
std::string lf(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += std::string(l) + "\n";
    return out;
}

// Puts a carriage return before each line feed and leaves other characters alone. The input must
// have bare line feeds: a text that already had "\r\n" would come out with "\r\r\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Joins a list field with commas so that one string comparison checks both the entries and their
// order. An empty entry at the end shows as a trailing comma: {"NORMAL", ""} gives "NORMAL,".
// Empty entries at the front leave no comma, and a list of one empty entry looks like an empty
// list, so use ListLength where that matters.
std::string list(const kxwin::CFieldRecord& r, const char* key) {
    std::string out;
    for (const std::string& e : r.List(key)) out += (out.empty() ? "" : ",") + e;
    return out;
}

// A full reply of one controller of a dual pair, shared by the section test, the line-end test and
// the family 59 unit test. Values that could be mixed up are kept different: four targets on the
// first port and two on the second, a LOW battery under "Cache:" and a GOOD one under "Mirrored
// Cache:". Keep such differences when editing it, or a value stored under the wrong key would no
// longer be noticed.
const std::string kDualThis = lf({
    "Controller:",
    "        KXM59 ZG80200290 Software V59Z-0, Hardware E05",
    "        NODE_ID          = 5000-1FE1-0000-0D00",
    "        ALLOCATION_CLASS = 2",
    "        SCSI_VERSION     = SCSI-3",
    "        Configured for dual-redundancy with ZG80200287",
    "            In dual-redundant configuration",
    "        Device Port SCSI address 7",
    "        Time: 17-DEC-2026 10:11:12",
    "Host PORT_1:",
    "        SCSI target(s) (0, 1, 2, 3), Preferred target(s) (1, 3)",
    "        TRANSFER_RATE_REQUESTED = 20MHZ",
    "        Brindell LUN is target 0, lun 5",
    "Host PORT_2:",
    "        SCSI target(s) (4, 5), No preferred targets",
    "        Host Functionality Mode = A",
    "        Host Functionality Mode = B",
    "        Host Functionality Mode = C",
    "        Brindell LUN is disabled",
    "Cache:",
    "        256 megabyte write cache, version 0012",
    "        Cache is GOOD",
    "        Battery is LOW",
    "        No unflushed data in cache",
    "        CACHE_FLUSH_TIMER = DEFAULT (10 seconds)",
    "        CACHE_POLICY = A",
    "Mirrored Cache:",
    "        Cache is GOOD",
    "        Battery is GOOD",
    "Battery:",
    "        FULLY CHARGED",
    "        Expires:              WARNING: UNKNOWN EXPIRATION DATE!",
    "        CACHE_UPS",
    "KXM59> ",
});

// GoogleTest builds a new fixture for each test, so no test sees the model of another. Within one
// test all calls of parse() work on the same parser, and several tests rely on that to show that a
// later reply replaces what an earlier one left.
class Parser : public ::testing::Test {
protected:
    kxm59::CCliReplyParser parser{kxm59::kxm59Layouts()};
    // Hands on the reference that ParseShowController returns, without copying the record. The
    // tests therefore finish reading a record before they parse the next reply for the same side.
    const CControllerRecord& parse(const std::string& reply, const char* side = "this") {
        return parser.ParseShowController(side, reply);
    }
};

TEST_F(Parser, ReadsEveryControllerSection) {
    const CControllerRecord& c = parse(kDualThis);
    // Expected single values by key. The keys are plain text and must match the stored spelling
    // letter for letter, "Controller_Harware" included. Many values are reduced from their line:
    // "20MHZ" is held as "20", "DEFAULT (10 seconds)" as "10", and the four IDs of the first port
    // give the count "4". Fields of the second port carry the suffix 2.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Controller_Object", "this"},
        {"Controller_Name_Start", "KXM59"},
        {"Controller_Family", "59"},
        {"Controller_Serial_Number", "ZG80200290"},
        {"Controller_Firmware", "V59Z-0"},
        {"Controller_Harware", "E05"},
        {"Controller_NODE_ID", "5000-1FE1-0000-0D00"},
        {"Controller_ALLOCATION_CLASS", "2"},
        {"Controller_SCSI_VERSION", "SCSI-3"},
        {"Controller_Redundancy", "dual"},
        {"Controller_String", "In dual-redundant configuration. "},
        {"Controller_Scsi_Id", "7"},
        {"Controller_Time", "17-DEC-2026 10:11:12"},
        {"Controller_Scsi_Target_Num", "4"},
        {"Controller_Pref_Target_Num", "2"},
        {"Controller_Transfer_Rate", "20"},
        {"Controller_Virtual_Target", "0"},
        {"Controller_Virtual_Lun", "5"},
        {"Controller_Scsi_Target_Num2", "2"},
        {"Controller_Pref_Target_Num2", "0"},
        {"Controller_Host_Functionality_Num2", "3"},
        {"Controller_Virtual_Target2", "disable"},
        {"Controller_Virtual_Lun2", "disable"},
        {"Controller_Cache_Size", "256"},
        {"Controller_Cache_Type", "write"},
        {"Controller_Cache_Version", "0012"},
        {"Controller_Cache_State", "GOOD"},
        {"Controller_Cache_Data", "No"},
        {"Controller_Cache_Timer", "10"},
        {"Controller_Cache_Policy", "A"},
        {"Controller_Mirror_Cache", "enable"},
        {"Controller_Mirror_Cache_State", "GOOD"},
        // The mirrored cache's "Battery is" overwrites the cache section's.
        {"Controller_Cache_Battery", "GOOD"},
        {"Controller_Cache_Battery_Charge_Percent", "FULLY CHARGED"},
        {"Controller_Cache_Battery_Expires", "WARNING: UNKNOWN EXPIRATION DATE!"},
        {"Controller_Cache_Battery_Warning", "Expires:              WARNING: UNKNOWN EXPIRATION DATE!"},
        {"Controller_Cache_Ups", "enable"},
        {"Controller_Prompt", "KXM59"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the streamed key tells
    // which row failed.
    for (const auto& [key, value] : expected) EXPECT_EQ(c.Get(key), value) << key;
    EXPECT_EQ(list(c, "Controller_Scsi_Target"), "0,1,2,3");
    EXPECT_EQ(list(c, "Controller_Pref_Target"), "1,3");
    EXPECT_EQ(list(c, "Controller_Scsi_Target2"), "4,5");
    EXPECT_EQ(list(c, "Controller_Host_Functionality2"), "A,B,C");
    // Only the reply of "this" has been parsed, yet the count is 2: it follows from the reply's
    // dual-redundancy lines, not from the number of replies read.
    EXPECT_EQ(parser.Model().controllerCount, 2);
}

// A second parser gives the CR LF reply a model of its own, so the comparison is between two
// separate results and cannot turn into one record compared with itself.
TEST_F(Parser, CrLfLineEndsParseLikeLineFeeds) {
    kxm59::CCliReplyParser other(kxm59::kxm59Layouts());
    const CControllerRecord& a = parse(kDualThis);
    const CControllerRecord& b = other.ParseShowController("this", crlf(kDualThis));
    // Compares the whole records, so it also covers fields that the section test does not list.
    EXPECT_TRUE(a == b);
}

TEST_F(Parser, TwelveEmptyLinesEndTheReply) {
    // Six CR LF pairs are twelve empty lines; five are eleven and are passed over.
    for (int pairs : {5, 6}) {
        std::string reply = crlf(lf({"Controller:", "        KXM59 ZG1 Software V59Z-0, Hardware E05"}));
        // Puts the gap between the identity line and the NODE_ID line, which makes NODE_ID the
        // probe: it is found only if the parser is still reading after the gap.
        for (int i = 0; i < pairs; ++i) reply += "\r\n";
        reply += "        NODE_ID          = NODEX\r\n";
        // Both passes use the same parser, and the one with five pairs comes first and stores
        // "NODEX". The empty value expected with six pairs therefore also shows that a new parse
        // drops the node ID of the previous one.
        EXPECT_EQ(parse(reply).Get("Controller_NODE_ID"), pairs == 5 ? "NODEX" : "") << pairs;
    }
}

TEST_F(Parser, ASingleControllerMarksTheOtherBadUntilTheOtherIsParsed) {
    const std::string single = lf({"Controller:", "        KXM59 ZG1 Software V59Z-0, Hardware E05",
                                   "        NODE_ID          = N", "        ALLOCATION_CLASS = 0",
                                   "        SCSI_VERSION     = SCSI-3", "        Not configured for dual-redundancy",
                                   "        Device Port SCSI address 7", "Host PORT_2:", "        Time: ignored here"});
    // These checks come before the other side is parsed below, while the model still knows a
    // single controller.
    const CControllerRecord& self = parse(single);
    EXPECT_EQ(parser.Model().controllerCount, 1);
    EXPECT_EQ(self.Get("Controller_Redundancy"), "single");
    EXPECT_EQ(self.Get("Controller_Scsi_Id"), "7");
    // The reply ends in the second port's section: no mirrored cache.
    EXPECT_EQ(self.Get("Controller_Mirror_Cache"), "disable");
    // The other controller's record can be reached even though the count is 1; its status, not a
    // null pointer, says that it is absent.
    EXPECT_EQ(parser.Model().OtherController()->Get("Controller_Status"), "bad");
    // The reply is empty, so nothing in it can supply the two values checked next: the status
    // turns good through the parse call itself, and the object name comes from the side argument.
    parse("", "other");
    EXPECT_EQ(parser.Model().OtherController()->Get("Controller_Status"), "good");
    EXPECT_EQ(parser.Model().OtherController()->Get("Controller_Object"), "other");
}

// Families by the name of the identity line and the form of the address line. A dual pair's
// identity lines end only at a "Device Port SCSI" line; a single controller's at any "SCSI".
TEST_F(Parser, FamilyFollowsTheNameAndTheAddressLine) {
    // The first three members are put into the reply, the last two are what the record must hold
    // afterwards. An empty expected string means that the field was never filled.
    struct Case {
        const char* name;
        const char* redundancy;
        const char* address;
        const char* family;
        const char* id;
    } cases[] = {
        {"KXM59", "Configured for dual-redundancy with Z", "Device Port SCSI address 6", "59", "6"},
        {"PM9171", "Configured for dual-redundancy with Z", "Device Port SCSI address 6", "59", "6"},
        {"KXM48", "Configured for dual-redundancy with Z", "Device Port SCSI address 5", "48", "5"},
        {"KXM59", "Not configured for dual-redundancy", "SCSI address 4", "26", "4"},
        {"KXM26", "Not configured for dual-redundancy", "SCSI address 3", "26", "3"},
        // A pair that names no "Device Port" never reaches its address.
        {"KXM26", "Configured for dual-redundancy with Z", "SCSI address 3", "", ""},
    };
    // All cases run through one parser, and the last one expects empty fields after the earlier
    // ones have filled them. It passes only if each parse starts from a cleared record.
    for (const Case& c : cases) {
        // The c_str() pointers belong to temporary strings that live until the end of this
        // statement, and lf() has copied them by then. Moving the list into a variable of its own
        // would leave the pointers dangling.
        const std::string reply = lf({"Controller:", ("        " + std::string(c.name) + " ZG1 Software V1, Hardware E1").c_str(),
                                      "        NODE_ID          = N", "        ALLOCATION_CLASS = 0",
                                      "        SCSI_VERSION     = SCSI-2", ("        " + std::string(c.redundancy)).c_str(),
                                      ("        " + std::string(c.address)).c_str()});
        const CControllerRecord& r = parse(reply);
        // The fourth case shows that the name does not decide alone: KXM59 as a single controller
        // with a plain "SCSI address" line is family 26, while the same name with "Device Port
        // SCSI" in a dual pair is 59.
        EXPECT_EQ(r.Get("Controller_Family"), c.family) << c.name << " / " << c.address;
        EXPECT_EQ(r.Get("Controller_Scsi_Id"), c.id) << c.name;
    }
}

TEST_F(Parser, HostPortIdListsAndPreferredIds) {
    // The return type is spelled out because a lambda would otherwise return a copy of the record.
    // Each block below reads its record before the next one parses again. The lines are added
    // without the indentation of a real reply, so they must be recognised by their text alone.
    auto port1 = [&](std::initializer_list<const char*> lines) -> const CControllerRecord& {
        std::string reply = lf({"Controller:", "        KXM59 ZG1 Software V59Z-0, Hardware E05", "Host PORT_1:"});
        for (const char* l : lines) reply += std::string(l) + "\n";
        return parse(reply);
    };
    {
        const CControllerRecord& r = port1({"SCSI target(s) (0, 1, 4, 5), Preferred target(s) (4, 5)"});
        // One line feeds two lists: the first parentheses give the four targets, the second the
        // two preferred ones. IDs 4 and 5 belong to both.
        EXPECT_EQ(r.Get("Controller_Scsi_Target_Num"), "4");
        EXPECT_EQ(list(r, "Controller_Scsi_Target"), "0,1,4,5");
        EXPECT_EQ(r.Get("Controller_Pref_Target_Num"), "2");
        EXPECT_EQ(list(r, "Controller_Pref_Target"), "4,5");
    }
    {
        const CControllerRecord& r = port1({"SCSI target(s) (0, 1), No preferred targets"});
        // "No preferred targets" stores the count "0", which differs from the empty string of a
        // field that was never set.
        EXPECT_EQ(r.Get("Controller_Pref_Target_Num"), "0");
    }
    {
        // A later line of the section that holds "referred" replaces the preferred list.
        const CControllerRecord& r = port1({"SCSI target(s) (0, 1, 2), Preferred target(s) (0)", "Preferred target(s) (1, 2)"});
        // The first line leaves "0" in the list. The expected "1,2", not "0,1,2", shows that the
        // second line starts the list afresh instead of adding to it.
        EXPECT_EQ(list(r, "Controller_Pref_Target"), "1,2");
    }
    {
        // Sixteen IDs fit; a seventeenth in the same parentheses is ignored.
        const CControllerRecord& r =
            port1({"SCSI target(s) (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)"});
        // The line names seventeen IDs, 0 to 16. The count is 16 because the list stops there, not
        // because the last ID happens to be 16: the list below ends at 15.
        EXPECT_EQ(r.Get("Controller_Scsi_Target_Num"), "16");
        EXPECT_EQ(list(r, "Controller_Scsi_Target"), "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
    }
}

TEST_F(Parser, AnIdentityLineThatDoesNotScanEndsTheParseWithABox) {
    kxtest::TestUser user;
    platform::ui::Transcript::clear();
    std::vector<std::string> warnings;
    // The handler writes into a vector local to this test, while the parser belongs to the fixture
    // and outlives it. Nothing may parse with this handler once the test body has ended.
    parser.SetWarningHandler([&](const std::string& text) { warnings.push_back(text); });
    // The second line names the controller but has no serial number or software version, so it
    // cannot be read as an identity line. One field stands before it and one after it, to show
    // where parsing stops.
    const CControllerRecord& r = parse(lf({"Controller:", "        NODE_ID          = EARLY",
                                           "        KXM59 Hardware", "        ALLOCATION_CLASS = 3"}));
    // Comparing the whole vector also demands that the warning is given exactly once.
    EXPECT_EQ(warnings, std::vector<std::string>{"Invalid fields in Controller CLI Info"});
    // What was read before the bad line stays in the record; ALLOCATION_CLASS after it is not
    // reached.
    EXPECT_EQ(r.Get("Controller_NODE_ID"), "EARLY");
    EXPECT_EQ(r.Get("Controller_ALLOCATION_CLASS"), "");
}

// ------------------------------------------------------------------------- devices

TEST_F(Parser, DeviceLines) {
    const std::string reply = lf({
        "Name          Type          Port Targ  Lun                 Used by",
        "DISK10000     disk          1    0     0                   S1",
        "         D7",
        "         ORVANE   BF01863644      3B05",
        "         Switches:",
        "           TRANSPORTABLE",
        "           TRANSFER_RATE_REQUESTED = ASYNCHRONOUS (asynchronous)",
        "           REMOTE",
        "         Size: 35556389 blocks",
        "logdisk20000  disk          2    0     0",
        "disk rests on a disk and names no other kind",
        "CMDLUN        passthrough BLN-disk 1  5  0",
        "DISK30000     disk          3    0     0",
        "         Misconfigured device: the device was moved",
    });
    const auto& d = parser.ParseShowDevice(reply);
    // Three devices come out: DISK10000, CMDLUN and DISK30000. The heading, the logdisk20000 line
    // and the sentence that starts with "disk" must not become devices. ASSERT stops the test here
    // if the count is wrong, as the lines below index up to d[2].
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].Get("Device_Name_Start"), "DISK10000");
    // S1 stands on the device's own line and D7 alone on the line below; both count as users.
    EXPECT_EQ(d[0].Get("Device_UsedBy_Num"), "2");
    EXPECT_EQ(list(d[0], "Device_UsedBy"), "S1,D7");
    EXPECT_EQ(d[0].Get("Device_Information"), "ORVANE   BF01863644      3B05");
    EXPECT_EQ(d[0].Get("Device_Transportable"), "enable");
    EXPECT_EQ(d[0].Get("Device_Transfer"), "asynchronous");
    EXPECT_EQ(d[0].Get("Device_Local_Remote"), "REMOTE");
    EXPECT_EQ(d[0].Get("Device_Size"), "35556389");
    // The type column says "passthrough"; the BLN in "BLN-disk" is what decides the type.
    EXPECT_EQ(d[1].Get("Device_Type"), "BLN");
    EXPECT_EQ(d[2].Get("Device_Status"), "bad");
    // The same field holds the identification line of a healthy device, as in d[0], and the full
    // misconfiguration message of a bad one. Read the status before using it.
    EXPECT_EQ(d[2].Get("Device_Information"), "Misconfigured device: the device was moved");
}

TEST_F(Parser, PartitionLinesOfADevice) {
    const std::string reply = lf({
        "DISK10000     disk          1    0     0                   D1",
        "         D10",
        "         Switches:",
        "           LOCAL",
        "         Size: 35556389 blocks",
        "         Partitions:",
        "            1      1000000 (    512.00 MB)            0     D10",
        "            2      2000000 (   1024.00 MB)      1000000     D1",
        "            3      3000000 (   1536.00 MB)      3000000",
        "                  29556389 (  15132.87 MB)      6000000     free",
    });
    const auto& d = parser.ParseShowDevice(reply);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].Get("Device_Local_Remote"), "LOCAL");
    // D1 and D10 come from the device's own lines. The partition table adds "unassigned" for
    // partition 3, which names no user, and "free" for the last row, which has no partition
    // number.
    EXPECT_EQ(list(d[0], "Device_UsedBy"), "D1,D10,unassigned,free");
    // D1 stands first in the list and its name is part of D10: a line is matched by whole
    // words, so D10's line fills D10's entry only.
    EXPECT_EQ(list(d[0], "Device_Partition_Num"), "2,1,3,");
    // Same order as the used-by list: D1's 2000000 blocks come first although its row is second in
    // the table.
    EXPECT_EQ(list(d[0], "Device_Partition_Size"), "2000000,1000000,3000000,29556389");
    // The two users named above the table have grown to four with the unassigned and free entries.
    EXPECT_EQ(d[0].Get("Device_UsedBy_Num"), "4");
}

// ------------------------------------------------------------------------- storage sets

TEST_F(Parser, StorageSetsWithStripedMirrorsAndDisasterTolerance) {
    // Three sets that build on each other: a mirror set, a stripeset that has this mirror set as a
    // member, and a spareset without a user. Lines that hold only a disk name add a member to the
    // set above them.
    const std::string reply = lf({
        "Name          Storageset                     Uses             Used by",
        "MIRR_0        mirrorset                      DISK10000        S0",
        "                                             DISK20000",
        "        Switches:",
        "          POLICY (for replacement) = BEST_PERFORMANCE",
        "          COPY (priority) = NORMAL",
        "          READ_SOURCE = LEAST_BUSY",
        "          MEMBERSHIP = 2, 2 members present",
        "          DT_SUPPORT",
        "        State:",
        "          NORMAL",
        "          DISK10000 (member  0) is NORMAL",
        "          DISK20000 (member  1)",
        "        Size:             35556389 blocks",
        "S0            stripeset                      MIRR_0           D0",
        "                                             DISK30000",
        "        Switches:",
        "          CHUNKSIZE = 256 blocks",
        "          NODT_SUPPORT",
        "        State:",
        "          REDUCED",
        "SPARESET      spareset                       DISK40100",
    });
    const auto& s = parser.ParseShowStorage(reply);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].Get("Set_Type"), "mirrorset");
    EXPECT_EQ(s[0].Get("Set_Support"), "DT_SUPPORT");
    // The words in parentheses before the equals sign, "(for replacement)" here and "(priority)"
    // below, are not part of the value.
    EXPECT_EQ(s[0].Get("Set_Policy"), "BEST_PERFORMANCE");
    EXPECT_EQ(s[0].Get("Set_Copy"), "NORMAL");
    EXPECT_EQ(s[0].Get("Set_ReadSource"), "LEAST_BUSY");
    EXPECT_EQ(s[0].Get("Set_Members_Present"), "2");
    EXPECT_EQ(s[0].Get("Set_State"), "NORMAL");
    // The line of DISK20000 has no "is" and no state. It still gets an entry, an empty one, so
    // that states and members stay in step; the trailing comma stands for it.
    EXPECT_EQ(list(s[0], "Set_Member_State"), "NORMAL,");
    EXPECT_EQ(s[0].Get("Set_Size"), "35556389");
    // A stripeset over a mirror set is RAID 0+1.
    EXPECT_EQ(s[1].Get("Set_Type"), "raid10");
    EXPECT_EQ(s[1].Get("Set_Support"), "NODT_SUPPORT");
    EXPECT_EQ(s[1].Get("Set_Chunksize"), "256");
    // One mirror set among the members is enough for "raid10" above: DISK30000 is a plain disk.
    EXPECT_EQ(list(s[1], "Set_Member"), "MIRR_0,DISK30000");
    EXPECT_EQ(s[2].Get("Set_Type"), "spareset");
    // A set with no user owns no used-by entries.
    EXPECT_EQ(s[2].ListLength("Set_UsedBy"), 0u);
}

// ------------------------------------------------------------------------- units

TEST_F(Parser, UnitsOfFamily59NeedTheirLunIdLine) {
    // The controller must be parsed before the units: its family decides how the unit lines are
    // read, and this reply makes it 59.
    parse(kDualThis);
    const std::string reply = lf({
        "    LUN                                      Uses             Used by",
        "  D0                                         S0",
        "        LUN ID: 6000-1FE1-0000-0D00",
        "        Switches:",
        "          RUN                    NOWRITE_PROTECT        READ_CACHE",
        "          READAHEAD_CACHE        NOWRITEBACK_CACHE",
        "          MAXIMUM_CACHED_TRANSFER_SIZE = 32",
        "          Access path = 3",
        "          ERROR_MODE = FAILSAFE",
        "        State:",
        "          ONLINE to the other controller",
        "          PREFERRED_PATH = OTHER_CONTROLLER",
        "        Size:             71112778 blocks",
        "        Geometry (C/H/S): ( 14000 / 20 / 254 )",
        "  D101                                       DISK50100        (partition)",
        "        LUN ID: NOT YET KNOWN",
        "        Switches:",
        "          NORUN                  WRITE_PROTECT          NOREAD_CACHE",
        "        State:",
        "          AVAILABLE",
        "        Geometry (C/H/S): ( NOT YET KNOWN )",
        "  D5                                         S9",
        "        Switches:",
    });
    const auto& u = parser.ParseShowUnit(reply);
    // The reply names three units, but D5 has no "LUN ID:" line before its switches and is left
    // out.
    ASSERT_EQ(u.size(), 2u);
    // A switch with the prefix NO is held as "disable" and one without it as "enable":
    // NOWRITE_PROTECT gives "disable", RUN gives "enable". "ONLINE to the other controller" is
    // reduced to "online". The key "Error_Mode" has no "Unit_" in front, unlike the others.
    const std::vector<std::pair<const char*, const char*>> d0 = {
        {"Unit_Name_Start", "D0"},      {"Unit_UsedBy", "S0"},
        {"Unit_Partition", "disable"},  {"Unit_Lun_ID", "6000-1FE1-0000-0D00"},
        {"Unit_Run_State", "enable"},   {"Unit_Write_Protect", "disable"},
        {"Unit_Read_Cache", "enable"},  {"Unit_Readahead_Cache", "enable"},
        {"Unit_Writeback_Cache", "disable"}, {"Unit_Cache_Transfer", "32"},
        {"Unit_Access_Id", "3"},        {"Error_Mode", "failsafe"},
        {"Unit_State", "online"},       {"Unit_Preferred_Path", "other"},
        {"Unit_Size", "71112778"},      {"Unit_Num_Cyl", "14000"},
        {"Unit_Num_Heads", "20"},       {"Unit_Num_Sectors_Track", "254"},
    };
    for (const auto& [key, value] : d0) EXPECT_EQ(u[0].Get(key), value) << key;
    // D101 sits on a partition of DISK50100; the word "(partition)" after the container's name
    // sets this flag, and D0 without it has "disable".
    EXPECT_EQ(u[1].Get("Unit_Partition"), "enable");
    EXPECT_EQ(u[1].Get("Unit_Lun_ID"), "NOT YET KNOWN");
    // The WRITE_PROTECT line is read only when the next line of the switches arrives.
    EXPECT_EQ(u[1].Get("Unit_Run_State"), "");
    EXPECT_EQ(u[1].Get("Unit_State"), "available");
    // An unknown geometry is stored as this text, so code that turns the field into a number must
    // expect words as well.
    EXPECT_EQ(u[1].Get("Unit_Num_Heads"), "NOT YET KNOWN");
}

TEST_F(Parser, UnitsOfOtherFamiliesStartAtTheirSwitches) {
    parse(lf({"Controller:", "        KXM26 ZG1 Software V26, Hardware E1", "        NODE_ID          = N",
              "        ALLOCATION_CLASS = 0", "        Not configured for dual-redundancy", "        SCSI address 7"}));
    // Precondition of the whole test: with another family the unit lines would be read by other
    // rules, and the failures below would say nothing about the cause.
    ASSERT_EQ(parser.Model().ThisController()->Get("Controller_Family"), "26");
    const std::string reply = lf({
        "    LUN                                      Uses",
        "  D0                                         DISK10000",
        "        Switches:",
        "          RUN                    NOWRITE_PROTECT        READ_CACHE",
        "          READAHEAD_CACHE        WRITEBACK_CACHE",
        "        State: ONLINE to this controller",
        "          PREFERRED_PATH = THIS_CONTROLLER",
        "  D1                                         DISK20000",
        "        State: AVAILABLE",
    });
    const auto& u = parser.ParseShowUnit(reply);
    // Neither unit has a "LUN ID:" line, which would have left both out in family 59.
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].Get("Unit_UsedBy"), "DISK10000");
    EXPECT_EQ(u[0].Get("Unit_Writeback_Cache"), "enable");
    EXPECT_EQ(u[0].Get("Unit_Run_State"), "enable");
    EXPECT_EQ(u[0].Get("Unit_State"), "online");
    // Only the state line itself is read: the state ends with it.
    EXPECT_EQ(u[0].Get("Unit_Preferred_Path"), "");
    // D1 goes from its name line straight to its state, without any switches, and is still listed
    // with both name and state.
    EXPECT_EQ(u[1].Get("Unit_Name_Start"), "D1");
    EXPECT_EQ(u[1].Get("Unit_State"), "available");
}

}  // namespace
