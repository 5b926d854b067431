// The control ids of the "Security Check" dialog template (IDD_SECURITY_CHECK).
#pragma once

namespace kxwin::security_check_ids {

inline constexpr int IDC_PROMPT = 9493;
inline constexpr int IDC_PASSWORD = 1254;

}  // namespace kxwin::security_check_ids
