/*
 * Offers a subsystem by a case-sensitive substring search, and gives connect result -4 an empty
 * failure text while other results keep the shared wording.
 */
#include "window/kxm59/kxm59_dialogs.h"

namespace kxm59 {

bool CConnectNetworkDlg::OffersModelType(const std::string& type, const std::string& wanted) const {
    return wanted.find(type) != std::string::npos;
}

std::string CConnectNetworkDlg::DetectConnectFailureText(int result, int socketError, const std::string& host) const {
    if (result == -4) return {};
    return kxwin::CConnectNetworkDlg::DetectConnectFailureText(result, socketError, host);
}

}  // namespace kxm59
