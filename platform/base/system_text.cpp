/*
 * Turns system error numbers into fixed English sentences and keeps one last-error number per
 * thread. Both text functions look in the same table and differ in the line end and in what they
 * give for an unlisted number. The last-error number is independent of the table: any int can be
 * stored.
 */
#include "platform/base/system_text.h"

#include <map>

namespace platform {

namespace {

// Built on the first call, which the language makes safe between threads, and only read
// afterwards. The texts carry no line end; systemErrorText adds it.
const std::map<int, const char*>& texts() {
    static const std::map<int, const char*> t = {
        {0, "The operation completed successfully."},
        {1, "Incorrect function."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough storage is available to process this command."},
        {21, "The device is not ready."},
        {31, "A device attached to the system is not functioning."},
        {32, "The process cannot access the file because it is being used by another process."},
        {87, "The parameter is incorrect."},
        {111, "The file name is too long."},
        {121, "The semaphore timeout period has expired."},
        {123, "The filename, directory name, or volume label syntax is incorrect."},
        {170, "The requested resource is in use."},
        {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
        {1009, "The configuration registry database is corrupt."},
        {1012, "The configuration registry key could not be read."},
        {1013, "The configuration registry key could not be written."},
        {1060, "The specified service does not exist as an installed service."},
        {1061, "The service cannot accept control messages at this time."},
        {1062, "The service has not been started."},
        {1063, "The service process could not connect to the service controller."},
        {1065, "The database specified does not exist."},
        {1073, "The specified service already exists."},
        {1117, "The request could not be performed because of an I/O device error."},
        {1167, "The device is not connected."},
    };
    return t;
}

// Each thread has its own copy, so a failure in one thread cannot overwrite the number another is
// about to read.
thread_local int t_lastError = 0;

}  // namespace

// For 5 this gives "Access is denied." followed by CR LF; for an unlisted number such as 4,
// nothing, so the caller must choose its own words.
std::optional<std::string> systemErrorText(int error) {
    auto it = texts().find(error);
    if (it == texts().end()) return std::nullopt;
    return std::string(it->second) + "\r\n";
}

std::string systemErrorLine(int error) {
    auto it = texts().find(error);
    if (it == texts().end()) return "system error " + std::to_string(error);
    return it->second;
}

int lastSystemError() { return t_lastError; }
// Nothing here resets the number after a success; it stays until the thread stores another.
void setLastSystemError(int error) { t_lastError = error; }

}  // namespace platform
