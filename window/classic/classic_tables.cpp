/*
 * Describes the older generation's records as constant tables and hands them out as one set of
 * layouts. Each kind of record has a field table, a table in the order of the configuration file
 * and, except for units, a table of its repeating lists. The tables refer to each other by field
 * name, so a renamed field must change in each of them and in the code that asks for it by name.
 * classicLayouts ties the tables together once, and the profile passes the result on to the
 * parser.
 */
#include "window/classic/classic_tables.h"

namespace classic {

namespace {

using kxwin::named;
using kxwin::unnamed;
namespace shared = kxwin::keys;

// 59 pairs; the places are binding (pages read the unnamed pairs by place).
constexpr kxwin::FieldDef kControllerFields[] = {
    named("Controller_Status", "good"),
    named("Controller_Object"),
    named("Controller_Name_Start"),
    named("Controller_Family"),
    named("Controller_Serial_Number"),
    named("Controller_Firmware"),
    named("Controller_Harware"),
    named("Controller_Redundancy"),
    named("Controller_String"),
    named("Controller_Vendor"),
    named("Controller_Prompt"),
    named("Controller_Scsi_Id"),
    named("Controller_Time"),
    named("Controller_Scsi_Target_Num"),
    named("Controller_Pref_Target_Num"),
    named("Controller_Host_Functionality_Num"),
    named("Controller_Transfer_Rate"),
    named("Controller_Virtual_Target"),
    named("Controller_Virtual_Lun"),
    named("Controller_Cache_Size"),
    named("Controller_Cache_Type"),
    named("Controller_Cache_Version"),
    named("Controller_Cache_Data"),
    named("Controller_Cache_State"),
    named("Controller_Cache_Battery"),
    named("Controller_Cache_Timer"),
    named("Controller_Cache_Policy"),
    named("Controller_Cache_Ups"),
    named("Controller_Mirror_Cache"),
    named("Controller_Mirror_Cache_State"),
    named("Controller_Mirror_Cache_Battery"),
    // The host port's QL and KLDB values.
    unnamed(shared::kNodeNameWord5),       // valid KLDB node
    unnamed(shared::kNodeNameWord1),       // node name
    unnamed(shared::kHostPath),
    unnamed(shared::kQvtpAllocationClass),
    unnamed(shared::kBrtpAllocationClass),
    unnamed(shared::kMaximumHosts),
    unnamed(shared::kNodeNameWord5Again),  // valid QL node
    unnamed(shared::kNodeNameWord6),       // maximum nodes
    unnamed(shared::kSystemId),
    unnamed(keys::kPathA),
    unnamed(keys::kPathB),
    unnamed(keys::kQl4kPacket),
    unnamed(keys::kQlArbitration),
    named("Controller_Node_ID"),
    named("Controller_Port_1_PORT_ID"),
    named("Controller_Port_1_Profile"),
    named("Controller_Port_1_Topology"),
    named("Controller_Port_1_Top_State"),
    named("Controller_Port_1_AL_PA"),
    named("Controller_Port_1_AL_PA_State"),
    named("Controller_Port_2_PORT_ID"),
    named("Controller_Port_2_Profile"),
    named("Controller_Port_2_Topology"),
    named("Controller_Port_2_Top_State"),
    named("Controller_Port_2_AL_PA"),
    named("Controller_Port_2_AL_PA_State"),
    named("Controller_Allocation_Class"),
    named("Controller_Scsi_Version"),
};
// Catches a field added or dropped, but not two that changed places. Counted from 0, the unnamed
// pairs stand at places 31 to 43, so a field put in before them would shift all thirteen even if
// the number here were raised to match.
static_assert(std::size(kControllerFields) == 59);

// Each group ties a count field to the rows it counts, and its closing number is how many columns
// a row has: 1 for these three lists. The count fields must also stand in the field table above.
constexpr kxwin::ListGroupDef kControllerGroups[] = {
    {"Controller_Scsi_Target_Num", "Controller_Scsi_Target_Num",
     {{{"Controller_Scsi_Target", "Controller_Scsi_Target"}}}, 1},
    {"Controller_Pref_Target_Num", "Controller_Pref_Target_Num",
     {{{"Controller_Pref_Target", "Controller_Pref_Target"}}}, 1},
    {"Controller_Host_Functionality_Num", "Controller_Host_Functionality_Num",
     {{{"Controller_Host_Functionality", "Controller_Host_Functionality"}}}, 1},
};

// The status is the one field given a value here, "good"; the others are named without one. The
// count of users is an ordinary field, while the users themselves are in the group table.
constexpr kxwin::FieldDef kDeviceFields[] = {
    named("Device_Status", "good"), named("Device_Type"),         named("Device_Name_Start"),
    named("Device_Port"),           named("Device_Target"),       named("Device_Lun"),
    named("Device_UsedBy_Num"),     named("Device_Information"),  named("Device_Transportable"),
    named("Device_Transfer"),       named("Device_Negotiate"),    named("Device_Size"),
    named("Device_Save_Config"),
};
static_assert(std::size(kDeviceFields) == 13);

// A row joins three columns: a user, a partition number and a partition size. A device cut into
// two partitions with a user each would thus have a count of 2 and two rows of three values. A
// further column needs the closing 3 raised as well.
constexpr kxwin::ListGroupDef kDeviceGroups[] = {
    {"Device_UsedBy_Num", "Device_UsedBy_Num",
     {{{"Device_UsedBy", "Device_UsedBy"},
       {"Device_Partition_Num", "Device_Partition_Num"},
       {"Device_Partition_Size", "Device_Partition_Size"}}},
     3},
};

// Two of these fields, Set_UsedBy_Num and Set_Member_Num, are counts of separate lists. The replay
// composer reads the type, name, policy, reconstruct, copy and read source by these exact names.
constexpr kxwin::FieldDef kStorageSetFields[] = {
    named("Set_Status", "good"), named("Set_Name_Start"),  named("Set_Type"),
    named("Set_UsedBy_Num"),     named("Set_Member_Num"),  named("Set_State"),
    named("Set_Size"),           named("Set_Policy"),      named("Set_Reconstruct"),
    named("Set_Chunksize"),      named("Set_Autospare"),   named("Set_ReadSource"),
    named("Set_Copy"),           named("Set_Members_Present"),
};
static_assert(std::size(kStorageSetFields) == 14);

// A set without members or users owns no rows (the lists are absent, not one empty entry).
constexpr kxwin::ListGroupDef kStorageSetGroups[] = {
    {"Set_UsedBy_Num", "Set_UsedBy_Num",
     {{{"Set_UsedBy", "Set_UsedBy"},
       {"Set_Partition_Num", "Set_Partition_Num"},
       {"Set_Partition_Size", "Set_Partition_Size"}}},
     3},
    {"Set_Member_Num", "Set_Member_Num",
     {{{"Set_Member", "Set_Member"}, {"Set_Member_State", "Set_Member_State"}}}, 2},
};

// A unit has one user field and no counted list, which is why no group table follows. The replay
// composer takes the partition number, cache transfer and access ID from here by name.
constexpr kxwin::FieldDef kUnitFields[] = {
    named("Unit_Status", "good"),  named("Unit_Name_Start"),    named("Unit_UsedBy"),
    named("Unit_Partition"),       named("Unit_Run_State"),     named("Unit_Write_Protect"),
    named("Unit_Read_Cache"),      named("Unit_Writeback_Cache"), named("Unit_Cache_Transfer"),
    named("Unit_Access_Id"),       named("Unit_Partition_Number"), named("Unit_Tape_Format"),
    named("Unit_State"),           named("Unit_Preferred_Path"), named("Unit_Size"),
    named("Unit_Lun_ID"),          named("Unit_Readahead_Cache"), named("Unit_Num_Heads"),
    named("Unit_Num_Cyl"),         named("Unit_Num_Sectors_Track"),
};
static_assert(std::size(kUnitFields) == 20);

// The configuration file's order of each kind. The controller's unnamed pairs are not in
// the file; its time is written but never read back.
using kxwin::filePair;
using kxwin::fileRows;
using kxwin::fileWrittenOnly;

// Holds the 46 named pairs, 59 less the 13 unnamed ones, and three row items. Each count pair
// comes directly before its rows, so that the number is known when the rows are reached. Names
// must be spelled as in the field table, "Controller_Harware" included; the compiler does not
// compare them.
constexpr kxwin::FileItem kControllerFile[] = {
    filePair("Controller_Name_Start"), fileWrittenOnly("Controller_Time"),
    filePair("Controller_Object"), filePair("Controller_Family"),
    filePair("Controller_Serial_Number"), filePair("Controller_Firmware"),
    filePair("Controller_Harware"), filePair("Controller_String"),
    filePair("Controller_Vendor"), filePair("Controller_Cache_Size"),
    filePair("Controller_Cache_Type"), filePair("Controller_Cache_Version"),
    filePair("Controller_Redundancy"), filePair("Controller_Prompt"),
    filePair("Controller_Scsi_Id"),
    filePair("Controller_Scsi_Target_Num"), fileRows("Controller_Scsi_Target_Num"),
    filePair("Controller_Pref_Target_Num"), fileRows("Controller_Pref_Target_Num"),
    filePair("Controller_Host_Functionality_Num"), fileRows("Controller_Host_Functionality_Num"),
    filePair("Controller_Transfer_Rate"), filePair("Controller_Virtual_Target"),
    filePair("Controller_Virtual_Lun"), filePair("Controller_Cache_Timer"),
    filePair("Controller_Cache_Policy"), filePair("Controller_Cache_Ups"),
    filePair("Controller_Mirror_Cache"), filePair("Controller_Status"),
    filePair("Controller_Cache_State"), filePair("Controller_Mirror_Cache_State"),
    filePair("Controller_Mirror_Cache_Battery"), filePair("Controller_Cache_Battery"),
    filePair("Controller_Cache_Data"), filePair("Controller_Node_ID"),
    filePair("Controller_Port_1_PORT_ID"), filePair("Controller_Port_1_Profile"),
    filePair("Controller_Port_1_Topology"), filePair("Controller_Port_1_Top_State"),
    filePair("Controller_Port_1_AL_PA"), filePair("Controller_Port_1_AL_PA_State"),
    filePair("Controller_Port_2_PORT_ID"), filePair("Controller_Port_2_Profile"),
    filePair("Controller_Port_2_Topology"), filePair("Controller_Port_2_Top_State"),
    filePair("Controller_Port_2_AL_PA"), filePair("Controller_Port_2_AL_PA_State"),
    filePair("Controller_Allocation_Class"), filePair("Controller_Scsi_Version"),
};

// All 13 fields are here, in another order than in the record, with the user rows directly after
// their count. A new field needs an entry here too if it is to be kept in the file.
constexpr kxwin::FileItem kDeviceFile[] = {
    filePair("Device_Name_Start"), filePair("Device_Information"), filePair("Device_Type"),
    filePair("Device_Port"), filePair("Device_Target"), filePair("Device_Lun"),
    filePair("Device_Size"), filePair("Device_Transportable"), filePair("Device_Transfer"),
    filePair("Device_Negotiate"), filePair("Device_UsedBy_Num"), fileRows("Device_UsedBy_Num"),
    filePair("Device_Save_Config"), filePair("Device_Status"),
};

// The 14 fields and two row items; the members come before the users, the reverse of the group
// table. The order of the groups therefore does not set the order in the file.
constexpr kxwin::FileItem kStorageSetFile[] = {
    filePair("Set_Name_Start"), filePair("Set_Type"), filePair("Set_Size"),
    filePair("Set_Policy"), filePair("Set_Reconstruct"), filePair("Set_Members_Present"),
    filePair("Set_Copy"), filePair("Set_ReadSource"), filePair("Set_Autospare"),
    filePair("Set_Chunksize"), filePair("Set_Member_Num"), fileRows("Set_Member_Num"),
    filePair("Set_UsedBy_Num"), fileRows("Set_UsedBy_Num"), filePair("Set_Status"),
    filePair("Set_State"),
};

// All 20 fields as plain pairs, without row items, as a unit has no lists.
constexpr kxwin::FileItem kUnitFile[] = {
    filePair("Unit_Name_Start"), filePair("Unit_Size"), filePair("Unit_UsedBy"),
    filePair("Unit_Partition"), filePair("Unit_Read_Cache"), filePair("Unit_Writeback_Cache"),
    filePair("Unit_Cache_Transfer"), filePair("Unit_Access_Id"), filePair("Unit_Partition_Number"),
    filePair("Unit_Preferred_Path"), filePair("Unit_Tape_Format"), filePair("Unit_Write_Protect"),
    filePair("Unit_Status"), filePair("Unit_State"), filePair("Unit_Run_State"),
    filePair("Unit_Lun_ID"), filePair("Unit_Readahead_Cache"), filePair("Unit_Num_Heads"),
    filePair("Unit_Num_Cyl"), filePair("Unit_Num_Sectors_Track"),
};

}  // namespace

// The layouts are built at the first call and live until the program ends, so the profile can keep
// the address it takes from here. Later calls return the same object.
const kxwin::ModelLayouts& classicLayouts() {
    // Each layout must be given the three tables of its own kind: the tables share their types, so
    // a mixed-up argument would still compile.
    static const kxwin::RecordLayout controller("controller", kControllerFields, kControllerGroups, kControllerFile);
    static const kxwin::RecordLayout device("device", kDeviceFields, kDeviceGroups, kDeviceFile);
    static const kxwin::RecordLayout storageSet("storage set", kStorageSetFields, kStorageSetGroups, kStorageSetFile);
    // The empty braces stand for the group table a unit does not have.
    static const kxwin::RecordLayout unit("unit", kUnitFields, {}, kUnitFile);
    // Holds pointers to the four statics above, which therefore must not become plain locals. The
    // last three places are null because the generation describes only four kinds of record; code
    // that uses those places must test for null first.
    static const kxwin::ModelLayouts layouts{&controller, &device, &storageSet, &unit, nullptr, nullptr, nullptr};
    return layouts;
}

}  // namespace classic
