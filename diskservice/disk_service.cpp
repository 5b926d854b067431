// KX_Service's frame: the command line, the service entry and its status reports, the
// console mode, install and remove, and its event-log reports.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "diskservice/disk_service.h"
#include "diskservice/kxm_service_control.h"
#include "platform/base/ascii_text.h"
#include "platform/base/command_line.h"
#include "platform/base/exit.h"
#include "platform/base/paths.h"
#include "platform/base/system_text.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/service/service.h"

namespace diskservice {

namespace svc = platform::service;
namespace reg = platform::registry;
namespace evt = platform::eventlog;

namespace {

constexpr int kStartWaitHint = 3000;
constexpr std::size_t kErrorTextSize = 256;
// In bytes; longer system texts are cut before they go into an entry.
constexpr std::size_t kMostInsertionText = 1024;
constexpr std::uint32_t kTypesSupported = 7;  // error, warning, information

// Shared by the service's main thread, the control handler and the console handler; m guards every
// other member. The mutex is not recursive, so callers release it before calling
// ReportServiceStatus or the logging functions, which lock it themselves.
struct FrameState {
    std::mutex m;
    // The status last passed on by ReportServiceStatus, kept so that the control handler can
    // repeat it.
    svc::ServiceStatus status;
    // Goes up with each pending report and is not reset when the service reaches running.
    int checkPoint = 1;
    // The last system error seen by LogServiceError; it becomes the exit code in the stop pending
    // and stopped reports.
    int exitCode = 0;
    // Set once, before the worker starts. It turns off status reports and LogServiceError, as no
    // service manager is involved at the console.
    bool debug = false;
    bool debugFailed = false;  // at the console: an error event was written
};

FrameState& frame() {
    static FrameState* s = new FrameState;  // the handlers' threads may outlive main
    return *s;
}

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace

// Serves both as the event log's message table and as LogErrorEvent's console text. %1 stands for
// the insertion text, here the system's reason.
const std::map<std::uint32_t, std::string>& messageTable() {
    static const std::map<std::uint32_t, std::string> table = {
        {kEventSenseRecord, "KXMDisk error detected.\r\n"},
        {kEventCreateEvent, "Error when creating an event. Reason: %1.\r\n"},
        {kEventOpenDevice, "Error when opening the \\DosDevice\\kxmDiskService. Reason: %1\r\n"},
        {kEventDeviceControl, "Error when while commuication to driver via DeviceIOControl(). Reason: %1\r\n"},
        {kEventOpenNamedEvent, "Error when opening the event \\BaseNamedEvents\\KXMDiskEvent. Reason: %1\r\n"},
        {kEventWait, "Error while waiting for event to occur. Reason: %1\r\n"},
        {kEventComputerName, "Error when retreiving computer name. Reason: %1\r\n"},
        {kEventVersion, "Error when retreiving operating system information. Reason: %1\r\n"},
    };
    return table;
}

// Updates the kept status under the lock but reports a copy after releasing it, because
// LogServiceError takes the same mutex and would deadlock. At the console it answers true without
// reporting, so the worker runs unchanged there.
bool ReportServiceStatus(int state, int exitCode, int waitHint) {
    FrameState& f = frame();
    svc::ServiceStatus s;
    {
        std::lock_guard lk(f.m);
        if (f.debug) return true;
        f.status.state = state;
        // No control is accepted while the start is pending; in every other state stop is.
        f.status.controlsAccepted = state == svc::kStartPending ? 0u : unsigned(svc::kAcceptStop);
        f.status.win32ExitCode = exitCode;
        f.status.serviceExitCode = 0;
        f.status.waitHint = waitHint;
        // Running and stopped report 0, other states the next number. In a plain start,
        // DiskServiceMain's report carries 1 and the worker's two carry 2 and 3, which shows the
        // service manager that the start is moving on.
        f.status.checkPoint = (state == svc::kRunning || state == svc::kStopped) ? 0 : f.checkPoint++;
        s = f.status;
    }
    const bool ok = svc::reportServiceStatus(s);
    if (!ok) {
        // LogServiceError takes its number from the last system error, so the service library's
        // error is copied there first.
        platform::setLastSystemError(svc::lastServiceError());
        LogServiceError("SetServiceStatus");
    }
    return ok;
}

// Callers must set the last system error beforehand. It is read before the source is opened, since
// that call could change it, and kept as the service's exit code.
void LogServiceError(const std::string& message) {
    FrameState& f = frame();
    int error;
    {
        std::lock_guard lk(f.m);
        if (f.debug) return;
        f.exitCode = error = platform::lastSystemError();
    }
    // Gives for example "KX_Service error: 5"; the caller's message follows as a second insertion
    // text.
    char first[128];
    std::snprintf(first, sizeof first, "%s error: %d", kServiceName, error);
    if (auto source = evt::EventSource::open(kServiceName)) source->report(evt::EventType::error, 0, 0, {first, message});
}

// On a stop it only reports and signals; the stopped report comes from DiskServiceMain once the
// worker has returned. Any other control gets the current status again.
void ServiceControlHandler(int control) {
    if (control == svc::kControlStop) {
        int exitCode;
        {
            std::lock_guard lk(frame().m);
            exitCode = frame().exitCode;
        }
        // Reported before the signal, as the worker could otherwise end and have stopped reported
        // ahead of stop pending.
        ReportServiceStatus(svc::kStopPending, exitCode, 0);
        SignalStop();
        return;
    }
    svc::ServiceStatus again;
    {
        std::lock_guard lk(frame().m);
        again = frame().status;
    }
    // Goes through the normal report, so repeating a pending state also advances the check point.
    ReportServiceStatus(again.state, again.win32ExitCode, again.waitHint);
}

// The handler must be registered before the first status report. The worker then runs on this
// thread, and its return, for whatever reason, leads to the stopped report.
void DiskServiceMain(const std::vector<std::string>&) {
    if (!svc::registerControlHandler(kServiceName, ServiceControlHandler)) return;
    if (ReportServiceStatus(svc::kStartPending, 0, kStartWaitHint)) DiskEventWorker();
    int exitCode;
    {
        std::lock_guard lk(frame().m);
        exitCode = frame().exitCode;
    }
    ReportServiceStatus(svc::kStopped, exitCode, 0);
}

// Takes only the interrupt and break events; false leaves the other types to the default handling.
// The worker ends the program's run itself once it sees the stop event.
bool ConsoleCtrlHandler(int type) {
    if (type != svc::kConsoleInterrupt && type != svc::kConsoleBreak) return false;
    say("Stopping %s.\n", kDisplayName);
    SignalStop();
    return true;
}

// Expects FrameState's debug to be set already. Returns when the worker does, after a stop or a
// failure.
void RunAsConsole(const std::vector<std::string>&) {
    say("Debugging %s.\n", kDisplayName);
    svc::setConsoleHandler(ConsoleCtrlHandler);
    DiskEventWorker();
}

// Reads the last system error first, before another call can change it. An unknown error or a text
// too long for `size` gives an empty string, which callers print as it is.
std::string FormatLastError(std::size_t size) {
    const int error = platform::lastSystemError();
    std::optional<std::string> text = platform::systemErrorText(error);
    // 14 is the most that can be added: " (0x" is 4, the hex digits up to 8, ")" 1 and the
    // terminating zero 1. A size of 256 therefore takes texts of up to 242 bytes, line end
    // included.
    if (!text || size < text->size() + 14) return {};
    text->resize(text->size() >= 2 ? text->size() - 2 : 0);  // without the line end
    char buf[1200];
    std::snprintf(buf, sizeof buf, "%s (0x%x)", text->c_str(), static_cast<unsigned>(error));
    return buf;
}

// Tries both steps even when the first fails, so a run can leave the source without the service or
// the reverse; the result is true only when both succeeded.
bool InstallDiskService() {
    bool ok = true;
    const std::string path = platform::modulePath();
    if (path.empty() || path.size() >= 512) {
        platform::setLastSystemError(path.empty() ? 2 : 111);
        say("Unable to install %s - %s\n", kDisplayName, FormatLastError(kErrorTextSize).c_str());
        return false;
    }
    if (std::uint32_t rc = EventLogInstallMessageSource(kServiceName, path.c_str(), kTypesSupported)) {
        // Saved at once, because the formatting and printing below may change errno before
        // strerror uses it.
        const int error = errno;
        platform::setLastSystemError(int(rc));
        ok = false;
        // The source's key and, when the store could not be read or written, the store's file
        // and the system's reason.
        std::string cause = FormatLastError(kErrorTextSize) + " - key HKEY_LOCAL_MACHINE\\" + kApplicationLogKey +
                            "\\" + kServiceName;
        if (rc == reg::kErrCannotRead || rc == reg::kErrCannotWrite)
            cause += " in " + reg::storeFilePath(reg::Root::localMachine) + ": " + std::strerror(error);
        say("Unable to install EventLog Message source for %s - %s\n", kDisplayName, cause.c_str());
    } else {
        say("EventLog Message source install successfully\n");
    }
    // The null pointer means that the service depends on no other.
    if (std::uint32_t rc = InstallService(kServiceName, kDisplayName, path.c_str(), nullptr)) {
        // Kept for the same reason as in the step above.
        const int error = errno;
        platform::setLastSystemError(int(rc));
        ok = false;
        // The service control library keeps its own records: where they are and why they
        // could not be written.
        std::string cause = FormatLastError(kErrorTextSize);
        if (rc == svc::kErrDatabaseUnavailable)
            cause += " - service records in " + platform::joinPath(platform::platformRoot(), "services") + ": " +
                     std::strerror(error);
        say("Unable to install %s - %s\n", kDisplayName, cause.c_str());
    } else {
        say("Service install successfully\n");
    }
    return ok;
}

// Both removals are tried whatever the first one gives. The service goes first: RemoveService asks
// it to stop, and until it has stopped it may still write entries under the source that is removed
// next.
bool RemoveDiskService() {
    bool ok = true;
    if (std::uint32_t rc = RemoveService(kServiceName)) {
        platform::setLastSystemError(int(rc));
        ok = false;
        say("Unable to remove %s - %s\n", kDisplayName, FormatLastError(kErrorTextSize).c_str());
    } else {
        say("Service removed successfully\n");
    }
    if (std::uint32_t rc = EventLogRemoveMessageSource(kServiceName)) {
        platform::setLastSystemError(int(rc));
        ok = false;
        say("Unable to remove EventLog Message source %s - %s\n", kServiceName,
            FormatLastError(kErrorTextSize).c_str());
    } else {
        say("EventLog Message source  removed successfully\n");
    }
    return ok;
}

// The entry has no insertion texts, only the binary data. When the source cannot be opened, the
// entry is dropped without a message.
void ReportEventData(const std::vector<std::uint8_t>& data, std::uint32_t eventId, int type) {
    auto source = evt::EventSource::open(kServiceName);
    if (!source) return;
    source->report(static_cast<evt::EventType>(type), 0, eventId, {}, data);
}

// Takes the error as an argument instead of reading the last system error, so callers can pass
// driver status codes already converted. An error without a system text is logged with an empty
// reason.
void LogErrorEvent(int error, std::uint32_t eventId) {
    std::string text = platform::systemErrorText(error).value_or("");
    if (text.size() > kMostInsertionText) text.resize(kMostInsertionText);
    if (auto source = evt::EventSource::open(kServiceName))
        source->report(evt::EventType::error, 0, eventId, {text});
    bool console;
    {
        std::lock_guard lk(frame().m);
        console = frame().debug;
        // Once set it stays set, so a single error event makes a console run end with exit code 1.
        frame().debugFailed = frame().debugFailed || console;
    }
    // At the console the person running it sees why it stops, not only the event log.
    if (!console) return;
    const auto entry = messageTable().find(eventId);
    // An event id outside the table still prints its reason through this fallback.
    std::string line = entry == messageTable().end() ? "Error %1" : entry->second;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // With the reason "Denied." and the id kEventWait, the line printed is "KX_Service: Error
    // while waiting for event to occur. Reason: Denied."
    if (const auto at = line.find("%1"); at != std::string::npos) line.replace(at, 2, text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    say("%s: %s\n", kServiceName, line.c_str());
    if (eventId == kEventOpenDevice) say("%s: the disk filter driver cannot be reached (is kxkernel Kxxdisk running?)\n", kServiceName);
}

// Every path ends in exitProcess. The message table is set first, so that it is in place before
// anything is logged.
void KxServiceMain(int argc, char** argv) {
    evt::setMessageTable(kServiceName, messageTable());
    const std::vector<std::string> args = platform::argumentsOf(argc, argv);
    std::string word;
    // Drops one leading "-" or "/", so "-install" and "/INSTALL" both match below, while a bare
    // "install" leaves the word empty and is refused.
    if (!args.empty() && args[0].size() > 1 && (args[0][0] == '-' || args[0][0] == '/')) word = args[0].substr(1);
    const bool debug = platform::iequals(word, "debug");
    if (!args.empty() && !debug) {
        // Anything but -install, -remove and -debug <params> gets the usage and nothing else:
        // it must not run as the service.
        platform::ProgramOptions usage;
        usage.program = kServiceName;
        char line[3][96];
        std::snprintf(line[0], sizeof line[0], "%s -install          to install the service\n", kServiceName);
        std::snprintf(line[1], sizeof line[1], "%s -remove           to remove the service\n", kServiceName);
        std::snprintf(line[2], sizeof line[2], "%s -debug <params>   to run as a console app for debugging\n",
                      kServiceName);
        usage.usage = std::string(line[0]) + line[1] + line[2] +
                      "Without arguments it runs as the service. Exit codes: 0 done, 1 install or remove "
                      "failed (the reason above), 2 a command line it does not take.\n";
        const bool install = platform::iequals(word, "install"), remove = platform::iequals(word, "remove");
        // Compared with the whole argument, because only one dash was taken off and the word is
        // "-help" here.
        if (args[0] == "--help") {
            std::fputs(usage.usage.c_str(), stdout);
            platform::exitProcess(0);
        }
        if (!install && !remove) platform::exitProcess(platform::refuseCommandLine(usage, "unknown option " + args[0]));
        // Install and remove take nothing more; only -debug lets further arguments through.
        if (args.size() > 1) platform::exitProcess(platform::refuseCommandLine(usage, "unexpected argument " + args[1]));
        const bool done = install ? InstallDiskService() : RemoveDiskService();
        std::fflush(stdout);
        platform::exitProcess(done ? 0 : 1);
    }
    if (debug) {
        {
            // Must come before RunAsConsole, or the worker's status reports would go to the
            // service manager.
            std::lock_guard lk(frame().m);
            frame().debug = true;
        }
        RunAsConsole(args);
        bool failed;
        {
            std::lock_guard lk(frame().m);
            // Read after the worker has returned, so its last error counts too.
            failed = frame().debugFailed;
        }
        platform::exitProcess(failed ? 1 : 0);
    }
    say("%s -install          to install the service\n", kServiceName);
    say("%s -remove           to remove the service\n", kServiceName);
    say("%s -debug <params>   to run as a console app for debugging\n", kServiceName);
    say("\nStartServiceCtrlDispatcher being called.\n");
    say("This may take several seconds.  Please wait.\n");
    // Reached only without arguments. The dispatcher calls DiskServiceMain; a nonzero answer is
    // its error code, placed where LogServiceError looks for it.
    if (int rc = svc::runServiceDispatcher(kServiceName, DiskServiceMain)) {
        platform::setLastSystemError(rc);
        LogServiceError("StartServiceCtrlDispatcher failed.");
    }
    platform::exitProcess(0);
}

}  // namespace diskservice
