// The control ids of the "Add Association" dialog template (IDD_ADD_ASSOCIATION).
#pragma once

namespace kxwin::add_association_ids {

inline constexpr int IDC_NAME = 1346;
inline constexpr int IDC_AVAILABLE = 1348;
inline constexpr int IDC_CHOSEN = 1352;
inline constexpr int IDC_ADD = 1349;
inline constexpr int IDC_REMOVE = 1350;
inline constexpr int IDC_LOGGING = 1092;
inline constexpr int IDC_LOG_UNIT = 1285;
inline constexpr int IDC_ORDER_ALL = 1094;
inline constexpr int IDC_FAIL_ALL = 1353;
inline constexpr int IDC_INDEPENDENT = 1354;

}  // namespace kxwin::add_association_ids
