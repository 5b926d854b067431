// The "General" dialog template (IDD_PD_GENERAL) is the shared one: its ids are the shared
// header's under this program's older name.
#pragma once

#include "window/ui/ids/pd_general_ids.h"

namespace kxm59 {
namespace kxm_pd_general_ids = kxwin::pd_general_ids;
}  // namespace kxm59
