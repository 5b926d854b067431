// The control ids of its dialog template (IDD_APPLET_FORM).
#pragma once

namespace kxwin::applet_form_ids {

inline constexpr int IDC_ASSOCIATION_CAPTION = 1091;
inline constexpr int IDC_ASSOCIATION_LIST = 1002;
inline constexpr int IDC_VIRTUAL_DISK_CAPTION = 1088;
inline constexpr int IDC_VIRTUAL_DISK_LIST = 1000;
inline constexpr int IDC_PHYSICAL_CAPTION = 1090;
inline constexpr int IDC_PHYSICAL_VIEW = 1001;

}  // namespace kxwin::applet_form_ids
