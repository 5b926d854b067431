// The control ids of the "Add Virtual Disk Wizard - Step 2 of 5" dialog template (IDD_AVD_SELECT_DEVICES).
#pragma once

namespace kxwin::avd_select_devices_ids {

enum : int {
    IDC_SELECTED_COUNT = 1164,
    IDC_SELECTED_LIST = 1272,
    IDC_RULE = 1048,
    IDC_AVAILABLE_COUNT = 1165,
    IDC_AVAILABLE_LIST = 1271,
};

}  // namespace kxwin::avd_select_devices_ids
