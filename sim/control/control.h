// Run-time control of an emulated controller pair: what a person at the emulator, or a
// test driving kxsim as a process, does to the hardware while it runs. One command a line:
//
//   fail DISKpttll | restore DISKpttll      a disk fails, or is good again
//   gone N | return N                       controller N's command LUN leaves the bus, or returns
//   battery N good|low|failed               controller N's cache battery charge
//   stop N | start N | restart N            shut controller N down, start it again, restart it
//   refuse N WORD | accept N                controller N answers commands beginning with WORD
//                                           with an error, or takes every command again
//   reserve N | unreserve N                 controller N's SCSI commands end in RESERVATION
//                                           CONFLICT (another host's reservation), or no more
//   help
//
// Each line, an empty one too, gets one reply line: "ok" (with what changed) or "error: " and
// the reason (an unknown command, a missing or extra argument, an unknown disk or controller).
#pragma once
#include <string>
#include <string_view>

#include "sim/controller/controller_pair.h"

namespace kxsim {

std::string runControlCommand(ControllerPair& pair, std::string_view line);

// The charge texts the controller shows for each battery word ("sho this" under "Battery:").
constexpr const char* kBatteryGoodText = "FULLY CHARGED";
constexpr const char* kBatteryLowText = "LESS THAN 50% CHARGED";
constexpr const char* kBatteryFailedText = "BATTERY BAD";

}  // namespace kxsim
