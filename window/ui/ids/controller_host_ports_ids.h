// The control ids of the "Host Ports" dialog template (IDD_CONTROLLER_HOST_PORTS).
#pragma once

namespace kxwin::controller_host_ports_ids {

// Names combine a port, P1 or P2, with a suffix, _1 or _2. Unlike the headings, most of these
// pairs are not neighbours, so an id can't be worked out from its partner and has to be looked up
// by name.
inline constexpr int IDC_HEADING_1 = 1151;
inline constexpr int IDC_HEADING_2 = 1152;
inline constexpr int IDC_HEADING_LINE = 1254;
inline constexpr int IDC_P1_PORT_ID_1 = 1225;
inline constexpr int IDC_P1_PORT_ID_2 = 1226;
inline constexpr int IDC_P2_PORT_ID_1 = 1230;
inline constexpr int IDC_P2_PORT_ID_2 = 1238;
inline constexpr int IDC_P1_REQUESTED_TOPOLOGY_1 = 1237;
// The topology and address ids with suffix _2 fill 1013 to 1020, and there P2 is P1 plus 4: 1015
// becomes 1019. With suffix _1 the step varies: 1237 to 1250 is 13, but 1236 to 1248 is 12.
inline constexpr int IDC_P1_REQUESTED_TOPOLOGY_2 = 1015;
inline constexpr int IDC_P2_REQUESTED_TOPOLOGY_1 = 1250;
inline constexpr int IDC_P2_REQUESTED_TOPOLOGY_2 = 1019;
inline constexpr int IDC_P1_ACTUAL_TOPOLOGY_1 = 1233;
inline constexpr int IDC_P1_ACTUAL_TOPOLOGY_2 = 1013;
inline constexpr int IDC_P2_ACTUAL_TOPOLOGY_1 = 1246;
inline constexpr int IDC_P2_ACTUAL_TOPOLOGY_2 = 1017;
inline constexpr int IDC_P1_REQUESTED_ADDRESS_1 = 1239;
inline constexpr int IDC_P1_REQUESTED_ADDRESS_2 = 1016;
inline constexpr int IDC_P2_REQUESTED_ADDRESS_1 = 1252;
inline constexpr int IDC_P2_REQUESTED_ADDRESS_2 = 1020;
inline constexpr int IDC_P1_ACTUAL_ADDRESS_1 = 1236;
inline constexpr int IDC_P1_ACTUAL_ADDRESS_2 = 1014;
inline constexpr int IDC_P2_ACTUAL_ADDRESS_1 = 1248;
inline constexpr int IDC_P2_ACTUAL_ADDRESS_2 = 1018;
inline constexpr int IDC_P1_REQUESTED_ADDRESS_CAPTION = 1231;
inline constexpr int IDC_P1_ACTUAL_ADDRESS_CAPTION = 1235;
inline constexpr int IDC_P2_REQUESTED_ADDRESS_CAPTION = 1251;
inline constexpr int IDC_P2_ACTUAL_ADDRESS_CAPTION = 1247;
inline constexpr int IDC_P1_TOPOLOGY = 1285;
inline constexpr int IDC_P2_TOPOLOGY = 1286;

}  // namespace kxwin::controller_host_ports_ids
