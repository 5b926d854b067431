// The control ids of the "Remote Copy" dialog template (IDD_VD_REMOTE_COPY).
#pragma once

namespace kxwin::vd_remote_copy_ids {

enum : int {
    IDC_MODIFY_SETTINGS = 1318,
    IDC_ADD_TARGETS = 1311,
    IDC_DELETE_TARGETS = 1312,
    IDC_SET_NAME = 1303,
    IDC_INITIATOR = 1305,
    IDC_ASSOCIATION = 1306,
    IDC_OUTSTANDING_IO = 1342,
    IDC_OUTSTANDING_IO_SPIN = 1343,
    IDC_ERROR_NORMAL = 1308,
    IDC_ERROR_FAILSAFE = 1293,
    IDC_SYNCHRONOUS = 1289,
    IDC_ASYNCHRONOUS = 1292,
    IDC_RECOVERY_SYNCHRONOUS = 1309,
    IDC_FAILOVER_MANUAL = 1290,
    IDC_FAILOVER_AUTOMATIC = 1291,
    IDC_NODE = 1255,
    IDC_LUN = 1286,
    IDC_ADD = 1053,
    IDC_REMOVE = 1039,
    IDC_TARGET_LIST = 1274,
    IDC_RESET = 1313,
    IDC_SUSPEND = 1344,
};

}  // namespace kxwin::vd_remote_copy_ids
