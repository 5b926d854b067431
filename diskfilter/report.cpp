// The driver's records as text, for the kernel host and for people.
#include <cstdio>
#include <set>
#include <sstream>

#include "diskfilter/kxxdisk.h"

namespace kxxdisk {

namespace {

// Keeps the low 8 bits of each 16-bit unit up to the terminating zero, so 0x0041 becomes 'A' and
// text outside that range loses its high byte. The pointer must not be null; callers test for a
// missing Subsystem first.
std::string narrow(const char16_t* s) {
    std::string r;
    for (; *s; ++s) r += static_cast<char>(*s);
    return r;
}

// Turns a path bit mask into a list of slot numbers: 0x05 has bits 0 and 2 set and gives "{0,2}",
// while 0 gives "{}".
std::string mask(std::uint8_t m) {
    std::string r;
    for (int i = 0; i < kMaxPaths; ++i)
        if (m & (1u << i)) r += (r.empty() ? "" : ",") + std::to_string(i);
    return "{" + r + "}";
}

}  // namespace

std::string describeRecords() {
    std::ostringstream out;
    DriverState& g = driverState();
    // The set spans the ports, so a LUN reached from two ports is also detailed once.
    std::set<const LUN_INFO*> shown;
    for (PORT_INFO* p = g.Ports; p; p = p->Next) {
        out << "Kxxdisk port " << p->PortNumber << "\n";
        for (int path = 0; path < kPathIds; ++path)
            for (int target = 0; target < kTargetIds; ++target)
                for (int l = 0; l < kLunIds; ++l) {
                    const LUN_INFO* lun = p->LunTable[lunTableIndex(path, target, l)];
                    if (!lun) continue;
                    char line[200];
                    std::snprintf(line, sizeof line, "  %d:%d:%d -> LUN %s%s\n", path, target, l,
                                  narrow(lun->LunIdentityText.data()).c_str(), lun->State ? " (free)" : "");
                    out << line;
                    // One LUN_INFO can sit at several table addresses. Each address gets its own
                    // arrow line, but the details follow just the first.
                    if (!shown.insert(lun).second) continue;
                    std::snprintf(line, sizeof line,
                                  "    subsystem %s primary %d:%d:%d:%d current %d A%s B%s C%s D%s E%s F%s\n",
                                  lun->Subsystem ? narrow(lun->Subsystem->IdentityText.data()).c_str() : "-",
                                  lun->PrimaryPort, lun->PrimaryPath, lun->PrimaryTarget, lun->PrimaryLun,
                                  lun->CurrentPath, mask(lun->A).c_str(), mask(lun->B).c_str(), mask(lun->C).c_str(),
                                  mask(lun->D).c_str(), mask(lun->E).c_str(), mask(lun->F).c_str());
                    out << line;
                    for (int s = 0; s < kMaxPaths; ++s) {
                        const PATH_INFO& slot = lun->Paths[static_cast<std::size_t>(s)];
                        if (slot.empty()) continue;
                        // The precision in %.10s stops the read after ten characters, so the
                        // serial number needs no terminating zero. The path word prints as stored:
                        // path 1, target 5 reads 0x00010500.
                        std::snprintf(line, sizeof line, "    slot %d path 0x%08X controller %.10s%s\n", s,
                                      slot.PhysicalPath, slot.SerialNumber.data(), slot.retired() ? " (removed)" : "");
                        out << line;
                    }
                }
    }
    return out.str();
}

}  // namespace kxxdisk
