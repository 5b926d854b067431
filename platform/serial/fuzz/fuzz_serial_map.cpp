// The serial device map reader on any map file.
#include <map>
#include <string>

#include "platform/base/ascii_text.h"
#include "platform/serial/serial_map.h"
#include "platform/fuzzing/fuzz_target.h"

namespace {

bool isComName(const std::string& n) {
    if (n.size() < 4 || n.compare(0, 3, "COM") != 0 || n.size() > 7) return false;
    for (std::size_t i = 3; i < n.size(); ++i)
        if (n[i] < '0' || n[i] > '9') return false;
    return n != "COM0" && n[3] != '0';
}

std::string check(kxfuzz::Input input) {
    static const std::string mapPath = platform::serialDeviceMapPath();
    if (!kxfuzz::putInputFile(mapPath, input)) return "cannot write the map";
    // The first entry of a name is the one that counts.
    std::map<std::string, std::string> first;
    for (const auto& [name, path] : platform::serialDeviceMap()) {
        if (!isComName(name)) return "an entry named \"" + name + "\"";
        if (path.empty() || path.find('\n') != std::string::npos ||
            platform::isAsciiSpace(path.front()) || platform::isAsciiSpace(path.back()))
            return "the path of " + name + " is not trimmed";
        first.emplace(name, path);
    }
    // Each name looked up once: every look-up reads the whole map again.
    for (const auto& [name, path] : first)
        if (platform::serialDevicePath(name) != path) return name + " leads elsewhere";
    return {};
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"serial_device_map", check};
