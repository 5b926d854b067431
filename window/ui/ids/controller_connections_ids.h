// The control ids of the "Connections" dialog template (IDD_CONTROLLER_CONNECTIONS).
#pragma once

namespace kxwin::controller_connections_ids {

// Ids ending in _FIRST are the starts of runs. From 1400 to 1430 and from 1460 to 1510 the starts
// are ten apart, so a run there can hold ten ids at most: an eleventh name, 1410, would equal the
// first host id label.
inline constexpr int IDC_NAME_FIRST = 1400;
inline constexpr int IDC_OS_FIRST = 1430;
inline constexpr int IDC_PORT_FIRST = 1460;
inline constexpr int IDC_ADDRESS_FIRST = 1470;
inline constexpr int IDC_STATUS_FIRST = 1480;
inline constexpr int IDC_OFFSET_FIRST = 1490;
inline constexpr int IDC_HOST_ID_LABEL_FIRST = 1410;
inline constexpr int IDC_HOST_ID_FIRST = 1420;
inline constexpr int IDC_ADAPTER_ID_LABEL_FIRST = 1500;
inline constexpr int IDC_ADAPTER_ID_FIRST = 1510;
inline constexpr int IDC_SEPARATOR_FIRST = 9501;
inline constexpr int IDC_PREVIOUS = 1326;
inline constexpr int IDC_NEXT = 1038;

}  // namespace kxwin::controller_connections_ids
