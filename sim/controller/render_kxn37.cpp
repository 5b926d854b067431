// The show replies of the KXN37 family and its built-in subsystem.
#include "sim/controller/render_kxn37.h"

#include <string>

namespace kxsim {

namespace {
std::string crlf(const std::string& text) { return text + "\r\n"; }
}  // namespace

// Only port 0 of controller `side` is read, since the family has one host path; `at` has no effect
// on the text. nodeNameLine brings its own line end.
std::string Kxn37Renderer::hostPortSections(const Subsystem& s, int at, int side) const {
    (void)at;
    const HostPort& hp = s.controllers[side].ports[0];
    std::string out = crlf("Host port:") + nodeNameLine(hp);
    out += crlf(std::string("        Host path is ") + (hp.hostPath ? "ON" : "OFF"));
    out += crlf("        BRTP allocation class " + std::to_string(hp.brtpAllocationClass));
    out += crlf("        QVTP allocation class " + std::to_string(hp.qvtpAllocationClass));
    out += crlf("        MAXIMUM_HOSTS = " + std::to_string(hp.maximumHosts));
    return out;
}

const FamilyRenderer& kxn37Renderer() {
    static const Kxn37Renderer renderer;
    return renderer;
}

Subsystem defaultKxn37Subsystem() {
    Subsystem s = defaultKxb37Subsystem();
    s.name = "KXN37SIM";
    const char* serials[2] = {"ZG75100041", "ZG75100048"};
    for (int i = 0; i < 2; ++i) {
        Controller& c = s.controllers[i];
        c.model = "KXN37";
        c.serial = serials[i];
        c.firmware = "V37N-1";
        HostPort& hp = c.ports[0];
        // Drops the KXB37 port's values, so that what is not set below falls back to the HostPort
        // defaults.
        hp = HostPort{};
        hp.nodeName = i == 0 ? "KXNC1" : "KXNC2";
        hp.qlNode = 1 + i;
        // This is the count of nodes, not the highest number: 8 allows nodes 0 to 7.
        hp.maximumNodes = kKldbNodes;
        hp.maximumHosts = 4;
        // Only controller 0 starts with its host path on.
        hp.hostPath = i == 0;
        hp.brtpAllocationClass = 2;
        hp.qvtpAllocationClass = 1;
        // The second port is cleared because the KXB37 defaults it came from are a different
        // family's and hostPortSections never reads it.
        c.ports[1] = HostPort{};
    }
    return s;
}

}  // namespace kxsim
