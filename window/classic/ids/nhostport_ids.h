// The control ids of the "Host Port" of the KLDB host path (108) dialog template.
#pragma once

namespace classic::nhostport_ids {

inline constexpr int IDC_HEADING_1 = 1027;
inline constexpr int IDC_HEADING_2 = 1028;
inline constexpr int IDC_NODE_NAME_1 = 1031;
inline constexpr int IDC_NODE_NAME_2 = 1032;
inline constexpr int IDC_KLDB_NODE_1 = 1116;
inline constexpr int IDC_KLDB_NODE_2 = 1117;
inline constexpr int IDC_KLDB_SPIN_1 = 1140;
inline constexpr int IDC_KLDB_SPIN_2 = 1141;
inline constexpr int IDC_HOST_PATH_1 = 1118;
inline constexpr int IDC_HOST_PATH_2 = 1119;
inline constexpr int IDC_BRTP = 1114;
inline constexpr int IDC_QVTP = 1115;
inline constexpr int IDC_MAX_HOSTS = 1112;
inline constexpr int IDC_MAX_HOSTS_SPIN = 1125;
inline constexpr int IDC_CAUTION_ICON = 1091;
inline constexpr int IDC_CAUTION = 1122;

}  // namespace classic::nhostport_ids
