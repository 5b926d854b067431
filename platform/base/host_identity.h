// Who this host is, in the platform's terms: the computer name, the processor type number,
// the system's name and version record, and the local time zone.
#pragma once
#include <optional>
#include <string>

namespace platform {

struct HostIdentity {
    std::string computerName;
    int processorType = 0;
    std::string systemName;
    int majorVersion = 0;
    int minorVersion = 0;
    std::string dottedVersion() const;
};
HostIdentity currentHostIdentity();

// The version record: the NT platform, major, minor and build from the kernel release
// ("6.1.12-..." is 6, 1, 12) and an empty service-pack text.
constexpr int kPlatformNt = 2;
struct VersionRecord {
    int platformId = kPlatformNt;
    int major = 0;
    int minor = 0;
    int build = 0;
    std::string servicePack;
};
// None (and the last system error set) when the system cannot tell.
std::optional<VersionRecord> versionRecord();

// The computer name, at most `limit` characters; none (and the last system error set) when
// the system cannot tell or the name is longer.
std::optional<std::string> computerName(std::size_t limit = 256);

// The local time zone's offset in minutes west of UTC (300 for UTC-5, -60 for UTC+1).
int timeZoneMinutesWest();

}  // namespace platform
