// The control ids of the "Add Virtual Disk Wizard" dialog template (IDD_AVD_WIZ_MODE).
#pragma once

namespace kxwin::avd_wiz_mode_ids {

enum : int {
    IDC_ADVANCED = 1055,
    IDC_BASIC = 1054,
    IDC_SUBSYSTEM = 1120,
};

}  // namespace kxwin::avd_wiz_mode_ids
