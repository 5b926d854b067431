/*
 * Registers and removes a service and an event-log message source through the platform's service
 * and registry libraries. The two source functions work on one subkey of the application log key;
 * the two service functions work on the service's record. None of them keeps state between calls,
 * and each returns 0 or the code of the step that failed, so callers do the reporting.
 */
#include "diskservice/kxm_service_control.h"

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/registry/registry.h"
#include "platform/service/service.h"

namespace {

namespace reg = platform::registry;
namespace svc = platform::service;

constexpr platform::Millis kRemovePollMs = 1000;
// A service that stays stop pending longer is deleted all the same.
constexpr platform::Millis kRemoveStopLimitMs = 30000;

}  // namespace

// Both values are written even if the first write fails, and the first error is the one returned.
// Nothing is undone after a failure, so the subkey may remain with one value.
std::uint32_t EventLogInstallMessageSource(const char* source, const char* messageFile,
                                           std::uint32_t typesSupported) {
    if (!source || !messageFile) return reg::kErrInvalidParameter;
    // The system's log key is there from the start on the real platform; here the first
    // source to come makes it.
    reg::Key application;
    if (int rc = reg::Key::create(reg::Root::localMachine, kApplicationLogKey, application)) return rc;
    reg::Key key;
    if (int rc = application.createSubkey(source, key)) return rc;
    const int fileError = key.writeString("EventMessageFile", messageFile);
    const int typesError = key.writeNumber("TypesSupported", typesSupported);
    return static_cast<std::uint32_t>(fileError ? fileError : typesError);
}

std::uint32_t EventLogRemoveMessageSource(const char* source) {
    if (!source) return reg::kErrInvalidParameter;
    reg::Key application;
    // Opens without creating, so removing from a missing log key returns the open error.
    if (int rc = reg::Key::open(reg::Root::localMachine, kApplicationLogKey, application)) return rc;
    return static_cast<std::uint32_t>(application.deleteSubkey(source));
}

// Without a display name the service name is used; the service name and program path are required.
std::uint32_t InstallService(const char* serviceName, const char* displayName, const char* programPath,
                             const char* dependencies) {
    if (!serviceName || !programPath) return svc::kErrInvalidName;
    svc::ServiceRecord r;
    r.name = serviceName;
    r.displayName = displayName ? displayName : serviceName;
    r.binaryPath = programPath;
    r.startType = svc::StartType::automatic;
    r.account = "LocalSystem";
    // Steps over each name and its zero: for "A\0B\0\0" it takes A, moves 2 bytes to B, moves 2
    // more and ends at the empty name.
    for (const char* d = dependencies; d && *d; d += std::string(d).size() + 1) r.dependencies.emplace_back(d);
    return static_cast<std::uint32_t>(svc::installService(r));
}

// A refused stop request skips the wait and goes straight to the removal.
std::uint32_t RemoveService(const char* serviceName) {
    if (!serviceName) return svc::kErrInvalidName;
    if (!svc::isServiceInstalled(serviceName)) return svc::kErrServiceDoesNotExist;
    svc::ServiceStatus status;
    if (svc::controlService(serviceName, svc::kControlStop, &status) == 0) {
        const platform::Millis poll = platform::waitSetting("ServiceRemovePoll", kRemovePollMs);
        const platform::Millis limit = platform::waitSetting("ServiceRemoveStopLimit", kRemoveStopLimitMs);
        const platform::Millis until = platform::tickCount() + limit;
        // Sleeps at least once, then goes on while the service is stop pending and time remains;
        // with the default settings that is about 30 polls.
        do {
            platform::sleepMs(poll);
        } while (svc::queryServiceStatus(serviceName, status) == 0 && status.state == svc::kStopPending &&
                 platform::tickCount() < until);
    }
    return static_cast<std::uint32_t>(svc::removeService(serviceName));
}
