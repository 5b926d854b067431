// The control ids of the "Load Configuration" dialog template.
#pragma once

namespace kxwin::load_config_ids {

inline constexpr int IDC_ICON = 1091;
inline constexpr int IDC_WARNING = 1149;
inline constexpr int IDC_LOAD_ONLY = 1151;
inline constexpr int IDC_LOAD_AND_INITIALIZE = 1152;

}  // namespace kxwin::load_config_ids
