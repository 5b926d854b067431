// The control ids of the "Add Virtual Disk Wizard - Step 5 of 5" dialog template (IDD_AVD_CONFIRM).
#pragma once

namespace kxwin::avd_confirm_ids {

inline constexpr int IDC_RAID_LEVEL = 1311;
inline constexpr int IDC_CAPACITY = 1306;
inline constexpr int IDC_SAVE_CONFIGURATION = 1308;
inline constexpr int IDC_MEMBER_COUNT = 1317;
inline constexpr int IDC_MAX_CACHED_LABEL = 1385;
// The same number as IDC_CLEAR in add_remote_copy_set_ids, so an id means something only together
// with its own dialog.
inline constexpr int IDC_MAX_CACHED = 1310;
inline constexpr int IDC_NAME = 1305;
inline constexpr int IDC_WRITEBACK = 1315;
// Step 4 uses 1323 for IDC_MAX_CACHED, so code copied between the two pages must switch
// namespaces, or it will address a different control.
inline constexpr int IDC_READAHEAD = 1323;
inline constexpr int IDC_READ_CACHE = 1324;
// In avd_options_ids 1325 is IDC_WRITEBACK, though both pages have a control for each of the two
// settings.
inline constexpr int IDC_WRITE_PROTECT = 1325;
inline constexpr int IDC_REPLACEMENT_POLICY_LABEL = 1320;
inline constexpr int IDC_REPLACEMENT_POLICY = 1313;
inline constexpr int IDC_READ_SOURCE_LABEL = 1322;
inline constexpr int IDC_READ_SOURCE = 1312;
inline constexpr int IDC_STRIP_SIZE_LABEL = 1318;
inline constexpr int IDC_STRIP_SIZE = 1307;
inline constexpr int IDC_COPY_SPEED_LABEL = 1321;
inline constexpr int IDC_COPY_SPEED = 1309;
inline constexpr int IDC_RECONSTRUCTION_RATE_LABEL = 1319;
inline constexpr int IDC_RECONSTRUCTION_RATE = 1314;
inline constexpr int IDC_HOST_ACCESS = 1326;
inline constexpr int IDC_PATH_LABEL = 1327;
inline constexpr int IDC_PATH = 1328;
// One above step 4's IDC_ACCESS_LIST, which is 1283.
inline constexpr int IDC_ACCESS_LIST = 1284;
inline constexpr int IDC_MEMBER_LIST = 1303;

}  // namespace kxwin::avd_confirm_ids
