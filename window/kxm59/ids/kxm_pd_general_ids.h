// The control ids of the "General" dialog template (IDD_PD_GENERAL).
#pragma once

namespace kxm59::kxm_pd_general_ids {

enum : int {
    IDC_ICON = 8608,
    IDC_NAME = 9491,
    IDC_SYSTEM = 8612,
    IDC_CHANNEL = 8616,
    IDC_TARGET = 8617,
    IDC_STATE = 8618,
    IDC_CAPACITY = 8619,
    IDC_TRANSFER_RATE = 1285,
    IDC_TRANSPORTABLE = 1286,
};

}  // namespace kxm59::kxm_pd_general_ids
