// The control ids of the "Connect Network (TCP/IP)" dialog template (IDD_CONNECT_NETWORK).
#pragma once

namespace kxwin::connect_network_ids {

inline constexpr int IDC_HOST = 1008;
inline constexpr int IDC_DETECT = 1004;
inline constexpr int IDC_SUBSYSTEM = 1005;
inline constexpr int IDC_PHYSICAL_VIEW = 1142;
inline constexpr int IDC_GRID_VIEW = 1285;
inline constexpr int IDC_DEFAULT_PHYSICAL = 1143;
inline constexpr int IDC_DEFAULT_GRID = 1148;

}  // namespace kxwin::connect_network_ids
