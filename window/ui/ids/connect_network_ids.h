// The control ids of the "Connect Network (TCP/IP)" dialog template (IDD_CONNECT_NETWORK).
#pragma once

namespace kxwin::connect_network_ids {

enum : int {
    IDC_HOST = 1008,
    IDC_DETECT = 1004,
    IDC_SUBSYSTEM = 1005,
    IDC_PHYSICAL_VIEW = 1142,
    IDC_GRID_VIEW = 1285,
    IDC_DEFAULT_PHYSICAL = 1143,
    IDC_DEFAULT_GRID = 1148,
};

}  // namespace kxwin::connect_network_ids
