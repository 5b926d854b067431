// The control ids of Kxb59Window's "Add Virtual Disk Wizard - Step 4 of 5" dialog template
// (IDD_AVD_KXB_OPTIONS).
#pragma once

namespace kxb59::kxb_avd_options_ids {

// Names the controls of the wizard step by the numbers its template gives them, so a change on one
// side has to be made on the other.
inline constexpr int IDC_UNIT_NAME = 1308;
// The virtual disk settings page has the same name for another number, 9510, so code must take it
// from the right namespace.
inline constexpr int IDC_WRITEBACK = 1309;
inline constexpr int IDC_READ_CACHE = 1310;
inline constexpr int IDC_READAHEAD = 1311;
inline constexpr int IDC_WRITE_PROTECT = 1312;
// The transfer labels run from 1353 to 1355 while their fields are 1313, 1323 and 1321, so neither
// can be worked out from the other.
inline constexpr int IDC_MAX_TRANSFER_LABEL = 1353;
inline constexpr int IDC_MAX_TRANSFER = 1313;
inline constexpr int IDC_MAX_READ_TRANSFER_LABEL = 1354;
inline constexpr int IDC_MAX_READ_TRANSFER = 1323;
inline constexpr int IDC_MAX_WRITE_TRANSFER_LABEL = 1355;
inline constexpr int IDC_MAX_WRITE_TRANSFER = 1321;
inline constexpr int IDC_SAVE_CONFIGURATION = 1320;
inline constexpr int IDC_STRIP_SIZE = 1315;
inline constexpr int IDC_POLICY = 1314;
inline constexpr int IDC_RECONSTRUCT = 1316;
inline constexpr int IDC_COPY_SPEED = 1344;
inline constexpr int IDC_READ_SOURCE = 1319;
inline constexpr int IDC_PORT1_ACCESS_LABEL = 1348;
inline constexpr int IDC_PORT1_ACCESS = 1317;
inline constexpr int IDC_PORT2_ACCESS_LABEL = 1349;
inline constexpr int IDC_PORT2_ACCESS = 1318;

}  // namespace kxb59::kxb_avd_options_ids
