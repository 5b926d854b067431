// The control ids of the "Delete Virtual Disk" dialog template (IDD_DELETE_VIRTUAL_DISK).
#pragma once

namespace kxwin::delete_virtual_disk_ids {

inline constexpr int IDC_MESSAGE = 1316;
inline constexpr int IDC_DELETE_REMOTE_COPY_SET = 1315;
inline constexpr int IDC_DELETE_BOTH = 1038;
inline constexpr int IDC_SKIP = 1052;

}  // namespace kxwin::delete_virtual_disk_ids
