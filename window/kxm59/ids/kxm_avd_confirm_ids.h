// The control ids of the "Add Virtual Disk Wizard - Step 5 of 5" dialog template (IDD_AVD_CONFIRM).
#pragma once

namespace kxm59::kxm_avd_confirm_ids {

// These numbers are unique within this namespace alone. 1030 is IDC_STRIP_SIZE here but
// IDC_READAHEAD in kxm_avd_options_ids, so a page that uses the wrong namespace compiles and
// reaches another control.
inline constexpr int IDC_RAID_LEVEL = 1034;
inline constexpr int IDC_CAPACITY = 1035;
inline constexpr int IDC_ACCESS_ID = 1058;
inline constexpr int IDC_SAVE_CONFIGURATION = 1036;
inline constexpr int IDC_WRITE_PROTECT = 1040;
inline constexpr int IDC_MEMBER_COUNT = 1059;
inline constexpr int IDC_TARGET_ID = 1056;
inline constexpr int IDC_LUN = 1057;
inline constexpr int IDC_WRITEBACK = 1028;
inline constexpr int IDC_MAX_CACHED = 1029;
inline constexpr int IDC_READ_CACHE = 1039;
inline constexpr int IDC_READAHEAD = 1037;
// A label and its value have separate ids with no fixed distance: 1044 and 1031 here, 1043 and
// 1038 for the reconstruction rate. Neither can be computed from the other.
inline constexpr int IDC_REPLACEMENT_POLICY_LABEL = 1044;
inline constexpr int IDC_REPLACEMENT_POLICY = 1031;
inline constexpr int IDC_STRIP_SIZE_LABEL = 1042;
inline constexpr int IDC_STRIP_SIZE = 1030;
inline constexpr int IDC_RECONSTRUCTION_RATE_LABEL = 1043;
inline constexpr int IDC_RECONSTRUCTION_RATE = 1038;
inline constexpr int IDC_READ_SOURCE_LABEL = 1046;
inline constexpr int IDC_READ_SOURCE = 1033;
inline constexpr int IDC_COPY_SPEED_LABEL = 1045;
inline constexpr int IDC_COPY_SPEED = 1032;
inline constexpr int IDC_MEMBER_LIST = 1047;

}  // namespace kxm59::kxm_avd_confirm_ids
