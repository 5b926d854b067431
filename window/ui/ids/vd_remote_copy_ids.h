// The control ids of the "Remote Copy" dialog template (IDD_VD_REMOTE_COPY).
#pragma once

namespace kxwin::vd_remote_copy_ids {

// Numbers are unique within this dialog but are used again by others: 1289 is also an id in
// vd_general_ids and vd_settings_ids.
inline constexpr int IDC_MODIFY_SETTINGS = 1318;
inline constexpr int IDC_ADD_TARGETS = 1311;
inline constexpr int IDC_DELETE_TARGETS = 1312;
inline constexpr int IDC_SET_NAME = 1303;
inline constexpr int IDC_INITIATOR = 1305;
inline constexpr int IDC_ASSOCIATION = 1306;
inline constexpr int IDC_OUTSTANDING_IO = 1342;
inline constexpr int IDC_OUTSTANDING_IO_SPIN = 1343;
inline constexpr int IDC_ERROR_NORMAL = 1308;
inline constexpr int IDC_ERROR_FAILSAFE = 1293;
// The failover ids 1290 and 1291 lie between the synchronous id 1289 and the asynchronous id 1292.
// A range from 1289 to 1292 would take in both pairs, so the two choices need handling by single
// id.
inline constexpr int IDC_SYNCHRONOUS = 1289;
inline constexpr int IDC_ASYNCHRONOUS = 1292;
inline constexpr int IDC_RECOVERY_SYNCHRONOUS = 1309;
inline constexpr int IDC_FAILOVER_MANUAL = 1290;
inline constexpr int IDC_FAILOVER_AUTOMATIC = 1291;
inline constexpr int IDC_NODE = 1255;
inline constexpr int IDC_LUN = 1286;
inline constexpr int IDC_ADD = 1053;
inline constexpr int IDC_REMOVE = 1039;
inline constexpr int IDC_TARGET_LIST = 1274;
inline constexpr int IDC_RESET = 1313;
inline constexpr int IDC_SUSPEND = 1344;

}  // namespace kxwin::vd_remote_copy_ids
