// The show replies of the one-port KXM family and its built-in subsystem.
#include "sim/controller/render_kxm48.h"

#include <cstdio>
#include <string>

namespace kxsim {

namespace {
std::string crlf(const std::string& text) { return text + "\r\n"; }
}  // namespace

// The address line is how a window program tells a KXM48 from the older models.
std::string Kxm48Renderer::addressLine(const Controller& c) const {
    // The KXM37 is built with devicePort_ false and keeps the KXB37 family's address line.
    if (!devicePort_) return Kxb37Renderer::addressLine(c);
    return "        Device Port SCSI address " + std::to_string(c.scsiAddress);
}

// The section describes controller `side` alone, so the reply reads the same on either controller
// and `at` goes unused. hostPortLines has to end its own lines, because the allocation class line
// follows it directly.
std::string Kxm48Renderer::hostPortSections(const Subsystem& s, int at, int side) const {
    (void)at;
    const Controller& c = s.controllers[side];
    return crlf("Host port:") + hostPortLines(c, 0) +
           crlf("        Allocation class " + std::to_string(c.allocationClass));
}

std::string Kxm48Renderer::unitSizeLines(const Subsystem& s, const Unit& u) const {
    const long long blocks = s.unitBlocks(u);
    // A cylinder is 20 * 254 = 5080 blocks and the division drops the remainder: 8000000 blocks
    // give 1574 cylinders. A unit that is not running has no geometry to show, but its size is
    // still printed.
    const std::string geometry =
        u.run ? crlf("        Geometry (C/H/S): ( " + std::to_string(blocks / (20 * 254)) + " / 20 / 254 )")
              : crlf("        Geometry (C/H/S): NOT YET KNOWN");
    const std::string size = crlf("        Size:             " + std::to_string(blocks) + " blocks");
    return s.unitSizeBeforeGeometry ? size + geometry : geometry + size;
}

const FamilyRenderer& kxm48Renderer() {
    // The registry keeps this object's address, so it is a static that outlives every lookup.
    static const Kxm48Renderer renderer(true, 8);
    return renderer;
}

const FamilyRenderer& kxm37Renderer() {
    static const Kxm48Renderer renderer(false, 4);
    return renderer;
}

Subsystem defaultKxm48Subsystem(const std::string& model) {
    Subsystem s = defaultKxb37Subsystem();
    // Only "KXM37" picks the smaller model; every other name builds a KXM48.
    const bool kxm48 = upper(model) != "KXM37";
    s.name = kxm48 ? "KXM48SIM" : "KXM37SIM";
    const char* serials[2] = {"ZG80400031", "ZG80400038"};
    const int targets = kxm48 ? 8 : 4;
    for (int i = 0; i < 2; ++i) {
        Controller& c = s.controllers[i];
        c.model = kxm48 ? "KXM48" : "KXM37";
        c.serial = serials[i];
        c.firmware = kxm48 ? "V48Z-1" : "V37M-3";
        c.hardware = "B02";
        c.allocationClass = 1;
        c.commandLunTarget = 0;
        c.commandLunNumber = 0;
        HostPort& hp = c.ports[0];
        // Clears what the KXB37 defaults put on this port before the KXM values go in.
        hp = HostPort{};
        hp.transferRate = "20";
        for (int id = 0; id < targets; ++id) {
            hp.targets.push_back(id);
            hp.hostFunctions.push_back(id % 2 ? "B" : "A");
        }
        // Controller 0 takes the even IDs and controller 1 the odd ones, so with eight targets
        // they prefer 0, 2, 4, 6 and 1, 3, 5, 7 and no ID is preferred twice.
        for (int id = i; id < targets; id += 2) hp.preferredTargets.push_back(id);
        c.ports[1] = HostPort{};
    }
    // A disk that moves between subsystems: a unit on it takes no write-back switch.
    s.findDevice("DISK60100")->transportable = true;
    for (Unit& u : s.units) u.accessId = "ALL";
    return s;
}

}  // namespace kxsim
