// The control ids of its dialog template.
#pragma once

namespace kxm59::kxm_host_port_ids {

enum : int {
    IDC_CAUTION_ICON = 1106,
    IDC_TARGET_ID_LABEL = 1177,
    IDC_MODE_LABEL = 1122,
    IDC_P1_TARGET_FIRST = 1288,
    IDC_P1_MODE_FIRST = 1090,
    IDC_P1_PREFERRED_FIRST = 1054,
    IDC_P1_CONTROLLER2_LABEL_1 = 1087,
    IDC_P1_CONTROLLER2_LABEL_2 = 1089,
    IDC_P2_TARGET_FIRST = 1304,
    IDC_P2_MODE_FIRST = 1221,
    IDC_P2_PREFERRED_FIRST = 1237,
    IDC_P2_RATE = 1286,
    IDC_P2_CONTROLLER2_LABEL_2 = 1081,
};

}  // namespace kxm59::kxm_host_port_ids
