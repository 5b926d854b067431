// The control ids of the "Add Virtual Disk Wizard - Step 4 of 5" dialog template of the older
// generation (dialog 9008): a unit name, one cached transfer size and a host access ID.
#pragma once

namespace classic::avd_kxn_options_ids {

inline constexpr int IDC_MAX_CACHED = 1323;
inline constexpr int IDC_STRIP_SIZE = 1324;
inline constexpr int IDC_WRITEBACK = 1325;
inline constexpr int IDC_COPY_SPEED = 1326;
inline constexpr int IDC_READ_SOURCE = 1327;
inline constexpr int IDC_RECONSTRUCTION_RATE = 1328;
inline constexpr int IDC_REPLACEMENT_POLICY = 1329;
inline constexpr int IDC_SAVE_CONFIGURATION = 1330;
inline constexpr int IDC_ACCESS_ID = 1331;
inline constexpr int IDC_UNIT_NAME = 1342;

}  // namespace classic::avd_kxn_options_ids
