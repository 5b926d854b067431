// Kxm59Window's Connect Network dialog: a subsystem is offered when its model type occurs in
// the program's registry text (an empty type always does, and an entry with one comma only
// has an empty type), and a connect that fails with a socket error shows no box.
#pragma once

#include <string>

#include "window/ui/connect_network_dlg.h"

namespace kxm59 {

class CConnectNetworkDlg : public kxwin::CConnectNetworkDlg {
public:
    using kxwin::CConnectNetworkDlg::CConnectNetworkDlg;

protected:
    bool OffersModelType(const std::string& type, const std::string& wanted) const override;
    std::string DetectConnectFailureText(int result, int socketError, const std::string& host) const override;
};

}  // namespace kxm59
