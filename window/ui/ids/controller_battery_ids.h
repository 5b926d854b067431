// The control ids of the "Battery" dialog template (IDD_CONTROLLER_BATTERY).
#pragma once

namespace kxwin::controller_battery_ids {

enum : int {
    IDC_HEADING_1 = 1266,
    IDC_CHARGE_LABEL_1 = 1260,
    IDC_EXPIRATION_LABEL_1 = 1261,
    IDC_WARNING_LABEL_1 = 1262,
    IDC_CHARGE_1 = 1263,
    IDC_EXPIRATION_1 = 1264,
    IDC_WARNING_1 = 1265,
    IDC_HEADING_2 = 1267,
    IDC_CHARGE_LABEL_2 = 1268,
    IDC_EXPIRATION_LABEL_2 = 1269,
    IDC_WARNING_LABEL_2 = 1270,
    IDC_CHARGE_2 = 1271,
    IDC_EXPIRATION_2 = 1272,
    IDC_WARNING_2 = 1273,
};

}  // namespace kxwin::controller_battery_ids
