// The control ids of the "Connect Serial" dialog template (IDD_CONNECT_SERIAL).
#pragma once

namespace kxwin::connect_serial_ids {

inline constexpr int IDC_PORT = 1002;
inline constexpr int IDC_BAUD = 1003;
inline constexpr int IDC_PHYSICAL_VIEW = 1018;
inline constexpr int IDC_GRID_VIEW = 1285;
inline constexpr int IDC_DEFAULT_PHYSICAL = 1160;
inline constexpr int IDC_DEFAULT_GRID = 1161;

}  // namespace kxwin::connect_serial_ids
