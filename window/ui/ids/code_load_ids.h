// The control ids of the "Controller Software Code Load/Patch" dialog template (dialog 134).
#pragma once

namespace kxwin::code_load_ids {

inline constexpr int IDC_THIS_SERIAL = 1254;
inline constexpr int IDC_THIS_REVISION = 1255;
inline constexpr int IDC_OTHER_SERIAL = 1256;
inline constexpr int IDC_OTHER_REVISION = 1257;
inline constexpr int IDC_FILE = 1278;
inline constexpr int IDC_BROWSE = 1022;
inline constexpr int IDC_START_UPDATE = 1023;
inline constexpr int IDC_STATUS = 1279;

}  // namespace kxwin::code_load_ids
