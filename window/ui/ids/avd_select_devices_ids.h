// The control ids of the "Add Virtual Disk Wizard - Step 2 of 5" dialog template (IDD_AVD_SELECT_DEVICES).
#pragma once

namespace kxwin::avd_select_devices_ids {

inline constexpr int IDC_SELECTED_COUNT = 1164;
inline constexpr int IDC_SELECTED_LIST = 1272;
inline constexpr int IDC_RULE = 1048;
inline constexpr int IDC_AVAILABLE_COUNT = 1165;
inline constexpr int IDC_AVAILABLE_LIST = 1271;

}  // namespace kxwin::avd_select_devices_ids
