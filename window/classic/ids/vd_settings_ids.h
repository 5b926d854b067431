// The control ids of KxbWindow's virtual disk "Settings" dialog template (IDD_VD_SETTINGS).
#pragma once

namespace classic::vd_settings_ids {

// Numbers the controls of the virtual disk settings dialog, with a separate label constant for
// most fields. Labels follow no single offset: reconstruction rate is 9502 with label 9505, read
// source 9508 with 9509, chunk size 1255 with 8663.
inline constexpr int IDC_MAX_TRANSFER = 1254;
inline constexpr int IDC_CHUNK_SIZE = 1255;
inline constexpr int IDC_CHUNK_SIZE_LABEL = 8663;
inline constexpr int IDC_WRITEBACK = 9510;
inline constexpr int IDC_RECONSTRUCTION_RATE = 9502;
inline constexpr int IDC_RECONSTRUCTION_RATE_LABEL = 9505;
inline constexpr int IDC_REPLACEMENT_POLICY = 9503;
inline constexpr int IDC_REPLACEMENT_POLICY_LABEL = 9506;
inline constexpr int IDC_COPY_POLICY = 9504;
inline constexpr int IDC_COPY_POLICY_LABEL = 9507;
inline constexpr int IDC_READ_SOURCE = 9508;
inline constexpr int IDC_READ_SOURCE_LABEL = 9509;
inline constexpr int IDC_ACCESS_ID = 9511;
inline constexpr int IDC_ACCESS_ID_LABEL = 8664;

}  // namespace classic::vd_settings_ids
