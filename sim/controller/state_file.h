// The emulator's state file: a text of "[kind]" headers, each starting one record, and
// "key = value" lines below it. Lines starting with "#" and blank lines are skipped; a key
// that is left out keeps its default. Lists are words separated by blanks; partitions and
// remote copy targets take one line each.
//
//   [subsystem]            name, redundancy, restart_delay_ms, next_lun_serial
//   [controller]           slot, then the controller's settings and faults
//   [device] [set] [unit] [connection] [remote_copy_set] [association]
#pragma once
#include <string>

#include "sim/controller/subsystem.h"

namespace kxsim {

std::string stateText(const Subsystem& s);
// Reads a state text into `out`; false with a message naming the line on bad input (and
// `out` untouched).
[[nodiscard]] bool parseStateText(const std::string& text, Subsystem& out, std::string* error);

[[nodiscard]] bool saveStateFile(const Subsystem& s, const std::string& path, std::string* error = nullptr);
[[nodiscard]] bool loadStateFile(const std::string& path, Subsystem& out, std::string* error = nullptr);

// Why the file at `path` can hold no state ("No such file or directory", "not a file", "the
// file is empty", a read error); empty when it can be read.
std::string stateFileProblem(const std::string& path);

}  // namespace kxsim
