// The control ids of the "Connection Selection" dialog template (IDD_CONNECTION_SELECTION).
#pragma once

namespace kxwin::connection_selection_ids {

inline constexpr int IDC_SERIAL = 1011;
inline constexpr int IDC_SCSI = 1012;
inline constexpr int IDC_NETWORK = 1013;

}  // namespace kxwin::connection_selection_ids
