/*
 * Describes at compile time which pairs a controller and a unit record hold and in which order the
 * configuration file lists them, and joins these tables into one set of layouts. The field arrays
 * fix the place of a pair in the record, while the file arrays name the same pairs by key in an
 * order of their own, so a key must be spelled alike in both, "Controller_Harware" and "Capicity"
 * included. kxb59Layouts builds the two record layouts on its first call and takes the rest from
 * the KXM59 family's set, so a change to that family's device or storage set tables also reaches
 * this one.
 */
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

// The configuration file's order: the KXM59 file's with the cluster switch, the QL host-port
// pairs and, last, the two QL 4K packet capabilities on empty name lines; the unit with the
// read and write sizes and the per-port access.
using kxwin::filePair;
using kxwin::fileRows;
using kxwin::fileUnnamed;
using kxwin::fileWrittenOnly;

// This order is independent of the record's places: Controller_Status is the first field but comes
// here only after Controller_Mirror_Cache. Controller_NODE_ID is listed twice, near the top and
// again before the port pairs. For the target, preferred target and host functionality lists, the
// pairs of both ports come first and then the rows of both. Five unnamed fields have no item here:
// the three spares and the two SCS node names. That makes 84 items: 77 of the 82 fields, one
// repeat and six row items. A new field needs an item here as well to be part of the file.
constexpr kxwin::FileItem kControllerFile[] = {
    filePair("Controller_Name_Start"), fileWrittenOnly("Controller_Time"),
    filePair("Controller_Object"), filePair("Controller_Family"),
    filePair("Controller_Serial_Number"), filePair("Controller_NODE_ID"),
    filePair("Controller_ALLOCATION_CLASS"), filePair("Controller_SCSI_VERSION"),
    filePair("Controller_Firmware"), filePair("Controller_Harware"),
    filePair("Controller_String"), filePair("Controller_Vendor"),
    filePair("Controller_Cache_Size"), filePair("Controller_Cache_Type"),
    filePair("Controller_Cache_Version"), filePair("Controller_Redundancy"),
    filePair("Controller_Cluster"), filePair("Controller_Prompt"), filePair("Controller_Scsi_Id"),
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
    filePair("Controller_Port_2_AL_PA_State"), filePair("Controller_QVTP_Allo_Class"),
    filePair("Controller_QVTP_Allo_Class2"), filePair("Controller_BRTP_Allo_Class"),
    filePair("Controller_BRTP_Allo_Class2"), filePair("Controller_Max_Hosts"),
    filePair("Controller_Max_Hosts2"), filePair("Controller_QL_Node"),
    filePair("Controller_QL_Node2"), filePair("Controller_Max_Nodes"),
    filePair("Controller_Max_Nodes2"), filePair("Controller_System_ID"),
    filePair("Controller_System_ID2"), filePair("Controller_Path_A"),
    filePair("Controller_Path_A2"), filePair("Controller_Path_B"),
    filePair("Controller_Path_B2"), filePair("Controller_Remote_Disk_Copy"),
    filePair("Controller_Remote_Disk_Copy2"), fileUnnamed(keys::kPort1Ql4kPacket),
    fileUnnamed(keys::kPort2Ql4kPacket),
};

// All 25 unit fields are here, in 27 items, because two are listed twice: Unit_Readahead_Cache as
// items 7 and 24, and Unit_Lun_ID as items 21 and 23. The repeats belong to the file's order.
// Taking out item 23, for example, would move the read-ahead pair and the three geometry pairs
// behind it up by one.
constexpr kxwin::FileItem kUnitFile[] = {
    filePair("Unit_Name_Start"), filePair("Unit_Size"), filePair("Unit_UsedBy"),
    filePair("Unit_Partition"), filePair("Unit_Read_Cache"), filePair("Unit_Writeback_Cache"),
    filePair("Unit_Readahead_Cache"), filePair("Unit_Cache_Transfer"), filePair("Unit_Cache_Read_Transfer"),
    filePair("Unit_Cache_Write_Transfer"), filePair("Unit_Access_Id"), filePair("Port1_Unit_Access"),
    filePair("Port2_Unit_Access"), filePair("Error_Mode"), filePair("Unit_Partition_Number"),
    filePair("Unit_Preferred_Path"), filePair("Unit_Tape_Format"), filePair("Unit_Write_Protect"),
    filePair("Unit_Status"), filePair("Unit_State"), filePair("Unit_Lun_ID"),
    filePair("Unit_Run_State"), filePair("Unit_Lun_ID"), filePair("Unit_Readahead_Cache"),
    filePair("Unit_Num_Heads"), filePair("Unit_Num_Cyl"), filePair("Unit_Num_Sectors_Track"),
};

}  // namespace

// Builds this family's layouts once and returns the same set from then on. The controller and unit
// layouts are static because the set keeps only their addresses, so as plain locals they would
// leave dangling pointers after the first call. The first call also calls kxm59Layouts, whose
// controller groups, device layout and storage set layout are used here. The last three places are
// null for the kinds of record this family does not have, so code that works with any family's
// layouts must test those pointers before following them.
const kxwin::ModelLayouts& kxb59Layouts() {
    // The controller's lists are grouped as the KXM59 family's.
    static const kxwin::RecordLayout controller("controller", kControllerFields,
                                                kxm59::kxm59Layouts().controller->groups(), kControllerFile);
    // The empty braces stand for the groups: a unit record has no lists, and accordingly kUnitFile
    // has no row items. A list added to the unit would need its group here and its rows in the
    // file order.
    static const kxwin::RecordLayout unit("unit", kUnitFields, {}, kUnitFile);
    // Devices and storage sets are the KXM59 family's records.
    static const kxwin::ModelLayouts layouts{&controller, kxm59::kxm59Layouts().device,
                                             kxm59::kxm59Layouts().storageSet, &unit, nullptr, nullptr, nullptr};
    // The reference stays valid until the program ends, and the caller owns neither the set nor
    // the layouts it points to.
    return layouts;
}

}  // namespace kxb59
