// The control ids of the "Connection Selection" dialog template (IDD_CONNECTION_SELECTION).
#pragma once

namespace kxwin::connection_selection_ids {

enum : int {
    IDC_SERIAL = 1011,
    IDC_SCSI = 1012,
    IDC_NETWORK = 1013,
};

}  // namespace kxwin::connection_selection_ids
