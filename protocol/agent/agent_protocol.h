// The agent's TCP protocol as both ends know it: the request codes of "code|subsystem|argument"
// requests, the longest request the agent reads, and the marker that ends every reply. The
// agent, the window programs and the launcher take them from here.
#pragma once
#include <string_view>

namespace kxproto {

// Every reply ends with the marker and a line feed.
inline constexpr std::string_view kEndMarker = "<EoM>";
inline constexpr std::string_view kEndMarkerLine = "<EoM>\n";

// The agent reads each request with one receive of this size.
inline constexpr int kRequestMax = 1024;

enum RequestCodes : int {
    kBanner = 7,
    kVersion = 100,
    kHostIdentity = 101,
    kListSubsystems = 102,
    kStatusWord = 103,
    kFanText = 104,
    kPowerText = 105,
    kTemperatureText = 106,
    kDeviceList = 110,
    kCliCommand = 200,
    kObtainLock = 201,
    kReleaseLock = 202,
    kCodeLoadIdentity = 210,
    kCodeLoad = 211,
    kCodeLoadLocked = 212,
    kForcePoll = 250,
};

// Codes that name a subsystem in their second field.
constexpr bool NamesSubsystem(int code) {
    return (code >= kStatusWord && code <= kDeviceList) || (code >= kCliCommand && code <= 299);
}

}  // namespace kxproto
