/*
 * Keeps three line-based text files: the hardware ids of devices that running processes have
 * entered, the package recorded for each hardware id, and a log of installation calls. An
 * installation takes the named mutex, checks its arguments, has the package parsed and searched
 * for the id, rewrites the driver record and then adds to the log, so a package refused under the
 * lock is logged but changes no record. An update reads a whole file, edits its lines in memory
 * and writes the whole file back, which is why writers hold the mutex from read to write. The
 * plain queries take no lock.
 */
#include "platform/setup/device_setup.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <sstream>
#include <string_view>

#include "platform/base/ascii_text.h"
#include "platform/base/named_mutex.h"
#include "platform/base/paths.h"
#include "platform/base/number_text.h"

namespace platform::setup {

namespace {

// Adding ids, removing ids and installing must all use this one name; a writer under another name
// could overwrite lines written between its own read and write.
constexpr const char* kMutex = "kx device setup";

std::string hardwareMapPath() { return joinPath(rootFolder("devices"), "hardware.map"); }
std::string driversPath() { return joinPath(rootFolder("setup"), "drivers.map"); }
std::string callsPath() { return joinPath(rootFolder("setup"), "calls.log"); }

// A file that cannot be read gives an empty list, so a record not yet created needs no special
// case. Empty lines are dropped.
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
// Splits at the last blank: "NET1 412" gives id "NET1" and pid 412. A pid that does not parse
// becomes 0 and is dropped; the test for pid > 0 also matters because kill() takes 0 and negative
// numbers as process groups. Signal 0 delivers nothing and only probes for the process, and EPERM
// means that it exists under another user.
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
// Callers pass a list that came from hardwareMap, so a rewrite also clears out the lines of ended
// processes.
bool writeHardwareMap(const std::vector<MapEntry>& entries) {
    std::vector<std::string> ls;
    for (const auto& e : entries) ls.push_back(e.id + " " + std::to_string(e.pid));
    return writeFileAtomic(hardwareMapPath(), joined(ls));
}

// A hardware id is one word of printable characters.
bool validId(const std::string& id) {
    // Keeps out tabs and line ends, which separate fields and records in the files. Bytes from
    // 0x80 up fail as well: as signed char they are negative and fail the first test, as unsigned
    // char they fail the second.
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// One per thread, so a caller reads the reason for its own installation even when another thread
// installs in between.
thread_local std::string t_packageRefusal;

// Carriage returns count as blanks, so a package with CRLF line ends reads like one with LF.
std::string trimmed(std::string_view t) {
    const auto b = t.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = t.find_last_not_of(" \t\r");
    return std::string(t.substr(b, e - b + 1));
}

// A line without its comment: ";" outside double quotes begins one.
std::string withoutComment(std::string_view line) {
    // Each quote flips the state: "a;b" = x ; note keeps everything before the second semicolon.
    // After an unclosed quote the rest of the line is kept.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ';' && !quoted) return trimmed(line.substr(0, i));
    }
    return trimmed(line);
}

// The comma-separated fields of a value, each trimmed and unquoted.
std::vector<std::string> fields(std::string_view value) {
    std::vector<std::string> r;
    std::size_t at = 0;
    // The last field ends with the value instead of a comma, so at least one field comes back: an
    // empty value gives one empty field, and "a," gives "a" and an empty one.
    for (;;) {
        const auto comma = value.find(',', at);
        std::string f = trimmed(value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
        r.push_back(f);
        if (comma == std::string_view::npos) return r;
        at = comma + 1;
    }
}

// The key is stored in lower case and the value as written; the number counts from 1 and serves
// the refusal text.
struct PackageLine {
    std::size_t number;
    std::string key, value;  // key empty: a line without "="
};

// Reads the package as the library does the least it must: 0 when it declares the id, else
// the error, with the reason in t_packageRefusal.
std::uint32_t checkPackage(const std::string& package, const std::string& text, const std::string& hardwareId) {
    auto refuse = [&](std::uint32_t error, std::size_t line, const std::string& why) {
        t_packageRefusal = package + (line ? " line " + std::to_string(line) : std::string()) + ": " + why;
        return error;
    };
    std::map<std::string, std::vector<PackageLine>> sections;  // by lower-case name
    std::vector<PackageLine>* current = nullptr;
    std::size_t number = 0;
    std::size_t start = 0;
    // With "a\n" the second pass starts at 2, equal to the size, and reads an empty last line;
    // start then becomes 3 and the loop ends. An empty file likewise gives one empty line.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view raw(text.data() + start, end - start);
        start = end + 1;
        ++number;
        // Looks at the raw line, so a control byte inside a comment refuses the package too. Plain
        // English text in UTF-16 fails here on its zero bytes. The unsigned type lets bytes from
        // 0x80 up pass.
        for (unsigned char c : raw)
            if (c < 0x20 && c != '\t' && c != '\r') {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", c);
                return refuse(kErrorGeneralSyntax, number, std::string("byte ") + hex + ": not a text file");
            }
        const std::string line = withoutComment(raw);
        if (line.empty()) continue;
        if (line.front() == '[') {
            // The length test also refuses "[]", which is closed but has no name.
            if (line.back() != ']' || line.size() < 3) return refuse(kErrorBadSectionNameLine, number, "a section name without its \"]\"");
            // A section name that comes again finds the lines gathered before, so its parts count
            // as one section.
            current = &sections[asciiLowered(trimmed(std::string_view(line).substr(1, line.size() - 2)))];
            continue;
        }
        if (!current) return refuse(kErrorExpectedSectionName, number, "text before the first section");
        // Only the first "=" divides the line; later ones stay in the value.
        const auto eq = line.find('=');
        if (eq == std::string::npos) current->push_back({number, {}, line});
        else current->push_back({number, asciiLowered(trimmed(std::string_view(line).substr(0, eq))), trimmed(std::string_view(line).substr(eq + 1))});
    }
    const auto version = sections.find("version");
    // Keys were lowered while reading, so this plain comparison finds "Signature" in any letter
    // case.
    const bool signed_ = version != sections.end() &&
                         std::any_of(version->second.begin(), version->second.end(),
                                     [](const PackageLine& l) { return l.key == "signature" && !l.value.empty(); });
    if (!signed_) return refuse(kErrorWrongInfStyle, 0, "no [Version] section with a Signature: not a driver package");
    const auto manufacturer = sections.find("manufacturer");
    if (manufacturer == sections.end()) return refuse(kErrorSectionNotFound, 0, "no [Manufacturer] section");
    // The first match ends the whole check, so a missing models section refuses the package only
    // if no earlier maker line led to the id.
    for (const PackageLine& maker : manufacturer->second) {
        // "Maker = Models, NTx86" leads to the sections "models" and "models.ntx86". One of them
        // is enough; the maker line is refused only when none exists. A line with no models name
        // is skipped.
        const std::vector<std::string> models = fields(maker.value);
        if (models.empty() || models[0].empty()) continue;
        // The models section and its decorated forms ("Models.NTx86").
        std::vector<std::string> names{asciiLowered(models[0])};
        for (std::size_t i = 1; i < models.size(); ++i) names.push_back(asciiLowered(models[0] + "." + models[i]));
        bool found = false;
        for (const std::string& name : names) {
            const auto section = sections.find(name);
            if (section == sections.end()) continue;
            found = true;
            for (const PackageLine& model : section->second) {
                const std::vector<std::string> ids = fields(model.value);
                // Field 0 is the install section, so the ids begin at 1, and a compatible id
                // matches as well as the hardware id.
                for (std::size_t i = 1; i < ids.size(); ++i)
                    if (iequals(ids[i], hardwareId)) return 0;
            }
        }
        if (!found) return refuse(kErrorSectionNotFound, maker.number, "the models section [" + models[0] + "] is missing");
    }
    return refuse(kErrorNoCompatibleDrivers, 0, "no models section declares " + hardwareId);
}

}  // namespace

std::string setupErrorText(std::uint32_t error) {
    switch (error) {
    case kErrorNoSuchDevice: return "No device with the hardware id is present.";
    case kErrorExpectedSectionName: return "The driver package has text before its first section.";
    case kErrorBadSectionNameLine: return "The driver package has a section name line that is not closed.";
    case kErrorGeneralSyntax: return "The driver package is not a text file of sections.";
    case kErrorWrongInfStyle: return "The file is not a driver package.";
    case kErrorSectionNotFound: return "A section the driver package needs is missing.";
    case kErrorNoCompatibleDrivers: return "The driver package does not declare the hardware id.";
    default: return {};
    }
}

std::string lastPackageRefusal() { return t_packageRefusal; }

// Ids that fail validId are skipped without changing the result. An id added twice gets two
// entries, and removeHardwareIds takes away one for each time it is named.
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

// Matches the exact spelling and this process's pid, so the same id entered by another process
// stays present.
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

// Takes no lock, so the installation can call it while holding the mutex.
bool hardwareIdPresent(const std::string& id) {
    for (const auto& e : hardwareMap())
        if (iequals(e.id, id)) return true;
    return false;
}

// Once the lock is held, each step runs only while the result is still 0, so the first failed
// check decides the error: flags of 2 give kErrorInvalidFlags even when the device is absent too.
// The log line is written on success and failure alike.
std::uint32_t updateDriverForPlugAndPlayDevices(const void* /*parent*/, const std::string& hardwareId,
                                                const std::string& package, unsigned flags, bool* rebootRequired) {
    if (rebootRequired) *rebootRequired = false;
    // Cleared before the lock is tried, so a call that fails there does not show the reason of an
    // earlier one.
    t_packageRefusal.clear();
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
        // A refused package leaves the system as it was.
        std::string text;
        // Keeps the reason given below from being left over from an earlier failed call.
        errno = 0;
        if (!readFile(nativePath(package), text)) {
            result = kErrorFileNotFound;
            // A folder or an unreadable file in the package's place is not a missing one.
            t_packageRefusal = nativePath(package) + ": " +
                               (std::filesystem::is_directory(nativePath(package)) ? std::string("a folder, not a file")
                                                                                 : std::strerror(errno));
        } else {
            result = checkPackage(package, text, hardwareId);
        }
    }
    if (result == 0) {
        std::vector<std::string> kept;
        // Compares the text before the first tab, without regard to letter case, and drops the
        // id's old line, so the line added afterwards is its only one.
        for (const auto& l : lines(driversPath()))
            if (!iequals(l.substr(0, l.find('\t')), hardwareId)) kept.push_back(l);
        kept.push_back(hardwareId + "\t" + package);
        if (!writeFileAtomic(driversPath(), joined(kept))) result = kErrorWriteFault;
    }
    char tail[48];
    // Flags 1 and kErrorNoSuchDevice give "\t1\tE000020B". The longest tail is two tabs, ten
    // digits, eight digits and the closing zero, 21 bytes.
    std::snprintf(tail, sizeof tail, "\t%u\t%X", flags, result);
    auto calls = lines(callsPath());
    // A package name refused for its line end is still logged, so line ends become blanks here to
    // keep the name on one line.
    std::string safe = package;
    std::replace_if(safe.begin(), safe.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    calls.push_back(hardwareId + "\t" + safe + tail);
    // An earlier error is kept. After a successful installation a failed log write is reported,
    // although the driver record is already in place.
    if (!writeFileAtomic(callsPath(), joined(calls)) && result == 0) result = kErrorWriteFault;
    m.unlock();
    return result;
}

// Splits at the first tab; validId lets no tab into an id, so further tabs belong to the package
// path.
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
