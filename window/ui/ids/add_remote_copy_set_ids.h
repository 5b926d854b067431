// The control ids of the "Add Remote Copy Set" dialog template (IDD_ADD_REMOTE_COPY_SET).
#pragma once

namespace kxwin::add_remote_copy_set_ids {

enum : int {
    IDC_NAME = 1287,
    IDC_INITIATOR_LIST = 1273,
    IDC_TARGET_NODE = 1285,
    IDC_TARGET_LUN = 1293,
    IDC_ADD = 1294,
    IDC_REMOVE = 1295,
    IDC_TARGET_LIST = 1296,
    IDC_SYNCHRONOUS = 1300,
    IDC_ASYNCHRONOUS = 1301,
    IDC_RECOVERY_SYNCHRONOUS = 1299,
    IDC_FAILOVER_MANUAL = 1297,
    IDC_FAILOVER_AUTOMATIC = 1298,
    IDC_OUTSTANDING_IO = 1340,
    IDC_OUTSTANDING_IO_SPIN = 1339,
    IDC_CLEAR = 1310,
};

}  // namespace kxwin::add_remote_copy_set_ids
