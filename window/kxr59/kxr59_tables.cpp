/*
 * Describes, in constant tables, the records of a KXR59 configuration and the order of their
 * entries in the configuration file. For a record kind, one table lists the fields in record
 * order, one the repeated rows that belong to a count field, and one the file's order. The tables
 * refer to each other by the text of the field names, so a renamed field has to be changed
 * wherever it appears. kxr59Layouts joins them into one layout per kind at its first call and
 * returns the same set from then on.
 */
#include "window/kxr59/kxr59_tables.h"

namespace kxwin {

namespace {

using namespace keys;

// The thirteen unnamed entries, from kNodeNameWord5 to "#Spare_4", have no item in kControllerFile
// but still take a place in the record. Removing one, even a spare, would move Controller_Node_ID
// and all that follows it.
constexpr FieldDef kControllerFields[] = {
    named("Controller_Status", "good"),
    named("Controller_Object"),
    named("Controller_Name_Start"),
    named("Controller_Family"),
    named("Controller_Serial_Number"),
    named("Controller_Firmware"),
    named("Controller_Release_Version"),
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
    unnamed(kNodeNameWord5),
    unnamed(kNodeNameWord1),
    unnamed(kHostPath),
    unnamed(kQvtpAllocationClass),
    unnamed(kBrtpAllocationClass),
    unnamed(kMaximumHosts),
    unnamed(kNodeNameWord5Again),
    unnamed(kNodeNameWord6),
    unnamed(kSystemId),
    unnamed("#Spare_1"),
    unnamed("#Spare_2"),
    unnamed("#Spare_3"),
    unnamed("#Spare_4"),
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
    named("Controller_Identifier"),
    named("Controller_Remote_Copy_Node"),
    named("Controller_Battery_Charge"),
    named("Controller_Battery_Expiration"),
    named("Controller_Battery_Warning"),
};

// The first string of a group names its count field, the second the field after which its rows
// stand. Here both are the same, so the targets come directly after Controller_Scsi_Target_Num and
// before Controller_Pref_Target_Num.
constexpr ListGroupDef kControllerGroups[] = {
    {"Controller_Scsi_Target_Num", "Controller_Scsi_Target_Num",
     {{{"Controller_Scsi_Target", "Controller_Scsi_Target"}}}, 1},
    {"Controller_Pref_Target_Num", "Controller_Pref_Target_Num",
     {{{"Controller_Pref_Target", "Controller_Pref_Target"}}}, 1},
    {"Controller_Host_Functionality_Num", "Controller_Host_Functionality_Num",
     {{{"Controller_Host_Functionality", "Controller_Host_Functionality"}}}, 1},
};

// Device_Status is first in the record but last in kDeviceFile, so a new field needs its place
// chosen separately in each table.
constexpr FieldDef kDeviceFields[] = {
    named("Device_Status", "good"),
    named("Device_Type"),
    named("Device_Name_Start"),
    named("Device_Port"),
    named("Device_Target"),
    named("Device_Lun"),
    named("Device_UsedBy_Num"),
    named("Device_Information"),
    named("Device_Transportable"),
    named("Device_Transfer"),
    named("Device_Negotiate"),
    named("Device_Size"),
    named("Device_Save_Config"),
};

// The closing 3 is the number of columns in a row and has to change with them. A count of 2 stands
// for 2 x 3 = 6 values between Device_UsedBy_Num and Device_Information.
constexpr ListGroupDef kDeviceGroups[] = {
    {"Device_UsedBy_Num", "Device_UsedBy_Num",
     {{{"Device_UsedBy", "Device_UsedBy"},
       {"Device_Partition_Num", "Device_Partition_Num"},
       {"Device_Partition_Size", "Device_Partition_Size"}}},
     3},
};

// The two counts are neighbours here, but rows come between them in a record: Set_UsedBy_Num, its
// rows, Set_Member_Num, its rows, then Set_State.
constexpr FieldDef kStorageSetFields[] = {
    named("Set_Status", "good"),
    named("Set_Name_Start"),
    named("Set_Type"),
    named("Set_UsedBy_Num"),
    named("Set_Member_Num"),
    named("Set_State"),
    named("Set_Size"),
    named("Set_Policy"),
    named("Set_Reconstruct"),
    named("Set_Chunksize"),
    named("Set_Autospare"),
    named("Set_ReadSource"),
    named("Set_Copy"),
    named("Set_Members_Present"),
};

// The groups differ in width, so one user and three members make 1 x 3 + 3 x 2 = 9 values.
constexpr ListGroupDef kStorageSetGroups[] = {
    {"Set_UsedBy_Num", "Set_UsedBy_Num",
     {{{"Set_UsedBy", "Set_UsedBy"},
       {"Set_Partition_Num", "Set_Partition_Num"},
       {"Set_Partition_Size", "Set_Partition_Size"}}},
     3, true},
    {"Set_Member_Num", "Set_Member_Num",
     {{{"Set_Member", "Set_Member"}, {"Set_Member_State", "Set_Member_State"}}}, 2, true},
};

// The last three fields have no item in kUnitFile, so the file supplies nothing for them; their
// entries carry the text "disable".
constexpr FieldDef kUnitFields[] = {
    named("Unit_Status", "good"),
    named("Unit_Name_Start"),
    named("Unit_Uses"),
    named("Unit_UsedBy"),
    named("Unit_Partition"),
    named("Unit_Run_State"),
    named("Unit_Write_Protect"),
    named("Unit_Read_Cache"),
    named("Unit_Writeback_Cache"),
    named("Unit_Cache_Transfer"),
    named("Unit_Read_Cache_Transfer"),
    named("Unit_Write_Cache_Transfer"),
    named("Unit_Access_Id"),
    named("Unit_Partition_Number"),
    named("Unit_Tape_Format"),
    named("Unit_State"),
    named("Unit_Preferred_Path"),
    named("Unit_Size"),
    named("Unit_Lun_ID"),
    named("Unit_Readahead_Cache"),
    named("Unit_Num_Heads"),
    named("Unit_Num_Cyl"),
    named("Unit_Num_Sectors_Track"),
    named("Identifier"),
    named("Host_Access"),
    unnamed(kWriteHistoryLog, "disable"),
    unnamed(kCurrentSnapshot, "disable"),
    unnamed(kSnapshotSource, "disable"),
};

// Among the kinds that have a file table, this is the only one whose record order and file order
// agree. A field added here needs its item in kHostConnectionFile too.
constexpr FieldDef kHostConnectionFields[] = {
    named("Host_Name"),
    named("Old_Host_Name"),
    named("Host_Operating_System"),
    named("Host_Controller"),
    named("Host_Port"),
    named("Host_Address"),
    named("Host_Status"),
    named("Unit_Offset"),
    named("Host_ID"),
    named("Port_ID"),
};

// kRcUnused holds a place between RC_UsedBy and RC_Run_State; without it RC_Run_State and the
// later fields would move up by one.
constexpr FieldDef kRemoteCopySetFields[] = {
    named("RC_Status"),
    named("RC_Name"),
    named("RC_Uses"),
    named("RC_UsedBy"),
    unnamed(kRcUnused),
    named("RC_Run_State"),
    named("RC_State"),
    named("RC_Initiator"),
    named("RC_Operation_Mode"),
    named("RC_Error_Mode"),
    named("RC_Failover_Mode"),
    named("RC_Target_Num"),
    named("RC_Lun_Id"),
    named("RC_Outstanding_IO"),
};

// The targets stand between "RC_Lun_Id" and "RC_Outstanding_IO"; the configuration file
// names a target entry "RC_targets" and its state pair not at all.
constexpr ListGroupDef kRemoteCopySetGroups[] = {
    {"RC_Target_Num", "RC_Lun_Id", {{{kRcTargetName, "RC_targets"}, {kRcTargetState, ""}}}, 2},
};

// The count comes last, so the member rows that follow it close the record.
constexpr FieldDef kAssociationFields[] = {
    unnamed(kAssocText),
    unnamed(kAssocName),
    named("Assoc_Fail_All"),
    named("Assoc_Log"),
    named("Assoc_Order_All"),
    named("Assoc_Member_Num"),
};

// A member takes two values, so three members add 3 x 2 = 6 after the count.
constexpr ListGroupDef kAssociationGroups[] = {
    {"Assoc_Member_Num", "Assoc_Member_Num", {{{kAssocMember, ""}, {kAssocMemberValue, ""}}}, 2},
};


// The configuration file's order of each record kind. It is not the records' order: the
// controller record starts with its name and the time it was saved.
constexpr FileItem kControllerFile[] = {
    filePair("Controller_Name_Start"), fileWrittenOnly("Controller_Time"),
    filePair("Controller_Object"), filePair("Controller_Family"),
    filePair("Controller_Serial_Number"), filePair("Controller_Firmware"),
    filePair("Controller_Release_Version"), filePair("Controller_Harware"),
    filePair("Controller_String"), filePair("Controller_Vendor"),
    filePair("Controller_Cache_Size"), filePair("Controller_Cache_Type"),
    filePair("Controller_Cache_Version"), filePair("Controller_Redundancy"),
    filePair("Controller_Prompt"), filePair("Controller_Scsi_Id"),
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
    filePair("Controller_Identifier"), filePair("Controller_Remote_Copy_Node"),
    filePair("Controller_Battery_Charge"), filePair("Controller_Battery_Expiration"),
    filePair("Controller_Battery_Warning"),
};

// The count stands before its rows, so a reader going from top to bottom knows how many rows to
// expect when it reaches them.
constexpr FileItem kDeviceFile[] = {
    filePair("Device_Name_Start"), filePair("Device_Information"), filePair("Device_Type"),
    filePair("Device_Port"), filePair("Device_Target"), filePair("Device_Lun"),
    filePair("Device_Size"), filePair("Device_Transportable"), filePair("Device_Transfer"),
    filePair("Device_Negotiate"), filePair("Device_UsedBy_Num"), fileRows("Device_UsedBy_Num"),
    filePair("Device_Save_Config"), filePair("Device_Status"),
};

// Members come before users, the reverse of the record. This works because fileRows names a group
// by its count field and not by its position in kStorageSetGroups.
constexpr FileItem kStorageSetFile[] = {
    filePair("Set_Name_Start"), filePair("Set_Type"), filePair("Set_Size"),
    filePair("Set_Policy"), filePair("Set_Reconstruct"), filePair("Set_Members_Present"),
    filePair("Set_Copy"), filePair("Set_ReadSource"), filePair("Set_Autospare"),
    filePair("Set_Chunksize"), filePair("Set_Member_Num"), fileRows("Set_Member_Num"),
    filePair("Set_UsedBy_Num"), fileRows("Set_UsedBy_Num"), filePair("Set_Status"),
    filePair("Set_State"),
};

// Holds the 25 named unit fields in the file's own order: Unit_Size, 18th in the record, is second
// here.
constexpr FileItem kUnitFile[] = {
    filePair("Unit_Name_Start"), filePair("Unit_Size"), filePair("Unit_UsedBy"),
    filePair("Unit_Uses"), filePair("Unit_Partition"), filePair("Unit_Read_Cache"),
    filePair("Unit_Writeback_Cache"), filePair("Unit_Cache_Transfer"),
    filePair("Unit_Read_Cache_Transfer"), filePair("Unit_Write_Cache_Transfer"),
    filePair("Unit_Access_Id"), filePair("Unit_Partition_Number"),
    filePair("Unit_Preferred_Path"), filePair("Unit_Tape_Format"),
    filePair("Unit_Write_Protect"), filePair("Unit_Status"), filePair("Unit_State"),
    filePair("Unit_Run_State"), filePair("Unit_Lun_ID"), filePair("Unit_Readahead_Cache"),
    filePair("Unit_Num_Heads"), filePair("Unit_Num_Cyl"), filePair("Unit_Num_Sectors_Track"),
    filePair("Identifier"), filePair("Host_Access"),
};

constexpr FileItem kHostConnectionFile[] = {
    filePair("Host_Name"), filePair("Old_Host_Name"), filePair("Host_Operating_System"),
    filePair("Host_Controller"), filePair("Host_Port"), filePair("Host_Address"),
    filePair("Host_Status"), filePair("Unit_Offset"), filePair("Host_ID"), filePair("Port_ID"),
};

// fileRows takes the name of the count, RC_Target_Num, although the rows stand one item later,
// after RC_Lun_Id, just as they do in the record.
constexpr FileItem kRemoteCopySetFile[] = {
    filePair("RC_Name"), filePair("RC_Initiator"), filePair("RC_Uses"), filePair("RC_Status"),
    filePair("RC_State"), filePair("RC_Run_State"), filePair("RC_Operation_Mode"),
    filePair("RC_Error_Mode"), filePair("RC_Failover_Mode"), filePair("RC_Target_Num"),
    filePair("RC_Lun_Id"), fileRows("RC_Target_Num"), filePair("RC_Outstanding_IO"),
};

}  // namespace

// The layouts are function-local statics, so they are built once, in the order written, when first
// asked for, even if several threads ask together.
const ModelLayouts& kxr59Layouts() {
    static const RecordLayout controller("controller", kControllerFields, kControllerGroups,
                                         kControllerFile);
    static const RecordLayout device("device", kDeviceFields, kDeviceGroups, kDeviceFile);
    static const RecordLayout storageSet("storage set", kStorageSetFields, kStorageSetGroups,
                                         kStorageSetFile);
    // Units have no repeated rows. The empty braces keep the group argument's place, because the
    // file table comes after it.
    static const RecordLayout unit("unit", kUnitFields, {}, kUnitFile);
    static const RecordLayout host("host connection", kHostConnectionFields, {},
                                   kHostConnectionFile);
    static const RecordLayout remote("remote copy set", kRemoteCopySetFields,
                                     kRemoteCopySetGroups, kRemoteCopySetFile);
    // Associations are given no file table, so their layout has only the record's order.
    static const RecordLayout association("association", kAssociationFields,
                                          kAssociationGroups);
    // All seven addresses have the same type, so the compiler would accept them in any order; they
    // must follow the member order of ModelLayouts. The layouts they point to are static as well,
    // and since this object is built last it is destroyed first, so its pointers do not outlive
    // their targets.
    static const ModelLayouts layouts{&controller, &device, &storageSet, &unit,
                                      &host,       &remote, &association};
    return layouts;
}

}  // namespace kxwin
