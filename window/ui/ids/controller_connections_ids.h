// The control ids of the "Connections" dialog template (IDD_CONTROLLER_CONNECTIONS).
#pragma once

namespace kxwin::controller_connections_ids {

enum : int {
    IDC_NAME_FIRST = 1400,
    IDC_OS_FIRST = 1430,
    IDC_PORT_FIRST = 1460,
    IDC_ADDRESS_FIRST = 1470,
    IDC_STATUS_FIRST = 1480,
    IDC_OFFSET_FIRST = 1490,
    IDC_HOST_ID_LABEL_FIRST = 1410,
    IDC_HOST_ID_FIRST = 1420,
    IDC_ADAPTER_ID_LABEL_FIRST = 1500,
    IDC_ADAPTER_ID_FIRST = 1510,
    IDC_SEPARATOR_FIRST = 9501,
    IDC_PREVIOUS = 1326,
    IDC_NEXT = 1038,
};

}  // namespace kxwin::controller_connections_ids
