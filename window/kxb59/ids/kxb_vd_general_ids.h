// The control ids of the "General" dialog template (IDD_VD_GENERAL).
#pragma once

namespace kxb59::kxb_vd_general_ids {

enum : int {
    IDC_ICON = 8627,
    IDC_NAME = 8613,
    IDC_STATE = 8604,
    IDC_WWID_LABEL = 8658,
    IDC_WWID = 8660,
    IDC_RAID_LEVEL = 8601,
    IDC_CAPACITY = 8597,
    IDC_DEVICE_GROUP = 1153,
    IDC_SYSTEM = 8611,
    IDC_CONTROLLER = 8609,
    IDC_LUN_LABEL = 9498,
    IDC_LUN = 9500,
    IDC_CONFIGURATION = 1159,
};

}  // namespace kxb59::kxb_vd_general_ids
