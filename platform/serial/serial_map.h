// Which device path stands for a port name such as "COM3". The serial device map, a file
// under the platform root's "devices" folder, holds one "NAME=PATH" a line (blank lines and
// lines starting with "#" are skipped); the controller emulator registers its pty there.
// A COMn missing from the map is /dev/ttyS<n-1>.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// "<root>/devices/serial.map".
std::string serialDeviceMapPath();

// The map's name for a port: "\\.\" dropped, upper case, no leading zeros in the number
// ("com3", "\\.\COM3" and "COM03" are "COM3").
std::string normalSerialPortName(std::string_view portName);

// The device path for a port name: the map's entry, else /dev/ttyS<n-1> for "COMn"; an
// absolute path is taken as it is. nullopt for any other name.
std::optional<std::string> serialDevicePath(std::string_view portName);

// All entries of the map, in file order.
std::vector<std::pair<std::string, std::string>> serialDeviceMap();

// Adds or replaces an entry; entries whose device no longer exists are dropped on the way.
// false when the name is not of the form COMn or the map cannot be written.
[[nodiscard]] bool registerSerialDevice(std::string_view portName, std::string_view devicePath);
// Registers the device under the name only while no device that still exists holds it:
// `ok` when registered; else `heldBy` names the device that holds it (empty when the name
// is not COMn or the map cannot be written).
struct SerialClaim {
    bool ok = false;
    std::string heldBy;
};
[[nodiscard]] SerialClaim claimSerialDevice(std::string_view portName, std::string_view devicePath);
// Registers the device under the lowest COMn (n >= firstNumber) that the map does not use
// yet and returns that name; empty when the map cannot be written.
std::string registerSerialDeviceAnyName(std::string_view devicePath, int firstNumber = 1);
// Removes the entry; true when it is gone (or was never there).
bool unregisterSerialDevice(std::string_view portName);

}  // namespace platform
