// The control ids of the "General" dialog template (IDD_VD_GENERAL).
#pragma once

namespace kxwin::vd_general_ids {

enum : int {
    IDC_ICON = 8627,
    IDC_NAME = 8613,
    IDC_STATE = 8604,
    IDC_WWID = 1214,
    IDC_RAID_LEVEL = 8601,
    IDC_CAPACITY = 8597,
    IDC_DEVICE_GROUP = 1153,
    IDC_SYSTEM = 8611,
    IDC_HOST_PORT = 1242,
    IDC_CONFIGURATION = 1159,
    IDC_CONTROLLER_LABEL = 8652,
    IDC_CONTROLLER = 8609,
    IDC_LUN_LABEL = 9498,
    IDC_LUN = 9500,
    IDC_USED_BY_LABEL = 1314,
    IDC_USED_BY = 1315,
    IDC_NOTE = 1372,
    IDC_ACCESS_LIST = 1267,
    IDC_ACCESS_ALL = 1336,
    IDC_ACCESS_NONE = 1337,
    IDC_ACCESS_SELECTIVE = 1289,
};

}  // namespace kxwin::vd_general_ids
