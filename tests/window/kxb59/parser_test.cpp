// The KXB59 reply parser on the emulated KXB59 pair's own replies (kxsim's KXB59 family), and
// on those replies with one line changed for each edge case: the QL fields of both ports,
// the target and preferred lists, a single controller, an identity line that does not scan,
// line ends, scans that do not match, "optical" devices and the unit blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/controller/controller_pair.h"
#include "tests/support/ui_test_user.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "window/kxb59/kxb59_parser.h"
#include "window/kxb59/kxb59_profile.h"

namespace {

using kxwin::CControllerRecord;
namespace keys = kxb59::keys;

std::string list(const kxwin::CFieldRecord& r, const char* key) {
    std::string out;
    for (const std::string& e : r.List(key)) out += (out.empty() ? "" : ",") + e;
    return out;
}

// The text with every CR LF made a line feed.
std::string lf(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The reply with the first line holding `from` cut there and `to` put in place of the rest
// (the line's indent kept).
std::string replaced(const std::string& reply, const std::string& from, const std::string& to) {
    const std::size_t at = reply.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return reply;
    const std::size_t end = reply.find('\r', at);
    return reply.substr(0, at) + to + reply.substr(end);
}

class Kxb59Parser : public ::testing::Test {
protected:
    Kxb59Parser() { kxtest::MissingFields::seen().clear(); }
    ~Kxb59Parser() override { EXPECT_TRUE(kxtest::MissingFields::seen().empty()) << kxtest::MissingFields::seen().front(); }

    // The emulated pair's reply to a command at controller 0.
    std::string reply(const std::string& command) { return pair().execute(0, command).value_or(""); }
    kxsim::ControllerPair& pair() {
        if (!pair_) pair_ = std::make_unique<kxsim::ControllerPair>(subsystem);
        return *pair_;
    }
    const CControllerRecord& parse(const std::string& text, const char* side = "this") {
        return parser.ParseShowController(side, text);
    }

    kxtest::MissingFields missing;
    kxsim::Subsystem subsystem = kxsim::defaultKxb59Subsystem();
    std::unique_ptr<kxsim::ControllerPair> pair_;
    kxb59::CCliReplyParser parser{kxb59::kxb59Layouts()};
};

// A dual pair's reply fills the QL fields of both ports, the unnamed node-name and 4K pairs
// included, and the cluster line fills its own field only.
TEST_F(Kxb59Parser, ADualReplyFillsTheQlFieldsOfBothPorts) {
    const CControllerRecord& r = parse(reply("sho this"));
    const struct {
        std::string_view key;
        const char* value;
    } expected[] = {
        {"Controller_Object", "this"},          {"Controller_Name_Start", "KXB59"},
        {"Controller_Family", "59"},            {"Controller_Serial_Number", "ZG80300411"},
        {"Controller_Firmware", "V57B-0"},      {"Controller_Harware", "E03"},
        {"Controller_SCSI_VERSION", "SCSI-3"},  {"Controller_NODE_ID", "5000-1FE1-0000-0B00"},
        {"Controller_ALLOCATION_CLASS", "1"},   {"Controller_Redundancy", "dual"},
        {"Controller_Cluster", "enable"},       {"Controller_Scsi_Id", "7"},
        {"Controller_Time", "NOT SET"},         {"Controller_Prompt", "KXB59"},
        {keys::kPort1ScsNodeName, "KXBA1"},     {keys::kPort2ScsNodeName, "KXBA2"},
        {"Controller_QL_Node", "4"},            {"Controller_QL_Node2", "6"},
        {"Controller_Max_Nodes", "32"},         {"Controller_Max_Nodes2", "16"},
        {"Controller_System_ID", "2145"},       {"Controller_System_ID2", "2145"},
        {"Controller_Path_A", "enable"},        {"Controller_Path_A2", "enable"},
        {"Controller_Path_B", "enable"},        {"Controller_Path_B2", "disable"},
        {"Controller_BRTP_Allo_Class", "2"},    {"Controller_BRTP_Allo_Class2", "2"},
        {"Controller_QVTP_Allo_Class", "1"},    {"Controller_QVTP_Allo_Class2", "2"},
        {"Controller_Max_Hosts", "16"},         {"Controller_Max_Hosts2", "8"},
        {keys::kPort1Ql4kPacket, "enable"},     {keys::kPort2Ql4kPacket, "disable"},
        {"Controller_Remote_Disk_Copy", "disable"}, {"Controller_Remote_Disk_Copy2", "enable"},
        {"Controller_Scsi_Target_Num", "0"},    {"Controller_Pref_Target_Num2", "0"},
        {"Controller_Transfer_Rate", "20"},     {"Controller_Virtual_Target2", "0"},
        {"Controller_Cache_Size", "128"},       {"Controller_Cache_State", "GOOD"},
        {"Controller_Cache_Timer", "10"},       {"Controller_Mirror_Cache", "enable"},
        {"Controller_Cache_Battery_Charge_Percent", "FULLY CHARGED"},
        {"Controller_Cache_Battery_Expires", "03-FEB-2028"},
        {"Controller_Cache_Ups", "disable"},    {keys::kSpare46, ""},
        {keys::kSpare49, ""},                   {keys::kSpare70, ""},
    };
    for (const auto& e : expected) EXPECT_EQ(r.Get(e.key), e.value) << e.key;
    EXPECT_EQ(parser.Model().controllerCount, 2);
    // The unnamed pairs keep their places and have no name.
    for (int pos : {46, 47, 48, 49, 66, 67, 70}) EXPECT_EQ(r.FieldName(static_cast<std::size_t>(pos - 1)), "") << pos;
    EXPECT_EQ(r.FieldCount(), 82u);

    const CControllerRecord& other = parse(reply("sho other"), "other");
    EXPECT_EQ(other.Get(keys::kPort2ScsNodeName), "KXBB2");
    EXPECT_EQ(other.Get("Controller_QL_Node"), "5");
    EXPECT_EQ(other.Get("Controller_Scsi_Id"), "6");
}

// The host-port lists from a target line, a preferred line and empty parentheses; 17 IDs
// give 16 entries; a target line after host-function lines sets their count back.
TEST_F(Kxb59Parser, TargetAndPreferredLists) {
    const struct Case {
        const char* what;
        std::function<void(kxsim::Subsystem&)> change;
        std::function<std::string(const std::string&)> edit;
        const char* targets;
        const char* targetCount;
        const char* preferred;
        const char* preferredCount;
    } cases[] = {
        {"three IDs and one preferred",
         [](kxsim::Subsystem& s) {
             s.controllers[0].ports[0].targets = {0, 3, 5};
             s.controllers[0].ports[0].preferredTargets = {3};
         },
         nullptr, "0,3,5", "3", "3", "1"},
        {"seventeen IDs",
         [](kxsim::Subsystem& s) {
             for (int t = 0; t < 17; ++t) s.controllers[0].ports[0].targets.push_back(t);
         },
         nullptr, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "16", "", "0"},
        {"empty parentheses", nullptr,
         [](const std::string& r) {
             return replaced(r, "No SCSI targets, No preferred targets", "SCSI target(s) (), Preferred target(s) ()");
         },
         "", "0", "", "0"},
        {"a preferred line of its own", nullptr,
         [](const std::string& r) {
             return replaced(r, "No SCSI targets, No preferred targets", "Preferred target(s) (2, 4)");
         },
         "", "", "2,4", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        subsystem = kxsim::defaultKxb59Subsystem();
        pair_.reset();
        if (c.change) c.change(subsystem);
        std::string text = reply("sho this");
        if (c.edit) text = c.edit(text);
        const CControllerRecord& r = parse(text);
        EXPECT_EQ(list(r, "Controller_Scsi_Target"), c.targets);
        EXPECT_EQ(r.Get("Controller_Scsi_Target_Num"), c.targetCount);
        EXPECT_EQ(list(r, "Controller_Pref_Target"), c.preferred);
        EXPECT_EQ(r.Get("Controller_Pref_Target_Num"), c.preferredCount);
    }
}

// A single controller: count 1, its remarks kept, the other record "bad" until it is parsed.
TEST_F(Kxb59Parser, ASingleControllerCountsOneAndMarksTheOtherBad) {
    subsystem.redundancy = kxsim::Redundancy::Single;
    subsystem.controllers[0].multiCluster = false;
    const CControllerRecord& r = parse(reply("sho this"));
    EXPECT_EQ(parser.Model().controllerCount, 1);
    EXPECT_EQ(r.Get("Controller_Redundancy"), "single");
    EXPECT_EQ(r.Get("Controller_Cluster"), "disable");
    EXPECT_EQ(r.Get("Controller_Scsi_Id"), "7");
    EXPECT_EQ(parser.Model().OtherController()->Get("Controller_Status"), "bad");
    EXPECT_NE(r.Get("Controller_String").find("Not configured for dual-redundancy"), std::string::npos);
    parse(reply("sho other"), "other");
    EXPECT_EQ(parser.Model().OtherController()->Get("Controller_Status"), "good");
}

// An identity line that does not scan shows its warning and ends the parse there.
TEST_F(Kxb59Parser, ABadIdentityLineWarnsAndStops) {
    std::vector<std::string> warnings;
    parser.SetWarningHandler([&](const std::string& text) { warnings.push_back(text); });
    const std::string text = replaced(reply("sho this"), "KXB59 ZG80300411", "KXB59 Hardware");
    const CControllerRecord& r = parse(text);
    EXPECT_EQ(warnings, std::vector<std::string>{"Invalid fields in Controller CLI Info"});
    EXPECT_EQ(r.Get("Controller_NODE_ID"), "");
    EXPECT_EQ(r.Get("Controller_QL_Node"), "");
    EXPECT_EQ(r.Get("Controller_Object"), "this");
}

// Replies with CR LF and with LF line ends give the same model, every reply of a scan.
TEST_F(Kxb59Parser, CrLfAndLfRepliesGiveTheSameModel) {
    kxb59::CCliReplyParser second{kxb59::kxb59Layouts()};
    const struct {
        const char* command;
        std::function<void(kxwin::CCliReplyParser&, const std::string&)> parse;
    } steps[] = {
        {"sho this", [](kxwin::CCliReplyParser& p, const std::string& r) { p.ParseShowController("this", r); }},
        {"sho other", [](kxwin::CCliReplyParser& p, const std::string& r) { p.ParseShowController("other", r); }},
        {"sho device full", [](kxwin::CCliReplyParser& p, const std::string& r) { p.ParseShowDevice(r); }},
        {"sho stor full", [](kxwin::CCliReplyParser& p, const std::string& r) { p.ParseShowStorage(r); }},
        {"sho unit full", [](kxwin::CCliReplyParser& p, const std::string& r) { p.ParseShowUnit(r); }},
    };
    for (const auto& step : steps) {
        const std::string text = reply(step.command);
        ASSERT_NE(text.find('\r'), std::string::npos);
        step.parse(parser, text);
        step.parse(second, lf(text));
    }
    EXPECT_TRUE(parser.Model() == second.Model());
    EXPECT_EQ(parser.Model().units.size(), 3u);
}

// Items whose scan does not match store an empty text, never a word of an earlier line, and
// no kept word is longer than 127 characters.
TEST_F(Kxb59Parser, ScansThatDoNotMatchStoreEmptyTexts) {
    const std::string longName(300, 'N');
    const struct {
        const char* from;
        std::string to;
        std::string_view key;
        std::string value;
    } cases[] = {
        {"System ID 2145", "Old System ID 2145", "Controller_System_ID", ""},
        {"BRTP allocation class 2", "The BRTP allocation class 2", "Controller_BRTP_Allo_Class", ""},
        {"QVTP allocation class 1", "Port QVTP allocation class 1", "Controller_QVTP_Allo_Class", ""},
        {"Cache is GOOD", "Mirror Cache is GOOD", "Controller_Cache_State", ""},
        {"Valid node name: KXBA1 valid node number 4, 32", "Valid node name: " + longName + " valid node number 4, 32",
         keys::kPort1ScsNodeName, std::string(127, 'N')},
        {"Valid node name: KXBA1 valid node number 4, 32", "Valid node name: KXBA1", "Controller_QL_Node", ""},
        {"Brindell LUN is target 0, lun 0", "Its Brindell LUN is target 0, lun 0", "Controller_Virtual_Lun", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const CControllerRecord& r = parse(replaced(reply("sho this"), c.from, c.to));
        EXPECT_EQ(r.Get(c.key), c.value);
    }
}

// "optical" is a device type; the unit blocks with a LUN line and switches give one record
// each, their port access without the blank, their own cached sizes and D4094.
TEST_F(Kxb59Parser, OpticalDevicesAndUnitBlocks) {
    parse(reply("sho this"));
    const auto& devices = parser.ParseShowDevice(reply("sho device full"));
    ASSERT_EQ(devices.size(), 12u);
    EXPECT_EQ(devices.back().Get("Device_Name_Start"), "DISK60100");
    EXPECT_EQ(devices.back().Get("Device_Type"), "optical");

    const auto& units = parser.ParseShowUnit(reply("sho unit full"));
    ASSERT_EQ(units.size(), 3u);
    const struct {
        std::size_t unit;
        std::string_view key;
        const char* value;
    } expected[] = {
        {0, "Unit_Name_Start", "D0"},           {0, "Unit_UsedBy", "S0"},
        {0, "Unit_Cache_Transfer", "32"},       {0, "Unit_Cache_Read_Transfer", "64"},
        {0, "Unit_Cache_Write_Transfer", "128"}, {0, "Unit_Writeback_Cache", "enable"},
        {0, "Port1_Unit_Access", "FULL"},       {0, "Unit_Lun_ID", "6000-1FE1-0000-0B00-0009-8090-0001-0001"},
        {0, "Unit_State", "online"},            {0, "Unit_Num_Cyl", "6997"},
        {1, "Port2_Unit_Access", "READ"},       {1, "Unit_Partition", "enable"},
        {1, "Unit_Partition_Number", "1"},      {1, "Unit_Preferred_Path", "other"},
        {1, "Unit_Access_Id", ""},              {1, "Error_Mode", ""},
        {2, "Unit_Name_Start", "D4094"},        {2, "Unit_UsedBy", "DISK50100"},
        {2, "Unit_Lun_ID", "NOT YET KNOWN"},    {2, "Unit_Size", "8000000"},
    };
    for (const auto& e : expected) EXPECT_EQ(units[e.unit].Get(e.key), e.value) << e.unit << " " << e.key;
}

// A unit block whose switches come before its LUN line still gives one record; a unit of a
// controller of another family is read from its switches too.
TEST_F(Kxb59Parser, UnitStartsWhateverTheOrderAndTheFamily) {
    const std::string block =
        "  D7   S0\n"
        "        Switches:\n"
        "          RUN  NOWRITE_PROTECT  READ_CACHE\n"
        "          READAHEAD_CACHE  WRITEBACK_CACHE\n"
        "          THIS_PORT_1_ACCESS =NONE\n"
        "        LUN ID: 6000-0001\n"
        "        State:\n"
        "          ONLINE to this controller\n"
        "        Geometry (C/H/S): ( 1 / 2 / 3 )\n";
    for (const char* family : {"KXB59", "KXB48"}) {
        SCOPED_TRACE(family);
        parse(replaced(reply("sho this"), "KXB59 ZG80300411", std::string(family) + " ZG80300411 Software V57B-0, Hardware E03"));
        const auto& units = parser.ParseShowUnit(block);
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].Get("Port1_Unit_Access"), "NONE");
        EXPECT_EQ(units[0].Get("Unit_Run_State"), "enable");
        EXPECT_EQ(units[0].Get("Unit_Lun_ID"), family == std::string("KXB59") ? "6000-0001" : "");
        // Another family reads only the "State:" line of the state block.
        EXPECT_EQ(units[0].Get("Unit_State"), family == std::string("KXB59") ? "online" : "");
    }
}

}  // namespace
