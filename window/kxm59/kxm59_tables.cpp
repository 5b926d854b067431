/*
 * Describes four kinds of record as data: which fields each holds, which lists hang on a count
 * field, and in what order the configuration file has them. For each kind a RecordLayout ties
 * these tables together under a readable name, and kxm59Layouts hands out the set, which the
 * session gives to its parser. The tables refer to fields by their text alone, so the compiler
 * does not notice a name that is spelled differently in two of them. A new field therefore needs
 * the same spelling in the field table, in the file table and, for a count, in the group table.
 */
#include "window/kxm59/kxm59_tables.h"

namespace kxm59 {

namespace {

using kxwin::named;
using kxwin::unnamed;

// The counts ending in _Num or _Num2 are ordinary fields here, and the group table below refers to
// them by name; the lists themselves appear only there. Many values come twice, plain and with a
// trailing 2. The unnamed entries have no counterpart in kControllerFile, whereas each named field
// is in it. Names such as Controller_Harware are keys and must be changed in both tables or in
// neither.
constexpr kxwin::FieldDef kControllerFields[] = {
    named("Controller_Status", "good"),
    named("Controller_Object"),
    named("Controller_Name_Start"),
    named("Controller_Family"),
    named("Controller_Serial_Number"),
    named("Controller_NODE_ID"),
    named("Controller_ALLOCATION_CLASS"),
    named("Controller_SCSI_VERSION"),
    named("Controller_Firmware"),
    named("Controller_Harware"),
    named("Controller_Redundancy"),
    named("Controller_String"),
    named("Controller_Vendor"),
    named("Controller_Prompt"),
    named("Controller_Scsi_Id"),
    named("Controller_Time"),
    named("Controller_Scsi_Target_Num"),
    named("Controller_Scsi_Target_Num2"),
    named("Controller_Pref_Target_Num"),
    named("Controller_Pref_Target_Num2"),
    named("Controller_Host_Functionality_Num"),
    named("Controller_Host_Functionality_Num2"),
    named("Controller_Transfer_Rate"),
    named("Controller_Transfer_Rate2"),
    named("Controller_Virtual_Target"),
    named("Controller_Virtual_Target2"),
    named("Controller_Virtual_Lun"),
    named("Controller_Virtual_Lun2"),
    named("Controller_Cache_Size"),
    named("Controller_Cache_Type"),
    named("Controller_Cache_Version"),
    named("Controller_Cache_Data"),
    named("Controller_Cache_State"),
    named("Controller_Cache_Battery"),
    named("Controller_Cache_Battery_Charge_Percent"),
    named("Controller_Cache_Battery_Standby_Capicity"),
    named("Controller_Cache_Battery_Time_To_Full_Charge"),
    named("Controller_Cache_Battery_Expires"),
    named("Controller_Cache_Battery_Warning"),
    named("Controller_Cache_Timer"),
    named("Controller_Cache_Policy"),
    named("Controller_Cache_Ups"),
    named("Controller_Mirror_Cache"),
    named("Controller_Mirror_Cache_State"),
    // Thirteen pairs the parser leaves empty.
    unnamed("#Kxm_Unused_1"),
    unnamed("#Kxm_Unused_2"),
    unnamed("#Kxm_Unused_3"),
    unnamed("#Kxm_Unused_4"),
    unnamed("#Kxm_Unused_5"),
    unnamed("#Kxm_Unused_6"),
    unnamed("#Kxm_Unused_7"),
    unnamed("#Kxm_Unused_8"),
    unnamed("#Kxm_Unused_9"),
    unnamed("#Kxm_Unused_10"),
    unnamed("#Kxm_Unused_11"),
    unnamed("#Kxm_Unused_12"),
    unnamed("#Kxm_Unused_13"),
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
};

// The two target lists stand behind the second target count; each other list behind its
// own count.
constexpr kxwin::ListGroupDef kControllerGroups[] = {
    {"Controller_Scsi_Target_Num", "Controller_Scsi_Target_Num2",
     {{{"Controller_Scsi_Target", "Controller_Scsi_Target"}}}, 1},
    {"Controller_Scsi_Target_Num2", "Controller_Scsi_Target_Num2",
     {{{"Controller_Scsi_Target2", "Controller_Scsi_Target2"}}}, 1},
    {"Controller_Pref_Target_Num", "Controller_Pref_Target_Num",
     {{{"Controller_Pref_Target", "Controller_Pref_Target"}}}, 1},
    {"Controller_Pref_Target_Num2", "Controller_Pref_Target_Num2",
     {{{"Controller_Pref_Target2", "Controller_Pref_Target2"}}}, 1},
    {"Controller_Host_Functionality_Num", "Controller_Host_Functionality_Num",
     {{{"Controller_Host_Functionality", "Controller_Host_Functionality"}}}, 1},
    {"Controller_Host_Functionality_Num2", "Controller_Host_Functionality_Num2",
     {{{"Controller_Host_Functionality2", "Controller_Host_Functionality2"}}}, 1},
};

// Device_UsedBy_Num is the one count in this record. The users themselves are not fields but rows
// of the group below, as a device can have several.
constexpr kxwin::FieldDef kDeviceFields[] = {
    named("Device_Status", "good"),
    named("Device_Type"),
    named("Device_Name_Start"),
    named("Device_Port"),
    named("Device_Target"),
    named("Device_Lun"),
    named("Device_UsedBy_Num"),
    named("Device_Information"),
    named("Device_Transportable"),
    named("Device_Local_Remote"),
    named("Device_Transfer"),
    named("Device_Negotiate"),
    named("Device_Size"),
    named("Device_Save_Config"),
};

// The first string names the count, the second the field behind which the rows stand; here they
// are the same. One row has three columns, so a count of 2 means two users, each with a partition
// number and a partition size. The closing 3 is the number of columns filled in and must change
// along with them, as must the 1 and the 2 that close other groups.
constexpr kxwin::ListGroupDef kDeviceGroups[] = {
    {"Device_UsedBy_Num", "Device_UsedBy_Num",
     {{{"Device_UsedBy", "Device_UsedBy"},
       {"Device_Partition_Num", "Device_Partition_Num"},
       {"Device_Partition_Size", "Device_Partition_Size"}}},
     3},
};

// Two counts stand in this record, one for the users of the set and one for its members, and each
// has its own group below. Set_Status and Set_State are separate fields, and only the status is
// given the word good.
constexpr kxwin::FieldDef kStorageSetFields[] = {
    named("Set_Status", "good"),
    named("Set_Name_Start"),
    named("Set_Type"),
    named("Set_UsedBy_Num"),
    named("Set_Member_Num"),
    named("Set_State"),
    named("Set_Size"),
    named("Set_Policy"),
    named("Set_Support"),
    named("Set_Reconstruct"),
    named("Set_Chunksize"),
    named("Set_Autospare"),
    named("Set_ReadSource"),
    named("Set_Copy"),
    named("Set_Members_Present"),
};

// A set with three members and one user has three rows of two columns in the second group and one
// row of three columns in the first. The two counts are independent, so either list can be empty
// while the other is not.
constexpr kxwin::ListGroupDef kStorageSetGroups[] = {
    {"Set_UsedBy_Num", "Set_UsedBy_Num",
     {{{"Set_UsedBy", "Set_UsedBy"},
       {"Set_Partition_Num", "Set_Partition_Num"},
       {"Set_Partition_Size", "Set_Partition_Size"}}},
     3},
    {"Set_Member_Num", "Set_Member_Num",
     {{{"Set_Member", "Set_Member"}, {"Set_Member_State", "Set_Member_State"}}}, 2},
};

// There is no count here: Unit_UsedBy is a single value, unlike the lists of the same kind in
// devices and storage sets, and so the unit needs no group table. Error_Mode stands without the
// prefix the other names share, and kUnitFile spells it the same way.
constexpr kxwin::FieldDef kUnitFields[] = {
    named("Unit_Status", "good"),
    named("Unit_Name_Start"),
    named("Unit_UsedBy"),
    named("Unit_Partition"),
    named("Unit_Run_State"),
    named("Unit_Write_Protect"),
    named("Unit_Read_Cache"),
    named("Unit_Writeback_Cache"),
    named("Unit_Readahead_Cache"),
    named("Unit_Cache_Transfer"),
    named("Unit_Access_Id"),
    named("Error_Mode"),
    named("Unit_Partition_Number"),
    named("Unit_Tape_Format"),
    named("Unit_State"),
    named("Unit_Preferred_Path"),
    named("Unit_Size"),
    named("Unit_Lun_ID"),
    named("Unit_Num_Heads"),
    named("Unit_Num_Cyl"),
    named("Unit_Num_Sectors_Track"),
};

// The configuration file's order of each record kind, which is not the records' order: the
// controller record starts with its name and the time it was saved (never read back), and
// writes the node ID twice; the unit record writes its LUN ID and read-ahead switch twice.
// The device and storage-set orders are shared with the KXB59 file.
using kxwin::filePair;
using kxwin::fileRows;
using kxwin::fileWrittenOnly;

// A fileRows entry names the count and stands for all rows of that count's group. In each file
// table the count's own filePair comes earlier, so the number of rows is known before the rows
// begin. For the paired lists both counts come first and then both lists: with counts 2 and 1, the
// two numbers are followed by two rows and then by one.
constexpr kxwin::FileItem kControllerFile[] = {
    filePair("Controller_Name_Start"), fileWrittenOnly("Controller_Time"),
    filePair("Controller_Object"), filePair("Controller_Family"),
    filePair("Controller_Serial_Number"), filePair("Controller_NODE_ID"),
    filePair("Controller_ALLOCATION_CLASS"), filePair("Controller_SCSI_VERSION"),
    filePair("Controller_Firmware"), filePair("Controller_Harware"),
    filePair("Controller_String"), filePair("Controller_Vendor"),
    filePair("Controller_Cache_Size"), filePair("Controller_Cache_Type"),
    filePair("Controller_Cache_Version"), filePair("Controller_Redundancy"),
    filePair("Controller_Prompt"), filePair("Controller_Scsi_Id"),
    filePair("Controller_Scsi_Target_Num"), filePair("Controller_Scsi_Target_Num2"),
    fileRows("Controller_Scsi_Target_Num"), fileRows("Controller_Scsi_Target_Num2"),
    filePair("Controller_Pref_Target_Num"), filePair("Controller_Pref_Target_Num2"),
    fileRows("Controller_Pref_Target_Num"), fileRows("Controller_Pref_Target_Num2"),
    filePair("Controller_Host_Functionality_Num"), filePair("Controller_Host_Functionality_Num2"),
    fileRows("Controller_Host_Functionality_Num"), fileRows("Controller_Host_Functionality_Num2"),
    filePair("Controller_Transfer_Rate"), filePair("Controller_Transfer_Rate2"),
    filePair("Controller_Virtual_Target"), filePair("Controller_Virtual_Target2"),
    filePair("Controller_Virtual_Lun"), filePair("Controller_Virtual_Lun2"),
    filePair("Controller_Cache_Timer"), filePair("Controller_Cache_Policy"),
    filePair("Controller_Cache_Ups"), filePair("Controller_Mirror_Cache"),
    filePair("Controller_Status"), filePair("Controller_Cache_State"),
    filePair("Controller_Mirror_Cache_State"), filePair("Controller_Cache_Battery"),
    filePair("Controller_Cache_Battery_Charge_Percent"), filePair("Controller_Cache_Battery_Standby_Capicity"),
    filePair("Controller_Cache_Battery_Time_To_Full_Charge"), filePair("Controller_Cache_Battery_Expires"),
    filePair("Controller_Cache_Battery_Warning"), filePair("Controller_Cache_Data"),
    filePair("Controller_NODE_ID"), filePair("Controller_Port_1_PORT_ID"),
    filePair("Controller_Port_1_Profile"), filePair("Controller_Port_1_Topology"),
    filePair("Controller_Port_1_Top_State"), filePair("Controller_Port_1_AL_PA"),
    filePair("Controller_Port_1_AL_PA_State"), filePair("Controller_Port_2_PORT_ID"),
    filePair("Controller_Port_2_Profile"), filePair("Controller_Port_2_Topology"),
    filePair("Controller_Port_2_Top_State"), filePair("Controller_Port_2_AL_PA"),
    filePair("Controller_Port_2_AL_PA_State"),
};

// The status, first in the record, comes last in the file. The fourteen fields each appear once,
// and the user rows directly follow their count. Moving an entry changes the file format, not just
// the look of this table.
constexpr kxwin::FileItem kDeviceFile[] = {
    filePair("Device_Name_Start"), filePair("Device_Information"), filePair("Device_Type"),
    filePair("Device_Port"), filePair("Device_Target"), filePair("Device_Lun"),
    filePair("Device_Size"), filePair("Device_Transportable"), filePair("Device_Local_Remote"),
    filePair("Device_Transfer"), filePair("Device_Negotiate"), filePair("Device_UsedBy_Num"),
    fileRows("Device_UsedBy_Num"), filePair("Device_Save_Config"), filePair("Device_Status"),
};

// Members are written before users, the reverse of the record's groups. That does no harm because
// each fileRows finds its group by the name of the count and not by position. Each list still
// follows its own count directly.
constexpr kxwin::FileItem kStorageSetFile[] = {
    filePair("Set_Name_Start"), filePair("Set_Type"), filePair("Set_Size"),
    filePair("Set_Policy"), filePair("Set_Support"), filePair("Set_Reconstruct"),
    filePair("Set_Members_Present"), filePair("Set_Copy"), filePair("Set_ReadSource"),
    filePair("Set_Autospare"), filePair("Set_Chunksize"), filePair("Set_Member_Num"),
    fileRows("Set_Member_Num"), filePair("Set_UsedBy_Num"), fileRows("Set_UsedBy_Num"),
    filePair("Set_Status"), filePair("Set_State"),
};

// The second Unit_Lun_ID and the second Unit_Readahead_Cache name the same record fields as the
// first ones, so both places hold one value. The table has 23 entries for 21 fields; taking out a
// repeated one would move all that follows it in the file.
constexpr kxwin::FileItem kUnitFile[] = {
    filePair("Unit_Name_Start"), filePair("Unit_Size"), filePair("Unit_UsedBy"),
    filePair("Unit_Partition"), filePair("Unit_Read_Cache"), filePair("Unit_Writeback_Cache"),
    filePair("Unit_Readahead_Cache"), filePair("Unit_Cache_Transfer"), filePair("Unit_Access_Id"),
    filePair("Error_Mode"), filePair("Unit_Partition_Number"), filePair("Unit_Preferred_Path"),
    filePair("Unit_Tape_Format"), filePair("Unit_Write_Protect"), filePair("Unit_Status"),
    filePair("Unit_State"), filePair("Unit_Lun_ID"), filePair("Unit_Run_State"),
    filePair("Unit_Lun_ID"), filePair("Unit_Readahead_Cache"), filePair("Unit_Num_Heads"),
    filePair("Unit_Num_Cyl"), filePair("Unit_Num_Sectors_Track"),
};

}  // namespace

// The layouts are built on the first call and live until the program ends, so callers may keep the
// reference and the pointers in it. C++ makes the first construction of such statics safe between
// threads. The four records must be declared before the set, which stores their addresses.
const kxwin::ModelLayouts& kxm59Layouts() {
    static const kxwin::RecordLayout controller("controller", kControllerFields, kControllerGroups, kControllerFile);
    static const kxwin::RecordLayout device("device", kDeviceFields, kDeviceGroups, kDeviceFile);
    static const kxwin::RecordLayout storageSet("storage set", kStorageSetFields, kStorageSetGroups, kStorageSetFile);
    // The empty braces stand for the missing group table: a unit has no repeating rows.
    static const kxwin::RecordLayout unit("unit", kUnitFields, {}, kUnitFile);
    // The order of the pointers gives them their meaning. The three null entries are the kinds
    // this family does not have, so code that walks the set must allow for null.
    static const kxwin::ModelLayouts layouts{&controller, &device, &storageSet, &unit, nullptr, nullptr, nullptr};
    return layouts;
}

}  // namespace kxm59
