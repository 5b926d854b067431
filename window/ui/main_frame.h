// The main window of a window program and the owner of the connection to the subsystem: the
// connection parameters, the connection object, the tool bar and the status bar, and the
// connect-and-scan routine that starts every connection (a stand-alone start, WM_USER+1 after
// SetupCommunications, and "&New").
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/frame.h"
#include "window/command/command_context.h"
#include "window/command/session_link.h"
#include "window/command/subsystem_helper.h"
#include "window/profile/program_profile.h"
#include "window/session/subsystem_session.h"
#include "window/ui/icon_status_bar.h"

namespace kxwin {

class CCmdLineParam;
class CConnectionSelectionDlg;
class CConnectNetworkDlg;
class CScsiSetupDlg;
class CConnectSerialDlg;
class CViewUpdater;

// What a connect-and-scan starts from: what the manager program, the command line or the
// "&New" command knows; what is missing the connection dialogs ask for.
struct ConnectRequest {
    ConnectionType type = ConnectionType::Ask;
    std::string connectionName;
    std::string subsystemName;
    // The window title the manager program gives (automation starts only).
    std::string windowTitle;
    std::string viewFiles;
    std::string serialSpeed;
    long number7 = 0;
    long number8 = 0;
    long number9 = 0;
    long viewFlags = 0;
};

class CMainFrame : public platform::ui::FrameWindow, public CSessionFrame, public CCommandContext {
public:
    // WM_USER+1: the parameters of SetupCommunications are stored; connect and scan.
    static constexpr int WM_SETUP_COMMUNICATIONS = platform::ui::WM_USER + 1;

    CMainFrame();
    ~CMainFrame() override;
    // The program's main frame, once it exists.
    static CMainFrame* Get();

    // The window title of a live connection of the type: the serial speed or the subsystem
    // name as `detail`, "Direct SCSI" for direct SCSI.
    std::string TitleFor(ConnectionType type, const std::string& connection, const std::string& detail) const;

    // The connection object after a successful scan; null when the user cancelled with a
    // connection in place, the agent refused the login or there was nothing to scan. Ends the
    // program on the other cancels and on a failed scan.
    [[nodiscard]] CSubsystemSession* ConnectAndScan(ConnectRequest request);
    // Finds the default view-definition files for a command-line start; the argument becomes
    // the selected view's file. false after an error box.
    [[nodiscard]] bool ResolveViewFiles(std::string& viewFiles);

    void OnFileNew();
    // Storage > Controller Configuration (config_commands.cpp): save the model to a "*.cfg"
    // file, show a file's configuration without touching the subsystem (until the next
    // scan), and load a file onto the subsystem.
    void OnConfigurationSave();
    void OnConfigurationOpen();
    void OnConfigurationLoad();
    // The model, which holds a file's records, shown in place of the subsystem until the next
    // scan: the changing commands idle, the window takes the title, the views are filled.
    void ShowFileConfiguration(const std::string& title);
    // The title of the live connection, as after a scan.
    std::string LiveWindowTitle() const;
    // "&Close" and the end of the window: the exit routine.
    void OnAppExit();
    [[nodiscard]] bool SetStatusIndicators(const std::vector<int>& ids);
    void ShowToolBar();
    void RedrawFrame() { invalidate(true); }
    // Rescans; when a model comes back every display is repainted from it. The model or null.
    CSubsystemModel* RescanAndRepaint();
    // Realizes the frame's palette in the foreground (the view's picture was changed).
    bool OnQueryNewPalette();
    // 1 when the frame's palette was realized, 0 when the frame has none.
    int RealizeViewPalette(bool background);

    // Storage commands on the controllers as a whole (frame_commands.cpp).
    void OnRestartController();
    void OnRestartBoth();
    void OnControllerSoftware();
    void OnAddRemoteCopySet();
    void OnAddAssociation();
    void OnUpdateControllerSoftware(platform::ui::CommandUpdate& u);
    void OnUpdateRestartBoth(platform::ui::CommandUpdate& u);
    void OnUpdateAddRemoteCopySet(platform::ui::CommandUpdate& u);
    void OnUpdateAddAssociation(platform::ui::CommandUpdate& u);
    void OnUpdateDeleteAssociation(platform::ui::CommandUpdate& u);
    // Repaints the tool bar and shows "&Toolbar" without a check mark.
    virtual void OnUpdateViewToolbar(platform::ui::CommandUpdate& u);

    // What the connection object asks of the frame.
    bool IsOffline() const override { return m_offline != 0; }
    void ClearOffline() override { m_offline = 0; }
    std::optional<std::string> AskPassword() override;
    // The one place a lost or failed connection ends the program: the connection's box,
    // then the end (the main window goes first after losing the agent). It returns; the
    // connection refuses every further request.
    void SessionEnded(const SessionEnd& end) override;
    // The same for a connection without a frame (the launch probe): the window system's
    // main window goes.
    static void EndAfterSession(const SessionEnd& end, CMainFrame* frame);
    // Ends the program's windows before the program ends (the connection stays alive).
    void DestroyMainWindow();
    // An end the connection met while giving back a lock is reported when the command
    // that held the lock is done.
    bool routeCommand(int id, platform::ui::CommandUpdate* update) override;

    // What the look-up object and the command composer reach through the frame.
    CCommandLink* GetLink() override;
    CSubsystemHelper& GetHelper() override;
    ConnectionType GetConnectionType() override { return m_connectionType; }
    // The profile its application handed it (SetProfile) before it was created.
    const ProgramProfile& Profile() override { return OwnProfile(); }
    void SetProfile(const ProgramProfile& profile) { m_profile = &profile; }
    std::unique_ptr<CStatusDisplay> OpenStatusWindow() override;

    // The view updater of one repaint; a variant makes its own kind.
    virtual std::unique_ptr<CViewUpdater> MakeViewUpdater();
    // Repaints every display from the model with the selected view's definition file.
    void RepaintViews(CSubsystemModel& model);

    // The fields other parts of the program read and write.
    std::string m_windowTitle;
    std::string m_connectionName;
    std::string m_subsystemName;
    std::string m_viewFiles;
    std::string m_serialSpeed = "9600";
    long m_number7 = 0;
    long m_number8 = 0;
    long m_number9 = 0;
    std::unique_ptr<CSubsystemSession> m_session;
    // How the program reaches its subsystem (set by the automation call, the command line,
    // the selection dialog; "&New" and the stand-alone start ask again).
    ConnectionType m_connectionType = ConnectionType::Serial;
    // Made by MakeStatusBar when the window is created.
    std::unique_ptr<CIconStatusBar> m_statusBar;
    platform::ui::ToolBar m_toolBar;
    int m_offline = 0;
    std::string m_titleHostName;
    std::unique_ptr<platform::ui::Palette> m_palette;

protected:
    bool PreCreateWindow(platform::ui::CreateStruct& cs) override;
    bool OnCreateClient(platform::ui::CreateContext& context) override;
    int OnCreate() override;
    void OnDestroy() override;
    platform::ui::LParam OnSetupCommunications(platform::ui::WParam, platform::ui::LParam);
    platform::ui::LParam OnQueryNewPaletteMessage(platform::ui::WParam, platform::ui::LParam);
    // The window that changed the palette comes as the first parameter.
    platform::ui::LParam OnPaletteChanged(platform::ui::WParam, platform::ui::LParam);
    // Only validates the client area: the view paints everything.
    platform::ui::LParam OnPaint(platform::ui::WParam, platform::ui::LParam);

    // "Controller_Redundancy" of this controller; empty without a model.
    std::string Redundancy() const;
    // "Restart &Both" under the configuration lock, once the status window shows "Restarting
    // Controller": the other controller (when `both`, tried twice) and then this one, unless
    // the other could not be restarted; the steps go to the status window.
    virtual void RestartControllers(CCliCommand& composer, CStatusDisplay& status, bool both);

    // The steps of ConnectAndScan, in order; a program whose generation connects, logs in or
    // scans otherwise overrides its step.
    // Picks the connection (command line, dialogs) and makes the connection object; false
    // when the choice was cancelled (the program may have ended).
    [[nodiscard]] virtual bool ConnectStep(ConnectRequest& request, bool byOle);
    // The agent's view login; false after the refusal was shown.
    [[nodiscard]] virtual bool LogInStep();
    // The first scan: the model, or the failure box and the program's end.
    [[nodiscard]] virtual CSubsystemModel* ScanStep(bool byOle);
    // The window title: the automation's, or the connection's.
    virtual void TitleStep(const ConnectRequest& request, bool byOle, CSubsystemModel& model);
    // The agent host and subsystem names of a title the manager program handed over.
    virtual void ReadTitleNames(const std::string& title);

    // What a variant program makes of its own kind: the connection object of a connection
    // type, the look-up object, and the connection dialogs.
    virtual std::unique_ptr<CSubsystemSession> MakeSession(ConnectionType type,
                                                           const std::string& connectionName,
                                                           const std::string& text);
    virtual std::unique_ptr<CSubsystemHelper> MakeHelper();
    // A connection object of a variant's kind with the profile's serial wait, no parity, 8
    // data bits and one stop bit, reporting to this frame.
    template <class Session>
    std::unique_ptr<CSubsystemSession> MakeSessionOf(ConnectionType type, const std::string& connectionName,
                                                     const std::string& text) {
        auto session = std::make_unique<Session>(Profile(), type, connectionName, text,
                                                 Profile().waits.serialReplySeconds, 0, 8, 0);
        session->SetFrame(this);
        return session;
    }
    // The status bar with the four icon panes.
    virtual std::unique_ptr<CIconStatusBar> MakeStatusBar();
    virtual std::unique_ptr<CConnectionSelectionDlg> MakeSelectionDialog();
    virtual std::unique_ptr<CConnectNetworkDlg> MakeNetworkDialog();
    virtual std::unique_ptr<CScsiSetupDlg> MakeScsiDialog();
    virtual std::unique_ptr<CConnectSerialDlg> MakeSerialDialog();
    // The status bar's indicators: the message pane, then owner-drawn panes.
    virtual std::vector<int> StatusIndicators() const;
    // Whether an indicator pane (1 on) is an owner-drawn picture pane from the window's
    // creation on; else it keeps its text until the program draws it.
    virtual bool DrawsPaneAtStart(int) const { return true; }
    // WM_USER+1 without view files: the default files found in the program's folder become the
    // application's; false after a box (nothing is connected).
    [[nodiscard]] virtual bool UseDefaultViewFiles(const std::string& folder);
    // The host and subsystem texts of the status report after a failed scan under
    // automation: the frame's connection and subsystem names, where the family names them.
    std::pair<std::string, std::string> FailedScanReportNames();
    // The default view-definition file `name` in the program's folder; empty after a box
    // whose text is `missingFormat` with the name for "%s".
    [[nodiscard]] std::string FindDefaultViewFile(const std::string& folder, const char* name, const char* missingFormat);

private:
    // Registers the storage commands, their update rules and the palette messages.
    void MapFrameCommands();
    // The controller index the physical view has selected: 0 for the first controller cell,
    // 1 for the second, -1 for neither.
    int SelectedControllerIndex();
    // Whether "&Restart " restarts the selected controller of this pair's failover mode
    // without the configuration lock (else "restart this" under the lock).
    bool RestartsSelectedController();
    // The restart question about "controller" or "controllers"; after Yes the status window.
    std::unique_ptr<CStatusDisplay> AskRestartAndOpenStatus(const std::string& what);
    // The rescan after a restart and, when it gives a model, the views repainted.
    void RepaintAfterRestart();
    // Cancel in a connection dialog: the frame shown again when a connection exists, else
    // the program ends.
    // Cancel in a connection dialog: false, with the window back for the connection held;
    // without one the program ends.
    [[nodiscard]] bool CancelConnection();
    void ExitRoutine();
    const ProgramProfile& OwnProfile() const;
    const ProgramProfile* m_profile = nullptr;
    std::unique_ptr<CSubsystemHelper> m_helper;
    // The composer's link over the connection object it was made for.
    std::unique_ptr<CSessionLink> m_link;
    const CSubsystemSession* m_linkSession = nullptr;
};

// The subsystem name of a subsystem text: the part before its first ",", or, when that
// position is 0, before its first ":"; the whole text when neither is found after position 0.
std::string CutSubsystemText(const std::string& text);

}  // namespace kxwin
