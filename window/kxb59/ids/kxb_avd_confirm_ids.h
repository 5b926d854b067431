// The control ids of the "Add Virtual Disk Wizard - Step 5 of 5" dialog template (IDD_AVD_KXB_CONFIRM).
#pragma once

namespace kxb59::kxb_avd_confirm_ids {

// Each value must equal the id its control has in the dialog template. The ids without _LABEL fill
// 1321 to 1338 in an order of their own, so do not step through them by adding to the first.
inline constexpr int IDC_NAME = 1323;
inline constexpr int IDC_RAID_LEVEL = 1333;
inline constexpr int IDC_CAPACITY = 1332;
inline constexpr int IDC_MEMBER_COUNT = 1330;
inline constexpr int IDC_SAVE_CONFIGURATION = 1331;
inline constexpr int IDC_WRITE_PROTECT = 1334;
inline constexpr int IDC_WRITEBACK = 1335;
// The _LABEL ids lie between 1356 and 1364, at no fixed distance from their fields: this pair is
// 20 apart, the port 1 pair below 36. Code that shows or hides a field has to name both.
inline constexpr int IDC_MAX_CACHED_LABEL = 1356;
inline constexpr int IDC_MAX_CACHED = 1336;
inline constexpr int IDC_READ_CACHE = 1337;
inline constexpr int IDC_READAHEAD = 1338;
inline constexpr int IDC_PORT1_ACCESS_LABEL = 1357;
inline constexpr int IDC_PORT1_ACCESS = 1321;
inline constexpr int IDC_PORT2_ACCESS_LABEL = 1358;
inline constexpr int IDC_PORT2_ACCESS = 1322;
inline constexpr int IDC_REPLACEMENT_POLICY_LABEL = 1362;
inline constexpr int IDC_REPLACEMENT_POLICY = 1328;
inline constexpr int IDC_STRIP_SIZE_LABEL = 1360;
inline constexpr int IDC_STRIP_SIZE = 1327;
inline constexpr int IDC_RECONSTRUCTION_RATE_LABEL = 1361;
inline constexpr int IDC_RECONSTRUCTION_RATE = 1326;
inline constexpr int IDC_READ_SOURCE_LABEL = 1364;
inline constexpr int IDC_READ_SOURCE = 1325;
inline constexpr int IDC_COPY_SPEED_LABEL = 1363;
inline constexpr int IDC_COPY_SPEED = 1324;
inline constexpr int IDC_MEMBERS = 1329;

}  // namespace kxb59::kxb_avd_confirm_ids
