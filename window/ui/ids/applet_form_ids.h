// The control ids of its dialog template (IDD_APPLET_FORM).
#pragma once

namespace kxwin::applet_form_ids {

enum : int {
    IDC_ASSOCIATION_CAPTION = 1091,
    IDC_ASSOCIATION_LIST = 1002,
    IDC_VIRTUAL_DISK_CAPTION = 1088,
    IDC_VIRTUAL_DISK_LIST = 1000,
    IDC_PHYSICAL_CAPTION = 1090,
    IDC_PHYSICAL_VIEW = 1001,
};

}  // namespace kxwin::applet_form_ids
