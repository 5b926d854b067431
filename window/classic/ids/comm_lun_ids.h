// The control ids of the "Communications LUN" (172) dialog template.
#pragma once

namespace classic::comm_lun_ids {

inline constexpr int IDC_STATE = 1018;
inline constexpr int IDC_MODE_GROUP = 1079;
inline constexpr int IDC_FLOATING = 1080;
inline constexpr int IDC_FIXED = 1081;
inline constexpr int IDC_ADDRESS_GROUP = 1082;
inline constexpr int IDC_TARGET_LABEL = 1083;
inline constexpr int IDC_LUN_LABEL = 1084;
inline constexpr int IDC_TARGET = 1086;
inline constexpr int IDC_LUN = 1085;

}  // namespace classic::comm_lun_ids
