/*
 * Runs the agent as a service. torvelMain checks the command line, carries out install, remove or
 * help at once, and otherwise stores the run options in the agent state and enters the dispatcher
 * with ServiceMain. That function registers the control handler, reports its start-pending steps,
 * starts the agent thread and waits for terminateEvent, which a stop control sets. The service
 * state and the start failure text are shared under g_stateMutex; through the failure text
 * torvelMain learns, once the dispatcher has returned, that the start did not succeed.
 */
#include "agent/winserv/winserv.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "agent/vn_agent/agent.h"
#include "agent/vn_thread/vn_thread.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/clock.h"
#include "platform/base/command_line.h"
#include "platform/base/exit.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/base/system_text.h"
#include "platform/service/service.h"
#include "platform/base/ascii_text.h"

namespace agent {

namespace svc = platform::service;

namespace {

// The three start hints go out with checkpoints 1, 2 and 3 of ServiceMain, in this order.
constexpr platform::Millis kStartWaitHint1 = 5000;
constexpr platform::Millis kStartWaitHint2 = 1000;
constexpr platform::Millis kStartWaitHint3 = 5000;
constexpr platform::Millis kStopWaitHint = 5000;
constexpr platform::Millis kPauseWaitHint = 1000;
// The pause between two status queries in ServiceRemove, unless the setting AGENT_REMOVE_POLL
// gives another.
constexpr platform::Millis kRemovePollMs = 1000;

// Guards the three variables below. It is not recursive and ServiceReportStatus locks it, so it
// must be released before that function is called.
std::mutex g_stateMutex;
int g_serviceState = svc::kStopped;
bool g_agentThreadStarted = false;
// What kept the service from starting, for the console; empty when it started.
std::string g_startFailure;
// The gate that pause closes (reset) and continue opens (set).
platform::Event& runGate() { return agentState().startupRun; }

void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

using platform::iequals;

}  // namespace

// Looks at the first argument only and refuses nothing: what it does not know leaves the defaults
// in place. torvelMain therefore calls refusedAgentArguments first.
AgentOptions parseAgentOptions(const std::vector<std::string>& args) {
    AgentOptions o;
    if (args.empty()) return o;
    const std::string& a = args[0];
    // The whole words are tried before the letters, because "-install" contains an 's' and would
    // otherwise be taken for a run with automatic bus scan.
    if (!a.empty() && (a[0] == '-' || a[0] == '/')) {
        const std::string rest = a.substr(1);
        if (iequals(rest, "install")) {
            o.action = AgentOptions::Action::Install;
            return o;
        }
        if (iequals(rest, "remove")) {
            o.action = AgentOptions::Action::Remove;
            return o;
        }
        if (iequals(rest, "help")) {
            o.action = AgentOptions::Action::Help;
            return o;
        }
    }
    // The letters are looked for independently, so "-Fs" turns failover off and sets scan mode
    // 's'. When both cases of the letter are present, as in "-sS", the small one wins.
    if (a.find('F') != std::string::npos) o.failover = false;
    if (a.find('s') != std::string::npos)
        o.scanMode = 's';
    else if (a.find('S') != std::string::npos)
        o.scanMode = 'S';
    return o;
}

std::string agentHelpText() {
    const char* lines[] = {
        "%s -install          to install the service\n", "%s -remove           to remove the service\n",
        "%s -help             to view this message\n",   "%s -F                to disable access device failover\n",
        "%s -s                to enable automatic bus scan\n",
        "%s -S                to disable automatic bus scan\n"};
    std::string out;
    for (const char* l : lines) {
        char buf[128];
        // Each line serves as the format itself, so it must hold exactly one %s and, with the name
        // filled in, fit the 128 bytes of the buffer.
        std::snprintf(buf, sizeof buf, l, kServiceName);
        out += buf;
    }
    return out;
}

// Empty when the system has no text for the number; the number is then not shown either.
std::string ServiceErrorText(int error) {
    std::optional<std::string> text = platform::systemErrorText(error);
    if (!text) return {};
    // The system's text without its line end.
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    char buf[160];
    // An error number of 26 ends the text with "(0x1a)". A text too long for the buffer is cut at
    // the end, so the number is lost first.
    std::snprintf(buf, sizeof buf, "%s (0x%x)", text->c_str(), static_cast<unsigned>(error));
    return buf;
}

// Records the state and passes it on to the service manager. Returns false when the report failed,
// after asking the service to stop.
bool ServiceReportStatus(int state, int win32ExitCode, int serviceExitCode, int checkPoint,
                         int waitHint) {
    svc::ServiceStatus s;
    s.state = state;
    // No control is accepted while the service is starting, since the agent thread may not exist
    // yet.
    s.controlsAccepted = state == svc::kStartPending
                             ? 0u
                             : (svc::kAcceptStop | svc::kAcceptPauseContinue | svc::kAcceptShutdown);
    // A service-specific exit code takes precedence: the general code is then replaced by the
    // marker that tells the reader to look at serviceExitCode.
    s.win32ExitCode = serviceExitCode != 0 ? svc::kErrServiceSpecific : win32ExitCode;
    s.serviceExitCode = serviceExitCode;
    s.checkPoint = checkPoint;
    s.waitHint = waitHint;
    {
        // The state is recorded before the report is sent and stays recorded when the report
        // fails.
        std::lock_guard lk(g_stateMutex);
        g_serviceState = state;
    }
    if (!svc::reportServiceStatus(s)) {
        // A service whose status cannot be told stops.
        ReportMessage("CRITICAL", "", "SetServiceStatus() failed", "SV_AGENT: ServiceReportStatus");
        // Releases ServiceMain if it is waiting for the end of the service.
        agentState().terminateEvent.set();
        return false;
    }
    return true;
}

// Returns 1 for success and 0 for failure, the reverse of vnthread_create, whose 0 means that the
// thread was made.
int AgentThreadStart() {
    if (vnthread_create([] { AgentMain(); }) != 0) return 0;
    {
        std::lock_guard lk(g_stateMutex);
        g_agentThreadStarted = true;
        g_serviceState = svc::kRunning;
    }
    return 1;
}

// Acts on a control according to the recorded state. Pause counts only while running and continue
// only while paused; in another state they change nothing and the current state is reported again.
void ServiceCtrlHandler(int control) {
    int state;
    {
        std::lock_guard lk(g_stateMutex);
        state = g_serviceState;
    }
    switch (control) {
    case svc::kControlStop:
        // The pending report comes first, so the manager knows of the stop before the waiting
        // thread is released. The final kStopped report is left to ServiceMain, which is why this
        // case returns instead of going on to the report at the end.
        ServiceReportStatus(svc::kStopPending, 0, 0, 1, kStopWaitHint);
        {
            std::lock_guard lk(g_stateMutex);
            g_serviceState = svc::kStopped;
        }
        agentState().terminateEvent.set();
        return;
    case svc::kControlShutdown:
        return;
    case svc::kControlPause:
        if (state == svc::kRunning) {
            // This call records kPausePending as the state, so kPaused has to be stored after it.
            // The manager then sees two reports: kPausePending with checkpoint 1, and kPaused with
            // checkpoint 0 from the end of the function.
            ServiceReportStatus(svc::kPausePending, 0, 0, 1, kPauseWaitHint);
            runGate().reset();
            std::lock_guard lk(g_stateMutex);
            g_serviceState = svc::kPaused;
        }
        break;
    case svc::kControlContinue:
        if (state == svc::kPaused) {
            ServiceReportStatus(svc::kContinuePending, 0, 0, 1, kPauseWaitHint);
            runGate().set();
            std::lock_guard lk(g_stateMutex);
            g_serviceState = svc::kRunning;
        }
        break;
    default:
        break;
    }
    {
        // Read again, because the cases above may have changed the state since the first copy was
        // taken.
        std::lock_guard lk(g_stateMutex);
        state = g_serviceState;
    }
    ServiceReportStatus(state, 0, 0, 0, 0);
}

// The service entry, which stays here for the life of the service. Each failed step leaves its
// text in g_startFailure for torvelMain.
void ServiceMain(const std::vector<std::string>&) {
    // Kept for the console: the failed step, the system's words and the record it concerns.
    auto failed = [](const std::string& step, int error) {
        std::string text = step + ": " + ServiceErrorText(error);
        if (const std::string cause = svc::lastServiceErrorCause(); !cause.empty()) text += " - " + cause;
        std::lock_guard lk(g_stateMutex);
        g_startFailure = text;
    };
    // Without a handler no status is reported at all; the failure text is the only trace.
    if (!svc::registerControlHandler(kServiceName, ServiceCtrlHandler)) {
        failed("RegisterServiceCtrlHandler()", svc::lastServiceError());
        return;
    }
    int error = 0;
    // The checkpoints rise to show progress. The first report that fails ends the chain, and the
    // agent thread is then not started.
    if (!ServiceReportStatus(svc::kStartPending, 0, 0, 1, kStartWaitHint1) ||
        !ServiceReportStatus(svc::kStartPending, 0, 0, 2, kStartWaitHint2) ||
        !ServiceReportStatus(svc::kStartPending, 0, 0, 3, kStartWaitHint3)) {
        error = svc::lastServiceError();
        failed("SetServiceStatus()", error);
    } else if (!AgentThreadStart()) {
        // errno is copied before the text is built, since library calls made on the way may change
        // it.
        error = errno;
        std::lock_guard lk(g_stateMutex);
        g_startFailure = std::string("vnthread_create(): Unable to create the agent thread: ") + std::strerror(error);
    } else if (!ServiceReportStatus(svc::kRunning, 0, 0, 0, 0)) {
        error = svc::lastServiceError();
        failed("SetServiceStatus()", error);
    } else {
        // The agent thread does the work while this one sleeps. The AgentStopping hook, if set,
        // runs before kStopped is reported.
        agentState().terminateEvent.wait();
        if (agentHooks().AgentStopping) agentHooks().AgentStopping();
        ReportMessage("INFORMATION", "", "terminateEvent activated", "SV_AGENT: ServiceMain");
    }
    // Reached after a normal end with error still 0, and after a failed start with the number of
    // the failed step.
    ServiceReportStatus(svc::kStopped, error, 0, 0, 0);
}

int ServiceDispatch() { return svc::runServiceDispatcher(kServiceName, ServiceMain); }

void ServiceInstall() {
    const std::string path = platform::modulePath();
    if (path.empty()) {
        std::printf("Unable to install %s - %s\n", kServiceDisplayName,
                    ServiceErrorText(svc::kErrInvalidName).c_str());
        return;
    }
    svc::ServiceRecord r;
    r.name = kServiceName;
    r.displayName = kServiceDisplayName;
    r.binaryPath = path;
    r.startType = svc::StartType::automatic;
    // The two codes named below are shown as a failure to open the service manager, the others as
    // a failure to create the service.
    const int rc = svc::installService(r);
    if (rc == 0)
        std::printf("%s service installed.\n", kServiceDisplayName);
    else if (rc == svc::kErrDatabaseUnavailable || rc == svc::kErrAccessDenied)
        std::printf("OpenSCManager failed - %s\n", ServiceErrorText(rc).c_str());
    else
        std::printf("CreateService failed - %s\n", ServiceErrorText(rc).c_str());
}

// Stops the service if it can and then removes it. Removal is tried even when the stop was refused
// or did not complete.
void ServiceRemove() {
    if (!svc::isServiceInstalled(kServiceName)) {
        std::printf("OpenService failed - %s\n",
                    ServiceErrorText(svc::kErrServiceDoesNotExist).c_str());
        return;
    }
    svc::ServiceStatus st;
    if (svc::controlService(kServiceName, svc::kControlStop, &st) == 0) {
        std::printf("Stopping %s.", kServiceDisplayName);
        std::fflush(stdout);
        const platform::Millis poll = platform::waitSetting("AGENT_REMOVE_POLL", kRemovePollMs);
        for (;;) {
            platform::sleepMs(poll);
            // Waits as long as the service says it is stopping; a failed query or a different
            // state ends the loop.
            if (svc::queryServiceStatus(kServiceName, st) != 0 || st.state != svc::kStopPending) break;
            std::printf(".");
            std::fflush(stdout);
        }
        if (st.state == svc::kStopped)
            std::printf("\n%s stopped.\n", kServiceDisplayName);
        else
            std::printf("\n%s failed to stop.\n", kServiceDisplayName);
    }
    const int rc = svc::removeService(kServiceName);
    if (rc == 0)
        std::printf("%s service removed.\n", kServiceDisplayName);
    else
        std::printf("DeleteService failed - %s\n", ServiceErrorText(rc).c_str());
}

std::string refusedAgentArguments(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    // Tested before the first argument is looked at, so a surplus argument is reported even when
    // the first is unknown too.
    if (args.size() > 1) return "unexpected argument " + args[1];
    const std::string& a = args[0];
    // Accepted here by name, because its second dash would fail the letter test below.
    if (a == "--help") return {};
    // A lone "-" or "/" is refused as well as a word without either sign.
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) return "unknown option " + a;
    const std::string rest = a.substr(1);
    if (iequals(rest, "install") || iequals(rest, "remove") || iequals(rest, "help")) return {};
    // The run options are letters of their own, which may stand together ("-Fs").
    if (rest.find_first_not_of("FsS") != std::string::npos) return "unknown option " + a;
    return {};
}

void torvelMain(int argc, char** argv) {
    const std::vector<std::string> args = platform::argumentsOf(argc, argv);
    if (const std::string why = refusedAgentArguments(args); !why.empty()) {
        platform::ProgramOptions usage;
        usage.program = "torvel";
        usage.usage = agentHelpText();
        usage.usageCode = platform::kExitUsageTaken;
        std::fflush(stdout);
        platform::exitProcess(platform::refuseCommandLine(usage, why));
    }
    AgentOptions o = parseAgentOptions(args);
    // parseAgentOptions does not recognise the double dash and would answer Run, which would start
    // the service.
    if (!args.empty() && args[0] == "--help") o.action = AgentOptions::Action::Help;
    switch (o.action) {
    case AgentOptions::Action::Install:
        // The cases have no break: they rely on exitProcess not returning, or an install would run
        // on into the remove. The flush is needed for what printf has buffered; print flushes by
        // itself.
        ServiceInstall();
        std::fflush(stdout);
        platform::exitProcess(kExitOk);
    case AgentOptions::Action::Remove:
        ServiceRemove();
        std::fflush(stdout);
        platform::exitProcess(kExitOk);
    case AgentOptions::Action::Help:
        print(agentHelpText());
        platform::exitProcess(kExitOk);
    case AgentOptions::Action::Run:
        break;
    }
    // The options must be in the agent state before the dispatcher runs, since the agent thread is
    // started from there.
    AgentState& a = agentState();
    a.failover = o.failover;
    a.scanMode = o.scanMode;
    announce(o.failover ? "torveld config: Device Failover enabled"
                        : "torveld config: Device Failover disabled");
    announce(o.scanMode == 's'   ? "torveld config: Bus Scanning enabled, forcing initial scan"
             : o.scanMode == 'S' ? "torveld config: Bus Scanning disabled"
                                 : "torveld config: Bus Scanning in normal mode");
    try {
        a.programPath = platform::modulePath();
        // When the system cannot name the program file, the name it was called by is used.
        if (a.programPath.empty() && argc > 0) a.programPath = argv[0];
    } catch (const std::bad_alloc&) {
        ReportMessage("CRITICAL", "Memory allocation error", "Malloc() error", "MAIN()");
        platform::exitProcess(kExitNoMemory);
    }

    AgentHooks& h = agentHooks();
    // Hooks may be unset and are then passed over. A non-zero TrapInit ends the process before the
    // service is entered.
    if (h.ScsiInitLock) h.ScsiInitLock();
    if (h.TrapInit && h.TrapInit() != 0) platform::exitProcess(kExitHostAddress);

    // Non-zero means that the dispatcher itself failed, and its code becomes the exit code.
    const int rc = ServiceDispatch();
    if (rc != 0) {
        ReportMessage("CRITICAL", "", ServiceErrorText(rc), "StartServiceCtrlDispatcher()");
        platform::exitProcess(rc);
    }
    std::string failure;
    {
        // A dispatcher result of 0 does not say that the service started, so the text left by
        // ServiceMain decides the exit code.
        std::lock_guard lk(g_stateMutex);
        failure = g_startFailure;
    }
    if (!failure.empty()) {
        // A start that did not happen is no success.
        std::fflush(stdout);
        std::fprintf(stderr, "torvel: the service could not start: %s\n", failure.c_str());
        platform::exitProcess(kExitServiceStart);
    }
    platform::exitProcess(kExitOk);
}

}  // namespace agent
