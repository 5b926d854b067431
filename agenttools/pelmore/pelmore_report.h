// The console report of pelmore: one block per subsystem the scan found.
#pragma once
#include <string>

#include "agent/scan/pelmore.h"

namespace agenttools {

// Type, cabinet monitor, firmware, serials, BLN and the other access devices, each name
// followed by a blank, then an empty line.
std::string formatPelmoreReport(const agent::SubsystemRecord& found);

}  // namespace agenttools
