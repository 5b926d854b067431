/*
 * Runs the program's main window, from creating its bars to connecting to a subsystem, scanning it
 * and ending the program. Startup, the New command and the setup message each fill a
 * ConnectRequest and pass it to ConnectAndScan, which connects, logs in where needed, scans and
 * sets the title. The frame owns the session, and the command link refers to that session, so the
 * link must be dropped or rebuilt whenever the session changes. Failures are shown to the user
 * where they occur, and the steps report them upwards as false or null. Closing the window also
 * releases the session and ends the program, unless the program is already marked as ending.
 */
#include "window/ui/main_frame.h"

#include "window/ui/applet_helper.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/effects.h"
#include "platform/ui/user.h"
#include "window/session/error_message.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_process.h"
#include "window/ui/applet_resources.h"
#include "window/ui/cmd_line_param.h"
#include "window/ui/connect_network_dlg.h"
#include "window/ui/connection_dialogs.h"
#include "window/ui/manager_dispatch.h"
#include "window/profile/program_profile.h"
#include "window/ui/security_check_dlg.h"
#include "window/ui/view_updater.h"
#include "platform/base/ascii_text.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

using platform::asciiLowered;

// The full path of the first file of the folder with this name (letter case ignored, as the
// platform's file search does), or empty.
std::string findFileIn(const std::string& folder, const std::string& name) {
    // A directory is listed in no fixed order, so the smallest matching name is kept: of
    // "GRID.DEF" and "Grid.def" the first wins, as capitals sort before small letters. The result
    // then does not depend on the file system.
    std::error_code ec;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    std::string found;
    // The error code overloads keep an unreadable folder from throwing. An error ends the loop,
    // and what was found up to then, possibly nothing, is returned.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (asciiLowered(n) == asciiLowered(name) && (found.empty() || n < std::filesystem::path(found).filename().string()))
            found = folderFile(folder, n);
    }
    return found;
}

}  // namespace

// Keeps the part before the first comma, so "Unit1, ready" becomes "Unit1". Text without a comma
// comes back whole, so cutting an already cut name does no harm.
std::string CutSubsystemText(const std::string& text) {
    auto pos = text.find(',');
    if (pos == 0) pos = text.find(':');
    if (pos != std::string::npos && pos > 0) return text.substr(0, pos);
    return text;
}

CMainFrame::CMainFrame() {
    routeStandardHelp();
    onMessage(WM_SETUP_COMMUNICATIONS, &CMainFrame::OnSetupCommunications);
    onCommand(ui::ID_FILE_NEW, &CMainFrame::OnFileNew);
    onCommand(ui::ID_APP_EXIT, &CMainFrame::OnAppExit);
    onCommand(ID_CONFIG_SAVE, &CMainFrame::OnConfigurationSave);
    onCommand(ID_CONFIG_OPEN, &CMainFrame::OnConfigurationOpen);
    onCommand(ID_CONFIG_LOAD_INPLACE, &CMainFrame::OnConfigurationOpen);
    onCommand(ID_CONFIG_LOAD, &CMainFrame::OnConfigurationLoad);
    // The helper is fetched when the command runs, so constructing the frame does not create it.
    onCommand(ID_ADD_VIRTUAL_DISK, [this] { GetHelper().AddVirtualDisk(); });
    // The platform's frame shows and hides its tool bar.
    onCommand(ui::ID_VIEW_TOOLBAR, [this] {
        m_toolBar.show(!m_toolBar.isVisible());
        RecalcLayout();
    });
    MapFrameCommands();
}

CMainFrame::~CMainFrame() {
    // The check matters when another window is registered as the main one: destroying this frame
    // must not clear that registration.
    if (ui::mainWindow() == this) ui::setMainWindow(nullptr);
}

// Gives null both when there is no main window and when it is of another type, so callers must
// test the result.
CMainFrame* CMainFrame::Get() { return dynamic_cast<CMainFrame*>(ui::mainWindow()); }

// Returns a reference that needs no check, because a frame without a profile stops the process
// here instead of going on with a null pointer.
const ProgramProfile& CMainFrame::OwnProfile() const {
    if (!m_profile) {
        // Only the application makes frames, and it hands each its profile first.
        std::fputs("a main frame used before its application handed it the profile\n", stderr);
        std::abort();
    }
    return *m_profile;
}

// For SCSI the detail passed in is replaced by a fixed text. For the other types it appears as
// given: the speed for serial, otherwise the subsystem name.
std::string CMainFrame::TitleFor(ConnectionType type, const std::string& connection, const std::string& detail) const {
    return WindowTitle(OwnProfile(), connection, type == ConnectionType::Scsi ? std::string("Direct SCSI") : detail);
}

// Both changes are made before the base class call, which receives the altered structure.
bool CMainFrame::PreCreateWindow(ui::CreateStruct& cs) {
    cs.className = windowClassName();
    cs.style &= ~static_cast<unsigned>(ui::kAddToTitle);
    return FrameWindow::PreCreateWindow(cs);
}

bool CMainFrame::OnCreateClient(ui::CreateContext& context) {
    invalidate(true);
    return FrameWindow::OnCreateClient(context);
}

// Gives false while the status bar has not been made, which OnCreate treats as a failed creation.
bool CMainFrame::SetStatusIndicators(const std::vector<int>& ids) {
    return m_statusBar && m_statusBar->SetIndicators(ids);
}

std::unique_ptr<CIconStatusBar> CMainFrame::MakeStatusBar() { return std::make_unique<CIconStatusBar>(); }

// Returns -1 if the window or one of its bars can't be set up. A failed connection still returns
// 0, as the window itself exists by then. The bars come first because connecting may open dialogs
// and change the title.
int CMainFrame::OnCreate() {
    // The frame is the program's main window from its creation on: the connection dialogs
    // and boxes of the routine below belong to it.
    if (!ui::mainWindow()) ui::setMainWindow(this);
    if (FrameWindow::OnCreate() == -1) return -1;

    const bool byOle = CAppletApp::Get() && CAppletApp::Get()->m_startedByOle;
    if (!m_toolBar.Create(this) || !m_toolBar.LoadToolBar(byOle ? IDR_SRVR_INPLACE : IDR_MAINFRAME)) return -1;
    const std::vector<int> indicators = StatusIndicators();
    // The bar must exist before SetStatusIndicators is called below, since that fails on a null
    // bar.
    m_statusBar = MakeStatusBar();
    if (!m_statusBar->Create(this) || !m_statusBar->SetIndicators(indicators)) return -1;
    m_toolBar.SetBarStyle(m_toolBar.barStyle() | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolBar);

    if (!SetStatusIndicators(indicators)) return -1;
    m_statusBar->SetMinHeight(32);
    // Counting starts at 1 because pane 0 is the message pane and keeps its own settings.
    for (int i = 1; i < static_cast<int>(indicators.size()); ++i) {
        if (!DrawsPaneAtStart(i)) continue;
        const ui::StatusBar::Pane& pane = m_statusBar->pane(i);
        m_statusBar->SetPaneInfo(i, pane.id, pane.style, 17);
        // The owner-draw bit is added to the pane's style, so the bits it already has are kept.
        m_statusBar->SetPaneInfo(i, pane.id, pane.style | ui::StatusBar::kOwnerDraw, 17);
    }

    ShowIdleMessage();
    move(ui::Rect::xywh(150, 100, Profile().frameWidth, Profile().frameHeight), true);
    invalidate(true);

    // An OLE start stops here without connecting. OnSetupCommunications connects later, with the
    // names and view files held in the frame's members.
    if (byOle) return 0;
    ConnectRequest request;
    request.connectionName = m_connectionName;
    request.windowTitle = m_windowTitle;
    request.serialSpeed = "0";
    // Every way the connection can end has shown its box or ended the program; the frame
    // stands either way.
    static_cast<void>(ConnectAndScan(request));
    return 0;
}

// The meaning of the text argument depends on the type: ConnectStep passes the subsystem name for
// agent and SCSI connections, but the speed for serial ones.
std::unique_ptr<CSubsystemSession> CMainFrame::MakeSession(ConnectionType type, const std::string& connectionName,
                                                           const std::string& text) {
    auto session = std::make_unique<CSubsystemSession>(Profile(), type, connectionName, text,
                                                       Profile().waits.serialReplySeconds, 0, 8, 0);
    session->SetFrame(this);
    return session;
}

std::unique_ptr<CSubsystemHelper> CMainFrame::MakeHelper() { return std::make_unique<CAppletHelper>(*this); }

// Created on first use and then kept, so all callers share one helper.
CSubsystemHelper& CMainFrame::GetHelper() {
    if (!m_helper) m_helper = MakeHelper();
    return *m_helper;
}

// Gives two empty names unless the profile asks for the real ones. ScanStep still sends its report
// in that case, just without names.
std::pair<std::string, std::string> CMainFrame::FailedScanReportNames() {
    if (!Profile().traits.frame.failedScanReportNamesSubsystem) return {};
    return {m_connectionName, m_subsystemName};
}

std::unique_ptr<CViewUpdater> CMainFrame::MakeViewUpdater() { return std::make_unique<CViewUpdater>(); }

std::unique_ptr<CConnectionSelectionDlg> CMainFrame::MakeSelectionDialog() {
    return std::make_unique<CConnectionSelectionDlg>(nullptr);
}
std::unique_ptr<CConnectNetworkDlg> CMainFrame::MakeNetworkDialog() { return std::make_unique<CConnectNetworkDlg>(nullptr); }
std::unique_ptr<CScsiSetupDlg> CMainFrame::MakeScsiDialog() { return std::make_unique<CScsiSetupDlg>(nullptr); }
std::unique_ptr<CConnectSerialDlg> CMainFrame::MakeSerialDialog() { return std::make_unique<CConnectSerialDlg>(nullptr); }

// The leading 0 takes the place of the message pane, which is why the loop in OnCreate skips the
// first entry.
std::vector<int> CMainFrame::StatusIndicators() const {
    return {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, ID_INDICATOR_KANA};
}

// The view file is chosen afresh on each call, so a changed selection between physical and grid
// view takes effect at the next repaint. Without an application object the update still runs, with
// no file set.
void CMainFrame::RepaintViews(CSubsystemModel& model) {
    auto updater = MakeViewUpdater();
    CAppletApp* a = CAppletApp::Get();
    if (a) updater->SetViewFile(a->IsPhysicalViewSelected() ? a->m_physicalViewFile : a->m_gridViewFile);
    updater->UpdateViews(&model);
}

// The result is false on both paths, so ConnectStep can return it directly. Without a session the
// program has nothing to show and ends. With one, the window hidden by ConnectAndScan is shown
// again and the earlier connection stays in use.
bool CMainFrame::CancelConnection() {
    if (!m_session) {
        endProgram(0);
        return false;
    }
    ShowWindow(ui::SW_SHOW);
    return false;
}

// Returns the session after a complete run and null otherwise. The window is hidden for the
// duration, so each path that lets the program go on must show it again: this is done here, in
// CancelConnection and in LogInStep.
CSubsystemSession* CMainFrame::ConnectAndScan(ConnectRequest request) {
    CAppletApp* a = CAppletApp::Get();
    const bool byOle = a && a->m_startedByOle;
    ShowWindow(ui::SW_HIDE);
    // The request gives just the starting type. ConnectStep may replace the member from the
    // command line or the selection dialog, so later steps read m_connectionType, not
    // request.type.
    m_connectionType = request.type;
    if (a) a->m_viewFlags = request.viewFlags;
    if (!ConnectStep(request, byOle)) return nullptr;
    // LogInStep uses m_session without a test. That holds because the agent branch of ConnectStep
    // creates a session whenever it returns true.
    if (m_connectionType == ConnectionType::Agent && !LogInStep()) return nullptr;
    // Nothing to scan: no connection was made and none is held.
    if (!m_session) {
        ShowWindow(ui::SW_SHOW);
        return nullptr;
    }
    // A failed ScanStep ends the wait cursor itself, before it shows its box, so the null return
    // below must not end it a second time.
    BeginWaitCursor();
    CSubsystemModel* model = ScanStep(byOle);
    // A failed scan has ended the program.
    if (!model) return nullptr;
    TitleStep(request, byOle, *model);
    EndWaitCursor();
    ShowWindow(ui::SW_SHOW);
    return m_session.get();
}

// Settles type and names in order: command line, then selection dialog, then the dialog of the
// chosen type, each used just where the earlier ones left a gap. False means the user cancelled.
// True does not promise a new session, as a type outside the three branches leaves m_session as it
// was.
bool CMainFrame::ConnectStep(ConnectRequest& request, bool byOle) {
    CAppletApp* a = CAppletApp::Get();
    // These are references into the request, so names typed into a dialog reach TitleStep through
    // the caller's copy.
    std::string& connectionName = request.connectionName;
    std::string& subsystemName = request.subsystemName;
    std::string& serialSpeed = request.serialSpeed;

    std::unique_ptr<CCmdLineParam> param;
    if (!byOle && Profile().connectionSwitches && a) {
        param = std::make_unique<CCmdLineParam>(Profile());
        // Parse returns 0 on success. An empty operation means the command line chose no
        // connection, so the dialogs decide.
        if (param->Parse(a->commandLine()) == 0 && !param->m_operation.empty()) {
            if (param->m_operation == "n") {
                subsystemName = param->GetSubsystem();
                connectionName = param->GetHost();
                m_connectionName = connectionName;
                m_titleHostName = connectionName;
                m_subsystemName = subsystemName;
                // Setting the type skips the selection dialog, and a non-empty host name skips the
                // network dialog as well.
                m_connectionType = ConnectionType::Agent;
            } else if (param->m_operation == "d") {
                connectionName = param->GetDevice();
                m_connectionName = connectionName;
                m_connectionType = ConnectionType::Scsi;
            }
            // A missing view file has had its box; the connection goes on without one.
            static_cast<void>(ResolveViewFiles(request.viewFiles));
        }
    }

    if (m_connectionType == ConnectionType::Ask) {
        auto selection = MakeSelectionDialog();
        const int answer = selection->DoModal();
        // An answer other than OK or Cancel leaves the type at Ask, and no branch below then makes
        // a session.
        if (answer == ui::IDOK) m_connectionType = ConnectionTypeOf(selection->m_connectionType);
        else if (answer == ui::IDCANCEL) return CancelConnection();
    }

    const ConnectionType type = m_connectionType;
    if (type == ConnectionType::Agent) {
        // An empty name is the signal to ask the user. A name from the request or the command line
        // goes straight to the session.
        if (connectionName.empty()) {
            auto network = MakeNetworkDialog();
            if (network->DoModal() != ui::IDOK) return CancelConnection();
            connectionName = network->m_host;
            m_connectionName = connectionName;
            m_titleHostName = connectionName;
            subsystemName = CutSubsystemText(network->m_subsystem);
            m_subsystemName = subsystemName;
        } else {
            subsystemName = CutSubsystemText(subsystemName);
        }
        m_session = MakeSession(type, connectionName, subsystemName);
    } else if (type == ConnectionType::Scsi) {
        if (connectionName.empty()) {
            auto scsi = MakeScsiDialog();
            if (scsi->DoModal() != ui::IDOK) return CancelConnection();
            connectionName = scsi->m_deviceName;
            m_connectionName = connectionName;
            subsystemName = scsi->m_deviceText;
            m_subsystemName = subsystemName;
        }
        // The old session is destroyed before the new one is built. Assignment alone would
        // construct the new one while the old still existed, so both would be alive together. The
        // reset comes after the dialog so that Cancel keeps the old connection.
        m_session.reset();
        m_session = MakeSession(type, connectionName, subsystemName);
    } else if (type == ConnectionType::Serial) {
        if (connectionName.empty()) {
            auto serial = MakeSerialDialog();
            // The shared dialog's Cancel ends the program itself.
            if (serial->DoModal() != ui::IDOK) return CancelConnection();
            connectionName = serial->m_portText;
            m_connectionName = connectionName;
            serialSpeed = serial->m_baudText;
            m_serialSpeed = serialSpeed;
        }
        m_session.reset();
        m_session = MakeSession(type, connectionName, serialSpeed);
    }
    return true;
}

bool CMainFrame::LogInStep() {
    if (m_session->ValidatePassword(placeholderPassword(), 1)) return true;
    std::string error;
    // The error text has to be fetched before the reset below, which destroys the session that
    // holds it.
    const int code = m_session->GetErrorText(error);
    CErrorMessage report(error, code, 2);
    m_session.reset();
    ShowWindow(ui::SW_SHOW);
    return false;
}

// Returns the scanned model, or null after asking for the program to end with an error. An OLE
// start also reports the failure to the manager, while a normal start shows the session's own
// error text.
CSubsystemModel* CMainFrame::ScanStep(bool byOle) {
    CSubsystemModel* model = m_session->Scan();
    if (model) return model;
    EndWaitCursor();
    if (byOle) {
        ui::messageBox(this, "Error scanning subsystem. " + Profile().appTitle + " will now terminate.",
                       Profile().appTitle, ui::MB_OK | ui::MB_ICONERROR);
        CManagerDispatch manager(Profile());
        // The status is sent only if the manager could be acquired. The program ends either way.
        if (manager.Acquire(this, CManagerDispatch::kAcquireFailedTextScan)) {
            const auto [host, subsystem] = FailedScanReportNames();
            manager.ReportStatus(host, subsystem, "10000001000");
        }
        endProgram(kExitError);
        return nullptr;
    }
    std::string error;
    m_session->GetErrorText(error);
    ui::messageBox(this, "Error scanning subsystem.\n" + error, Profile().appTitle, ui::MB_OK | ui::MB_ICONERROR);
    endProgram(kExitError);
    return nullptr;
}

// In an OLE start the title is given ready-made, and the names are read back out of it before the
// views are repainted. Otherwise the title is built from the request, which ConnectStep has filled
// in by now.
void CMainFrame::TitleStep(const ConnectRequest& request, bool byOle, CSubsystemModel& model) {
    std::string title;
    if (byOle) {
        ReadTitleNames(request.windowTitle);
        RepaintViews(model);
        title = request.windowTitle;
    } else {
        const ConnectionType type = m_connectionType;
        title = TitleFor(type, request.connectionName,
                         type == ConnectionType::Serial ? request.serialSpeed : request.subsystemName);
    }
    setText(title);
}

void CMainFrame::ReadTitleNames(const std::string& title) {
    // "<program> for <host>, <subsystem>": the words of the fixed prefix go first.
    std::string rest = title;
    // Removes two words, so the program name must be a single word: "Prog for HostA, Unit1" leaves
    // "HostA, Unit1". With fewer than two blanks nothing is left, and both names end up empty.
    for (int i = 0; i < 2; ++i) {
        const auto blank = rest.find(' ');
        rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    }
    // Splitting at the last blank lets a host name contain blanks, but not a subsystem name. In
    // the example the subsystem becomes "Unit1".
    const auto last = rest.rfind(' ');
    if (last == std::string::npos) {
        m_subsystemName = rest;
        m_titleHostName.clear();
    } else {
        m_subsystemName = rest.substr(last + 1);
        const std::string host = rest.substr(0, last);
        // Drops the last character without looking at it, as the comma is expected there: "HostA,"
        // becomes "HostA".
        m_titleHostName = host.empty() ? host : host.substr(0, host.size() - 1);
    }
}

std::string CMainFrame::FindDefaultViewFile(const std::string& folder, const char* name, const char* missingFormat) {
    std::string found = findFileIn(folder, name);
    if (found.empty()) {
        std::string text = missingFormat;
        // The format must contain "%s". Without it find gives npos, and replace throws
        // out_of_range for that position.
        text.replace(text.find("%s"), 2, name);
        ui::messageBox(this, text, Profile().appTitle, ui::MB_OK | ui::MB_ICONWARNING);
    }
    return found;
}

// Connects with what the frame's members hold. The view files are settled first, and if the
// defaults can't be found no connection is tried. The result is 0 in every case, so it tells the
// sender nothing about success.
ui::LParam CMainFrame::OnSetupCommunications(ui::WParam, ui::LParam) {
    CAppletApp* a = CAppletApp::Get();
    if (!a) return 0;
    // Two files arrive as one text split at the first comma: "A.def,B.def" gives A.def for the
    // physical view and B.def for the grid view. Without a comma the text is not used, and the
    // default files are looked up instead.
    const auto comma = m_viewFiles.find(',');
    if (comma != std::string::npos) {
        a->SetPhysicalViewFile(m_viewFiles.substr(0, comma));
        a->SetGridViewFile(m_viewFiles.substr(comma + 1));
    } else {
        std::string program;
        if (!readServerPathOrSay(Profile(), this, program, ui::MB_ICONERROR)) return 0;
        if (!UseDefaultViewFiles(cutLastElement(program))) return 0;
    }
    ConnectRequest request;
    request.type = m_connectionType;
    request.connectionName = m_connectionName;
    request.subsystemName = m_subsystemName;
    request.windowTitle = m_windowTitle;
    request.viewFiles = a->IsPhysicalViewSelected() ? a->m_physicalViewFile : a->m_gridViewFile;
    request.serialSpeed = m_serialSpeed;
    request.number7 = m_number7;
    request.number8 = m_number8;
    request.number9 = m_number9;
    request.viewFlags = a->m_viewFlags;
    // Every way the connection can end has shown its box or ended the program.
    static_cast<void>(ConnectAndScan(request));
    return 0;
}

// Needs an existing application object, which the caller has checked. The physical file is set
// before the grid file is looked for, so it stays set even when false is returned for a missing
// grid file.
bool CMainFrame::UseDefaultViewFiles(const std::string& folder) {
    CAppletApp* a = CAppletApp::Get();
    const char* missing = "Error - No file %s found.";
    const std::string physical = FindDefaultViewFile(folder, "Physical.def", missing);
    if (physical.empty()) return false;
    a->SetPhysicalViewFile(physical);
    const std::string grid = FindDefaultViewFile(folder, "Grid.def", missing);
    if (grid.empty()) return false;
    a->SetGridViewFile(grid);
    return true;
}

// The argument is written only on full success, with the file of the selected view. On failure it
// keeps its old value, though the application may already have taken the physical file.
bool CMainFrame::ResolveViewFiles(std::string& viewFiles) {
    CAppletApp* a = CAppletApp::Get();
    if (!a) return false;
    std::string program;
    if (!readServerPathOrSay(Profile(), this, program, ui::MB_ICONERROR)) return false;
    const std::string folder = cutLastElement(program);
    const char* missing = "Error - Cannot find file %s.";
    // Each file found is taken before the next is looked for, as an automation start does.
    const std::string physical = FindDefaultViewFile(folder, "Physical.def", missing);
    if (physical.empty()) return false;
    a->SetPhysicalViewFile(physical);
    const std::string grid = FindDefaultViewFile(folder, "Grid.def", missing);
    if (grid.empty()) return false;
    a->SetGridViewFile(grid);
    viewFiles = a->IsPhysicalViewSelected() ? physical : grid;
    return true;
}

// The request carries no connection name, so the dialogs ask for one unless the command line
// supplies it. In a normal start ConnectAndScan does not paint the views, so that is done here.
void CMainFrame::OnFileNew() {
    ConnectRequest request;
    request.windowTitle = m_windowTitle;
    request.serialSpeed = "0";
    CSubsystemSession* session = ConnectAndScan(request);
    if (session) {
        RepaintViews(session->GetModel());
    } else {
        m_palette.reset();
    }
}

// No value means the user cancelled, which differs from an empty password confirmed with OK.
std::optional<std::string> CMainFrame::AskPassword() {
    auto dialog = std::make_unique<CSecurityCheckDlg>(nullptr);
    if (dialog->DoModal() != ui::IDOK) return std::nullopt;
    return dialog->GetPassword();
}

void CMainFrame::DestroyMainWindow() {
    // The program ends right after; the connection object stays alive until then.
    setProgramEnding(true);
    DestroyWindow();
}

void CMainFrame::SessionEnded(const SessionEnd& end) { EndAfterSession(end, this); }

// The frame may be null, in which case the registered main window is destroyed if there is one.
// Only a lost agent closes the window first; for other kinds the program just ends. The message
// box has no owner, so it does not depend on a window.
void CMainFrame::EndAfterSession(const SessionEnd& end, CMainFrame* frame) {
    if (end.beep) ui::beep(CErrorMessage::kBeepFrequency, CErrorMessage::kBeepMs);
    ui::messageBox(nullptr, end.text, end.title, ui::MB_ICONERROR);
    if (end.kind == SessionEnd::kLostAgent) {
        if (frame) {
            frame->DestroyMainWindow();
        } else if (ui::Window* main = ui::mainWindow()) {
            main->destroy();
        }
    }
    endProgram(kExitError);
}

bool CMainFrame::routeCommand(int id, ui::CommandUpdate* update) {
    const bool handled = FrameWindow::routeCommand(id, update);
    // Runs after the command has returned, so an ended session is not handled in the middle of a
    // command that may still be using it. State queries, which pass an update object, skip it. The
    // session is tested afterwards because the command itself may have dropped it.
    if (!update && m_session) m_session->DeliverEnd();
    return handled;
}

void CMainFrame::ShowToolBar() {
    m_toolBar.invalidate(true);
    m_toolBar.show(true);
}

// The link holds a reference to one session, so it is rebuilt when m_session is another object and
// dropped when there is none. Callers should ask again each time instead of keeping the pointer
// across a reconnect.
CCommandLink* CMainFrame::GetLink() {
    if (!m_session) {
        m_link.reset();
        m_linkSession = nullptr;
        return nullptr;
    }
    if (!m_link || m_linkSession != m_session.get()) {
        m_link = std::make_unique<CSessionLink>(*m_session);
        m_linkSession = m_session.get();
    }
    return m_link.get();
}

std::unique_ptr<CStatusDisplay> CMainFrame::OpenStatusWindow() { return std::make_unique<CStatusWindow>(); }

void CMainFrame::ExitRoutine() {
    // The link goes before the session it refers to, so it is not left pointing at a destroyed
    // object.
    m_link.reset();
    m_session.reset();
    m_palette.reset();
    endProgram(0);
}

void CMainFrame::OnAppExit() { ExitRoutine(); }

void CMainFrame::OnDestroy() {
    FrameWindow::OnDestroy();
    // When DestroyMainWindow has marked the program as ending, the cleanup is skipped and the
    // session stays alive. An ordinary close releases everything here.
    if (!programEnding()) ExitRoutine();
}

}  // namespace kxwin
