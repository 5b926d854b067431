// The control ids of the "SCSI Setup" dialog template (IDD_SCSI_SETUP).
#pragma once

namespace kxwin::scsi_setup_ids {

inline constexpr int IDC_DEVICE = 1000;
inline constexpr int IDC_PHYSICAL_VIEW = 1001;
inline constexpr int IDC_GRID_VIEW = 1285;
inline constexpr int IDC_DEFAULT_PHYSICAL = 1165;
inline constexpr int IDC_DEFAULT_GRID = 1166;

}  // namespace kxwin::scsi_setup_ids
