// The control ids of the "Load Configuration" dialog template.
#pragma once

namespace kxwin::load_config_ids {

enum : int {
    IDC_ICON = 1091,
    IDC_WARNING = 1149,
};

}  // namespace kxwin::load_config_ids
