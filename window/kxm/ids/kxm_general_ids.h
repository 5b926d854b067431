// The control ids of KxmWindow's controller "General" (113) dialog template: the older
// generation's with this controller's allocation class.
#pragma once

#include "window/classic/ids/general_ids.h"

namespace kxm::general_ids {

using namespace classic::general_ids;

inline constexpr int IDC_ALLOCATION_CLASS = 1213;
inline constexpr int IDC_ALLOCATION_CLASS_LABEL = 1214;

}  // namespace kxm::general_ids
