// The device installation library: a driver package installed for a hardware id. A device
// is present when its hardware id stands in the hardware map under the platform root
// ("<root>/devices/hardware.map", one "<id> <pid>" a line, entered by whoever runs the
// device, such as the kernel host for its emulated adapters; entries of processes that
// have ended do not count). The package is read as a driver package (below); one that does
// not declare the id is refused. An installation is recorded in "<root>/setup/drivers.map"
// ("<id>\t<package>" a line, one per id); every call is logged in "<root>/setup/calls.log".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::setup {

constexpr unsigned kInstallFlagForce = 1;
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInvalidFlags = 0x3EC;
constexpr std::uint32_t kErrorNoSuchDevice = 0xE000020B;
constexpr std::uint32_t kErrorWriteFault = 0x1D;
constexpr std::uint32_t kErrorInvalidParameter = 0x57;
constexpr std::uint32_t kErrorLockViolation = 0x21;

// Enters (or takes back) hardware ids of devices this process runs.
[[nodiscard]] bool addHardwareIds(const std::vector<std::string>& ids);
void removeHardwareIds(const std::vector<std::string>& ids);
// Letter case does not matter.
bool hardwareIdPresent(const std::string& id);

// What a driver package must be, as the library reads it: a text file of sections
// ("[Version]" with its "Signature", "[Manufacturer]" naming the models sections, each model
// line "<description> = <install section>, <hardware id>[, <compatible id> ...]", ";" begins
// a comment) that declares the hardware id in a models section.
constexpr std::uint32_t kErrorExpectedSectionName = 0xE0000000;  // text before the first section
constexpr std::uint32_t kErrorBadSectionNameLine = 0xE0000001;   // a "[" line without its "]"
constexpr std::uint32_t kErrorGeneralSyntax = 0xE0000003;        // bytes that are no text
constexpr std::uint32_t kErrorWrongInfStyle = 0xE0000100;        // no [Version] with a Signature
constexpr std::uint32_t kErrorSectionNotFound = 0xE0000101;      // no [Manufacturer], or a models section it names
constexpr std::uint32_t kErrorNoCompatibleDrivers = 0xE0000228;  // the id is not declared

// Installs the package (a path in which "\" is read as "/") for the devices of the id:
// 0, or kErrorNoSuchDevice when none is present, kErrorFileNotFound when the package is
// missing, kErrorInvalidParameter when its name holds a line end, one of the package errors
// above when it is no driver package for the id; nothing is recorded then.
// kErrorWriteFault when the record or the call log could not be written, kErrorLockViolation
// (and no record, no log line) when the lock of the installation records cannot be taken. `rebootRequired`
// (may be null) gets false.
[[nodiscard]] std::uint32_t updateDriverForPlugAndPlayDevices(const void* parent, const std::string& hardwareId,
                                                const std::string& package, unsigned flags, bool* rebootRequired);

// Words for the library's own numbers (kErrorNoSuchDevice and the package errors); empty
// for any other number.
std::string setupErrorText(std::uint32_t error);
// Why the calling thread's last installation refused its package: the package and the line
// that gave it away ("<package> line 3: ..."); empty when the last one did not.
std::string lastPackageRefusal();

struct InstalledDriver {
    std::string hardwareId;
    std::string package;
};
std::vector<InstalledDriver> installedDrivers();
// The calls in order: "<id>\t<package>\t<flags>\t<result in hexadecimal>".
std::vector<std::string> setupCalls();

}  // namespace platform::setup
