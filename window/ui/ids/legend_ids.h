// The control ids of the "Legend" dialog template (IDD_LEGEND).
#pragma once

namespace kxwin::legend_ids {

// Ids of one kind of picture are not always consecutive: the good disk is 1194 while the other
// disk states run from 1202 to 1205. Looping from the first to the last id of a kind would
// therefore touch other controls.
inline constexpr int IDC_DISK_GOOD = 1194;
inline constexpr int IDC_DISK_FAILED = 1202;
inline constexpr int IDC_DISK_RECONSTRUCTING = 1203;
inline constexpr int IDC_DISK_REDUCED = 1204;
inline constexpr int IDC_DISK_INITIALIZING = 1205;
inline constexpr int IDC_DEVICE_GOOD = 1206;
inline constexpr int IDC_DEVICE_FAILED = 1207;
inline constexpr int IDC_DEVICE_RECONSTRUCTING = 1208;
inline constexpr int IDC_DEVICE_AVAILABLE = 1209;
inline constexpr int IDC_DEVICE_SPARE = 1210;
inline constexpr int IDC_CONTROLLER_GOOD = 1211;
inline constexpr int IDC_CONTROLLER_FAILED = 1212;
// For power, fan and temperature the warning ids run 1215, 1216, 1217, but the good ids are 1198,
// 1213, 1214, so the step from good to warning is 17 for power and 3 for the other two.
inline constexpr int IDC_POWER_GOOD = 1198;
inline constexpr int IDC_POWER_WARNING = 1215;
inline constexpr int IDC_FAN_GOOD = 1213;
inline constexpr int IDC_FAN_WARNING = 1216;
inline constexpr int IDC_TEMPERATURE_GOOD = 1214;
inline constexpr int IDC_TEMPERATURE_WARNING = 1217;
inline constexpr int IDC_BATTERY_GOOD = 1218;
inline constexpr int IDC_BATTERY_WARNING = 1219;
inline constexpr int IDC_BATTERY_FAILED = 1220;
// The temperature group's caption and the texts beside its two pictures.
inline constexpr int IDC_TEMPERATURE_CAPTION = 1246;
inline constexpr int IDC_TEMPERATURE_GOOD_TEXT = 1247;
inline constexpr int IDC_TEMPERATURE_WARNING_TEXT = 1248;

}  // namespace kxwin::legend_ids
