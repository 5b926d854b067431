// The control ids of the "General" dialog template (IDD_VD_GENERAL).
#pragma once

namespace kxwin::vd_general_ids {

// The ids come from several separate number ranges, so their order says nothing about how the
// controls belong together. A label and its value can be far apart, as with 8652 and 8609 for the
// controller.
inline constexpr int IDC_ICON = 8627;
inline constexpr int IDC_NAME = 8613;
inline constexpr int IDC_STATE = 8604;
inline constexpr int IDC_WWID = 1214;
inline constexpr int IDC_RAID_LEVEL = 8601;
inline constexpr int IDC_CAPACITY = 8597;
inline constexpr int IDC_DEVICE_GROUP = 1153;
inline constexpr int IDC_SYSTEM = 8611;
inline constexpr int IDC_HOST_PORT = 1242;
inline constexpr int IDC_CONFIGURATION = 1159;
inline constexpr int IDC_CONTROLLER_LABEL = 8652;
inline constexpr int IDC_CONTROLLER = 8609;
inline constexpr int IDC_LUN_LABEL = 9498;
inline constexpr int IDC_LUN = 9500;
inline constexpr int IDC_USED_BY_LABEL = 1314;
inline constexpr int IDC_USED_BY = 1315;
inline constexpr int IDC_NOTE = 1372;
inline constexpr int IDC_ACCESS_LIST = 1267;
// The three access ids are not one run: 1336 and 1337 are neighbours, but the selective one is
// 1289. A first-to-last id range can't stand for this group.
inline constexpr int IDC_ACCESS_ALL = 1336;
inline constexpr int IDC_ACCESS_NONE = 1337;
inline constexpr int IDC_ACCESS_SELECTIVE = 1289;

}  // namespace kxwin::vd_general_ids
