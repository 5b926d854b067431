// The control ids of Kxm59Window's "General" dialog template (IDD_PD_GENERAL): the shared
// template's and the disk's local or remote attachment and the capacity's label.
#pragma once

#include "window/ui/ids/pd_general_ids.h"

namespace kxm59::kxm_pd_general_ids {

using namespace kxwin::pd_general_ids;

inline constexpr int IDC_CAPACITY_LABEL = 8600;
inline constexpr int IDC_LOCAL_REMOTE_LABEL = 1248;
inline constexpr int IDC_LOCAL_REMOTE = 9493;

}  // namespace kxm59::kxm_pd_general_ids
