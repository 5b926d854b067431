// The show replies of the KXB37 family and its built-in subsystem.
#include "sim/controller/render_kxb37.h"

#include <cstdio>
#include <string>

namespace kxsim {

namespace {

std::string crlf(const std::string& text) { return text + "\r\n"; }

// Leaves at least one blank, so a long name pushes the next column right but never runs into it:
// at width 17, "DISK50000" gets 8 blanks and a 20-letter name gets one.
std::string padTo(const std::string& s, std::size_t width) {
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

std::string withoutTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// No identity pairs of the later firmware: the line after the identity line is already the
// redundancy line, and the address line names no device port.
std::string Kxb37Renderer::controllerBlock(const Subsystem& s, int side) const {
    const Controller& c = s.controllers[side];
    // Calls the virtual addressLine below for its one varying line, so a derived family can change
    // that line without copying the block.
    std::string out = crlf("Controller:") + crlf(identityLine(c)) + redundancyLines(s, side);
    out += crlf(addressLine(c));
    out += crlf("        Time: " + c.time);
    return out;
}

std::string Kxb37Renderer::addressLine(const Controller& c) const {
    return "        SCSI address " + std::to_string(c.scsiAddress);
}

std::string Kxb48Renderer::addressLine(const Controller& c) const {
    return "        Device Port SCSI address " + std::to_string(c.scsiAddress);
}

// One host port: its SCSI target lines, then the QL values of the bus behind it.
std::string Kxb37Renderer::hostPortSections(const Subsystem& s, int at, int side) const {
    (void)at;
    const Controller& c = s.controllers[side];
    // The inherited version prints two numbered ports; this family reads ports[0] alone, and
    // anything stored in the second port does not show.
    const HostPort& hp = c.ports[0];
    std::string out = crlf("Host port:") + hostPortLines(c, 0) + nodeNameLine(hp);
    if (!hp.systemId.empty()) out += crlf("        System ID " + hp.systemId);
    out += crlf(std::string("        Path A is ") + (hp.pathA ? "ON" : "OFF"));
    out += crlf(std::string("        Path B is ") + (hp.pathB ? "ON" : "OFF"));
    out += crlf("        BRTP allocation class " + std::to_string(hp.brtpAllocationClass));
    out += crlf("        QVTP allocation class " + std::to_string(hp.qvtpAllocationClass));
    out += crlf(std::string("        QL_ARBITRATION = ") + (hp.arbitration ? "SYNCHRONOUS" : "ASYNCHRONOUS"));
    out += crlf("        MAXIMUM_HOSTS = " + std::to_string(hp.maximumHosts));
    out += crlf(hp.packet4k ? "        QL_4K_PACKET_CAPABILITY" : "        NOQL_4K_PACKET_CAPABILITY");
    return out;
}

// A name too long for the buffer is cut by snprintf; the CR LF is added afterwards, so the line
// still ends properly. KXBC1 marked valid, on node 5 of 32, gives "Node name: KXBC1 valid node
// number 5, 32".
std::string Kxb37Renderer::nodeNameLine(const HostPort& hp) {
    char node[160];
    std::snprintf(node, sizeof node, "        Node name: %s %s node number %d, %d",
                  hp.nodeName.empty() ? "NONE" : hp.nodeName.c_str(), hp.nodeNameValid ? "valid" : "invalid",
                  hp.qlNode, hp.maximumNodes);
    return crlf(node);
}

// Replaces the KXM reply as a whole. Both leading blocks come through virtual calls, so
// Kxb48Renderer needs no version of its own; `at` is only passed on.
std::string Kxb37Renderer::controller(const Subsystem& s, int at, int side) const {
    const Controller& c = s.controllers[side];
    std::string out = controllerBlock(s, side) + hostPortSections(s, at, side);
    char size[96];
    std::snprintf(size, sizeof size, "        %d megabyte %s cache, version %s", c.cacheMegabytes,
                  c.cacheType.c_str(), c.cacheVersion.c_str());
    out += crlf("Cache:") + crlf(size);
    out += crlf("        Cache is " + c.cacheState) + crlf("        Battery is " + c.cacheBattery);
    out += crlf(c.unflushedData ? "        Unflushed data in cache" : "        No unflushed data in cache");
    // DEFAULT in any letter case gets the fixed 10 second text; another value is printed as
    // stored, so "60" gives "CACHE_FLUSH_TIMER = 60 (seconds)".
    out += crlf(upper(c.cacheFlushTimer) == "DEFAULT" ? "        CACHE_FLUSH_TIMER = DEFAULT (10 seconds)"
                                                      : "        CACHE_FLUSH_TIMER = " + c.cacheFlushTimer + " (seconds)");
    if (!c.cachePolicy.empty()) out += crlf("        CACHE_POLICY = " + c.cachePolicy);
    // The UPS switch belongs to the cache here; the family has no battery section.
    out += crlf(upper(c.ups) == "NOUPS" ? "        NOCACHE_UPS" : "        CACHE_UPS");
    // The heading appears even without a mirrored cache. Unlike the KXM reply, the lines under it
    // repeat neither the size nor the unflushed data.
    out += crlf("Mirrored cache:");
    if (c.mirroredCache)
        out += crlf("        Cache is " + c.mirrorState) + crlf("        Battery is " + c.mirrorBattery);
    else
        out += crlf("        Not enabled");
    return out;
}

// The plain unit layout: the unit line, its switches, its state and its size. A unit that
// is not running has no geometry yet, and says so in place of its size.
std::string Kxb37Renderer::units(const Subsystem& s, int at, const std::string& only) const {
    std::string out = crlf("    LUN                                      Uses");
    out += crlf("------------------------------------------------------------------------------") + crlf("");
    auto pick = [](bool on, const char* yes, const char* no) { return std::string(on ? yes : no); };
    for (const Unit& u : s.units) {
        // An `only` that matches no unit leaves just the column headings, not an error text.
        if (!only.empty() && !sameName(only, u.name)) continue;
        // The name starts after two blanks and the container at column 43, with "(partition)" at
        // column 60. For a unit on a whole container the padding would end the line, so it is
        // trimmed.
        out += crlf(withoutTrailingBlanks("  " + padTo(u.name, 41) + padTo(u.uses, 17) +
                                          (u.partition > 0 ? "(partition)" : "")));
        out += crlf("        Switches:");
        out += crlf("          " + padTo(pick(u.run, "RUN", "NORUN"), 23) +
                    padTo(pick(u.writeProtect, "WRITE_PROTECT", "NOWRITE_PROTECT"), 23) +
                    pick(u.readCache, "READ_CACHE", "NOREAD_CACHE"));
        out += crlf("          " + pick(u.writeback, "WRITEBACK_CACHE", "NOWRITEBACK_CACHE"));
        out += crlf("          MAXIMUM_CACHED_TRANSFER_SIZE = " + u.maxCached);
        if (!u.accessId.empty()) out += crlf("          ACCESS_ID = " + u.accessId);
        if (u.partition > 0) out += crlf("          PARTITION = " + std::to_string(u.partition));
        out += crlf("        State:");
        // A unit that is not running is AVAILABLE whatever its onlineTo says. With a single
        // controller a running unit is online to this one, even if onlineTo names the other slot.
        if (!u.run)
            out += crlf("          AVAILABLE");
        else
            out += crlf(!s.dual() || u.onlineTo == at ? "          ONLINE to this controller"
                                                      : "          ONLINE to the other controller");
        // A negative slot means no preference. It has to be tested first, since -1 differs from
        // `at` and would otherwise print as OTHER_CONTROLLER.
        if (u.preferredPath < 0)
            out += crlf("          NOPREFERRED_PATH");
        else
            out += crlf(u.preferredPath == at ? "          PREFERRED_PATH = THIS_CONTROLLER"
                                              : "          PREFERRED_PATH = OTHER_CONTROLLER");
        out += unitSizeLines(s, u);
    }
    return out;
}

// The size is worked out for running units only; the other case returns before unitBlocks is
// called.
std::string Kxb37Renderer::unitSizeLines(const Subsystem& s, const Unit& u) const {
    if (!u.run) return crlf("        Geometry (C/H/S): NOT YET KNOWN");
    return crlf("        Size:             " + std::to_string(s.unitBlocks(u)) + " blocks");
}

// The function-local static is built on the first call and lives until the process exits, as
// registerFamilyRenderer requires of the renderers it is given.
const FamilyRenderer& kxb37Renderer() {
    static const Kxb37Renderer renderer;
    return renderer;
}

const FamilyRenderer& kxb48Renderer() {
    static const Kxb48Renderer renderer;
    return renderer;
}

Subsystem defaultKxb37Subsystem() {
    Subsystem s;
    s.name = "KXB37SIM";
    s.redundancy = Redundancy::Dual;
    const char* serials[2] = {"ZG71200012", "ZG71200019"};
    for (int i = 0; i < 2; ++i) {
        Controller& c = s.controllers[i];
        c.model = "KXB37";
        c.serial = serials[i];
        c.firmware = "V37B-2";
        c.hardware = "A03";
        c.scsiAddress = i == 0 ? 7 : 6;
        c.commandLun = true;
        c.cacheMegabytes = 64;
        c.ups = "DATACENTER_WIDE";
        // Only the first host port is filled in, the one that hostPortSections prints.
        HostPort& hp = c.ports[0];
        for (int id = 0; id < 10; ++id) hp.targets.push_back(id);
        // Starting at the slot number and stepping by two splits the targets: slot 0 prefers 0, 2,
        // 4, 6 and 8, slot 1 prefers 1, 3, 5, 7 and 9.
        for (int id = i; id < 10; id += 2) hp.preferredTargets.push_back(id);
        hp.nodeName = i == 0 ? "KXBC1" : "KXBC2";
        hp.qlNode = 5 + i;
        hp.maximumNodes = 32;
        hp.maximumHosts = 16;
        hp.systemId = "4001";
        hp.pathB = false;
        hp.brtpAllocationClass = 2;
        hp.qvtpAllocationClass = 1;
        hp.arbitration = false;
        hp.packet4k = true;
    }
    // Ports 1 to 6, targets 0 and 1.
    for (int target = 0; target <= 1; ++target)
        for (int port = 1; port <= 6; ++port) {
            Device d;
            char name[16];
            std::snprintf(name, sizeof name, "DISK%d%02d00", port, target);
            d.name = name;
            d.port = port;
            d.target = target;
            d.blocks = 8377528;
            d.product = "RZ29B";
            d.initialized = true;
            s.devices.push_back(d);
        }
    s.sortDevices();
    // Two partitions of 2000000 blocks lie end to end and leave 8377528 - 4000000 = 4377528 blocks
    // free. D2 below uses the first; no unit uses the second. The disk must already be in
    // s.devices, as the lookup result is used unchecked.
    s.findDevice("DISK50000")->partitions = {{1, 2000000, 0}, {2, 2000000, 2000000}};

    s.sets.push_back(makeSet("MIRR_0", "mirrorset", {"DISK10000", "DISK20000"}));
    s.sets.push_back(makeSet("MIRR_1", "mirrorset", {"DISK30000", "DISK40000"}));
    s.sets.push_back(makeSet("S0", "stripeset", {"MIRR_0", "MIRR_1"}));
    StorageSet r1 = makeSet("R1", "raidset", {"DISK10100", "DISK20100", "DISK30100"});
    r1.partitions = {{1, 4000000, 0}, {2, 4000000, 4000000}};
    s.sets.push_back(r1);
    // DISK50100 and DISK60100 stay outside every set and unit.
    s.sets.push_back(makeSet("SPARESET", "spareset", {"DISK40100"}));
    StorageSet failed = makeSet("FAILEDSET", "failedset", {});
    failed.initialized = false;
    s.sets.push_back(failed);

    // Partition 0 stands for the whole container. Fields not set here keep the defaults of Unit,
    // and the callers change the few they need before pushing the copy.
    auto unit = [](const std::string& name, const std::string& uses, int partition, int onlineTo) {
        Unit u;
        u.name = name;
        u.uses = uses;
        u.partition = partition;
        u.onlineTo = onlineTo;
        return u;
    };
    Unit d0 = unit("D0", "S0", 0, 0);
    d0.writeback = true;
    d0.preferredPath = 0;
    s.units.push_back(d0);
    s.units.push_back(unit("D1", "R1", 1, 0));
    // Online to slot 1 and preferring it, so the same unit reads "this" or "other" depending on
    // where the command arrives. From slot 0 both its state and its preferred path name the other
    // controller.
    Unit d10 = unit("D10", "R1", 2, 1);
    d10.preferredPath = 1;
    s.units.push_back(d10);
    s.units.push_back(unit("D2", "DISK50000", 1, 0));
    // Not running, so it exercises the AVAILABLE state and the geometry that is not yet known.
    Unit d3 = unit("D3", "DISK60000", 0, 0);
    d3.run = false;
    s.units.push_back(d3);
    return s;
}

}  // namespace kxsim
