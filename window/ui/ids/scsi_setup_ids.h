// The control ids of the "SCSI Setup" dialog template (IDD_SCSI_SETUP).
#pragma once

namespace kxwin::scsi_setup_ids {

enum : int {
    IDC_DEVICE = 1000,
    IDC_PHYSICAL_VIEW = 1001,
    IDC_GRID_VIEW = 1285,
    IDC_DEFAULT_PHYSICAL = 1165,
    IDC_DEFAULT_GRID = 1166,
};

}  // namespace kxwin::scsi_setup_ids
