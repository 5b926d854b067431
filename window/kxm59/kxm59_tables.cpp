#include "window/kxm59/kxm59_tables.h"

namespace kxm59 {

namespace {

using kxwin::named;
using kxwin::unnamed;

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

constexpr kxwin::ListGroupDef kDeviceGroups[] = {
    {"Device_UsedBy_Num", "Device_UsedBy_Num",
     {{{"Device_UsedBy", "Device_UsedBy"},
       {"Device_Partition_Num", "Device_Partition_Num"},
       {"Device_Partition_Size", "Device_Partition_Size"}}},
     3},
};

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

constexpr kxwin::ListGroupDef kStorageSetGroups[] = {
    {"Set_UsedBy_Num", "Set_UsedBy_Num",
     {{{"Set_UsedBy", "Set_UsedBy"},
       {"Set_Partition_Num", "Set_Partition_Num"},
       {"Set_Partition_Size", "Set_Partition_Size"}}},
     3},
    {"Set_Member_Num", "Set_Member_Num",
     {{{"Set_Member", "Set_Member"}, {"Set_Member_State", "Set_Member_State"}}}, 2},
};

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

}  // namespace

const kxwin::ModelLayouts& kxm59Layouts() {
    static const kxwin::RecordLayout controller("controller", kControllerFields, kControllerGroups);
    static const kxwin::RecordLayout device("device", kDeviceFields, kDeviceGroups);
    static const kxwin::RecordLayout storageSet("storage set", kStorageSetFields, kStorageSetGroups);
    static const kxwin::RecordLayout unit("unit", kUnitFields, {});
    static const kxwin::ModelLayouts layouts{&controller, &device, &storageSet, &unit, nullptr, nullptr, nullptr};
    return layouts;
}

}  // namespace kxm59
