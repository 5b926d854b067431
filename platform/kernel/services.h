// What a driver asks of the system besides devices and requests: system time on the
// platform clock, registry values under "\Registry\Machine\...", error-log entries that
// land in the system event log, and the bug check that stops the system.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/kernel/status.h"

namespace kernel {

struct DriverObject;
struct DeviceObject;

// 100 ns units since 1601, moving with the platform clock (a test's manual clock too).
std::int64_t querySystemTime();

// ---- registry -------------------------------------------------------------------------
// An open key of the machine root; names as "\Registry\Machine\System\...".
struct RegistryKeyHandle {
    std::string path;  // below HKEY_LOCAL_MACHINE
    bool open = false;
};
[[nodiscard]] Status openRegistryKey(const std::string& name, RegistryKeyHandle& out);
void closeRegistryKey(RegistryKeyHandle& key);
// A value's partial information into `buffer`: a 32-bit title index (0), the 32-bit type,
// the 32-bit data length, then the data. kStatusBufferOverflow (header filled) when the
// data does not fit, kStatusBufferTooSmall when not even the header does,
// kStatusObjectNameNotFound for a missing value.
constexpr std::uint32_t kPartialInfoHeader = 12;
[[nodiscard]] Status queryValuePartial(const RegistryKeyHandle& key, const std::string& valueName,
                         void* buffer, std::uint32_t length, std::uint32_t* resultLength);

// ---- error log ------------------------------------------------------------------------
// The packet a driver fills: its fields at the platform's offsets, the dump words from
// byte 40 on, the strings (wide, each with its terminating zero) at StringOffset.
struct ErrorLogPacket {
    std::uint8_t MajorFunctionCode;
    std::uint8_t RetryCount;
    std::uint16_t DumpDataSize;
    std::uint16_t NumberOfStrings;
    std::uint16_t StringOffset;
    std::uint16_t EventCategory;
    std::uint32_t ErrorCode;
    std::uint32_t UniqueErrorValue;
    std::int32_t FinalStatus;
    std::uint32_t SequenceNumber;
    std::uint32_t IoControlCode;
    std::int64_t DeviceOffset;
};
constexpr std::size_t kErrorLogDumpOffset = 40;
constexpr std::size_t kErrorLogMaximumSize = 240;
static_assert(sizeof(ErrorLogPacket) == kErrorLogDumpOffset);

// A zeroed packet of `size` bytes for a driver or device object, or nullptr (the entry is
// then lost). Exactly one of the two objects is given.
ErrorLogPacket* allocateErrorLogEntry(DriverObject* driver, DeviceObject* device,
                                      std::size_t size);
// Hands the packet to the system log (and frees it): source = the driver's service name,
// type from the code's top two bits, %1 = the object's name, further strings from the
// packet, the dump bytes as the entry's data.
void writeErrorLogEntry(ErrorLogPacket* packet);
// The driver's message table (the resource of its file), by message id; "%1".."%n" are
// the insertion strings.
void registerMessageTable(const std::string& driverServiceName,
                          std::map<std::uint32_t, std::string> texts);
// Counts of pool failures aside, packets can be made to fail like memory.
void injectErrorLogFailures(int count);

// ---- bug check ------------------------------------------------------------------------
// Stops the system: the handler runs (tests record or fail), then the process ends.
[[noreturn]] void bugCheck(std::uint32_t code, std::uintptr_t p1 = 0, std::uintptr_t p2 = 0,
                           std::uintptr_t p3 = 0, std::uintptr_t p4 = 0);
// A handler that does not return (throws, or ends the program) replaces the default one,
// which prints the stop code and aborts.
void setBugCheckHandler(std::function<void(std::uint32_t code)> handler);

}  // namespace kernel
