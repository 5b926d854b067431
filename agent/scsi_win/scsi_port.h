// The few platform SCSI services the agent's layer needs, in the layer's own terms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "agent/scsi_win/scsi_layer.h"

namespace agent::scsiport {

// Opens a port or drive device ("\\.\Scsi2:", "\\.\PhysicalDrive1"); a handle, or -1.
[[nodiscard]] int open(const std::string& devicePath);
void close(int handle);
// Runs the request on the device's path, target and LUN, up to `tries` times in a row until
// the system carries it out, holding the device's pass-through lock throughout; false when
// every try was refused (the status is not valid then).
[[nodiscard]] bool execute(DeviceHandleBlock& device, ScsiRequest& request, std::uint8_t& status,
                           platform::Millis timeout, int tries);

// One logical unit in a port's inquiry data.
struct BusUnit {
    std::uint8_t pathId = 0, targetId = 0, lun = 0;
    bool claimed = false;
    std::uint8_t inquiry[36] = {};
};
// The units of every bus of port N, bus by bus; false when the port cannot be opened.
[[nodiscard]] bool inquiryData(int port, std::vector<BusUnit>& units);
// The system's device names ("PhysicalDrive0", "Scsi1:", ...) in listing order.
std::vector<std::string> dosDeviceNames();

}  // namespace agent::scsiport
