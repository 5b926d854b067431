// The control ids of the "General" (113) dialog template.
#pragma once

namespace classic::general_ids {

inline constexpr int IDC_HEADING_1 = 1151;
inline constexpr int IDC_HEADING_2 = 1152;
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
inline constexpr int IDC_CONFIGURED_FOR = 1007;
inline constexpr int IDC_TIME = 1254;
inline constexpr int IDC_DATE = 1255;
inline constexpr int IDC_AUTOSPARE = 1020;

}  // namespace classic::general_ids
