// The control ids of the "Settings" dialog template (IDD_VD_SETTINGS).
#pragma once

namespace kxb59::kxb_vd_settings_ids {

inline constexpr int IDC_CHUNK_SIZE_LABEL = 8663;
inline constexpr int IDC_RECONSTRUCTION_RATE_LABEL = 9505;
inline constexpr int IDC_REPLACEMENT_POLICY_LABEL = 9506;
inline constexpr int IDC_COPY_POLICY_LABEL = 9507;
inline constexpr int IDC_READ_SOURCE_LABEL = 9509;
inline constexpr int IDC_HEADS = 1218;
inline constexpr int IDC_CYLINDERS = 1219;
inline constexpr int IDC_SECTORS = 1220;

}  // namespace kxb59::kxb_vd_settings_ids
