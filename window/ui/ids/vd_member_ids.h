// The control ids of the "Membership" dialog template (IDD_VD_MEMBER).
#pragma once

namespace kxwin::vd_member_ids {

enum : int {
    IDC_CAPTION = 8586,
    IDC_LIST = 8581,
};

}  // namespace kxwin::vd_member_ids
