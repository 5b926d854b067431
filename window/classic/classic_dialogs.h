// KxbWindow's connection dialogs: SCSI Setup lists the host's fixed drives (the connection is
// the drive letter of the chosen line), and Connect Network offers an agent's subsystem only
// when its model type occurs in the program's "KXB" value; an entry without a comma is not
// offered, and one with a single comma has an empty type (so it is).
#pragma once

#include <string>

#include "window/kxm59/kxm59_dialogs.h"
#include "window/ui/connection_dialogs.h"

namespace classic {

class CScsiSetupDlg : public kxwin::CScsiSetupDlg {
public:
    using kxwin::CScsiSetupDlg::CScsiSetupDlg;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

class CConnectNetworkDlg : public kxm59::CConnectNetworkDlg {
public:
    using kxm59::CConnectNetworkDlg::CConnectNetworkDlg;

protected:
};

}  // namespace classic
