// The control ids of the "Load Configuration" dialog template.
#pragma once

namespace kxwin::load_config_ids {

inline constexpr int IDC_ICON = 1091;
inline constexpr int IDC_WARNING = 1149;

}  // namespace kxwin::load_config_ids
