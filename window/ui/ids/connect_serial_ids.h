// The control ids of the "Connect Serial" dialog template (IDD_CONNECT_SERIAL).
#pragma once

namespace kxwin::connect_serial_ids {

enum : int {
    IDC_PORT = 1002,
    IDC_BAUD = 1003,
    IDC_PHYSICAL_VIEW = 1018,
    IDC_GRID_VIEW = 1285,
    IDC_DEFAULT_PHYSICAL = 1160,
    IDC_DEFAULT_GRID = 1161,
};

}  // namespace kxwin::connect_serial_ids
