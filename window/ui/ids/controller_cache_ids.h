// The control ids of the "Cache" dialog template (IDD_CONTROLLER_CACHE).
#pragma once

namespace kxwin::controller_cache_ids {

enum : int {
    IDC_HEADING_1 = 1195,
    IDC_HEADING_2 = 1196,
    IDC_CACHE_SIZE_1 = 1198,
    IDC_CACHE_SIZE_2 = 1199,
    IDC_VERSION_1 = 1201,
    IDC_VERSION_2 = 1202,
    IDC_CACHE_STATUS_1 = 1204,
    IDC_CACHE_STATUS_2 = 1205,
    IDC_BATTERY_STATUS_CAPTION = 1206,
    IDC_BATTERY_STATUS_1 = 1207,
    IDC_BATTERY_STATUS_2 = 1208,
    IDC_UNFLUSHED_1 = 1210,
    IDC_UNFLUSHED_2 = 1211,
    IDC_FLUSH_TIMER_1 = 1015,
    IDC_FLUSH_TIMER_2 = 1016,
    IDC_UPS = 1285,
    IDC_MIRRORED = 1276,
    IDC_POLICY_LABEL = 1160,
    IDC_POLICY = 1095,
    IDC_CAUTION_ICON = 1091,
    IDC_CAUTION = 1122,
};

}  // namespace kxwin::controller_cache_ids
