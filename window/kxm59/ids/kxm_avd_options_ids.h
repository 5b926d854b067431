// The control ids of Kxm59Window's "Add Virtual Disk Wizard - Step 4 of 5" dialog template
// (IDD_AVD_OPTIONS).
#pragma once

namespace kxm59::kxm_avd_options_ids {

inline constexpr int IDC_WRITEBACK = 1028;
inline constexpr int IDC_READAHEAD = 1030;
inline constexpr int IDC_READ_CACHE = 1031;
inline constexpr int IDC_WRITE_PROTECT = 1032;
inline constexpr int IDC_MAX_TRANSFER = 1055;
inline constexpr int IDC_SAVE_CONFIGURATION = 1029;
inline constexpr int IDC_STRIP_SIZE = 1039;
inline constexpr int IDC_POLICY = 1048;
inline constexpr int IDC_RECONSTRUCT = 1049;
inline constexpr int IDC_COPY_SPEED = 1050;
inline constexpr int IDC_READ_SOURCE = 1051;
inline constexpr int IDC_ACCESS_ID = 1054;
inline constexpr int IDC_ERROR_MODE = 1056;
// The first of the sixteen target buttons (1321 to 1336).
inline constexpr int IDC_TARGET_0 = 1321;
// The first of the eight LUN buttons (1105 to 1112).
inline constexpr int IDC_LUN_0 = 1105;

}  // namespace kxm59::kxm_avd_options_ids
