// scandata.tvl: one line per subsystem the bus scan found, in the scan's order:
//
//   type|cabinet|this|other|firmware|device|BLN|count|device1|device2|...|
//
// "device" is the command LUN when the subsystem has one, else its first access device;
// "BLN" is the command LUN, or "disabled" (model types 8 and above) or "none" without one.
// No header, no terminator: an empty file means nothing was found.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/scan/pelmore.h"

namespace agenttools {

constexpr const char* kScanDataFile = "scandata.tvl";

// The BLN field of a subsystem: its command LUN, or the word for none.
std::string scanDataBln(const agent::SubsystemRecord& found);

// One line of the file, with its line feed.
std::string formatScanDataLine(const agent::SubsystemRecord& found);

// One line as the configuration wizard reads it back.
struct ScanDataLine {
    int type = 0;
    int cabinet = 0;
    std::string thisSerial, otherSerial, firmware, device, bln;
    std::vector<std::string> devices;
};
// A line without its line end; nullopt when a field is missing or a number malformed.
std::optional<ScanDataLine> parseScanDataLine(std::string_view line);

}  // namespace agenttools
