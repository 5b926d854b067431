// kxmServiceControl: installs and removes a service and an application event-log message
// source. Exported by name with plain 8-bit strings; each answers 0 or a system error code.
#pragma once
#include <cstdint>

#define KXM_SERVICE_CONTROL_EXPORT extern "C" __attribute__((visibility("default")))

// The application log's sources live below this key of HKEY_LOCAL_MACHINE.
constexpr const char* kApplicationLogKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

KXM_SERVICE_CONTROL_EXPORT std::uint32_t EventLogInstallMessageSource(const char* source,
                                                                      const char* messageFile,
                                                                      std::uint32_t typesSupported);
KXM_SERVICE_CONTROL_EXPORT std::uint32_t EventLogRemoveMessageSource(const char* source);
// `dependencies`: zero-terminated names ended by an empty one; nullptr for none.
KXM_SERVICE_CONTROL_EXPORT std::uint32_t InstallService(const char* serviceName, const char* displayName,
                                                        const char* programPath, const char* dependencies);
KXM_SERVICE_CONTROL_EXPORT std::uint32_t RemoveService(const char* serviceName);
