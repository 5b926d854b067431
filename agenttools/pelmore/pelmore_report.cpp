/*
 * Lays out one scan record as labelled text lines, taking the BLN wording from the scan data code
 * so that report and data file agree.
 */
#include "agenttools/pelmore/pelmore_report.h"

#include "agent/scan/model_table.h"
#include "agenttools/scandata/scan_data.h"

namespace agenttools {

namespace {

const char* cabinetName(int type) {
    switch (type) {
        case 1: return "Classic";
        case 2: return "Smart";
        default: return "None";
    }
}

}  // namespace

// The command LUN has its own line, so the device list skips the entry of that name; without one,
// bln is only a word such as "none".
std::string formatPelmoreReport(const agent::SubsystemRecord& found) {
    const std::string bln = scanDataBln(found);
    std::string r;
    r += "Controller type : " + std::string(agent::ModelTypeName(found.modelType)) + "\n";
    r += "VQMU type        : " + std::string(cabinetName(found.cabinetMonitorType)) + "\n";
    r += "F/W Version     : " + found.firmware + "\n";
    r += "This serial no. : " + found.thisSerial + "\n";
    r += "Other serial no.: " + found.otherSerial + "\n";
    r += "BLN             : " + bln + "\n";
    r += "Devices         : ";
    // Every name is followed by a blank, physical drives too, so that names never run
    // together.
    for (const auto& d : found.devices)
        if (d.name != bln) r += d.name + " ";
    // The first line feed ends the device line, the second leaves the empty line.
    return r + "\n\n";
}

}  // namespace agenttools
