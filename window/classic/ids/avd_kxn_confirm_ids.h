// The control ids of the "Add Virtual Disk Wizard - Step 5 of 5" dialog template of the older
// generation (dialog 9007).
#pragma once

namespace classic::avd_kxn_confirm_ids {

inline constexpr int IDC_MEMBER_LIST = 1303;
inline constexpr int IDC_UNIT_NAME = 1305;
inline constexpr int IDC_CAPACITY = 1306;
inline constexpr int IDC_STRIP_SIZE = 1307;
inline constexpr int IDC_SAVE_CONFIGURATION = 1308;
inline constexpr int IDC_COPY_SPEED = 1309;
inline constexpr int IDC_MAX_CACHED = 1310;
inline constexpr int IDC_RAID_LEVEL = 1311;
inline constexpr int IDC_READ_SOURCE = 1312;
inline constexpr int IDC_REPLACEMENT_POLICY = 1313;
inline constexpr int IDC_RECONSTRUCTION_RATE = 1314;
inline constexpr int IDC_WRITEBACK = 1315;
inline constexpr int IDC_ACCESS_ID = 1316;
inline constexpr int IDC_MEMBER_COUNT = 1317;
inline constexpr int IDC_STRIP_SIZE_LABEL = 1318;
inline constexpr int IDC_RECONSTRUCTION_RATE_LABEL = 1319;
inline constexpr int IDC_REPLACEMENT_POLICY_LABEL = 1320;
inline constexpr int IDC_COPY_SPEED_LABEL = 1321;
inline constexpr int IDC_READ_SOURCE_LABEL = 1322;

}  // namespace classic::avd_kxn_confirm_ids
