// What the suite's services need of a service control manager. A service here is a program
// run in the foreground: install and remove keep a service record under the platform root's
// "services" folder, the dispatcher runs the service main on a thread of its own while the
// calling thread waits for it, SIGTERM and SIGINT become the stop control, and every status
// report is recorded (with the process id) where queryServiceStatus and other processes
// read it. Results are 0 or the platform's error numbers (ServiceError).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/sync.h"

namespace platform::service {

enum ServiceError : int {
    kServiceOk = 0,
    kErrAccessDenied = 5,
    kErrInvalidName = 123,
    kErrServiceDoesNotExist = 1060,
    kErrCannotAcceptControl = 1061,
    kErrServiceNotActive = 1062,
    kErrDispatcherUnavailable = 1063,  // no dispatcher (or a second one) in this process
    kErrDatabaseUnavailable = 1065,    // the service records cannot be read or written
    kErrServiceSpecific = 1066,
    kErrServiceExists = 1073,
};

enum class StartType { boot = 0, system = 1, automatic = 2, demand = 3, disabled = 4 };

// The platform's numbers for states, controls and accepted-control bits.
enum ServiceState : int {
    kStopped = 1,
    kStartPending = 2,
    kStopPending = 3,
    kRunning = 4,
    kContinuePending = 5,
    kPausePending = 6,
    kPaused = 7,
};
enum ServiceControl : int {
    kControlStop = 1,
    kControlPause = 2,
    kControlContinue = 3,
    kControlInterrogate = 4,
    kControlShutdown = 5,
};
enum AcceptedControls : unsigned {
    kAcceptStop = 1,
    kAcceptPauseContinue = 2,
    kAcceptShutdown = 4,
};

// ---- service records -----------------------------------------------------------------

struct ServiceRecord {
    std::string name;
    std::string displayName;
    std::string binaryPath;
    StartType startType = StartType::automatic;
    std::vector<std::string> dependencies;
    std::string account = "LocalSystem";
};

// 0, kErrServiceExists, kErrInvalidName or kErrDatabaseUnavailable. Names are compared
// without regard to letter case.
[[nodiscard]] int installService(const ServiceRecord& record);
// Removes the record (and the recorded status); 0 or kErrServiceDoesNotExist. A running
// service is not stopped by it; callers send the stop control first.
[[nodiscard]] int removeService(std::string_view name);
bool isServiceInstalled(std::string_view name);
[[nodiscard]] std::optional<ServiceRecord> readServiceRecord(std::string_view name);

// ---- status --------------------------------------------------------------------------

struct ServiceStatus {
    int state = kStopped;
    unsigned controlsAccepted = 0;
    int win32ExitCode = 0;
    int serviceExitCode = 0;
    int checkPoint = 0;
    int waitHint = 0;
    int processId = 0;  // the process that reported it (filled in by the report)
};

// The last recorded status of a service; stopped when its process is gone or nothing was
// ever reported. 0, or kErrServiceDoesNotExist when it is neither installed nor reported.
[[nodiscard]] int queryServiceStatus(std::string_view name, ServiceStatus& status);
// Every status reported by the service's last dispatcher run, oldest first (kept beside the
// status, so that another process can follow a start and a stop).
std::vector<ServiceStatus> serviceStatusHistory(std::string_view name);
// Sends a control to the running service's process: stop (SIGTERM), pause (SIGUSR1) or
// continue (SIGUSR2); interrogate only answers the status. 0, kErrServiceNotActive,
// kErrCannotAcceptControl or kErrServiceDoesNotExist; `status` gets the status seen.
[[nodiscard]] int controlService(std::string_view name, int control, ServiceStatus* status = nullptr);

// ---- inside the service process ------------------------------------------------------

using ServiceMain = std::function<void(const std::vector<std::string>& args)>;
using ControlHandler = std::function<void(int control)>;

// Runs `main` (with the service name as args[0], then `args`) on a thread of its own and
// returns 0 when it has returned. Meanwhile SIGTERM and SIGINT set serviceStopEvent() and
// hand the stop control to the registered control handler; SIGUSR1 and SIGUSR2 hand it
// pause and continue. kErrDispatcherUnavailable when a dispatcher already runs here.
[[nodiscard]] int runServiceDispatcher(std::string_view name, ServiceMain main,
                         const std::vector<std::string>& args = {});
// The service main registers its handler under the dispatched name; false (and
// kErrServiceDoesNotExist from lastServiceError) for another name or outside a dispatcher.
[[nodiscard]] bool registerControlHandler(std::string_view name, ControlHandler handler);
// Records the status of the dispatched service; false outside a dispatcher or when the
// record cannot be written.
bool reportServiceStatus(const ServiceStatus& status);
// Manual-reset event set by SIGTERM/SIGINT (and by controlService's stop); reset when a
// dispatcher starts.
Event& serviceStopEvent();
int lastServiceError();
// With kErrDatabaseUnavailable: the record that could not be written or removed and the
// system's reason ("<path>: Not a directory"); empty for any other error.
std::string lastServiceErrorCause();

// A program run as a console program (a service's debug mode) gets SIGINT as console
// event 0 (interrupt), SIGQUIT as 1 (break) and SIGTERM as 2 (close); the handler answers whether it handled
// it, and an unhandled one ends the process as the signal would. nullptr removes it.
constexpr int kConsoleInterrupt = 0;
constexpr int kConsoleBreak = 1;
constexpr int kConsoleClose = 2;
void setConsoleHandler(std::function<bool(int event)> handler);

}  // namespace platform::service
