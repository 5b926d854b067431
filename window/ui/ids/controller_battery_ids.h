// The control ids of the "Battery" dialog template (IDD_CONTROLLER_BATTERY).
#pragma once

namespace kxwin::controller_battery_ids {

// Suffixes _1 and _2 mark two parallel sets, but no single step leads from one to the other: the
// headings are 1 apart (1266, 1267) and the labels and values 8 apart (1260 and 1268, 1263 and
// 1271).
inline constexpr int IDC_HEADING_1 = 1266;
inline constexpr int IDC_CHARGE_LABEL_1 = 1260;
inline constexpr int IDC_EXPIRATION_LABEL_1 = 1261;
inline constexpr int IDC_WARNING_LABEL_1 = 1262;
inline constexpr int IDC_CHARGE_1 = 1263;
inline constexpr int IDC_EXPIRATION_1 = 1264;
inline constexpr int IDC_WARNING_1 = 1265;
inline constexpr int IDC_HEADING_2 = 1267;
inline constexpr int IDC_CHARGE_LABEL_2 = 1268;
inline constexpr int IDC_EXPIRATION_LABEL_2 = 1269;
inline constexpr int IDC_WARNING_LABEL_2 = 1270;
inline constexpr int IDC_CHARGE_2 = 1271;
inline constexpr int IDC_EXPIRATION_2 = 1272;
inline constexpr int IDC_WARNING_2 = 1273;

}  // namespace kxwin::controller_battery_ids
