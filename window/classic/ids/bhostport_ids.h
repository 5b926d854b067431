// The control ids of the "Host Port" of the QL host port (111) dialog template.
#pragma once

namespace classic::bhostport_ids {

// Gives code the numbers by which it reaches the controls of this dialog. Names ending in _1 and
// _2 form pairs, but the second number can't be worked out from the first: the QL nodes are 1100
// and 1103, the arbitration controls 1111 and 1113. The numbers hold for this template alone,
// since 1116 is a path control here and a KLDB node in nhostport_ids.
inline constexpr int IDC_HEADING_1 = 1087;
inline constexpr int IDC_HEADING_2 = 1088;
inline constexpr int IDC_NODE_NAME_1 = 1090;
inline constexpr int IDC_NODE_NAME_2 = 1091;
inline constexpr int IDC_SYSTEM_ID_1 = 1149;
inline constexpr int IDC_SYSTEM_ID_2 = 1150;
inline constexpr int IDC_PATH_A_1 = 1116;
inline constexpr int IDC_PATH_A_2 = 1117;
inline constexpr int IDC_PATH_B_1 = 1118;
inline constexpr int IDC_PATH_B_2 = 1119;
inline constexpr int IDC_MAX_NODES_1 = 1105;
inline constexpr int IDC_MAX_NODES_2 = 1106;
inline constexpr int IDC_QL_NODE_1 = 1100;
inline constexpr int IDC_QL_NODE_2 = 1103;
inline constexpr int IDC_QL_SPIN_1 = 1123;
inline constexpr int IDC_QL_SPIN_2 = 1124;
inline constexpr int IDC_PACKET_4K_1 = 1108;
inline constexpr int IDC_PACKET_4K_2 = 1109;
inline constexpr int IDC_ARBITRATION_1 = 1111;
inline constexpr int IDC_ARBITRATION_2 = 1113;
inline constexpr int IDC_BRTP = 1114;
inline constexpr int IDC_QVTP = 1115;
inline constexpr int IDC_MAX_HOSTS = 1112;
inline constexpr int IDC_MAX_HOSTS_SPIN = 1125;
inline constexpr int IDC_CAUTION_ICON = 1092;
inline constexpr int IDC_CAUTION_ICON_2 = 1093;
inline constexpr int IDC_CAUTION = 1122;
inline constexpr int IDC_CAUTION_2 = 1126;

}  // namespace classic::bhostport_ids
