// The control ids of the "Cache" with the mirrored cache (115) dialog template.
#pragma once

namespace classic::cache_ids {

inline constexpr int IDC_HEADING_1 = 1195;
inline constexpr int IDC_HEADING_2 = 1196;
inline constexpr int IDC_CACHE_SIZE_1 = 1198;
inline constexpr int IDC_CACHE_SIZE_2 = 1199;
inline constexpr int IDC_VERSION_1 = 1201;
inline constexpr int IDC_VERSION_2 = 1202;
inline constexpr int IDC_CACHE_STATUS_1 = 1204;
inline constexpr int IDC_CACHE_STATUS_2 = 1205;
inline constexpr int IDC_BATTERY_STATUS_1 = 1207;
inline constexpr int IDC_BATTERY_STATUS_2 = 1208;
inline constexpr int IDC_UNFLUSHED_1 = 1210;
inline constexpr int IDC_UNFLUSHED_2 = 1211;
inline constexpr int IDC_FLUSH_TIMER_1 = 1015;
inline constexpr int IDC_FLUSH_TIMER_2 = 1016;
inline constexpr int IDC_POLICY = 1095;
inline constexpr int IDC_POLICY_LABEL = 1160;
inline constexpr int IDC_BATTERY_CHECK = 1093;
inline constexpr int IDC_MIRRORED = 1276;
inline constexpr int IDC_NO_UPS = 1154;
inline constexpr int IDC_CAUTION_ICON = 1091;

}  // namespace classic::cache_ids
