// The control ids of the "Create Snapshot" dialog template (IDD_CREATE_SNAPSHOT).
#pragma once

namespace kxwin::create_snapshot_ids {

inline constexpr int IDC_INFO = 1369;
inline constexpr int IDC_JBOD = 1380;
inline constexpr int IDC_STRIPESET = 1381;
inline constexpr int IDC_AVAILABLE = 1370;
inline constexpr int IDC_ADD = 1367;
inline constexpr int IDC_REMOVE = 1368;
inline constexpr int IDC_SELECTED = 1371;
inline constexpr int IDC_LUN = 1366;

}  // namespace kxwin::create_snapshot_ids
