// Quenwick's main frame: the shared frame's connection routine without its scan. It picks
// the connection (the automation call or the dialogs), makes the terminal's connection object,
// logs in to the agent with view access while it holds the login mutex, and titles the window
// "Quenwick for <connection>, <subsystem>". Cancelling the first set-up ends the program.
#pragma once

#include <memory>
#include <string>

#include "window/link/named_mutex.h"
#include "window/ui/main_frame.h"

namespace quenwick {

class CSubsystemSession;
class CAppletView;

class CMainFrame : public kxwin::CMainFrame {
public:
    CMainFrame();
    ~CMainFrame() override;
    static CMainFrame* Get();

    // The ten parameters of SetupCommunications (type -1 asks the user): the connection
    // object, or null when the set-up was cancelled with a connection in place or the login
    // failed. The connection is made before it returns; nothing is scanned.
    kxwin::CSubsystemSession* OpenConnection(long type, const std::string& connectionName,
                                             const std::string& subsystemName, const std::string& windowTitle,
                                             const std::string& viewFiles, const std::string& serialSpeed,
                                             long number7, long number8, long number9, long viewFlags);
    // "&New": a new connection; when one is made, the command line and transcript are
    // emptied.
    void OnFileNew();
    // Command 32803: the firmware update dialog, while a connection exists.
    void OnUpdateFirmware();

    // The terminal's connection object, null while there is none.
    CSubsystemSession* Session() const;
    CAppletView* View() const;

protected:
    bool ConnectStep(kxwin::ConnectRequest& request, bool byOle) override;
    bool LogInStep() override;
    // The terminal shows only what its user asks: no scan.
    kxwin::CSubsystemModel* ScanStep(bool byOle) override;
    void TitleStep(const kxwin::ConnectRequest& request, bool byOle, kxwin::CSubsystemModel& model) override;
    std::unique_ptr<kxwin::CSubsystemSession> MakeSession(kxwin::ConnectionType type,
                                                          const std::string& connectionName,
                                                          const std::string& text) override;
    std::unique_ptr<kxwin::CConnectionSelectionDlg> MakeSelectionDialog() override;
    std::unique_ptr<kxwin::CConnectNetworkDlg> MakeNetworkDialog() override;
    std::unique_ptr<kxwin::CScsiSetupDlg> MakeScsiDialog() override;
    std::unique_ptr<kxwin::CConnectSerialDlg> MakeSerialDialog() override;
    // The message pane and the CAPS, NUM and SCRL indicators.
    std::vector<int> StatusIndicators() const override;

private:
    // Cancel in a set-up dialog: false with the window shown again while a connection is
    // held; otherwise the program ends.
    bool cancelled();
    void releaseLoginMutex();
    // Held from before the network dialog until the login was tried.
    std::unique_ptr<kxwin::CNamedMutex> m_loginMutex;
};

}  // namespace quenwick
