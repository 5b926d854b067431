// The control ids of its dialog template.
#pragma once

namespace kxb59::kxb_host_port_ids {

// Numbers the controls of a page that holds the same set of fields twice, once under P1 and once
// under P2. In each half the endings _1 and _2 mark a pair of like controls, while the labels, the
// maximum hosts field with its spin and the caution have a single id. Code that handles both
// halves has to name each id, since neither the halves nor the pairs lie a fixed distance apart.
inline constexpr int IDC_P1_HEADING_1 = 1087;
inline constexpr int IDC_P1_HEADING_2 = 1088;
inline constexpr int IDC_P1_NODE_NAME_1 = 1090;
inline constexpr int IDC_P1_NODE_NAME_2 = 1091;
inline constexpr int IDC_P1_SYSTEM_ID_1 = 1149;
inline constexpr int IDC_P1_SYSTEM_ID_2 = 1150;
inline constexpr int IDC_P1_PATH_A_1 = 1116;
inline constexpr int IDC_P1_PATH_A_2 = 1117;
inline constexpr int IDC_P1_PATH_B_1 = 1118;
inline constexpr int IDC_P1_PATH_B_2 = 1119;
inline constexpr int IDC_P1_MAX_NODES_1 = 1105;
inline constexpr int IDC_P1_MAX_NODES_2 = 1106;
inline constexpr int IDC_P1_QL_NODE_1 = 1100;
inline constexpr int IDC_P1_QL_NODE_2 = 1103;
inline constexpr int IDC_P1_QL_SPIN_1 = 1123;
inline constexpr int IDC_P1_QL_SPIN_2 = 1124;
inline constexpr int IDC_P1_PACKET_4K_1 = 1108;
inline constexpr int IDC_P1_PACKET_4K_2 = 1109;
inline constexpr int IDC_P1_REMOTE_COPY_1 = 1294;
inline constexpr int IDC_P1_REMOTE_COPY_2 = 1295;
inline constexpr int IDC_P1_BRTP_1 = 1114;
// Adding one to the first id of this pair, 1114, would give 1115, which is the QVTP field.
inline constexpr int IDC_P1_BRTP_2 = 1296;
inline constexpr int IDC_P1_QVTP_1 = 1115;
inline constexpr int IDC_P1_QVTP_2 = 1252;
inline constexpr int IDC_P1_BRTP_LABEL = 1098;
inline constexpr int IDC_P1_QVTP_LABEL = 1101;
// There is one field per port, just as SetMaximumHosts takes a single controller's record where
// the other host-port setters take both.
inline constexpr int IDC_P1_MAX_HOSTS = 1112;
inline constexpr int IDC_P1_MAX_HOSTS_SPIN = 1125;
inline constexpr int IDC_P1_CAUTION = 1092;
inline constexpr int IDC_P2_HEADING_1 = 1299;
inline constexpr int IDC_P2_HEADING_2 = 1283;
inline constexpr int IDC_P2_NODE_NAME_1 = 1260;
inline constexpr int IDC_P2_NODE_NAME_2 = 1261;
inline constexpr int IDC_P2_SYSTEM_ID_1 = 1262;
inline constexpr int IDC_P2_SYSTEM_ID_2 = 1263;
inline constexpr int IDC_P2_PATH_A_1 = 1258;
inline constexpr int IDC_P2_PATH_A_2 = 1264;
inline constexpr int IDC_P2_PATH_B_1 = 1259;
inline constexpr int IDC_P2_PATH_B_2 = 1265;
inline constexpr int IDC_P2_MAX_NODES_1 = 1267;
inline constexpr int IDC_P2_MAX_NODES_2 = 1269;
inline constexpr int IDC_P2_QL_NODE_1 = 1270;
inline constexpr int IDC_P2_QL_NODE_2 = 1272;
// Node and spin ids alternate in this half, from 1270 to 1273.
inline constexpr int IDC_P2_QL_SPIN_1 = 1271;
inline constexpr int IDC_P2_QL_SPIN_2 = 1273;
inline constexpr int IDC_P2_PACKET_4K_1 = 1274;
inline constexpr int IDC_P2_PACKET_4K_2 = 1275;
inline constexpr int IDC_P2_REMOTE_COPY_1 = 1300;
inline constexpr int IDC_P2_REMOTE_COPY_2 = 1301;
inline constexpr int IDC_P2_BRTP_1 = 1302;
inline constexpr int IDC_P2_BRTP_2 = 1303;
inline constexpr int IDC_P2_QVTP_1 = 1304;
inline constexpr int IDC_P2_QVTP_2 = 1305;
// BRTP has the higher label number here, but the lower one under P1.
inline constexpr int IDC_P2_BRTP_LABEL = 1307;
inline constexpr int IDC_P2_QVTP_LABEL = 1306;
inline constexpr int IDC_P2_MAX_HOSTS = 1281;
inline constexpr int IDC_P2_MAX_HOSTS_SPIN = 1282;
inline constexpr int IDC_P2_CAUTION = 1266;

}  // namespace kxb59::kxb_host_port_ids
