// The control ids of the "Cache" dialog template (IDD_CONTROLLER_CACHE).
#pragma once

namespace kxwin::controller_cache_ids {

// In each _1 and _2 pair here the second id is the first plus one, for example 1195 and 1196, or
// 1015 and 1016 for the flush timers. Renumbering one half of a pair breaks that step.
inline constexpr int IDC_HEADING_1 = 1195;
inline constexpr int IDC_HEADING_2 = 1196;
inline constexpr int IDC_CACHE_SIZE_1 = 1198;
inline constexpr int IDC_CACHE_SIZE_2 = 1199;
inline constexpr int IDC_VERSION_1 = 1201;
inline constexpr int IDC_VERSION_2 = 1202;
inline constexpr int IDC_CACHE_STATUS_1 = 1204;
inline constexpr int IDC_CACHE_STATUS_2 = 1205;
// The caption's id stands directly before its two values, 1207 and 1208, so that run has no free
// number.
inline constexpr int IDC_BATTERY_STATUS_CAPTION = 1206;
inline constexpr int IDC_BATTERY_STATUS_1 = 1207;
inline constexpr int IDC_BATTERY_STATUS_2 = 1208;
inline constexpr int IDC_UNFLUSHED_1 = 1210;
inline constexpr int IDC_UNFLUSHED_2 = 1211;
inline constexpr int IDC_FLUSH_TIMER_1 = 1015;
inline constexpr int IDC_FLUSH_TIMER_2 = 1016;
inline constexpr int IDC_UPS = 1285;
inline constexpr int IDC_MIRRORED = 1276;
inline constexpr int IDC_POLICY_LABEL = 1160;
inline constexpr int IDC_POLICY = 1095;
inline constexpr int IDC_CAUTION_ICON = 1091;
inline constexpr int IDC_CAUTION = 1122;

}  // namespace kxwin::controller_cache_ids
