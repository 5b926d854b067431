// The control ids of the "Membership" dialog template.
#pragma once

namespace kxwin::pd_member_ids {

enum : int {
    IDC_CAPTION = 8649,
    IDC_LIST = 8610,
};

}  // namespace kxwin::pd_member_ids
