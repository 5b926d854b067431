// The older generation's reply parser on replies of its three families: the controller's
// redundancy, address and host-port lines, the units' plain and LUN-ID forms, and names that
// hold other names (D1 in D10, DISK100 in DISK1000).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/kxb59/kxb59_frame.h"
#include "window/classic/classic_parser.h"
#include "window/classic/classic_tables.h"

namespace {

using kxwin::CControllerRecord;

// Feeds hand-written controller replies to the classic parser and compares single fields of the
// records that come back. Each test joins its lines with reply(), passes the text to a ParseShow
// method, and reads the result from the returned record or from parser.Model(). One parser serves
// a whole test, so its model carries over from one table case to the next, and the order of calls
// matters: a parse of one controller can write into the other's record, and the units are read
// after the controller they belong to. reply() ends the text with a prompt that has no line end,
// as the last thing the parser sees.
std::string reply(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text + "KXB37> ";
}

// Gives each test a fresh parser over the classic layouts and fails a test during which a missing
// field was noted, even if its own comparisons passed.
class ClassicParser : public ::testing::Test {
protected:
    // The list is reached through a static call and so outlives the fixture; clearing it keeps one
    // test's entries from failing the next. front() is evaluated only when the expectation fails,
    // that is, when the list holds an entry.
    void TearDown() override {
        EXPECT_TRUE(kxtest::MissingFields::seen().empty()) << kxtest::MissingFields::seen().front();
        kxtest::MissingFields::seen().clear();
    }
    // Declared before the parser, so it is constructed first and destroyed last, and is in place
    // for the parser's whole life.
    kxtest::MissingFields missing;
    classic::CCliReplyParser parser{classic::classicLayouts()};
};

// The model name on the identity line decides the family: KXB37 gives "26", KXM48 "48" and KXB59
// "59". The address is found both as "SCSI address 7" and as "Device Port SCSI address 6".
TEST_F(ClassicParser, ControllerRepliesOfEachForm) {
    const std::string identity = "        KXB37 ZG71200012 Software V37B-2, Hardware A03";
    const struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Counts the configured controllers, not the answering ones: a partner that does not
        // respond still makes 2.
        int count;
        const char* family;
        const char* scsiId;
        const char* redundancy;
        // A healthy pair's remark stays with this side and gains ". " at its end. When the partner
        // is not responding, the remark goes to the other record without that ending, and this
        // side is left with the bare ". ".
        const char* string;
        const char* otherStatus;
        const char* otherString;
    } cases[] = {
        {"single controller",
         {"Controller:", identity, "        Not configured for dual-redundancy", "        SCSI address 7",
          "        Time: NOT SET"},
         1, "26", "7", "single", "", "good", ""},
        {"failed partner",
         {"Controller:", identity, "        Configured for dual-redundancy with ZG71200019",
          "            In dual-redundant configuration -- other controller not responding",
          "        SCSI address 7"},
         2, "26", "7", "dual", ". ", "bad", "In dual-redundant configuration -- other controller not responding"},
        {"family 48",
         {"Controller:", "        KXM48 ZG60100001 Software V48A-0, Hardware B01",
          "        Configured for dual-redundancy with ZG60100002", "            In dual-redundant configuration",
          "        Device Port SCSI address 6"},
         2, "48", "6", "dual", "In dual-redundant configuration. ", "good", ""},
        // A family "59" controller's header zone starts after its fifth line.
        {"family 59",
         {"Controller:", "        KXB59 ZG80300411 Software V57B-0, Hardware E03", "        SCSI_VERSION     = SCSI-3",
          "        NODE_ID          = 5000-1FE1-0000-0B00", "        ALLOCATION_CLASS = 1",
          "        Configured for dual-redundancy with ZG80300408", "            In dual-redundant configuration",
          "        Device Port SCSI address 7"},
         2, "59", "7", "dual", "In dual-redundant configuration. ", "good", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling through the kxwin base type makes the expected values depend on real overrides;
        // a method that merely hid the base one would not be reached here.
        kxwin::CCliReplyParser& p = parser;
        // Resets the other side before this side is parsed. Without it the "bad" that the failed
        // partner case writes would still stand in the family 48 case, which expects "good". Done
        // after the parse of "this", it would wipe the remarks under test.
        p.ParseShowController("other", "");
        const CControllerRecord& self = p.ParseShowController("this", reply(c.lines));
        const CControllerRecord& other = *p.Model().OtherController();
        EXPECT_EQ(p.Model().controllerCount, c.count);
        EXPECT_EQ(self.Get("Controller_Family"), c.family);
        EXPECT_EQ(self.Get("Controller_Scsi_Id"), c.scsiId);
        EXPECT_EQ(self.Get("Controller_Redundancy"), c.redundancy);
        EXPECT_EQ(self.Get("Controller_String"), c.string);
        EXPECT_EQ(other.Get("Controller_Status"), c.otherStatus);
        EXPECT_EQ(other.Get("Controller_String"), c.otherString);
    }
    // Reads what the last case left in the model, so the family 59 case, the one with an
    // ALLOCATION_CLASS line, has to stay last in the table.
    EXPECT_EQ(parser.Model().ThisController()->Get("Controller_Allocation_Class"), "1");
}

// "host port_1:" names a header only with "Host PORT" in it; otherwise it is a line of the
// section it stands in. A reply ending inside "Host PORT_1:" leaves the mirrored cache
// disabled.
TEST_F(ClassicParser, HostPortHeadersNeedTheirCapitals) {
    // Ends inside the "Host port:" section, so the header under test is met while that section is
    // still open.
    const std::vector<std::string> head = {"Controller:", "        KXB37 ZG71200012 Software V37B-2, Hardware A03",
                                           "        Not configured for dual-redundancy", "        SCSI address 7",
                                           "Host port:", "        SCSI target(s) (0, 1, 2), Preferred target(s) (0)"};
    // With the lower-case header the PORT_1_PROFILE line falls into the plain host-port section
    // and is not taken, so the profile stays empty; with the capitals the same line gives "PLDA".
    const struct Case {
        const char* header;
        const char* profile;
        const char* mirrorCache;
    } cases[] = {{"host port_1:", "", ""}, {"Host PORT_1:", "PLDA", "disable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::vector<std::string> lines = head;
        lines.push_back(c.header);
        lines.push_back("        PORT_1_PROFILE   = PLDA");
        lines.push_back("        PORT_1_TOPOLOGY  = LOOP_SOFT");
        const CControllerRecord& self = parser.ParseShowController("this", reply(lines));
        EXPECT_EQ(self.Get("Controller_Port_1_Profile"), c.profile);
        EXPECT_EQ(self.Get("Controller_Port_1_Topology"), "");  // no "(": not taken on port 1
        EXPECT_EQ(self.Get("Controller_Mirror_Cache"), c.mirrorCache);
        // The target lists must come out the same in both cases: a header that is not recognised
        // may not disturb what its section has already given.
        EXPECT_EQ(self.List("Controller_Scsi_Target"), (std::vector<std::string>{"0", "1", "2"}));
        EXPECT_EQ(self.List("Controller_Pref_Target"), (std::vector<std::string>{"0"}));
    }
}

// A line that lacks the "=" or the "(" its value is read after leaves what an earlier line
// gave; the cache's and battery's words are cleaned.
TEST_F(ClassicParser, ALineWithoutItsMarksLeavesTheValue) {
    const std::vector<std::string> identity = {"Controller:", "        KXB37 ZG71200012 Software V37B-2, Hardware A03"};
    const std::vector<std::string> address = {"        Not configured for dual-redundancy", "        SCSI address 7"};
    // Most cases give a well-formed line and then a defective one for the same field, and expect
    // the first value. The rate is read up to its "M", so "20MHZ" gives "20" and "ASYNCHRONOUS",
    // which has no "M", changes nothing. A topology is the word between "=" and "(", so "= FABRIC
    // (fabric up)" gives "FABRIC", and a line lacking either mark is passed over. With no earlier
    // line to fall back on, the field is empty.
    const struct Case {
        const char* name;
        std::vector<std::string> before;  // lines of the identity zone
        std::vector<std::string> after;   // lines after the address line
        const char* key;
        const char* value;
    } cases[] = {
        {"NODE_ID", {"        NODE_ID          = 5000-1FE1", "        NODE_ID 1234"}, {}, "Controller_Node_ID",
         "5000-1FE1"},
        {"ALLOCATION_CLASS", {"        ALLOCATION_CLASS = 1", "        ALLOCATION_CLASS 2"}, {},
         "Controller_Allocation_Class", "1"},
        {"SCSI_VERSION", {"        SCSI_VERSION = SCSI-3", "        SCSI_VERSION SCSI-2"}, {},
         "Controller_Scsi_Version", "SCSI-3"},
        {"transfer rate without M",
         {},
         {"Host port:", "        TRANSFER_RATE_REQUESTED = 20MHZ", "        TRANSFER_RATE_REQUESTED = ASYNCHRONOUS"},
         "Controller_Transfer_Rate", "20"},
        {"preferred line without brackets",
         {},
         {"Host port:", "        SCSI target(s) (0, 1, 2), Preferred target(s) (0, 1)",
          "        Preferred 2"},
         "Controller_Pref_Target_Num", "2"},
        {"port 2 topology without bracket",
         {},
         {"Host PORT_2:", "        PORT_2_TOPOLOGY  = LOOP_HARD"},
         "Controller_Port_2_Topology", ""},
        {"port 2 topology without equals",
         {},
         {"Host PORT_2:", "        PORT_2_TOPOLOGY  = FABRIC (fabric up)", "        PORT_2_TOPOLOGY LOOP"},
         "Controller_Port_2_Topology", "FABRIC"},
        {"port 1 topology without bracket",
         {},
         {"Host PORT_1:", "        PORT_1_TOPOLOGY  = FABRIC (fabric up)", "        PORT_1_TOPOLOGY  = LOOP_HARD"},
         "Controller_Port_1_Topology", "FABRIC"},
        {"cache state", {}, {"Cache:", "        Cache is GOOD,"}, "Controller_Cache_State", "GOOD"},
        {"cache battery", {}, {"Cache:", "        Battery is GOOD,"}, "Controller_Cache_Battery", "GOOD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The address line separates the two groups: lines in `before` are read as part of the
        // identity zone, lines in `after` as part of the sections that follow. A new case must put
        // its lines on the side where the parser looks for that field.
        std::vector<std::string> lines = identity;
        lines.insert(lines.end(), c.before.begin(), c.before.end());
        lines.insert(lines.end(), address.begin(), address.end());
        lines.insert(lines.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(parser.ParseShowController("this", reply(lines)).Get(c.key), c.value);
    }
    // The same rule for a unit: the second MAXIMUM_CACHED_TRANSFER_SIZE line has no "=", so the 32
    // from the line above it remains.
    const auto& units = parser.ParseShowUnit(reply({"    LUN                                      Uses",
                                                    "  D100                                     R1",
                                                    "        Switches:",
                                                    "          RUN                    NOWRITE_PROTECT        READ_CACHE",
                                                    "          MAXIMUM_CACHED_TRANSFER_SIZE = 32",
                                                    "          MAXIMUM_CACHED_TRANSFER_SIZE",
                                                    "        State:",
                                                    "          ONLINE to this controller"}));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].Get("Unit_Cache_Transfer"), "32");
}

// The remarks a parse of this side wrote into the other side's record stay there when this
// side is parsed again; only a parse of the other side replaces them.
TEST_F(ClassicParser, TheOtherSidesRecordKeepsItsRemarks) {
    // The two replies differ only in the remark after "In dual-redundant configuration", so any
    // change in the other record comes from that remark.
    const std::string failed = reply({"Controller:", "        KXB37 ZG71200012 Software V37B-2, Hardware A03",
                                      "        Configured for dual-redundancy with ZG71200019",
                                      "            In dual-redundant configuration -- other controller not responding",
                                      "        SCSI address 7"});
    const std::string healthy = reply({"Controller:", "        KXB37 ZG71200012 Software V37B-2, Hardware A03",
                                       "        Configured for dual-redundancy with ZG71200019",
                                       "            In dual-redundant configuration", "        SCSI address 7"});
    parser.ParseShowController("other", "");
    parser.ParseShowController("this", failed);
    // This healthy reply does not undo the "bad" written by the one before. A caller that wants
    // the partner's current status has to parse the partner again.
    parser.ParseShowController("this", healthy);
    const CControllerRecord& other = *parser.Model().OtherController();
    EXPECT_EQ(other.Get("Controller_Status"), "bad");
    EXPECT_EQ(other.Get("Controller_String"), "In dual-redundant configuration -- other controller not responding");
    // An empty reply is enough to replace the record and bring the status back to "good".
    parser.ParseShowController("other", "");
    EXPECT_EQ(parser.Model().OtherController()->Get("Controller_Status"), "good");
}

// Switch words turn into settings: RUN gives "enable", the NO prefix in NOWRITE_PROTECT gives
// "disable", and NOPREFERRED_PATH gives "none". The plain form has neither a LUN ID nor a
// read-ahead switch, and both fields then stay empty instead of taking a default.
TEST_F(ClassicParser, UnitsInThePlainAndTheLunIdForm) {
    const struct Case {
        const char* identity;
        std::vector<std::string> units;
        const char* lunId;
        const char* readahead;
        const char* size;
    } cases[] = {
        {"        KXB37 ZG71200012 Software V37B-2, Hardware A03",
         {"    LUN                                      Uses", "  D100                                     R1",
          "        Switches:", "          RUN                    NOWRITE_PROTECT        READ_CACHE",
          "          WRITEBACK_CACHE", "          MAXIMUM_CACHED_TRANSFER_SIZE = 32", "        State:",
          "          ONLINE to this controller", "          NOPREFERRED_PATH", "        Size:             8377528 blocks"},
         "", "", "8377528"},
        {"        KXB59 ZG80300411 Software V57B-0, Hardware E03",
         {"    LUN                                      Uses             Used by",
          "  D100                                     R1", "        LUN ID: 6000-1FE1-0000-0B00-0009",
          "        Switches:", "          RUN                    NOWRITE_PROTECT        READ_CACHE",
          "          NOREADAHEAD_CACHE      WRITEBACK_CACHE", "          MAXIMUM_CACHED_TRANSFER_SIZE = 32",
          "        State:", "          ONLINE to this controller", "          NOPREFERRED_PATH",
          "        Size:             8377528 blocks", "        Geometry (C/H/S): ( 1649 / 20 / 254 )"},
         "6000-1FE1-0000-0B00-0009", "disable", "8377528"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        // Puts the matching model into the shared record before the units are read; otherwise the
        // second case would be parsed with the KXB37 of the first still in place.
        parser.ParseShowController("this", reply({"Controller:", c.identity}));
        const auto& units = parser.ParseShowUnit(reply(c.units));
        // Also shows that a parse replaces the unit list: if units piled up, the second case would
        // find two.
        ASSERT_EQ(units.size(), 1u);
        const kxwin::CUnitRecord& u = units[0];
        EXPECT_EQ(u.Get("Unit_Name_Start"), "D100");
        EXPECT_EQ(u.Get("Unit_UsedBy"), "R1");
        EXPECT_EQ(u.Get("Unit_Lun_ID"), c.lunId);
        EXPECT_EQ(u.Get("Unit_Run_State"), "enable");
        EXPECT_EQ(u.Get("Unit_Write_Protect"), "disable");
        EXPECT_EQ(u.Get("Unit_Writeback_Cache"), "enable");
        EXPECT_EQ(u.Get("Unit_Readahead_Cache"), c.readahead);
        EXPECT_EQ(u.Get("Unit_Cache_Transfer"), "32");
        EXPECT_EQ(u.Get("Unit_State"), "online");
        EXPECT_EQ(u.Get("Unit_Preferred_Path"), "none");
        EXPECT_EQ(u.Get("Unit_Size"), c.size);
    }
    // Relies on the KXB59 case being last, since the plain form prints no geometry. The cylinders
    // are the first of the three numbers, 1649 of 1649 / 20 / 254.
    EXPECT_EQ(parser.Model().units[0].Get("Unit_Num_Cyl"), "1649");
}

// A partition line fills the user its words name, a member-state line the member so named.
TEST_F(ClassicParser, NamesThatHoldOtherNames) {
    // The partition lines stand in reverse order, with D10's first. A search for "D1" anywhere in
    // a line would also hit "D10" and give partition 2 to D1; whole names give D1 partition 1 and
    // D10 partition 2.
    const auto& devices = parser.ParseShowDevice(reply({
        "Name          Type          Port Targ  Lun                 Used by",
        "DISK50000     disk             5    0    0                 D1",
        "                                                           D10",
        "         DEC      RZ29B    (C) DEC  0016",
        "         Switches:",
        "           NOTRANSPORTABLE",
        "         Size: 8377528 blocks",
        "        Partitions:",
        "            2         4000000 (   2048.00 MB)      4000000     D10",
        "            1         4000000 (   2048.00 MB)            0     D1",
    }));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].List("Device_UsedBy"), (std::vector<std::string>{"D1", "D10"}));
    // Partition numbers run parallel to Device_UsedBy, entry for entry, and not in the order the
    // lines were printed.
    EXPECT_EQ(devices[0].List("Device_Partition_Num"), (std::vector<std::string>{"1", "2"}));

    // If DISK100 were matched as a mere part of DISK1000, the later COPYING line would overwrite
    // its NORMAL.
    const auto& sets = parser.ParseShowStorage(reply({
        "Name          Storageset                     Uses             Used by",
        "M1            mirrorset                      DISK100          D7",
        "                                             DISK1000",
        "        Switches:",
        "          POLICY (for replacement) = BEST_PERFORMANCE",
        "        State:",
        "          NORMAL",
        "          DISK100 (member  0) is NORMAL",
        "          DISK1000 (member  1) is COPYING",
        "        Size:             8377528 blocks",
    }));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].List("Set_Member"), (std::vector<std::string>{"DISK100", "DISK1000"}));
    EXPECT_EQ(sets[0].List("Set_Member_State"), (std::vector<std::string>{"NORMAL", "COPYING"}));
    // The set's own state is the line directly under "State:"; the member lines that follow must
    // not replace it with COPYING.
    EXPECT_EQ(sets[0].Get("Set_State"), "NORMAL");
}

// The prompt behind the last record of a reply is none of its lines: a spare set printed
// last keeps its own two members, the last device no information line.
TEST_F(ClassicParser, ThePromptIsNoLineOfTheLastRecord) {
    // SPARESET's second member stands on a line with no set name, so a following line can extend
    // the record. The prompt comes right after it and, taken as another such line, would make the
    // count 3.
    const auto& sets = parser.ParseShowStorage(reply({
        "Name          Storageset                     Uses             Used by",
        "R1            raidset                        DISK10100        D1",
        "        Switches:",
        "          POLICY (for replacement) = BEST_PERFORMANCE",
        "SPARESET      spareset                       DISK40100",
        "                                             DISK40200",
    }));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].Get("Set_Member_Num"), "2");
    EXPECT_EQ(sets[1].List("Set_Member"), (std::vector<std::string>{"DISK40100", "DISK40200"}));

    // Here the prompt stands where a device's information line would be, so the field has to be
    // empty and not hold "KXB37>".
    const auto& devices = parser.ParseShowDevice(reply({
        "Name          Type          Port Targ  Lun                 Used by",
        "DISK50000     disk             5    0    0",
    }));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].Get("Device_Information"), "");

    // The controller's reply still names its prompt.
    parser.ParseShowController("this", reply({"Controller:", "        KXB37 ZG71200012 Software V37B-2, Hardware A03"}));
    // The prompt may be dropped for units of a list but not for the controller, whose record keeps
    // it without the "> ".
    EXPECT_EQ(parser.Model().ThisController()->Get("Controller_Prompt"), "KXB37");
}

}  // namespace
