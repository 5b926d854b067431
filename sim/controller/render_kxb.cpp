// The show replies of the KXB59 family.
#include <string>

#include "sim/controller/render.h"

namespace kxsim {

namespace {

std::string line(const std::string& text) { return text + "\r\n"; }

}  // namespace

// Replaces the KXM block instead of extending it, because the order of the lines differs. The
// identity line still comes from the inherited identityLine.
std::string KxbRenderer::controllerBlock(const Subsystem& s, int side) const {
    const Controller& c = s.controllers[side];
    // The SCSI version stands above the redundancy lines: below them a line naming SCSI
    // would end the controller's identity lines.
    std::string out = line("Controller:") + line(identityLine(c));
    out += line("        SCSI_VERSION     = " + c.scsiVersion);
    out += line("        NODE_ID          = " + c.nodeId);
    out += line("        ALLOCATION_CLASS = " + std::to_string(c.allocationClass));
    out += redundancyLines(s, side);
    out += line(c.multiCluster ? "        Configured for multi-cluster" : "        Configured for single-cluster");
    out += line("        Device Port SCSI address " + std::to_string(c.scsiAddress));
    out += line("        Time: " + c.time);
    return out;
}

// Called for p 0 and 1 by the inherited hostPortSections. The KXM lines of the port come first and
// the QL lines are appended to them.
std::string KxbRenderer::hostPortLines(const Controller& c, int p) const {
    const HostPort& hp = c.ports[p];
    std::string out = KxmRenderer::hostPortLines(c, p);
    // The label is fixed text; the word after the name carries the state. A port without a name,
    // not valid, on node 5 of 32 reads "Valid node name: NONE invalid node number 5, 32".
    out += line("        Valid node name: " + (hp.nodeName.empty() ? std::string("NONE") : hp.nodeName) +
                (hp.nodeNameValid ? " valid" : " invalid") + " node number " + std::to_string(hp.qlNode) + ", " +
                std::to_string(hp.maximumNodes));
    if (!hp.systemId.empty()) out += line("        System ID " + hp.systemId);
    out += line(std::string("        Path A is ") + (hp.pathA ? "ON" : "OFF"));
    out += line(std::string("        Path B is ") + (hp.pathB ? "ON" : "OFF"));
    out += line("        BRTP allocation class " + std::to_string(hp.brtpAllocationClass));
    out += line("        QVTP allocation class " + std::to_string(hp.qvtpAllocationClass));
    out += line(std::string("        QL_ARBITRATION = ") + (hp.arbitration ? "SYNCHRONOUS" : "ASYNCHRONOUS"));
    out += line("        MAXIMUM_HOSTS = " + std::to_string(hp.maximumHosts));
    out += line(hp.packet4k ? "        QL_4K_PACKET_CAPABILITY" : "        NOQL_4K_PACKET_CAPABILITY");
    out += line(hp.remoteDiskCopyData ? "        REMOTE_DISK_COPY_DATA" : "        NOREMOTE_DISK_COPY_DATA");
    return out;
}

// Takes the place of the KXM switch lines inside KxmRenderer::units, so the single access path and
// the error mode are not printed for this family.
std::string KxbRenderer::unitSwitchLines(const Subsystem& s, int at, const Unit& u) const {
    std::string out = line("          MAXIMUM_CACHED_TRANSFER_SIZE = " + u.maxCached);
    out += line("          MAX_READ_CACHED_TRANSFER_SIZE = " + u.maxReadCached);
    out += line("          MAX_WRITE_CACHED_TRANSFER_SIZE = " + u.maxWriteCached);
    // The access of each host port, this controller's first.
    const int slots[2] = {at, 1 - at};
    // portAccess holds two entries a slot, slot 0 first. For a command at slot 1, THIS_PORT_1
    // reads index 1 * 2 + 1 - 1 = 2 and OTHER_PORT_2 reads 0 * 2 + 2 - 1 = 1. Without a second
    // controller the OTHER lines are left out.
    for (int k = 0; k < (s.dual() ? 2 : 1); ++k)
        for (int port = 1; port <= 2; ++port)
            out += line(std::string("          ") + (k == 0 ? "THIS" : "OTHER") + "_PORT_" + std::to_string(port) +
                        "_ACCESS = " + u.portAccess[slots[k] * 2 + port - 1]);
    return out;
}

}  // namespace kxsim
