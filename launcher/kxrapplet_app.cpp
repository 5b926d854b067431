/*
 * Starts the window program that matches a subsystem, or serves OLE containers, depending on the
 * command line. InitInstance prepares OLE and the document template for both ways, then parses the
 * arguments. With an embedding or automation switch it registers the class factories and keeps
 * running. Otherwise it asks the agent for the subsystem's type, reads the matching program's path
 * from the registry, starts it and ends. The constructor registers the resources first, because
 * the template and the error boxes refer to them by id.
 */
#include "launcher/kxrapplet_app.h"

#include <cerrno>

#include "launcher/kxrapplet_agent.h"
#include "launcher/kxrapplet_cmdline.h"
#include "launcher/kxrapplet_doc.h"
#include "launcher/kxrapplet_ids.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/ole/remote.h"
#include "platform/registry/registry.h"
#include "platform/ui/resources.h"
#include "platform/ui/user.h"

namespace kxrapplet {

namespace ui = platform::ui;
namespace ole = platform::ole;

namespace {
constexpr const char* kAppName = "KXRApplet";
// The program path is read as into a 300-byte buffer: a longer value is none.
constexpr std::size_t kProgramPathBuffer = 300;

ui::Rect r(int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); }

// File, Edit (with the container's object commands) and Help.
ui::Menu menuOf(bool withFile, bool withEdit) {
    // The in-place bars carry one side's part each: the container's has File without Edit, the
    // server's has Edit without File, so the two can share one bar.
    ui::Menu bar;
    if (withFile) bar.popup("&File").item(ui::ID_APP_EXIT, "E&xit");
    if (withEdit) {
        ui::Menu& edit = bar.popup("&Edit");
        edit.item(ID_OLE_INSERT_NEW, "Insert &New Object...");
        edit.item(ID_OLE_EDIT_LINKS, "Lin&ks...");
        // Placeholder text: the view's update handler for this id has the library fill in the
        // selected object's verbs.
        edit.item(ID_OLE_VERB_FIRST, "<<OLE VERBS GO HERE>>");
    }
    bar.popup("&Help").item(ui::ID_APP_ABOUT, "&About KXRApplet...");
    return bar;
}
}  // namespace

void LauncherBox(const std::string& text) { ui::messageBox(nullptr, text, kAppName, ui::MB_OK); }

const char* StartFailureText(int errorNumber) {
    switch (errorNumber) {
    case ENOENT: return "File or path not found";
    case E2BIG: return "Argument list exceeds 1024 bytes";
    case ENOEXEC: return "Specified file is not executable";
    case ENOMEM: return "Not enough memory is available to execute new process";
    case EINVAL: return "mode argumnet is invalid";
    default: return nullptr;
    }
}

CKXRAppletApp::CKXRAppletApp() : Application(kAppName) {
    // The library's help file: the program's name beside it.
    helpFilePath = platform::joinPath(platform::moduleFolder(), std::string(kAppName) + ".hlp");
    RegisterResources();
}

void CKXRAppletApp::RegisterResources() {
    ui::DialogTemplate about(IDD_ABOUTBOX, "About KXRApplet", r(0, 0, 217, 55));
    about.icon(-1, r(11, 17, 20, 20));
    about.label(-1, "KXRApplet Version 1.0", r(40, 10, 119, 8));
    about.defaultButton(ui::IDOK, "OK", r(178, 7, 32, 14));
    ui::Resources::addDialog(std::move(about));
    ui::Resources::addDialog(ui::DialogTemplate(IDD_KXRAPPLET_FORM, "", r(0, 0, 185, 93)));
    ui::Resources::addMenu(IDR_MAINFRAME, menuOf(true, true));
    ui::Resources::addMenu(IDR_CNTR_INPLACE, menuOf(true, false));
    ui::Resources::addMenu(IDR_SRVR_EMBEDDED, menuOf(true, true));
    ui::Resources::addMenu(IDR_SRVR_INPLACE, menuOf(false, true));
    // Esc sends a different command from each table, as the main frame cancels in the container's
    // role and the in-place frame in the server's.
    ui::Resources::addAccelerators(IDR_MAINFRAME, {{"Esc", ID_CANCEL_EDIT_CNTR}});
    ui::Resources::addAccelerators(IDR_SRVR_INPLACE, {{"Esc", ID_CANCEL_EDIT_SRVR}});
    // The fields are separated by line feeds and known by their place, so the empty ones must
    // stay: they keep the ProgID sixth and the class's readable name seventh.
    ui::Resources::addString(IDR_MAINFRAME, std::string("KXRApplet\n\nKXRApp\n\n\n") + kLauncherProgId + "\nKXRApp Document");
    ui::Resources::addString(IDP_OLE_INIT_FAILED,
                             "OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
    ui::Resources::addString(IDP_FAILED_TO_CREATE,
                             "Failed to create object.  Make sure the object is entered in the system registry.");
}

platform::ProgramOptions CKXRAppletApp::CommandLineOptions() const {
    platform::ProgramOptions o;
    o.program = kAppName;
    o.flags = {"-Embedding", "-embedding", "-Automation", "-automation"};
    o.valued = {"-n", "-N"};
    o.maxOperands = 64;  // the subsystem, again and again (the last one counts), and "/n" forms
    o.usage = std::string("Usage: ") + kAppName + " [-n hostname] subsysname\n"
              "  Asks the agent on hostname (the local host without -n) for the subsystem's type and starts\n"
              "  the window program registered for it with \"-n hostname subsysname\".\n"
              "-Embedding: started by a container, it waits for SetupCommunications.\n"
              "Exit codes: 0 the program was started, 1 an error box or a host that cannot be found, 2 a\n"
              "command line it does not take.\n";
    return o;
}

bool CKXRAppletApp::InitInstance() {
    if (!takeCommandLine(CommandLineOptions())) return false;
    // Failure is assumed from here on, so each early return below ends with 1; only a successful
    // registration or program start changes it to kExitDone.
    setExitCode(kExitError);
    if (!ole::initialize()) {
        LauncherBox(ui::Resources::string(IDP_OLE_INIT_FAILED));
        return false;
    }
    auto docTemplate = std::make_unique<ui::DocTemplate>(
        IDR_MAINFRAME, [] { return std::make_unique<CKXRAppletDoc>(); },
        [] { return std::make_unique<CMainFrame>(); }, [] { return std::make_unique<CKXRAppletView>(); });
    docTemplate->SetContainerInfo(IDR_CNTR_INPLACE);
    docTemplate->SetServerInfo(IDR_SRVR_EMBEDDED, IDR_SRVR_INPLACE, [] { return std::make_unique<CInPlaceFrame>(); });
    // Every object a client creates starts a launcher of its own.
    m_server.ConnectTemplate(kLauncherClassId, docTemplate.get(), true);
    // ConnectTemplate above needs the raw pointer, so the template is handed over only after it;
    // docTemplate is empty from here on.
    AddDocTemplate(std::move(docTemplate));

    CKXRAppletCommandLineInfo info;
    info.Parse(args());
    if (info.m_library.runEmbedded || info.m_library.runAutomated) {
        // Returning true keeps the launcher running for its client; if registration fails no
        // client could reach it, so it ends.
        if (!m_server.RegisterAll()) return false;
        setExitCode(kExitDone);
        return true;
    }

    // The host stays as typed, possibly empty: the error box then says "this host", while the
    // started program gets the real name from HostToAsk.
    m_hostName = info.m_hostName;
    m_subsystemName = info.m_subsystemName;
    // The launcher runs without its own class registered: only containers need it.
    static_cast<void>(m_server.UpdateRegistry());
    // A failed exchange gives an empty type, which matches no table entry, so StartWindowProgram's
    // first box covers that case too. Both outcomes return false, since the launcher's work is
    // done; the exit code tells them apart.
    if (!StartWindowProgram(GetSubsystemType(m_hostName, m_subsystemName))) return false;
    setExitCode(kExitDone);
    return false;
}

bool CKXRAppletApp::StartWindowProgram(const std::string& type) {
    const std::optional<WindowProgram> program = WindowProgramOf(type);
    if (!program) {
        LauncherBox(NotLocatedText(m_hostName, m_subsystemName, type));
        return false;
    }
    // A missing key or value, or a path the buffer cannot hold, names no program to start.
    std::string path;
    platform::registry::Key server;
    // The length test leaves room for a terminator in the buffer: a path of 299 characters is
    // accepted, one of 300 is refused.
    if (platform::registry::Key::open(platform::registry::Root::localMachine, program->serverKey, server) != 0 ||
        server.readString("", path) != 0 || path.empty() || path.size() >= kProgramPathBuffer) {
        LauncherBox(StartFailureText(ENOENT));
        return false;
    }
    int error = 0;
    if (platform::startProgram(path, {"-n", HostToAsk(m_hostName), m_subsystemName}, error) < 0) {
        // An error number without a text shows no box, but the start still counts as failed. The
        // null test must stay, as LauncherBox builds a std::string from the pointer.
        if (const char* text = StartFailureText(error)) LauncherBox(text);
        return false;
    }
    return true;
}

int CKXRAppletApp::ExitInstance() {
    m_server.RevokeAll();
    return Application::ExitInstance();
}

}  // namespace kxrapplet
