// The control ids of the "Add Virtual Disk Wizard - Step 3 of 5" dialog template (IDD_AVD_CAPACITY).
#pragma once

namespace kxwin::avd_capacity_ids {

enum : int {
    IDC_RAID_LEVEL = 1040,
    IDC_MAXIMUM = 1094,
    IDC_CAPACITY = 1027,
};

}  // namespace kxwin::avd_capacity_ids
