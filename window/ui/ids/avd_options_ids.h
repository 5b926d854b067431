// The control ids of the "Add Virtual Disk Wizard - Step 4 of 5" dialog template (IDD_AVD_OPTIONS).
#pragma once

namespace kxwin::avd_options_ids {

inline constexpr int IDC_NAME = 1342;
inline constexpr int IDC_WRITEBACK = 1325;
inline constexpr int IDC_READAHEAD = 1332;
inline constexpr int IDC_READ_CACHE = 1333;
inline constexpr int IDC_WRITE_PROTECT = 1334;
inline constexpr int IDC_MAX_CACHED_LABEL = 1382;
// The number 1323 is IDC_READAHEAD on the confirmation page; the shared names do not mean shared
// numbers.
inline constexpr int IDC_MAX_CACHED = 1323;
inline constexpr int IDC_MAX_READ_CACHED_LABEL = 1383;
inline constexpr int IDC_MAX_READ_CACHED = 1336;
inline constexpr int IDC_MAX_WRITE_CACHED_LABEL = 1384;
inline constexpr int IDC_MAX_WRITE_CACHED = 1337;
inline constexpr int IDC_ACCESS_ALL = 1331;
inline constexpr int IDC_ACCESS_NONE = 1335;
// The three access choices are 1331, 1335 and 1290, neither adjacent nor ascending, so they must
// be named one by one and not handled as a range from first to last.
inline constexpr int IDC_ACCESS_SELECTIVE = 1290;
inline constexpr int IDC_ACCESS_LIST = 1283;
inline constexpr int IDC_SAVE_CONFIGURATION = 1330;
inline constexpr int IDC_REPLACEMENT_POLICY = 1329;
inline constexpr int IDC_STRIP_SIZE = 1324;
inline constexpr int IDC_RECONSTRUCTION_RATE = 1328;
inline constexpr int IDC_READ_SOURCE = 1327;
inline constexpr int IDC_COPY_SPEED_LABEL = 1041;
inline constexpr int IDC_COPY_SPEED = 1326;
inline constexpr int IDC_PATH_GROUP = 1322;
inline constexpr int IDC_PATH_NONE = 1320;
inline constexpr int IDC_PATH_THIS = 1321;
// Breaks the run of 1320 and 1321: a range from IDC_PATH_NONE to this id would have its end below
// its start.
inline constexpr int IDC_PATH_OTHER = 1289;

}  // namespace kxwin::avd_options_ids
