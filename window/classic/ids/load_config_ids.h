// The control ids of the "Load Configuration" dialog template (dialog 303).
#pragma once

#include "window/ui/ids/load_config_ids.h"

namespace classic::load_config_ids {

inline constexpr int IDC_WARNING = kxwin::load_config_ids::IDC_WARNING;
inline constexpr int IDC_LOAD_ONLY = kxwin::load_config_ids::IDC_LOAD_ONLY;
inline constexpr int IDC_LOAD_AND_INITIALIZE = kxwin::load_config_ids::IDC_LOAD_AND_INITIALIZE;

}  // namespace classic::load_config_ids
