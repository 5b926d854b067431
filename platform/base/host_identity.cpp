/*
 * Puts the kernel's uname record and the local time zone into the platform's terms, read afresh on
 * each call. When uname fails, currentHostIdentity answers with its defaults, while versionRecord
 * and computerName return nothing and set the last system error.
 */
#include "platform/base/host_identity.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/base/system_error.h"
#include "platform/base/system_text.h"

namespace platform {

std::string HostIdentity::dottedVersion() const {
    return std::to_string(majorVersion) + "." + std::to_string(minorVersion);
}

HostIdentity currentHostIdentity() {
    HostIdentity h;
    utsname u{};
    if (uname(&u) != 0) return h;
    h.computerName = std::string(u.nodename).substr(0, 127);
    h.systemName = u.sysname;
    // A release that does not parse leaves the remaining numbers at 0.
    std::sscanf(u.release, "%d.%d", &h.majorVersion, &h.minorVersion);
    // "i486" gives 4 * 100 + 86 = 486, "i586" and "i686" both give 586, and a machine not matched
    // below keeps 0.
    std::string m = u.machine;
    // Processor type numbers as the platform counts them.
    if (m == "x86_64")
        h.processorType = 8664;
    else if (m.size() == 4 && m[0] == 'i' && m.substr(2) == "86")
        h.processorType = m[1] >= '5' ? 586 : (m[1] - '0') * 100 + 86;
    else if (m == "aarch64")
        h.processorType = 12;
    return h;
}

std::optional<VersionRecord> versionRecord() {
    utsname u{};
    if (uname(&u) != 0) {
        setLastSystemError(systemErrorFromErrno(errno));
        return std::nullopt;
    }
    VersionRecord v;
    std::sscanf(u.release, "%d.%d.%d", &v.major, &v.minor, &v.build);
    return v;
}

std::optional<std::string> computerName(std::size_t limit) {
    utsname u{};
    if (uname(&u) != 0) {
        setLastSystemError(systemErrorFromErrno(errno));
        return std::nullopt;
    }
    std::string name = u.nodename;
    if (name.size() > limit) {
        setLastSystemError(111);  // the buffer is too small
        return std::nullopt;
    }
    return name;
}

int timeZoneMinutesWest() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff counts seconds east of UTC, daylight saving included, hence the minus sign: 19800
    // (UTC+5:30) becomes -330.
    return static_cast<int>(-local.tm_gmtoff / 60);
}

}  // namespace platform
