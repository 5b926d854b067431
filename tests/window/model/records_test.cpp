// Records carry their fields in the fixed order with the names and defaults the configuration
// file and the other programs rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/kxr59/kxr59_tables.h"
#include "window/model/cli_reply_parser.h"

using namespace kxwin;

namespace {

// Reads names by position, so a comparison against a literal list checks order and length at once.
// A field without a name stays in the result as an empty string and keeps its place.
std::vector<std::string> names(const CFieldRecord& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.FieldCount(); ++i) out.emplace_back(r.FieldName(i));
    return out;
}

// Works by position like names(), so values(r)[i] belongs to names(r)[i]. This also reaches fields
// that have no name.
std::vector<std::string> values(const CFieldRecord& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.FieldCount(); ++i) out.push_back(r.Value(i));
    return out;
}

TEST(Records, FieldNamesInRecordOrder) {
    // The expected controller list is built in three parts: 32 names, 13 unnamed fields, then 20
    // names, 65 in all. The default-value test sizes its vector to the same 65. Spelling counts,
    // since these strings are the lookup keys: "Controller_Harware" is what the identity-line test
    // passes to Get.
    std::vector<std::string> controller = {
        "Controller_Status", "Controller_Object", "Controller_Name_Start", "Controller_Family",
        "Controller_Serial_Number", "Controller_Firmware", "Controller_Release_Version",
        "Controller_Harware", "Controller_Redundancy", "Controller_String", "Controller_Vendor",
        "Controller_Prompt", "Controller_Scsi_Id", "Controller_Time", "Controller_Scsi_Target_Num",
        "Controller_Pref_Target_Num", "Controller_Host_Functionality_Num",
        "Controller_Transfer_Rate", "Controller_Virtual_Target", "Controller_Virtual_Lun",
        "Controller_Cache_Size", "Controller_Cache_Type", "Controller_Cache_Version",
        "Controller_Cache_Data", "Controller_Cache_State", "Controller_Cache_Battery",
        "Controller_Cache_Timer", "Controller_Cache_Policy", "Controller_Cache_Ups",
        "Controller_Mirror_Cache", "Controller_Mirror_Cache_State",
        "Controller_Mirror_Cache_Battery"};
    // The unnamed fields take positions 32 to 44, so "Controller_Node_ID" lands at 45. Dropping or
    // adding a blank would shift every name after it.
    controller.insert(controller.end(), 13, "");
    for (const char* n :
         {"Controller_Node_ID", "Controller_Port_1_PORT_ID", "Controller_Port_1_Profile",
          "Controller_Port_1_Topology", "Controller_Port_1_Top_State", "Controller_Port_1_AL_PA",
          "Controller_Port_1_AL_PA_State", "Controller_Port_2_PORT_ID", "Controller_Port_2_Profile",
          "Controller_Port_2_Topology", "Controller_Port_2_Top_State", "Controller_Port_2_AL_PA",
          "Controller_Port_2_AL_PA_State", "Controller_Allocation_Class", "Controller_Scsi_Version",
          "Controller_Identifier", "Controller_Remote_Copy_Node", "Controller_Battery_Charge",
          "Controller_Battery_Expiration", "Controller_Battery_Warning"}) {
        controller.emplace_back(n);
    }
    EXPECT_EQ(names(CControllerRecord(*kxwin::kxr59Layouts().controller)), controller);
    // List columns such as "Device_UsedBy" are not fields and so do not appear here. The field
    // "Device_UsedBy_Num" stands for the whole list group.
    EXPECT_EQ(names(CDeviceRecord(*kxwin::kxr59Layouts().device)),
              (std::vector<std::string>{"Device_Status", "Device_Type", "Device_Name_Start",
                                        "Device_Port", "Device_Target", "Device_Lun",
                                        "Device_UsedBy_Num", "Device_Information",
                                        "Device_Transportable", "Device_Transfer",
                                        "Device_Negotiate", "Device_Size", "Device_Save_Config"}));
    // "Set_Reconstruct" comes straight after "Set_Policy" here, at index 8. The family table
    // further down puts another field at that index.
    EXPECT_EQ(names(CStorageSetRecord(*kxwin::kxr59Layouts().storageSet)),
              (std::vector<std::string>{"Set_Status", "Set_Name_Start", "Set_Type", "Set_UsedBy_Num",
                                        "Set_Member_Num", "Set_State", "Set_Size", "Set_Policy",
                                        "Set_Reconstruct", "Set_Chunksize", "Set_Autospare",
                                        "Set_ReadSource", "Set_Copy", "Set_Members_Present"}));
    // The last three fields, indexes 25 to 27, have no name but do have a default value, which the
    // next test checks by position.
    EXPECT_EQ(names(CUnitRecord(*kxwin::kxr59Layouts().unit)),
              (std::vector<std::string>{
                  "Unit_Status", "Unit_Name_Start", "Unit_Uses", "Unit_UsedBy", "Unit_Partition",
                  "Unit_Run_State", "Unit_Write_Protect", "Unit_Read_Cache", "Unit_Writeback_Cache",
                  "Unit_Cache_Transfer", "Unit_Read_Cache_Transfer", "Unit_Write_Cache_Transfer",
                  "Unit_Access_Id", "Unit_Partition_Number", "Unit_Tape_Format", "Unit_State",
                  "Unit_Preferred_Path", "Unit_Size", "Unit_Lun_ID", "Unit_Readahead_Cache",
                  "Unit_Num_Heads", "Unit_Num_Cyl", "Unit_Num_Sectors_Track", "Identifier",
                  "Host_Access", "", "", ""}));
    EXPECT_EQ(names(CHostConnectionRecord(*kxwin::kxr59Layouts().hostConnection)),
              (std::vector<std::string>{"Host_Name", "Old_Host_Name", "Host_Operating_System",
                                        "Host_Controller", "Host_Port", "Host_Address",
                                        "Host_Status", "Unit_Offset", "Host_ID", "Port_ID"}));
    // The blank at index 4 is a field of its own. Without it "RC_Run_State" and its followers
    // would move up by one.
    EXPECT_EQ(names(CRemoteCopySetRecord(*kxwin::kxr59Layouts().remoteCopySet)),
              (std::vector<std::string>{"RC_Status", "RC_Name", "RC_Uses", "RC_UsedBy", "",
                                        "RC_Run_State", "RC_State", "RC_Initiator",
                                        "RC_Operation_Mode", "RC_Error_Mode", "RC_Failover_Mode",
                                        "RC_Target_Num", "RC_Lun_Id", "RC_Outstanding_IO"}));
    EXPECT_EQ(names(CAssociationRecord(*kxwin::kxr59Layouts().association)),
              (std::vector<std::string>{"", "", "Assoc_Fail_All", "Assoc_Log", "Assoc_Order_All",
                                        "Assoc_Member_Num"}));
}

TEST(Records, FreshRecordsHoldTheirDefaultsAndNoLists) {
    // Compares the whole value vector, so a wrong field count fails as well as a wrong default.
    // The checks are non-fatal, and the layout's kind in the message tells which record type
    // failed. Rows() is asked with an int group index, hence the cast from the size_t counter.
    auto expectFresh = [](const CFieldRecord& r, const std::vector<std::string>& want) {
        EXPECT_EQ(values(r), want) << r.Layout().kind();
        for (std::size_t g = 0; g < r.GroupCount(); ++g) EXPECT_EQ(r.Rows(static_cast<int>(g)), 0u);
    };
    // A vector of 65 empty strings is the expectation for fields without a default. The lines that
    // follow fill in the exceptions.
    std::vector<std::string> controller(65);
    controller[0] = "good";
    expectFresh(CControllerRecord(*kxwin::kxr59Layouts().controller), controller);
    std::vector<std::string> device(13);
    device[0] = "good";
    expectFresh(CDeviceRecord(*kxwin::kxr59Layouts().device), device);
    std::vector<std::string> set(14);
    set[0] = "good";
    expectFresh(CStorageSetRecord(*kxwin::kxr59Layouts().storageSet), set);
    std::vector<std::string> unit(28);
    unit[0] = "good";
    // These are the unnamed fields at the end of the unit record, so the index is what identifies
    // them in this check.
    unit[25] = unit[26] = unit[27] = "disable";
    expectFresh(CUnitRecord(*kxwin::kxr59Layouts().unit), unit);
    // The last three record types start with every field empty. That includes "RC_Status", which
    // unlike the status of a device, set or unit does not begin as "good".
    expectFresh(CHostConnectionRecord(*kxwin::kxr59Layouts().hostConnection), std::vector<std::string>(10));
    expectFresh(CRemoteCopySetRecord(*kxwin::kxr59Layouts().remoteCopySet), std::vector<std::string>(14));
    expectFresh(CAssociationRecord(*kxwin::kxr59Layouts().association), std::vector<std::string>(6));
}

TEST(Records, AFreshModelIsEmpty) {
    // No reply is parsed here, so what the model holds comes from construction alone.
    CCliReplyParser parser{kxwin::kxr59Layouts()};
    const CSubsystemModel& m = parser.Model();
    EXPECT_EQ(m.status.name, "status");
    EXPECT_EQ(m.status.value, "good");
    EXPECT_EQ(m.controllerCount, 0);
    // With no controller read yet, both accessors give null. Code that may run before a controller
    // reply must test the pointer before using it.
    EXPECT_EQ(m.ThisController(), nullptr);
    EXPECT_EQ(m.OtherController(), nullptr);
    EXPECT_TRUE(m.devices.empty() && m.storageSets.empty() && m.units.empty() &&
                m.hostConnections.empty() && m.remoteCopySets.empty() && m.associations.empty());
    EXPECT_EQ(m.snapshotCount, 0);
}

TEST(Records, ListsOfAGroupGrowTogether) {
    CDeviceRecord d{*kxwin::kxr59Layouts().device};
    // A group is looked up by the name of its count field. The index returned is what AppendRow,
    // SetCell and Rows take.
    const int g = d.GroupOf("Device_UsedBy_Num");
    // A row may be shorter than the group. {"D1"} is stored as "D1", "", "", and the next row as
    // "free", "", "100", so the three lists keep equal length and one index addresses the same row
    // in each.
    d.AppendRow(g, {"D1"});
    d.AppendRow(g, {"free", "", "100"});
    EXPECT_EQ(d.List("Device_UsedBy"), (std::vector<std::string>{"D1", "free"}));
    EXPECT_EQ(d.List("Device_Partition_Num"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(d.List("Device_Partition_Size"), (std::vector<std::string>{"", "100"}));
    EXPECT_EQ(d.Entry("Device_UsedBy", 5), "");  // outside the list reads as empty
    d.SetCell(g, 7, 0, "x");                      // and is not written
    // The count is still the two appended rows: a write past the end neither adds a row nor pads
    // the list up to that index.
    EXPECT_EQ(d.Rows(g), 2u);
    // Static storage lets the handler below use the vector without capturing it. The clear()
    // matters when the test runs more than once in one process, because the vector then still
    // holds the earlier entries.
    static std::vector<std::string> reported;
    reported.clear();
    // The handler belongs to the class, not to one record, so it stays in force after this test.
    // The previous one is kept and put back below; otherwise later misses elsewhere would be
    // recorded in this vector.
    const auto before = CFieldRecord::SetMissingFieldHandler(
        [](std::string_view kind, std::string_view key) { reported.push_back(std::string(kind) + ":" + std::string(key)); });
    // An unknown name is not fatal: Set returns false and Get returns an empty string. Both calls
    // report the miss, which is why the same entry is expected twice.
    EXPECT_FALSE(d.Set("No_Such_Field", "x"));
    EXPECT_EQ(d.Get("No_Such_Field"), "");
    CFieldRecord::SetMissingFieldHandler(before);
    EXPECT_EQ(reported, (std::vector<std::string>{"device:No_Such_Field", "device:No_Such_Field"}));
}

TEST(Records, RemoteCopyTargetsAndTheirCountStayTogether) {
    CRemoteCopySetRecord rc{*kxwin::kxr59Layouts().remoteCopySet};
    // Each target is a name field followed by a state field, and each of those is a name/value
    // pair whose name is left blank here. SetTargets also writes the count field, so callers do
    // not set "RC_Target_Num" themselves.
    rc.SetTargets({{{"", "NODEB\\D1"}, {"", "COPYING"}}, {{"", "NODEC\\D1"}, {"", "NORMAL"}}});
    EXPECT_EQ(rc.Get("RC_Target_Num"), "2");
    // Fatal on purpose, since Target(1) below needs two targets to exist.
    ASSERT_EQ(rc.TargetCount(), 2u);
    EXPECT_EQ(rc.Target(1).name.value, "NODEC\\D1");
    EXPECT_EQ(rc.Target(1).state.value, "NORMAL");
    rc.ClearTargets();
    // Clearing writes "0" into the count. That differs from a fresh record, where the same field
    // is an empty string.
    EXPECT_EQ(rc.Get("RC_Target_Num"), "0");
    EXPECT_EQ(rc.TargetCount(), 0u);
}

// Another family's storage set carries "Set_Support" after "Set_Policy": a table, not a class.
constexpr FieldDef kFamilySetFields[] = {
    named("Set_Status", "good"), named("Set_Name_Start"), named("Set_Type"),
    named("Set_UsedBy_Num"),     named("Set_Member_Num"), named("Set_State"),
    named("Set_Size"),           named("Set_Policy"),     named("Set_Support"),
    named("Set_Reconstruct"),    named("Set_Chunksize"),  named("Set_Autospare"),
    named("Set_ReadSource"),     named("Set_Copy"),       named("Set_Members_Present")};
// The number closing each group equals the column pairs listed in it, 3 and then 2. Change it
// together with the columns.
constexpr ListGroupDef kFamilySetGroups[] = {
    {"Set_UsedBy_Num", "Set_UsedBy_Num",
     {{{"Set_UsedBy", "Set_UsedBy"}, {"Set_Partition_Num", "Set_Partition_Num"},
       {"Set_Partition_Size", "Set_Partition_Size"}}}, 3},
    {"Set_Member_Num", "Set_Member_Num",
     {{{"Set_Member", "Set_Member"}, {"Set_Member_State", "Set_Member_State"}}}, 2}};

TEST(Records, AFamilyAddsATableNotAClass) {
    // Static because the layouts hold a pointer to it, so it has to outlive the parser and the
    // records made from it.
    static const RecordLayout familySet("storage set", kFamilySetFields, kFamilySetGroups);
    // A copy of the standard layouts with one pointer replaced. The other record types keep their
    // usual tables, and other tests do not see the change.
    ModelLayouts layouts = kxr59Layouts();
    layouts.storageSet = &familySet;
    CCliReplyParser parser(layouts);
    // The set spreads over several lines: "DISK100" stands on the heading line and "DISK200" alone
    // on the next, and both become rows of the member list. "POLICY = BEST_FIT" under "Switches:"
    // ends up in "Set_Policy".
    parser.ParseShowStorage("S1 stripeset DISK100 D1\nDISK200\nSwitches:\nPOLICY = BEST_FIT\n");
    ASSERT_EQ(parser.Model().storageSets.size(), 1u);
    const CStorageSetRecord& s = parser.Model().storageSets[0];
    // Index 8 is "Set_Reconstruct" in the standard table, so this shows that the replaced layout
    // is in use. The checks below it go by name and do not depend on the position.
    EXPECT_EQ(s.FieldName(8), "Set_Support");
    EXPECT_EQ(s.Get("Set_Policy"), "BEST_FIT");
    EXPECT_EQ(s.List("Set_Member"), (std::vector<std::string>{"DISK100", "DISK200"}));
}

}  // namespace
