// The control ids of the "Expand unit" dialog template (IDD_EXPAND_UNIT).
#pragma once

namespace kxwin::expand_unit_ids {

inline constexpr int IDC_INFO = 1379;
inline constexpr int IDC_AVAILABLE = 1373;
inline constexpr int IDC_ADD = 1367;
inline constexpr int IDC_REMOVE = 1368;
inline constexpr int IDC_SELECTED = 1376;
inline constexpr int IDC_CURRENT = 1377;

}  // namespace kxwin::expand_unit_ids
