// Quenwick's forms of the connection dialogs: without view-definition files. Connect Serial
// (133) takes a port and a speed; SCSI Setup (212) lists the host's fixed drives; Connect
// Network (138) offers every subsystem the agent names.
#pragma once

#include <string>
#include <vector>

#include "window/ui/connect_network_dlg.h"
#include "window/ui/connection_dialogs.h"

namespace quenwick {

class CConnectSerialDlg : public kxwin::CConnectSerialDlg {
public:
    CConnectSerialDlg();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    // Remembers the port and speed chosen in the application.
    void OnOK() override;
};

class CScsiSetupDlg : public kxwin::CScsiSetupDlg {
public:
    CScsiSetupDlg();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    // The drive is the chosen line's first two characters.
    void OnOK() override;
    // Cancel ends the program, whether or not a connection exists.
    void OnCancel() override;
};

// F1 in the terminal's Connection Selection and Connect Network answers as Help does, the
// dialog owning the help window and any registry error box.
class CConnectionSelectionDlg : public kxwin::CConnectionSelectionDlg {
protected:
    bool OnHelpInfo() override;
};

class CConnectNetworkDlg : public kxwin::CConnectNetworkDlg {
public:
    CConnectNetworkDlg();

protected:
    bool OnHelpInfo() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnOK() override;
    void OfferDetected(const std::vector<std::string>& entries) override;
    std::string ListFailureText(const std::string& host, const std::string& transportError) const override;
    // A connect refused by the host's name, its agent or its access list is told; a socket
    // failure is not.
    std::string DetectConnectFailureText(int result, int socketError, const std::string& host) const override;
};

// The dialog templates 133, 212 and 138 of the terminal.
void registerConnectionDialogs();

}  // namespace quenwick
