#include "window/kxr59/kxr59_tables.h"

namespace kxwin {

namespace {

using namespace keys;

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

constexpr ListGroupDef kControllerGroups[] = {
    {"Controller_Scsi_Target_Num", "Controller_Scsi_Target_Num",
     {{{"Controller_Scsi_Target", "Controller_Scsi_Target"}}}, 1},
    {"Controller_Pref_Target_Num", "Controller_Pref_Target_Num",
     {{{"Controller_Pref_Target", "Controller_Pref_Target"}}}, 1},
    {"Controller_Host_Functionality_Num", "Controller_Host_Functionality_Num",
     {{{"Controller_Host_Functionality", "Controller_Host_Functionality"}}}, 1},
};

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

constexpr ListGroupDef kDeviceGroups[] = {
    {"Device_UsedBy_Num", "Device_UsedBy_Num",
     {{{"Device_UsedBy", "Device_UsedBy"},
       {"Device_Partition_Num", "Device_Partition_Num"},
       {"Device_Partition_Size", "Device_Partition_Size"}}},
     3},
};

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

constexpr ListGroupDef kStorageSetGroups[] = {
    {"Set_UsedBy_Num", "Set_UsedBy_Num",
     {{{"Set_UsedBy", "Set_UsedBy"},
       {"Set_Partition_Num", "Set_Partition_Num"},
       {"Set_Partition_Size", "Set_Partition_Size"}}},
     3},
    {"Set_Member_Num", "Set_Member_Num",
     {{{"Set_Member", "Set_Member"}, {"Set_Member_State", "Set_Member_State"}}}, 2},
};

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

constexpr FieldDef kAssociationFields[] = {
    unnamed(kAssocText),
    unnamed(kAssocName),
    named("Assoc_Fail_All"),
    named("Assoc_Log"),
    named("Assoc_Order_All"),
    named("Assoc_Member_Num"),
};

constexpr ListGroupDef kAssociationGroups[] = {
    {"Assoc_Member_Num", "Assoc_Member_Num", {{{kAssocMember, ""}, {kAssocMemberValue, ""}}}, 2},
};

}  // namespace

const ModelLayouts& kxr59Layouts() {
    static const RecordLayout controller("controller", kControllerFields, kControllerGroups);
    static const RecordLayout device("device", kDeviceFields, kDeviceGroups);
    static const RecordLayout storageSet("storage set", kStorageSetFields, kStorageSetGroups);
    static const RecordLayout unit("unit", kUnitFields, {});
    static const RecordLayout host("host connection", kHostConnectionFields, {});
    static const RecordLayout remote("remote copy set", kRemoteCopySetFields,
                                     kRemoteCopySetGroups);
    static const RecordLayout association("association", kAssociationFields,
                                          kAssociationGroups);
    static const ModelLayouts layouts{&controller, &device, &storageSet, &unit,
                                      &host,       &remote, &association};
    return layouts;
}

}  // namespace kxwin
