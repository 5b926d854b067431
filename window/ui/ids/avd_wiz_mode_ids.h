// The control ids of the "Add Virtual Disk Wizard" dialog template (IDD_AVD_WIZ_MODE).
#pragma once

namespace kxwin::avd_wiz_mode_ids {

inline constexpr int IDC_ADVANCED = 1055;
inline constexpr int IDC_BASIC = 1054;
inline constexpr int IDC_SUBSYSTEM = 1120;
inline constexpr int IDC_SYSTEM = 1119;

}  // namespace kxwin::avd_wiz_mode_ids
