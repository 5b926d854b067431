// The control ids of KxmWindow's virtual disk "General" (IDD_VD_GENERAL) dialog template: the
// older generation's, whose unit field holds the target ID here, beside the LUN.
#pragma once

#include "window/classic/ids/vd_general_ids.h"

namespace kxm::vd_general_ids {

using classic::vd_general_ids::IDC_CAPACITY;
using classic::vd_general_ids::IDC_CONFIGURATION;
using classic::vd_general_ids::IDC_CONTROLLER;
using classic::vd_general_ids::IDC_DEVICE_GROUP;
using classic::vd_general_ids::IDC_ICON;
using classic::vd_general_ids::IDC_LUN;
using classic::vd_general_ids::IDC_NAME;
using classic::vd_general_ids::IDC_RAID_LEVEL;
using classic::vd_general_ids::IDC_STATE;
using classic::vd_general_ids::IDC_SYSTEM;

inline constexpr int IDC_TARGET_ID = 9499;

}  // namespace kxm::vd_general_ids
