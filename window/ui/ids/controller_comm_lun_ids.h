// The control ids of the "Communications LUN" dialog template (IDD_CONTROLLER_COMM_LUN).
#pragma once

namespace kxwin::controller_comm_lun_ids {

enum : int {
    IDC_STATE = 1018,
    IDC_FLOATING = 1080,
    IDC_FIXED = 1081,
    IDC_TARGET_LABEL = 1083,
    IDC_TARGET = 1086,
    IDC_LUN_LABEL = 1084,
    IDC_LUN = 1085,
};

}  // namespace kxwin::controller_comm_lun_ids
