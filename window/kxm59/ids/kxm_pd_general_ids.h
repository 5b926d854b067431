// The control ids of the "General" dialog template (IDD_PD_GENERAL).
#pragma once

namespace kxm59::kxm_pd_general_ids {

inline constexpr int IDC_ICON = 8608;
inline constexpr int IDC_NAME = 9491;
inline constexpr int IDC_SYSTEM = 8612;
inline constexpr int IDC_CHANNEL = 8616;
inline constexpr int IDC_TARGET = 8617;
inline constexpr int IDC_STATE = 8618;
inline constexpr int IDC_CAPACITY = 8619;
inline constexpr int IDC_TRANSFER_RATE = 1285;
inline constexpr int IDC_TRANSPORTABLE = 1286;

}  // namespace kxm59::kxm_pd_general_ids
