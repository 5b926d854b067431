// The control ids of the "General" dialog template (IDD_VD_GENERAL).
#pragma once

namespace kxb59::kxb_vd_general_ids {

// Names the page's controls by template number, so a number changed here must change in the
// template too.
inline constexpr int IDC_ICON = 8627;
inline constexpr int IDC_NAME = 8613;
inline constexpr int IDC_STATE = 8604;
// On this page a value's id is two above its label's: 8658 and 8660, 9497 and 9499, 9498 and 9500.
inline constexpr int IDC_WWID_LABEL = 8658;
inline constexpr int IDC_WWID = 8660;
inline constexpr int IDC_RAID_LEVEL = 8601;
inline constexpr int IDC_CAPACITY = 8597;
inline constexpr int IDC_DEVICE_GROUP = 1153;
inline constexpr int IDC_SYSTEM = 8611;
inline constexpr int IDC_CONTROLLER = 8609;
inline constexpr int IDC_UNIT_NAME_LABEL = 9497;
inline constexpr int IDC_UNIT_NAME = 9499;
inline constexpr int IDC_LUN_LABEL = 9498;
inline constexpr int IDC_LUN = 9500;
inline constexpr int IDC_CONFIGURATION = 1159;

}  // namespace kxb59::kxb_vd_general_ids
