// The control ids of the "Membership" dialog template.
#pragma once

namespace kxwin::pd_member_ids {

inline constexpr int IDC_CAPTION = 8649;
inline constexpr int IDC_LIST = 8610;

}  // namespace kxwin::pd_member_ids
