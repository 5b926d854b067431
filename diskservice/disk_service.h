// KX_Service: carries the filter driver's sense records into the application event log, one
// entry with event id 1 per record. Runs as a service (the dispatcher), as a console program
// ("-debug"), and installs and removes itself ("-install", "-remove").
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace diskservice {

constexpr const char* kServiceName = "KX_Service";
constexpr const char* kDisplayName = "Orvane KX_Service";
constexpr const char* kServiceDeviceName = "\\\\.\\kxmDiskService";
constexpr const char* kDiskEventName = "KXMDiskEvent";

// The filter driver's control codes and record.
constexpr std::uint32_t kControlRegister = 0x80000000;
constexpr std::uint32_t kControlReadRecord = 0x80000004;
constexpr std::uint32_t kSenseRecordSize = 284;
using SenseRecordBuffer = std::array<std::uint8_t, kSenseRecordSize>;

// Event ids of the message table.
enum DiskEventId : std::uint32_t {
    kEventSenseRecord = 1,
    kEventCreateEvent = 2,
    kEventOpenDevice = 3,
    kEventDeviceControl = 4,
    kEventOpenNamedEvent = 5,
    kEventWait = 6,
    kEventComputerName = 7,
    kEventVersion = 8,
};
const std::map<std::uint32_t, std::string>& messageTable();

// ---- the event data of one record ------------------------------------------------------
// "%Y%m%d%H%M%S,hh-hhmm": local time, hundredths of the second, the zone west of UTC.
std::string FormatEventTime(const std::tm& local, int milliseconds, int minutesWestOfUtc);
// The entry's data: the 72-byte header, the four items and the sense data, padded to 8.
std::vector<std::uint8_t> BuildSenseEventData(const SenseRecordBuffer& record, const std::string& osText,
                                              const std::string& computerName, std::uint32_t sequence,
                                              const std::string& timeText);

// ---- the program -----------------------------------------------------------------------
// The command line; ends the process.
[[noreturn]] void KxServiceMain(int argc, char** argv);
void DiskServiceMain(const std::vector<std::string>& args);
void ServiceControlHandler(int control);
bool ReportServiceStatus(int state, int exitCode, int waitHint);
void LogServiceError(const std::string& message);
void SignalStop();
void RunAsConsole(const std::vector<std::string>& args);
bool ConsoleCtrlHandler(int type);
// Each step says on the console how it went; true when every step succeeded.
bool InstallDiskService();
bool RemoveDiskService();
// "text (0xN)" for the last system error; empty when there is none or it does not fit.
std::string FormatLastError(std::size_t size);
void ReportEventData(const std::vector<std::uint8_t>& data, std::uint32_t eventId, int type);
void LogErrorEvent(int error, std::uint32_t eventId);
void DiskEventWorker();
void WriteSenseEvent(const SenseRecordBuffer& record);

}  // namespace diskservice
