// The control ids of the "General" dialog template (IDD_KXM_GENERAL).
#pragma once

namespace kxb59::kxb_general_ids {

// Numbers the controls of the page, with pairs ending in _1 and _2 beside single fields such as
// the time and the date.
inline constexpr int IDC_HEADING_1 = 1151;
inline constexpr int IDC_HEADING_2 = 1152;
inline constexpr int IDC_TYPE_1 = 1154;
inline constexpr int IDC_TYPE_2 = 1155;
inline constexpr int IDC_SERIAL_NUMBER_1 = 1008;
inline constexpr int IDC_SERIAL_NUMBER_2 = 1009;
inline constexpr int IDC_SCSI_VERSION_1 = 1166;
inline constexpr int IDC_SCSI_VERSION_2 = 1167;
inline constexpr int IDC_SCSI_ADDRESS_1 = 1180;
inline constexpr int IDC_SCSI_ADDRESS_2 = 1181;
// A pair is not always in rising order: firmware has 1172 and then 1164.
inline constexpr int IDC_FIRMWARE_1 = 1172;
inline constexpr int IDC_FIRMWARE_2 = 1164;
inline constexpr int IDC_HARDWARE_1 = 1175;
inline constexpr int IDC_HARDWARE_2 = 1176;
inline constexpr int IDC_CONFIGURED_FOR = 1007;
// 1254 and 1255 are also the transfer and chunk size ids of the virtual disk settings page, so
// they identify a control only within one dialog.
inline constexpr int IDC_TIME = 1254;
inline constexpr int IDC_DATE = 1255;
inline constexpr int IDC_AUTOSPARE = 1020;
inline constexpr int IDC_CLUSTER = 1352;

}  // namespace kxb59::kxb_general_ids
