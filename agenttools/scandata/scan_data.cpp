/*
 * Writes a scan record as one bar-separated line and reads such a line back into fields. Both
 * sides know the fields only by position, so a change of order in one needs the same in the other.
 */
#include "agenttools/scandata/scan_data.h"

#include "agent/vn_agent/agent_files.h"

namespace agenttools {

std::string scanDataBln(const agent::SubsystemRecord& found) {
    if (found.blnDevice) return *found.blnDevice;
    return found.modelType >= 8 ? "disabled" : "none";
}

std::string formatScanDataLine(const agent::SubsystemRecord& found) {
    std::string device;
    if (found.blnDevice) device = *found.blnDevice;
    else if (!found.devices.empty()) device = found.devices.front().name;
    // Only the first four characters of the firmware are kept; a shorter one goes in whole.
    std::string line = std::to_string(found.modelType) + "|" +
                       std::to_string(found.cabinetMonitorType) + "|" + found.thisSerial + "|" +
                       found.otherSerial + "|" + found.firmware.substr(0, 4) + "|" + device + "|" +
                       scanDataBln(found) + "|" + std::to_string(found.devices.size()) + "|";
    for (const auto& d : found.devices) line += d.name + "|";
    return line + "\n";
}

std::optional<ScanDataLine> parseScanDataLine(std::string_view line) {
    const auto f = agent::splitFields(line);
    if (f.size() < 9) return std::nullopt;
    const auto type = agent::parseDecimal(f[0]), cabinet = agent::parseDecimal(f[1]),
               count = agent::parseDecimal(f[7]);
    // A negative count must stop here: for -1 the unsigned sum below would wrap round to 7 and
    // pass.
    if (!type || !cabinet || !count || *count < 0) return std::nullopt;
    // Device names start at index 8, so a count of 2 needs ten fields; further ones are ignored.
    if (f.size() < 8 + static_cast<std::size_t>(*count)) return std::nullopt;
    ScanDataLine l;
    l.type = *type;
    l.cabinet = *cabinet;
    l.thisSerial = f[2];
    l.otherSerial = f[3];
    l.firmware = f[4];
    l.device = f[5];
    l.bln = f[6];
    for (int i = 0; i < *count; ++i) {
        const std::string_view d = f[8 + static_cast<std::size_t>(i)];
        // One empty name refuses the whole line.
        if (d.empty()) return std::nullopt;
        l.devices.emplace_back(d);
    }
    return l;
}

}  // namespace agenttools
