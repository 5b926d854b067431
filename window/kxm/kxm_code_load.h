// KxmWindow's "Controller Software Code Load/Patch": Kxm59Window's, with patch lines of up
// to 1,023 characters and reboot waits whose limit counts from the moment the wait starts,
// the pause before the first poll included.
#pragma once

#include "window/kxm59/kxm59_code_load.h"

namespace kxm {

class CCodeLoadDlg : public kxm59::CCodeLoadDlg {
public:
    using kxm59::CCodeLoadDlg::CCodeLoadDlg;
};

}  // namespace kxm
