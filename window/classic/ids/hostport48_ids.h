// The control ids of the "Host Port" of the SCSI host port (170) dialog template.
#pragma once

namespace classic::hostport48_ids {

inline constexpr int IDC_RATE = 3;
inline constexpr int IDC_MODE_FIRST = 1046;
inline constexpr int IDC_PREFERRED_FIRST = 1054;
inline constexpr int IDC_PREFERRED_OTHER_FIRST = 1062;
inline constexpr int IDC_ROW_1 = 1078;
inline constexpr int IDC_ROW_2 = 1079;
inline constexpr int IDC_TARGET_FIRST = 1288;
inline constexpr int IDC_TARGET_ID_LABEL_1 = 1176;
inline constexpr int IDC_TARGET_ID_LABEL_2 = 1177;
inline constexpr int IDC_MODE_LABEL = 1122;
inline constexpr int IDC_CAUTION_ICON = 1091;

}  // namespace classic::hostport48_ids
