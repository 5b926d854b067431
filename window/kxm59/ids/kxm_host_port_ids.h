// The control ids of its dialog template.
#pragma once

namespace kxm59::kxm_host_port_ids {

inline constexpr int IDC_CAUTION_ICON = 1106;
inline constexpr int IDC_TARGET_ID_LABEL = 1177;
inline constexpr int IDC_MODE_LABEL = 1122;
// The _FIRST ids are starting points to count up from. Neighbouring runs start sixteen apart, 1288
// and 1304 or 1221 and 1237, and a seventeenth id from 1090 would be IDC_CAUTION_ICON, 1106.
inline constexpr int IDC_P1_TARGET_FIRST = 1288;
inline constexpr int IDC_P1_MODE_FIRST = 1090;
inline constexpr int IDC_P1_PREFERRED_FIRST = 1054;
inline constexpr int IDC_P1_CONTROLLER2_LABEL_1 = 1087;
inline constexpr int IDC_P1_CONTROLLER2_LABEL_2 = 1089;
inline constexpr int IDC_P2_TARGET_FIRST = 1304;
inline constexpr int IDC_P2_MODE_FIRST = 1221;
inline constexpr int IDC_P2_PREFERRED_FIRST = 1237;
inline constexpr int IDC_P2_RATE = 1286;
inline constexpr int IDC_P2_CONTROLLER2_LABEL_2 = 1081;

}  // namespace kxm59::kxm_host_port_ids
