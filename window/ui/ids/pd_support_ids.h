// The control ids of the "Support Information" dialog template.
#pragma once

namespace kxwin::pd_support_ids {

inline constexpr int IDC_VENDOR = 8623;
inline constexpr int IDC_PRODUCT = 8625;
inline constexpr int IDC_REVISION = 8630;
inline constexpr int IDC_SERIAL_NUMBER = 8628;
inline constexpr int IDC_HARDWARE_REVISION = 8632;
inline constexpr int IDC_HIDDEN = 1019;

}  // namespace kxwin::pd_support_ids
