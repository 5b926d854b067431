#include "platform/setup/device_setup.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <sstream>

#include "platform/base/ascii_text.h"
#include "platform/base/named_mutex.h"
#include "platform/base/paths.h"
#include "platform/base/number_text.h"

namespace platform::setup {

namespace {

constexpr const char* kMutex = "kx device setup";

std::string hardwareMapPath() { return joinPath(rootFolder("devices"), "hardware.map"); }
std::string driversPath() { return joinPath(rootFolder("setup"), "drivers.map"); }
std::string callsPath() { return joinPath(rootFolder("setup"), "calls.log"); }

std::vector<std::string> lines(const std::string& path) {
    std::string text;
    std::vector<std::string> r;
    if (!readFile(path, text)) return r;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) r.push_back(l);
    return r;
}
std::string joined(const std::vector<std::string>& ls) {
    std::string t;
    for (const auto& l : ls) t += l + "\n";
    return t;
}

struct MapEntry {
    std::string id;
    long pid = 0;
};
std::vector<MapEntry> hardwareMap() {
    std::vector<MapEntry> r;
    for (const auto& l : lines(hardwareMapPath())) {
        const auto space = l.rfind(' ');
        if (space == std::string::npos) continue;
        MapEntry e{l.substr(0, space), parseNumber<long>(std::string_view(l).substr(space + 1)).value_or(0)};
        if (e.pid > 0 && (kill(static_cast<pid_t>(e.pid), 0) == 0 || errno == EPERM)) r.push_back(e);
    }
    return r;
}
bool writeHardwareMap(const std::vector<MapEntry>& entries) {
    std::vector<std::string> ls;
    for (const auto& e : entries) ls.push_back(e.id + " " + std::to_string(e.pid));
    return writeFileAtomic(hardwareMapPath(), joined(ls));
}

// A hardware id is one word of printable characters.
bool validId(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

bool addHardwareIds(const std::vector<std::string>& ids) {
    NamedSystemMutex m(kMutex);
    if (!m.lock()) return false;
    auto entries = hardwareMap();
    for (const auto& id : ids)
        if (validId(id)) entries.push_back({id, static_cast<long>(getpid())});
    const bool ok = writeHardwareMap(entries);
    m.unlock();
    return ok;
}

void removeHardwareIds(const std::vector<std::string>& ids) {
    NamedSystemMutex m(kMutex);
    if (!m.lock()) return;
    auto entries = hardwareMap();
    for (const auto& id : ids) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const MapEntry& e) { return e.id == id && e.pid == static_cast<long>(getpid()); });
        if (it != entries.end()) entries.erase(it);
    }
    writeHardwareMap(entries);
    m.unlock();
}

bool hardwareIdPresent(const std::string& id) {
    for (const auto& e : hardwareMap())
        if (iequals(e.id, id)) return true;
    return false;
}

std::uint32_t updateDriverForPlugAndPlayDevices(const void* /*parent*/, const std::string& hardwareId,
                                                const std::string& package, unsigned flags, bool* rebootRequired) {
    if (rebootRequired) *rebootRequired = false;
    NamedSystemMutex m(kMutex);
    // Without the lock another installation could interleave its record with this one.
    if (!m.lock()) return kErrorLockViolation;
    std::uint32_t result = 0;
    if (flags & ~kInstallFlagForce) result = kErrorInvalidFlags;
    else if (!validId(hardwareId) || !hardwareIdPresent(hardwareId)) result = kErrorNoSuchDevice;
    // A line end would split the record of the package into two.
    else if (package.find_first_of("\r\n") != std::string::npos) result = kErrorInvalidParameter;
    else if (!fileExists(nativePath(package))) result = kErrorFileNotFound;
    if (result == 0) {
        std::vector<std::string> kept;
        for (const auto& l : lines(driversPath()))
            if (!iequals(l.substr(0, l.find('\t')), hardwareId)) kept.push_back(l);
        kept.push_back(hardwareId + "\t" + package);
        if (!writeFileAtomic(driversPath(), joined(kept))) result = kErrorWriteFault;
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, "\t%u\t%X", flags, result);
    auto calls = lines(callsPath());
    std::string safe = package;
    std::replace_if(safe.begin(), safe.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    calls.push_back(hardwareId + "\t" + safe + tail);
    if (!writeFileAtomic(callsPath(), joined(calls)) && result == 0) result = kErrorWriteFault;
    m.unlock();
    return result;
}

std::vector<InstalledDriver> installedDrivers() {
    std::vector<InstalledDriver> r;
    for (const auto& l : lines(driversPath())) {
        const auto tab = l.find('\t');
        if (tab != std::string::npos) r.push_back({l.substr(0, tab), l.substr(tab + 1)});
    }
    return r;
}

std::vector<std::string> setupCalls() { return lines(callsPath()); }

}  // namespace platform::setup
