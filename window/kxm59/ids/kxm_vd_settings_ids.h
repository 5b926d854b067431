// The control ids of the "Settings" dialog template (IDD_VD_SETTINGS).
#pragma once

namespace kxm59::kxm_vd_settings_ids {

enum : int {
    IDC_CHUNK_SIZE_LABEL = 8663,
    IDC_RECONSTRUCTION_RATE_LABEL = 9505,
    IDC_REPLACEMENT_POLICY_LABEL = 9506,
    IDC_COPY_POLICY_LABEL = 9507,
    IDC_READ_SOURCE_LABEL = 9509,
    IDC_ACCESS_ID_LABEL = 8664,
    IDC_HEADS = 1218,
    IDC_CYLINDERS = 1219,
    IDC_SECTORS = 1220,
};

}  // namespace kxm59::kxm_vd_settings_ids
