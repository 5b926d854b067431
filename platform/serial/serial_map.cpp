/*
 * Resolves port names to device paths through a text file and edits that file. Each look-up parses
 * the file anew, so an entry made by another process counts at the next call. Changes hold a named
 * system mutex from the reading to the rewriting of the whole file, so that no process overwrites
 * another's entry; look-ups take no lock. Names pass through normalSerialPortName() on both sides
 * before they are compared.
 */
#include "platform/serial/serial_map.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/base/named_mutex.h"
#include "platform/base/paths.h"
#include "platform/base/ascii_text.h"

namespace platform {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Serialises read-modify-write of the map between processes.
constexpr const char* kMapMutex = "kx serial device map";

// n of "COMn", or 0.
int comNumber(const std::string& name) {
    // Accepts 1 to 9999: "COM12" gives 1, then 12, while "COM0" and "COM10000" give 0 and so count
    // as no port name. Leaving the loop above 9999 also keeps a long row of digits from
    // overflowing n.
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        n = n * 10 + (name[i] - '0');
        if (n > 9999) return 0;
    }
    return n;
}

Entries readEntries() {
    Entries out;
    std::string text;
    if (!readFile(serialDeviceMapPath(), text)) return out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // The last line may lack its newline; pos then moves past the end of the text and the loop
        // stops.
        if (nl == std::string::npos) nl = text.size();
        std::string line(trim(std::string_view(text).substr(pos, nl - pos)));
        pos = nl + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // A hand-written "com03 = /dev/ttyS5" is read as COM3 with the path /dev/ttyS5. Only the
        // first "=" separates, so a path may contain more of them.
        std::string name = normalSerialPortName(line.substr(0, eq));
        std::string path(trim(std::string_view(line).substr(eq + 1)));
        if (comNumber(name) == 0 || path.empty()) continue;
        out.emplace_back(std::move(name), std::move(path));
    }
    return out;
}

// Writes the heading and the given entries only: other comments and lines that readEntries()
// skipped do not survive a change.
bool writeEntries(const Entries& entries) {
    std::string text = "# Serial device map: port name = device path\n";
    for (const auto& [name, path] : entries) text += name + "=" + path + "\n";
    return writeFileAtomic(serialDeviceMapPath(), text);
}

void dropVanished(Entries& entries) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const auto& e) { return !fileExists(e.second); }),
                  entries.end());
}

// A line break in a path would split its entry in two at the next reading.
bool validPath(std::string_view p) {
    return !p.empty() && p.front() == '/' && p.find('\n') == std::string_view::npos &&
           p.find('\r') == std::string_view::npos;
}

}  // namespace

std::string serialDeviceMapPath() { return joinPath(rootFolder("devices"), "serial.map"); }

std::string normalSerialPortName(std::string_view portName) {
    std::string n(trim(portName));
    if (n.size() >= 4 && n.compare(0, 4, "\\\\.\\") == 0) n.erase(0, 4);
    n = asciiUppered(n);
    // "COM02" is COM2: one entry per port, whichever way a person wrote its number.
    if (int number = comNumber(n); number != 0) n = "COM" + std::to_string(number);
    return n;
}

std::optional<std::string> serialDevicePath(std::string_view portName) {
    std::string t(trim(portName));
    if (!t.empty() && t.front() == '/') return t;
    std::string name = normalSerialPortName(portName);
    int n = comNumber(name);
    if (n == 0) return std::nullopt;
    // The first entry of a name wins if the file holds several.
    for (const auto& [mapped, path] : readEntries())
        if (mapped == name) return path;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::vector<std::pair<std::string, std::string>> serialDeviceMap() { return readEntries(); }

namespace {
// Enters the device under the name, in place of any entry of the name, when `mayTake` lets it
// take the device that holds the name now (none when no device that still exists does).
SerialClaim enterSerialDevice(std::string_view portName, std::string_view devicePath, bool mayTake) {
    SerialClaim claim;
    std::string name = normalSerialPortName(portName);
    if (comNumber(name) == 0 || !validPath(devicePath)) return claim;
    NamedSystemMutex m(kMapMutex);
    if (!m.lock()) return claim;
    Entries entries = readEntries();
    dropVanished(entries);
    // A device may claim the name it already holds, because an entry with its own path does not
    // count as a holder.
    for (const auto& [mapped, path] : entries)
        if (!mayTake && mapped == name && path != devicePath) claim.heldBy = path;
    if (claim.heldBy.empty()) {
        // Removes every entry of the name, duplicates included, so that exactly one is left after
        // the new one is added.
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; }),
                      entries.end());
        entries.emplace_back(name, std::string(devicePath));
        claim.ok = writeEntries(entries);
    }
    m.unlock();
    return claim;
}
}  // namespace

bool registerSerialDevice(std::string_view portName, std::string_view devicePath) {
    return enterSerialDevice(portName, devicePath, true).ok;
}

SerialClaim claimSerialDevice(std::string_view portName, std::string_view devicePath) {
    return enterSerialDevice(portName, devicePath, false);
}

std::string registerSerialDeviceAnyName(std::string_view devicePath, int firstNumber) {
    if (!validPath(devicePath)) return {};
    NamedSystemMutex m(kMapMutex);
    if (!m.lock()) return {};
    Entries entries = readEntries();
    // Entries of vanished devices go first, which frees their numbers for the search below.
    dropVanished(entries);
    std::set<int> used;
    for (const auto& e : entries) used.insert(comNumber(e.first));
    // With COM1, COM2 and COM4 in use and firstNumber 2, the search passes 2 and stops at 3. The
    // mutex is held until the entry is written, so two processes cannot pick the same number.
    int n = std::max(firstNumber, 1);
    while (used.count(n)) ++n;
    std::string name = "COM" + std::to_string(n);
    entries.emplace_back(name, std::string(devicePath));
    bool ok = writeEntries(entries);
    m.unlock();
    return ok ? name : std::string();
}

bool unregisterSerialDevice(std::string_view portName) {
    std::string name = normalSerialPortName(portName);
    NamedSystemMutex m(kMapMutex);
    if (!m.lock()) return false;
    Entries entries = readEntries();
    auto before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return e.first == name; }),
                  entries.end());
    // The file is rewritten only when an entry was removed; an unknown name succeeds without a
    // write.
    bool ok = entries.size() == before || writeEntries(entries);
    m.unlock();
    return ok;
}

}  // namespace platform
