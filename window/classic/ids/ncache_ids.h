// The control ids of the "Cache" with the cache policy (112) dialog template.
#pragma once

namespace classic::ncache_ids {

// Numbers the controls of the cache page that has a policy but no mirrored switch. It offers the
// names of cache_ids except IDC_MIRRORED, with numbers of its own, so the two namespaces can't be
// swapped. In each _1 and _2 pair the second number is the first plus one.
inline constexpr int IDC_HEADING_1 = 1122;
inline constexpr int IDC_HEADING_2 = 1123;
inline constexpr int IDC_CACHE_SIZE_1 = 1125;
inline constexpr int IDC_CACHE_SIZE_2 = 1126;
inline constexpr int IDC_VERSION_1 = 1128;
inline constexpr int IDC_VERSION_2 = 1129;
inline constexpr int IDC_CACHE_STATUS_1 = 1131;
inline constexpr int IDC_CACHE_STATUS_2 = 1132;
inline constexpr int IDC_BATTERY_STATUS_1 = 1134;
inline constexpr int IDC_BATTERY_STATUS_2 = 1135;
inline constexpr int IDC_UNFLUSHED_1 = 1137;
inline constexpr int IDC_UNFLUSHED_2 = 1138;
inline constexpr int IDC_FLUSH_TIMER_1 = 1015;
inline constexpr int IDC_FLUSH_TIMER_2 = 1016;
inline constexpr int IDC_POLICY = 1095;
inline constexpr int IDC_POLICY_LABEL = 1142;
inline constexpr int IDC_BATTERY_CHECK = 1239;
inline constexpr int IDC_NO_UPS = 1154;
inline constexpr int IDC_CAUTION_ICON = 1091;

}  // namespace classic::ncache_ids
