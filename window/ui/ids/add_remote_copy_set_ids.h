// The control ids of the "Add Remote Copy Set" dialog template (IDD_ADD_REMOTE_COPY_SET).
#pragma once

namespace kxwin::add_remote_copy_set_ids {

inline constexpr int IDC_NAME = 1287;
inline constexpr int IDC_INITIATOR_LIST = 1273;
// The number 1285 is also IDC_LOG_UNIT in add_association_ids; the namespaces keep the two dialogs
// apart.
inline constexpr int IDC_TARGET_NODE = 1285;
inline constexpr int IDC_TARGET_LUN = 1293;
inline constexpr int IDC_ADD = 1294;
inline constexpr int IDC_REMOVE = 1295;
inline constexpr int IDC_TARGET_LIST = 1296;
inline constexpr int IDC_SYNCHRONOUS = 1300;
inline constexpr int IDC_ASYNCHRONOUS = 1301;
// Listed last of the three modes but numbered lowest: a range over them must run from 1299 to
// 1301, starting here.
inline constexpr int IDC_RECOVERY_SYNCHRONOUS = 1299;
inline constexpr int IDC_FAILOVER_MANUAL = 1297;
inline constexpr int IDC_FAILOVER_AUTOMATIC = 1298;
inline constexpr int IDC_OUTSTANDING_IO = 1340;
inline constexpr int IDC_OUTSTANDING_IO_SPIN = 1339;
inline constexpr int IDC_CLEAR = 1310;

}  // namespace kxwin::add_remote_copy_set_ids
