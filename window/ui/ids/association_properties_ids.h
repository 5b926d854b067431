// The control ids of the "Association properties" dialog template (IDD_ASSOCIATION_PROPERTIES).
#pragma once

namespace kxwin::association_properties_ids {

inline constexpr int IDC_NAME = 1356;
inline constexpr int IDC_AVAILABLE = 1348;
inline constexpr int IDC_CHOSEN = 1352;
inline constexpr int IDC_ADD = 1358;
inline constexpr int IDC_REMOVE = 1359;
inline constexpr int IDC_LOGGING = 1360;
inline constexpr int IDC_LOG_UNIT = 1361;
inline constexpr int IDC_ORDER_ALL = 1362;
inline constexpr int IDC_FAIL_ALL = 1363;
inline constexpr int IDC_INDEPENDENT = 1364;
inline constexpr int IDC_RESET = 1365;

}  // namespace kxwin::association_properties_ids
