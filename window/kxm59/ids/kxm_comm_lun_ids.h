// The control ids of the "Communications LUN" dialog template (IDD_KXM_COMM_LUN).
#pragma once

namespace kxm59::kxm_comm_lun_ids {

enum : int {
    IDC_STATE = 1018,
    IDC_FLOATING = 1080,
    IDC_FIXED = 1081,
    IDC_TARGET = 1086,
    IDC_LUN = 1085,
};

}  // namespace kxm59::kxm_comm_lun_ids
