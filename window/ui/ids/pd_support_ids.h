// The control ids of the "Support Information" dialog template.
#pragma once

namespace kxwin::pd_support_ids {

enum : int {
    IDC_VENDOR = 8623,
    IDC_PRODUCT = 8625,
    IDC_REVISION = 8630,
    IDC_SERIAL_NUMBER = 8628,
    IDC_HARDWARE_REVISION = 8632,
    IDC_HIDDEN = 1019,
};

}  // namespace kxwin::pd_support_ids
