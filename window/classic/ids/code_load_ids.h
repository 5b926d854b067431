// The control ids of the "Controller Software Patch Load" dialog template (dialog 134).
#pragma once

namespace classic::code_load_ids {

inline constexpr int IDC_CONTROLLERS = 1254;
inline constexpr int IDC_REVISION = 1255;
inline constexpr int IDC_OTHER_CONTROLLER = 1256;
inline constexpr int IDC_FILE = 1278;
inline constexpr int IDC_BROWSE = 1022;
inline constexpr int IDC_START_UPDATE = 1023;
inline constexpr int IDC_STATUS = 1279;

}  // namespace classic::code_load_ids
