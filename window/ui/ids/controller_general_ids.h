// The control ids of the "General" dialog template (IDD_CONTROLLER_GENERAL).
#pragma once

namespace kxwin::controller_general_ids {

// Each _2 id is its _1 id plus one, for example 1154 and 1155 for the type or 1011 and 1012 for
// the node id.
inline constexpr int IDC_HEADING_1 = 1151;
inline constexpr int IDC_HEADING_2 = 1152;
// The same name has the value 1254 in controller_host_ports_ids, and 1254 is IDC_TIME here.
// Numbers are unique within this namespace but not across dialogs, so importing two of these
// namespaces into one scope makes shared names ambiguous.
inline constexpr int IDC_HEADING_LINE = 1256;
inline constexpr int IDC_TYPE_1 = 1154;
inline constexpr int IDC_TYPE_2 = 1155;
inline constexpr int IDC_SERIAL_NUMBER_1 = 1008;
inline constexpr int IDC_SERIAL_NUMBER_2 = 1009;
inline constexpr int IDC_SCSI_ADDRESS_1 = 1157;
inline constexpr int IDC_SCSI_ADDRESS_2 = 1158;
inline constexpr int IDC_FIRMWARE_1 = 1163;
inline constexpr int IDC_FIRMWARE_2 = 1164;
inline constexpr int IDC_HARDWARE_1 = 1166;
inline constexpr int IDC_HARDWARE_2 = 1167;
inline constexpr int IDC_NODE_ID_1 = 1011;
inline constexpr int IDC_NODE_ID_2 = 1012;
inline constexpr int IDC_CONFIGURED_FOR = 1007;
inline constexpr int IDC_SCSI_VERSION = 1096;
inline constexpr int IDC_ALLOCATION_CLASS = 1257;
inline constexpr int IDC_LUN_ALIAS_ENABLE = 1092;
inline constexpr int IDC_LUN_ALIAS = 1260;
inline constexpr int IDC_AUTOSPARE = 1020;
inline constexpr int IDC_TIME = 1254;
inline constexpr int IDC_DATE = 1255;
inline constexpr int IDC_REMOTE_COPY_MODE = 1093;
inline constexpr int IDC_REMOTE_COPY_NODE = 1261;

}  // namespace kxwin::controller_general_ids
