/*
 * Sets up, replaces and titles the terminal's one connection. OpenConnection packs its arguments
 * into a request for the inherited ConnectAndScan, and the overridden steps supply what differs
 * here: the choice of connection, the login, the model and the title. The steps share m_session,
 * the name members that the title is built from, and m_loginMutex, which ConnectStep locks for an
 * agent and LogInStep unlocks. The old session is kept until the dialogs have been answered, so a
 * cancelled change does not lose it.
 */
#include "cliterm/quenwick_frame.h"

#include "cliterm/quenwick_dialogs.h"
#include "cliterm/quenwick_firmware.h"
#include "cliterm/quenwick_ids.h"
#include "cliterm/quenwick_session.h"
#include "cliterm/quenwick_view.h"
#include "platform/ui/user.h"
#include "window/ui/applet_process.h"
#include "window/ui/applet_resources.h"

namespace quenwick {

namespace ui = platform::ui;
using kxwin::ConnectionType;

CMainFrame::CMainFrame() {
    onCommand(ui::ID_FILE_NEW, &CMainFrame::OnFileNew);
    onCommand(ID_UPDATE_FIRMWARE, &CMainFrame::OnUpdateFirmware);
    // The command stays enabled without a connection; OnUpdateFirmware then does nothing.
    onUpdateCommand(ID_UPDATE_FIRMWARE, [](ui::CommandUpdate& u) { u.enable(true); });
    onCommand(kxwin::ID_ADD_VIRTUAL_DISK, [] {});
}

CMainFrame::~CMainFrame() = default;

CMainFrame* CMainFrame::Get() { return dynamic_cast<CMainFrame*>(kxwin::CMainFrame::Get()); }

// Null also when the held session is of another class; MakeSession below builds the class this
// cast expects.
CSubsystemSession* CMainFrame::Session() const { return dynamic_cast<CSubsystemSession*>(m_session.get()); }

CAppletView* CMainFrame::View() const { return dynamic_cast<CAppletView*>(GetActiveView()); }

kxwin::CSubsystemSession* CMainFrame::OpenConnection(long type, const std::string& connectionName,
                                                     const std::string& subsystemName, const std::string& windowTitle,
                                                     const std::string& viewFiles, const std::string& serialSpeed,
                                                     long number7, long number8, long number9, long viewFlags) {
    kxwin::ConnectRequest request;
    request.type = kxwin::ConnectionTypeOf(type);
    request.connectionName = connectionName;
    request.subsystemName = subsystemName;
    request.windowTitle = windowTitle;
    request.viewFiles = viewFiles;
    request.serialSpeed = serialSpeed;
    request.number7 = number7;
    request.number8 = number8;
    request.number9 = number9;
    request.viewFlags = viewFlags;
    // Kept even when the connection then fails. OnFileNew passes this very member in, which makes
    // this a self-assignment that std::string allows.
    m_windowTitle = windowTitle;
    return ConnectAndScan(request);
}

void CMainFrame::OnFileNew() {
    // Empty names make ConnectStep show its dialogs. After a cancel or a failed login the early
    // return leaves the transcript as it was.
    if (!OpenConnection(-1, "", "", m_windowTitle, "", "", 0, 0, 0, 0)) return;
    if (CAppletView* view = View()) {
        view->ClearCommandLine();
        view->OnClearScreen();
    }
}

void CMainFrame::OnUpdateFirmware() {
    if (CSubsystemSession* session = Session()) RunFirmwareUpdate(*session, this);
}

bool CMainFrame::cancelled() {
    // A session found here is the previous connection, because ConnectStep replaces it only after
    // its last dialog.
    if (!m_session) {
        kxwin::endProgram(kxwin::kExitClosed);
        return false;
    }
    ShowWindow(ui::SW_SHOW);
    return false;
}

void CMainFrame::releaseLoginMutex() {
    // Unlocked before the object goes. Without a mutex neither step has an effect, so callers need
    // not check.
    if (m_loginMutex) m_loginMutex->Unlock();
    m_loginMutex.reset();
}

bool CMainFrame::ConnectStep(kxwin::ConnectRequest& request, bool) {
    if (m_connectionType == ConnectionType::Ask) {
        auto selection = MakeSelectionDialog();
        if (selection->DoModal() != ui::IDOK) return cancelled();
        m_connectionType = kxwin::ConnectionTypeOf(selection->m_connectionType);
    }
    std::string& name = request.connectionName;
    std::string& subsystem = request.subsystemName;
    std::string text;
    switch (m_connectionType) {
    case ConnectionType::Serial:
        if (name.empty()) {
            // Its Cancel ends the program.
            auto serial = MakeSerialDialog();
            if (serial->DoModal() != ui::IDOK) return cancelled();
            name = serial->m_portText;
            request.serialSpeed = serial->m_baudText;
            subsystem = "Serial Connection";
        }
        // text becomes the last argument of MakeSession: the speed for serial, the cut subsystem
        // for an agent, empty for SCSI.
        text = request.serialSpeed;
        break;
    case ConnectionType::Scsi:
        if (name.empty()) {
            // Its Cancel ends the program.
            auto scsi = MakeScsiDialog();
            if (scsi->DoModal() != ui::IDOK) return cancelled();
            name = scsi->m_deviceName;
            subsystem = scsi->m_deviceText;
        }
        break;
    case ConnectionType::Agent:
        // Gives up a mutex still held from an earlier attempt before another one is locked.
        releaseLoginMutex();
        m_loginMutex = std::make_unique<kxwin::CNamedMutex>(kxwin::CNamedMutex::NameForConnection(name));
        m_loginMutex->Lock();
        if (name.empty()) {
            auto network = MakeNetworkDialog();
            if (network->DoModal() != ui::IDOK) {
                releaseLoginMutex();
                return cancelled();
            }
            name = network->m_host;
            m_titleHostName = name;
            subsystem = network->m_subsystem;
        }
        subsystem = kxwin::CutSubsystemText(subsystem);
        text = subsystem;
        break;
    default:
        return cancelled();
    }
    // Written only once nothing can be cancelled any more, so a cancelled change leaves the old
    // names beside the old session.
    m_connectionName = name;
    m_subsystemName = subsystem;
    if (m_connectionType == ConnectionType::Serial) m_serialSpeed = text;
    // A replaced connection is closed and freed before the new one opens its line.
    m_session.reset();
    m_session = MakeSession(m_connectionType, name, text);
    return true;
}

bool CMainFrame::LogInStep() {
    // The result is kept aside so that the mutex is released after a failed login just as after a
    // good one.
    const bool loggedIn = kxwin::CMainFrame::LogInStep();
    releaseLoginMutex();
    return loggedIn;
}

// Dereferences m_session, so it may run only after ConnectStep has returned true.
kxwin::CSubsystemModel* CMainFrame::ScanStep(bool) { return &m_session->GetModel(); }

void CMainFrame::TitleStep(const kxwin::ConnectRequest& request, bool byOle, kxwin::CSubsystemModel&) {
    // An automation caller's title is used as given. Otherwise a port "COM1" from the serial
    // dialog gives "Quenwick for COM1, Serial Connection".
    setText(byOle ? request.windowTitle : "Quenwick for " + m_connectionName + ", " + m_subsystemName);
}

std::unique_ptr<kxwin::CSubsystemSession> CMainFrame::MakeSession(ConnectionType type, const std::string& connectionName,
                                                                  const std::string& text) {
    return MakeSessionOf<CSubsystemSession>(type, connectionName, text);
}

std::unique_ptr<kxwin::CConnectionSelectionDlg> CMainFrame::MakeSelectionDialog() {
    return std::make_unique<CConnectionSelectionDlg>();
}
std::unique_ptr<kxwin::CConnectNetworkDlg> CMainFrame::MakeNetworkDialog() {
    return std::make_unique<CConnectNetworkDlg>();
}
std::unique_ptr<kxwin::CScsiSetupDlg> CMainFrame::MakeScsiDialog() { return std::make_unique<CScsiSetupDlg>(); }
std::unique_ptr<kxwin::CConnectSerialDlg> CMainFrame::MakeSerialDialog() {
    return std::make_unique<CConnectSerialDlg>();
}

std::vector<int> CMainFrame::StatusIndicators() const {
    return {0, kxwin::ID_INDICATOR_CAPS, kxwin::ID_INDICATOR_NUM, kxwin::ID_INDICATOR_SCRL};
}

}  // namespace quenwick
