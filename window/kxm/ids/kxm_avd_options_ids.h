// The control ids of KxmWindow's "Add Virtual Disk Wizard - Step 4 of 5" dialog template
// (IDD_AVD_OPTIONS): eight target buttons and eight LUN buttons, no read caches, write
// protect or error mode.
#pragma once

namespace kxm::kxm_avd_options_ids {

inline constexpr int IDC_WRITEBACK = 1028;
inline constexpr int IDC_SAVE_CONFIGURATION = 1029;
inline constexpr int IDC_STRIP_SIZE = 1039;
inline constexpr int IDC_MAX_TRANSFER = 1055;
inline constexpr int IDC_ACCESS_ID = 1054;
inline constexpr int IDC_POLICY = 1048;
inline constexpr int IDC_RECONSTRUCT = 1049;
inline constexpr int IDC_COPY_SPEED = 1050;
inline constexpr int IDC_READ_SOURCE = 1051;
// The first of the eight target buttons (1067 to 1074).
inline constexpr int IDC_TARGET_0 = 1067;
// The first of the eight LUN buttons (1105 to 1112).
inline constexpr int IDC_LUN_0 = 1105;

}  // namespace kxm::kxm_avd_options_ids
