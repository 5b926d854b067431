// The control ids of the "Add Virtual Disk Wizard - Step 3 of 5" dialog template (IDD_AVD_CAPACITY).
#pragma once

namespace kxwin::avd_capacity_ids {

inline constexpr int IDC_RAID_LEVEL = 1040;
inline constexpr int IDC_MAXIMUM = 1094;
inline constexpr int IDC_CAPACITY = 1027;

}  // namespace kxwin::avd_capacity_ids
