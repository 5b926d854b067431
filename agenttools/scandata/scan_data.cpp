#include "agenttools/scandata/scan_data.h"

namespace agenttools {

std::string scanDataBln(const agent::SubsystemRecord& found) {
    if (found.blnDevice) return *found.blnDevice;
    return found.modelType >= 8 ? "disabled" : "none";
}

std::string formatScanDataLine(const agent::SubsystemRecord& found) {
    std::string device;
    if (found.blnDevice) device = *found.blnDevice;
    else if (!found.devices.empty()) device = found.devices.front().name;
    std::string line = std::to_string(found.modelType) + "|" +
                       std::to_string(found.cabinetMonitorType) + "|" + found.thisSerial + "|" +
                       found.otherSerial + "|" + found.firmware.substr(0, 4) + "|" + device + "|" +
                       scanDataBln(found) + "|" + std::to_string(found.devices.size()) + "|";
    for (const auto& d : found.devices) line += d.name + "|";
    return line + "\n";
}

}  // namespace agenttools
