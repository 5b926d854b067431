// The SCSI device map reader on any map file: the ports and unit names every program of
// the platform root finds through it.
#include <cstdlib>
#include <set>
#include <string>

#include "platform/base/ascii_text.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/fuzzing/fuzz_target.h"

namespace {

// With "off", scsiGenericEnabled answers false, so the machine's own sg units add no ports and the
// outcome depends on the map alone.
void setUp() { setenv("KX_SCSI_SG", "off", 1); }

bool validUnitPart(int v) { return v >= 0 && v <= 255; }

// Returns what was violated, or an empty string when every listed port and name held up.
std::string check(kxfuzz::Input input) {
    static const std::string mapPath = platform::scsiDeviceMapPath();
    if (!kxfuzz::putInputFile(mapPath, input)) return "cannot write the map";
    std::set<int> ports;
    for (int p : platform::scsiPortNumbers()) {
        if (p < 0) return "a negative port number";
        ports.insert(p);
    }
    for (const std::string& name : platform::scsiDeviceNames()) {
        if (name.empty()) return "an empty device name";
        for (char c : name)
            if (platform::isAsciiSpace(c)) return "a device name with a blank";
        // These are the port entries that scsiDeviceNames puts in front; they have no unit. A map
        // name cannot begin this way, since validName refuses it.
        if (name.rfind("Scsi", 0) == 0) continue;
        auto address = platform::lookupScsiName(name);
        if (!address) return "a listed name \"" + name + "\" is not found";
        if (address->port < 0 || !validUnitPart(address->path) ||
            !validUnitPart(address->target) || !validUnitPart(address->lun))
            return "\"" + name + "\" names an address out of range";
        auto target = platform::resolveScsiName(name);
        // A negative port would mean the name was taken for a device path, and a missing unit that
        // it was taken for a port.
        if (!target || target->port < 0 || !target->unit) return "\"" + name + "\" resolves to no unit";
    }
    return {};
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"scsi_device_map", check, setUp};
