#include "window/ui/applet_app.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/base/paths.h"
#include "platform/ole/remote.h"
#include "platform/registry/registry.h"
#include "platform/ui/effects.h"
#include "platform/ui/resources.h"
#include "platform/ui/user.h"
#include "platform/ui/window_classes.h"
#include "window/session/status_dlg.h"
#include "window/session/subsystem_session.h"
#include "window/ui/applet_doc.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_process.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/connect_network_dlg.h"
#include "window/ui/inplace_frame.h"
#include "window/ui/main_frame.h"
#include "window/ui/manager_dispatch.h"
#include "window/profile/program_profile.h"
#include "window/ui/small_dialogs.h"
#include "platform/base/ascii_text.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {
CAppletApp* g_applet = nullptr;

using platform::asciiUppered;

void launchBox(const ProgramProfile& profile, const std::string& text) {
    ui::messageBox(nullptr, text, profile.appTitle, ui::MB_OK | ui::MB_ICONWARNING);
}
}  // namespace

CAppletApp::CAppletApp(const ProgramProfile& profile)
    : Application(ApplicationTitle(profile)),
      m_programPath(platform::modulePath()),
      m_profile(profile) {
    g_applet = this;
    setProgramEnding(false);
    for (int i = 0; i < 4; ++i) g_statusIcons[i] = i;
    windowClassName() = profile.defaultWindowClass;
    ui::Resources::addDialog(CStatusDlg::Template(profile.statusDialogCaption));

    onCommand(ui::ID_APP_ABOUT, &CAppletApp::OnAppAbout);
    onCommand(ID_HELP_GLOSSARY, &CAppletApp::OnGlossary);
    onCommand(ui::ID_APP_EXIT, &CAppletApp::OnAppExitCommand);
    onCommand(ui::ID_HELP_FINDER, [this] { OnHelpFinder(); });
    onCommand(ui::ID_FILE_NEW, [this] { OnFileNew(); });
    // The platform's open-file command: the document stores nothing, so a chosen file makes a
    // new one.
    onCommand(ui::ID_FILE_OPEN, [this] {
        ui::FileDialogRequest request;
        request.owner = mainFrame();
        if (ui::fileDialog(request)) OnFileNew();
    });
    onCommand(ui::ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
}

CAppletApp::~CAppletApp() {
    // The templates' frames go with the application object: they must not end the process
    // again on their way.
    setProgramEnding(true);
    ReleaseWindowClass();
    if (g_applet == this) g_applet = nullptr;
}

CAppletApp* CAppletApp::Get() { return g_applet; }

const ProgramProfile& CAppletApp::RunningProfile() {
    if (!g_applet) {
        // Dialogs and sheets run inside an application, which exists before any of them.
        std::fputs("a dialog or sheet used without a running application\n", stderr);
        std::abort();
    }
    return g_applet->Profile();
}

CMainFrame* CAppletApp::MainFrame() const { return dynamic_cast<CMainFrame*>(ui::mainWindow()); }

std::unique_ptr<CAppletDoc> CAppletApp::MakeDocument() { return std::make_unique<CAppletDoc>(); }
std::unique_ptr<CMainFrame> CAppletApp::MakeMainFrame() { return std::make_unique<CMainFrame>(); }
std::unique_ptr<ui::View> CAppletApp::MakeView() { return std::make_unique<CAppletView>(); }
std::unique_ptr<CInPlaceFrame> CAppletApp::MakeInPlaceFrame() { return std::make_unique<CInPlaceFrame>(); }

bool CAppletApp::ActivateExistingWindow() {
    if (!ui::WindowClasses::exists(windowClassName())) return false;
    return ui::WindowClasses::activate(windowClassName());
}

bool CAppletApp::ProbeAgent(const std::string& host, const std::string& subsystem) {
    auto probe =
        std::make_unique<CSubsystemSession>(m_profile, ConnectionType::Agent, host, subsystem, 10, 0, 8, 0);
    if (!probe->ValidatePassword("", 1)) {
        // An agent that answered and refused this host says so: its refusal is the cause, not
        // the box's guess.
        std::string refusal;
        probe->GetErrorText(refusal);
        if (refusal.find("Unauthorized") == std::string::npos) refusal.clear();
        launchBox(m_profile, "ERROR - Can't launch " + m_profile.appTitle + ",  Either host " + host +
                  " is not valid or there is not an agent running on this host" +
                  (refusal.empty() ? "" : "\n" + refusal));
        return false;
    }
    const std::optional<std::string> status = probe->GetSubsystemStatus(subsystem);
    if (probe->GetEnd()) {
        CMainFrame::EndAfterSession(probe->GetEnd(), nullptr);
        return false;
    }
    if (!status || status->empty()) {
        std::string error;
        probe->GetErrorText(error);
        launchBox(m_profile, "ERROR - Can't launch " + m_profile.appTitle + ". " + error);
        return false;
    }
    if (probe->Disconnect() != 1) {
        launchBox(m_profile, "ERROR - Can't close port");
        return false;
    }
    return true;
}

bool CAppletApp::InitInstance() {
    const ProgramProfile& profile = m_profile;
    // "--help" answers on the terminal before anything is shown or registered; any other
    // argument the program does not take gets its usage box below.
    if (platform::checkCommandLine(CommandLineOptions(), args()).verdict == platform::CommandLineCheck::Verdict::Help)
        return takeCommandLine(CommandLineOptions());
    struct ClaimRelease {
        std::string name;
        ~ClaimRelease() {
            if (!name.empty()) ui::WindowClasses::releaseClaim(name);
        }
    } claimed;
    std::string missing;
    // Every way out before the message loop but a found running window is a failure.
    setExitCode(kExitError);
    // Its registry, locks and windows' records live in the root: without it nothing below
    // could say more than that a key is missing.
    if (const std::string why = platform::platformRootProblem(); !why.empty()) {
        ui::messageBox(nullptr, "The program cannot start: " + why + ".", appName(), ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    if (!IsCompleteProfile(profile, &missing)) {
        ui::messageBox(nullptr, "The program's profile gives no " + missing + ".", appName(), ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    if (!profile.connectionSwitches) {
        if (!RefuseConnectionSwitches()) return false;
    } else {
        CCmdLineParam param(profile);
        if (param.Parse(commandLine()) == -1) {
            setExitCode(kExitUsage);
            return false;
        }
        if (param.m_operation == "n") {
            windowClassName() =
                asciiUppered(profile.windowClassPrefix + param.GetHost() + param.GetSubsystem()) + profile.windowClassSuffix;
            // Held until this start's frame is up or the start ends: a second start meanwhile
            // waits for it and hands over to it instead of running beside it.
            ui::WindowClasses::claim(windowClassName());
            claimed.name = windowClassName();
            if (ActivateExistingWindow()) {
                // Nothing of this start is shown: the person at the terminal is told where it went.
                std::printf("%s: a window for %s on %s runs already: brought to the front\n",
                            CommandLineOptions().program.c_str(), param.GetSubsystem().c_str(), param.GetHost().c_str());
                std::fflush(stdout);
                setExitCode(kExitClosed);
                return false;
            }
            if (!ProbeAgent(param.GetHost(), param.GetSubsystem())) return false;
        }
    }

    if (!ui::WindowClasses::registerClass(windowClassName())) return false;
    m_registeredClass = windowClassName();

    if (!platform::ole::initialize()) {
        ui::messageBox(nullptr, ui::Resources::string(IDS_OLE_INIT_FAILED), appName(), ui::MB_OK);
        return false;
    }

    auto docTemplate = std::make_unique<ui::DocTemplate>(
        IDR_MAINFRAME, [this] { return std::unique_ptr<ui::Document>(MakeDocument()); },
        [this] {
            // The frame works from the profile the application was given.
            std::unique_ptr<CMainFrame> frame = MakeMainFrame();
            frame->SetProfile(m_profile);
            return std::unique_ptr<ui::FrameWindow>(std::move(frame));
        },
        [this] { return MakeView(); });
    docTemplate->SetServerInfo(IDR_SRVR_EMBEDDED, IDR_SRVR_INPLACE,
                               [this] { return std::unique_ptr<ui::FrameWindow>(MakeInPlaceFrame()); });
    ui::DocTemplate* added = docTemplate.get();
    AddDocTemplate(std::move(docTemplate));
    // Every start of the server is a process of its own.
    m_server.ConnectTemplate(profile.serverClassId, added, true);

    const ui::CommandLineInfo info = ParseCommandLine();
    if (info.runEmbedded || info.runAutomated) {
        m_server.RegisterAll();
        m_startedByOle = 1;
        return true;
    }

    UpdateRegistration();
    // A start whose connection was cancelled or failed has ended the program.
    if (!ProcessShellCommand(info) || platform::programEnd()) return false;
    if (ui::FrameWindow* frame = mainFrame()) {
        frame->ShowWindow(ui::SW_SHOWNORMAL);
        frame->updateWindow();
    }
    setExitCode(kExitClosed);
    return true;
}

bool CAppletApp::RefuseConnectionSwitches() {
    // Such a program asks for its connection when it starts; only the platform's embedding
    // and automation switches reach it from a command line.
    for (const std::string& arg : args()) {
        const ui::CommandLineInfo one = ui::parseCommandLine({arg});
        if (one.runEmbedded || one.runAutomated) continue;
        ui::messageBox(nullptr,
                       "ERROR - Unknow command line operation: " + arg + "\n" + CommandLineOptions().program +
                           " takes no command line parameters: it asks how to reach the subsystem when it starts.",
                       m_profile.appTitle, ui::MB_OK | ui::MB_ICONWARNING);
        setExitCode(kExitUsage);
        return false;
    }
    return true;
}

platform::ProgramOptions CAppletApp::CommandLineOptions() const {
    platform::ProgramOptions o;
    o.program = std::filesystem::path(platform::modulePath()).filename().string();
    o.usageCode = kExitUsage;
    // The manager program's switches, in either letter case.
    o.flags = {"-Embedding", "-embedding", "-Automation", "-automation"};
    o.maxOperands = 1;
    if (m_profile.connectionSwitches) {
        o.valued = {"-n", "-N", "-s", "-S"};
        o.maxOperands = 2;  // the subsystem after "-n hostname", or "/Embedding"
        o.usage = "Usage: " + o.program + " [-n hostname subsysname | -s devicename]\n"
                  "  -n hostname subsysname  the subsystem served by the host agent on hostname\n"
                  "  -s devicename           the controller behind a SCSI device (PhysicalDrive0)\n"
                  "Without them it asks how to reach the subsystem (Connection Selection).\n";
    } else {
        o.usage = "Usage: " + o.program + "\n"
                  "It takes no switches: it asks how to reach the subsystem when it starts.\n";
    }
    o.usage += "-Embedding: started by the manager program, it waits for its connection.\n"
               "Exit codes: 0 closed, 1 ended on an error box, 2 a command line it does not take.\n";
    return o;
}

int CAppletApp::ExitInstance() {
    ReleaseWindowClass();
    m_server.RevokeAll();
    return Application::ExitInstance();
}

void CAppletApp::ReleaseWindowClass() {
    if (m_registeredClass.empty()) return;
    ui::WindowClasses::unregisterClass(m_registeredClass);
    m_registeredClass.clear();
}

void CAppletApp::UpdateRegistration() {
    using namespace platform::registry;
    const ProgramProfile& p = m_profile;
    m_server.UpdateRegistry(m_programPath);

    // The applet key is installation data: written only when it is missing. A program that
    // serves no one model (the terminal) has none.
    if (p.appletModel.empty()) return;
    Key applet;
    bool created = false;
    const std::string appletPath = std::string(CConnectNetworkDlg::kAppletsKey) + "\\" + p.appletModel;
    if (Key::create(Root::localMachine, appletPath, applet, &created) == kRegistryOk) {
        Value existing;
        // The program runs without it: the key only names the applet to other programs.
        if (applet.readValue(p.appletModel, existing) != kRegistryOk)
            static_cast<void>(applet.writeString(p.appletModel, p.appletModelText));
    }
}

std::string CAppletApp::GetInstallFolder(ui::Window* boxOwner) {
    std::string program;
    if (readServerPath(m_profile, program) != ServerPath::ok) {
        ui::messageBox(boxOwner, "Registry does not contain key: \n\nHKEY_CLASSES_ROOT\\" + serverKeyPath(m_profile) + ".",
                       "Registry Error", ui::MB_OK | ui::MB_ICONERROR);
        return {};
    }
    return cutLastElement(cutLastElement(program));
}

void CAppletApp::WinHelp(unsigned long, unsigned) { openContents(mainFrame(), nullptr); }

void CAppletApp::OpenHelpContents(ui::Window* owner) { openContents(owner, owner); }

void CAppletApp::openContents(ui::Window* helpOwner, ui::Window* boxOwner) {
    const std::string& file = m_profile.helpTopicsFile.empty() ? m_profile.windowHelpFile : m_profile.helpTopicsFile;
    const std::string folder = GetInstallFolder(boxOwner);
    ui::winHelp(helpOwner, folder + "/" + file, ui::HELP_FINDER, 0);
}

void CAppletApp::OnGlossary() {
    ui::winHelp(mainFrame(), GetInstallFolder() + "/" + m_profile.glossaryFile, ui::HELP_FORCEFILE, 0);
}

void CAppletApp::OnAppAbout() {
    CAboutDlg about;
    // The box only tells; how it was closed changes nothing.
    static_cast<void>(about.DoModal());
}

void CAppletApp::OnAppExitCommand() {
    if (m_profile.exitShowsBox) ui::messageBox(nullptr, "In Exit code", "OnAppExit", ui::MB_OK);
    endProgram(0);
}

void CAppletApp::SelectGridView() {
    m_viewFlags &= ~2L;
    ReportViewFlags();
}

void CAppletApp::SelectPhysicalView() {
    m_viewFlags |= 2L;
    ReportViewFlags();
}

void CAppletApp::ReportViewFlags() {
    if (!m_startedByOle) return;
    CMainFrame* frame = MainFrame();
    CManagerDispatch manager(m_profile);
    if (manager.Acquire(nullptr, CManagerDispatch::kAcquireFailedText))
        manager.ReportViewFlags(frame ? frame->m_connectionName : "", frame ? frame->m_subsystemName : "",
                                m_viewFlags);
}

void CAppletApp::SetGridViewFile(const std::string& file) {
    m_gridViewFile = file;
    ReportViewFiles();
}

void CAppletApp::SetPhysicalViewFile(const std::string& file) {
    m_physicalViewFile = file;
    ReportViewFiles();
}

void CAppletApp::ReportViewFiles() {
    if (!m_startedByOle) return;
    CMainFrame* frame = MainFrame();
    CManagerDispatch manager(m_profile);
    if (manager.Acquire(nullptr, CManagerDispatch::kAcquireFailedText))
        manager.ReportViewFiles(frame ? frame->m_connectionName : "", frame ? frame->m_subsystemName : "",
                                m_physicalViewFile + "," + m_gridViewFile);
}

}  // namespace kxwin
