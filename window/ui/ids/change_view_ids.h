// The control ids of the "Change View Selection" dialog template (IDD_CHANGE_VIEW).
#pragma once

namespace kxwin::change_view_ids {

inline constexpr int IDC_PHYSICAL_VIEW = 1144;
inline constexpr int IDC_GRID_VIEW = 1145;
inline constexpr int IDC_DEFAULT_PHYSICAL = 1147;
inline constexpr int IDC_DEFAULT_GRID = 1146;

}  // namespace kxwin::change_view_ids
