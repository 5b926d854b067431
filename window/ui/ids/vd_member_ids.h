// The control ids of the "Membership" dialog template (IDD_VD_MEMBER).
#pragma once

namespace kxwin::vd_member_ids {

inline constexpr int IDC_CAPTION = 8586;
inline constexpr int IDC_LIST = 8581;

}  // namespace kxwin::vd_member_ids
