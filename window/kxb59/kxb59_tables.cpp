#include "window/kxb59/kxb59_tables.h"

#include "window/kxm59/kxm59_tables.h"

namespace kxb59 {

namespace {

using kxwin::named;
using kxwin::unnamed;

// 82 pairs; the places are binding (the configuration file and the commands reach fields by
// place), the unnamed ones included.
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
    named("Controller_Cluster"),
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
    unnamed(keys::kSpare46),
    unnamed(keys::kPort1ScsNodeName),
    unnamed(keys::kPort2ScsNodeName),
    unnamed(keys::kSpare49),
    named("Controller_QVTP_Allo_Class"),
    named("Controller_QVTP_Allo_Class2"),
    named("Controller_BRTP_Allo_Class"),
    named("Controller_BRTP_Allo_Class2"),
    named("Controller_Max_Hosts"),
    named("Controller_Max_Hosts2"),
    named("Controller_QL_Node"),
    named("Controller_QL_Node2"),
    named("Controller_Max_Nodes"),
    named("Controller_Max_Nodes2"),
    named("Controller_System_ID"),
    named("Controller_System_ID2"),
    named("Controller_Path_A"),
    named("Controller_Path_A2"),
    named("Controller_Path_B"),
    named("Controller_Path_B2"),
    unnamed(keys::kPort1Ql4kPacket),
    unnamed(keys::kPort2Ql4kPacket),
    named("Controller_Remote_Disk_Copy"),
    named("Controller_Remote_Disk_Copy2"),
    unnamed(keys::kSpare70),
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

// 25 pairs; no host list and no unit identifier.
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
    named("Unit_Cache_Read_Transfer"),
    named("Unit_Cache_Write_Transfer"),
    named("Unit_Access_Id"),
    named("Port1_Unit_Access"),
    named("Port2_Unit_Access"),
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

const kxwin::ModelLayouts& kxb59Layouts() {
    static const kxwin::RecordLayout controller("controller", kControllerFields, kControllerGroups);
    static const kxwin::RecordLayout unit("unit", kUnitFields, {});
    // Devices and storage sets are the KXM59 family's records.
    static const kxwin::ModelLayouts layouts{&controller, kxm59::kxm59Layouts().device,
                                             kxm59::kxm59Layouts().storageSet, &unit, nullptr, nullptr, nullptr};
    return layouts;
}

}  // namespace kxb59
