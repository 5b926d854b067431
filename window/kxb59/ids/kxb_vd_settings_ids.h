// The control ids of the "Settings" dialog template (IDD_VD_SETTINGS).
#pragma once

namespace kxb59::kxb_vd_settings_ids {

// Numbers the controls of the settings page, several of whose names also stand in the wizard
// step's namespace with other values, so the two sets cannot be exchanged.
inline constexpr int IDC_WRITEBACK = 9510;
inline constexpr int IDC_READAHEAD = 9512;
inline constexpr int IDC_READ_CACHE = 9513;
inline constexpr int IDC_WRITE_PROTECT = 9514;
inline constexpr int IDC_MAX_TRANSFER_LABEL = 1026;
inline constexpr int IDC_MAX_TRANSFER = 1254;
inline constexpr int IDC_MAX_READ_TRANSFER_LABEL = 1027;
// Read is 1257 and write 1256, the reverse order of their labels, 1027 and 1028.
inline constexpr int IDC_MAX_READ_TRANSFER = 1257;
inline constexpr int IDC_MAX_WRITE_TRANSFER_LABEL = 1028;
inline constexpr int IDC_MAX_WRITE_TRANSFER = 1256;
inline constexpr int IDC_CHUNK_SIZE_LABEL = 8663;
inline constexpr int IDC_CHUNK_SIZE = 1255;
// The labels 9505 to 9507 are three above their fields, 9502 to 9504, but the read source label is
// only one above its field.
inline constexpr int IDC_RECONSTRUCTION_RATE_LABEL = 9505;
inline constexpr int IDC_RECONSTRUCTION_RATE = 9502;
inline constexpr int IDC_REPLACEMENT_POLICY_LABEL = 9506;
inline constexpr int IDC_REPLACEMENT_POLICY = 9503;
inline constexpr int IDC_COPY_POLICY_LABEL = 9507;
inline constexpr int IDC_COPY_POLICY = 9504;
inline constexpr int IDC_READ_SOURCE_LABEL = 9509;
inline constexpr int IDC_READ_SOURCE = 9508;
inline constexpr int IDC_PORT1_ACCESS_LABEL = 8664;
inline constexpr int IDC_PORT1_ACCESS = 9511;
inline constexpr int IDC_PORT2_ACCESS_LABEL = 1346;
inline constexpr int IDC_PORT2_ACCESS = 1286;
inline constexpr int IDC_HEADS = 1218;
inline constexpr int IDC_CYLINDERS = 1219;
inline constexpr int IDC_SECTORS = 1220;

}  // namespace kxb59::kxb_vd_settings_ids
