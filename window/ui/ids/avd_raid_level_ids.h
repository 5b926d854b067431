// The control ids of the "Add Virtual Disk Wizard - Step 1 of 5" dialog template (IDD_AVD_RAID_LEVEL).
#pragma once

namespace kxwin::avd_raid_level_ids {

inline constexpr int IDC_STRIPED = 1009;
inline constexpr int IDC_MIRRORED = 1010;
inline constexpr int IDC_STRIPED_MIRRORED = 1008;
inline constexpr int IDC_STRIPED_PARITY = 1005;
inline constexpr int IDC_INDIVIDUAL = 1006;
inline constexpr int IDC_DESCRIPTION = 1027;

}  // namespace kxwin::avd_raid_level_ids
