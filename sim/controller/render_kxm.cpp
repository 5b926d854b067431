// The show replies of the KXM59 family.
#include <cstdio>
#include <string>

#include "platform/base/ascii_text.h"
#include "sim/controller/render.h"

namespace kxsim {

namespace {

std::string line(const std::string& text) { return text + "\r\n"; }

// {0, 2} becomes "(0, 2)". An empty list would give "()", so hostPortLines tests for that first
// and prints words instead.
std::string list(const std::vector<int>& ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
    return "(" + out + ")";
}

// Fills to the column width but leaves at least one blank, so a value as wide as its column stays
// apart from the next one.
std::string pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

}  // namespace

std::string KxmRenderer::identityLine(const Controller& c) const {
    const std::string name = cliModelName(c.model);
    const std::string maker = c.copyrightLine ? " (C) " + c.vendorId : std::string();
    return "        " + name + maker + " " + c.serial + " Software " + c.firmware + ", Hardware " + c.hardware;
}

// Ports count from 0 in the model and from 1 in the heading. hostPortLines is virtual, which is
// how the KXB family adds its QL lines without repeating this loop.
std::string KxmRenderer::hostPortSections(const Subsystem& s, int at, int side) const {
    const Controller& c = s.controllers[side];
    std::string out;
    for (int p = 0; p < 2; ++p) out += line("Host PORT_" + std::to_string(p + 1) + ":") + hostPortLines(c, p);
    (void)at;
    return out;
}

std::string KxmRenderer::hostPortLines(const Controller& c, int p) const {
    std::string out;
    const HostPort& hp = c.ports[p];
    std::string ids = hp.targets.empty() ? "        No SCSI targets" : "        SCSI target(s) " + list(hp.targets);
    ids += hp.preferredTargets.empty() ? ", No preferred targets"
                                       : ", Preferred target(s) " + list(hp.preferredTargets);
    out += line(ids);
    // MHZ is appended to anything but ASYNCHRONOUS, so transferRate must hold the bare number:
    // "20" prints as "20MHZ".
    out += line(upper(hp.transferRate) == "ASYNCHRONOUS" ? "        TRANSFER_RATE_REQUESTED = ASYNCHRONOUS"
                                                         : "        TRANSFER_RATE_REQUESTED = " + hp.transferRate + "MHZ");
    // One host function a target, in the order of the targets.
    for (std::size_t t = 0; t < hp.targets.size(); ++t) {
        // A target without an entry of its own, or with an empty one, falls back to the port's
        // mode. With three targets and one entry, the first line shows that entry and the other
        // two show hostFunctionMode. The index is checked before the entry is read.
        const std::string mode =
            t < hp.hostFunctions.size() && !hp.hostFunctions[t].empty() ? hp.hostFunctions[t] : hp.hostFunctionMode;
        out += line("        Host Functionality Mode = " + mode);
    }
    if (!c.commandLun)
        out += line("        Brindell LUN is disabled");
    else
        out += line("        Brindell LUN is target " + std::to_string(c.commandLunTarget) + ", lun " +
                    std::to_string(c.commandLunNumber));
    return out;
}

std::string KxmRenderer::controllerBlock(const Subsystem& s, int side) const {
    const Controller& c = s.controllers[side];
    std::string out = line("Controller:") + line(identityLine(c));
    out += line("        NODE_ID          = " + c.nodeId);
    out += line("        ALLOCATION_CLASS = " + std::to_string(c.allocationClass));
    out += line("        SCSI_VERSION     = " + c.scsiVersion);
    out += redundancyLines(s, side);
    const Controller& o = s.controllers[1 - side];
    // The warning needs a dual pair with the misconfigured flag set and a running peer on
    // different firmware; a stopped peer's firmware does not count.
    if (s.dual() && s.mixedSoftwareMisconfigured && o.running() && o.firmware != c.firmware)
        out += line("        Controllers misconfigured. Type SHOW THIS_CONTROLLER");
    // Kxm26Renderer searches the finished block for this wording, so a change here has to be made
    // there too.
    out += line("        Device Port SCSI address " + std::to_string(c.scsiAddress));
    out += line("        Time: " + c.time);
    return out;
}

// Edits the finished KXM block rather than building its own, so changes to the other lines carry
// over.
std::string Kxm26Renderer::controllerBlock(const Subsystem& s, int side) const {
    std::string out = KxmRenderer::controllerBlock(s, side);
    const std::string devicePort = "Device Port SCSI address";
    // Replaces the first match only, turning "Device Port SCSI address 7" into "SCSI address 7".
    // If the wording is not found, the block goes out unchanged.
    if (const std::size_t at = out.find(devicePort); at != std::string::npos)
        out.replace(at, devicePort.size(), "SCSI address");
    return out;
}

// The cache, mirrored cache and battery sections follow the two virtual blocks, so derived
// families share this tail unless they override the whole method.
std::string KxmRenderer::controller(const Subsystem& s, int at, int side) const {
    const Controller& c = s.controllers[side];
    std::string out = controllerBlock(s, side) + hostPortSections(s, at, side);

    // Serves both the cache and its mirror. State and battery differ between the two; size, type,
    // version and the unflushed data line come from the same controller fields.
    auto cacheLines = [&](const std::string& state, const std::string& battery) {
        char size[96];
        std::snprintf(size, sizeof size, "        %d megabyte %s cache, version %s", c.cacheMegabytes,
                      c.cacheType.c_str(), c.cacheVersion.c_str());
        return line(size) + line("        Cache is " + state) + line("        Battery is " + battery) +
               line(c.unflushedData ? "        Unflushed data in cache" : "        No unflushed data in cache");
    };
    out += line("Cache:") + cacheLines(c.cacheState, c.cacheBattery);
    out += line(upper(c.cacheFlushTimer) == "DEFAULT" ? "        CACHE_FLUSH_TIMER = DEFAULT (10 seconds)"
                                                      : "        CACHE_FLUSH_TIMER = " + c.cacheFlushTimer + " (seconds)");
    if (!c.cachePolicy.empty()) out += line("        CACHE_POLICY = " + c.cachePolicy);
    out += line("Mirrored Cache:");
    out += c.mirroredCache ? cacheLines(c.mirrorState, c.mirrorBattery) : line("        Not enabled");
    out += line("Battery:");
    // BAD anywhere in the charge text, in any letter case, switches to the failure lines, and the
    // expiry date is then left out.
    if (upper(c.batteryCharge).find("BAD") != std::string::npos) {
        out += line("        BATTERY BAD");
        out += line("        DANGER: BATTERY FAILED, REPLACE THE CACHE BATTERY");
    } else {
        out += line("        " + c.batteryCharge);
        out += line("        Expires:              " + c.batteryExpires);
    }
    out += line(upper(c.ups) == "NOUPS" ? "        NOCACHE_UPS" : "        CACHE_UPS");
    return out;
}

std::string KxmRenderer::deviceSwitchExtras(const Device& d) const {
    return line(d.remote ? "           REMOTE" : "           LOCAL");
}

std::string KxmRenderer::setSwitchExtras(const StorageSet& set) const {
    // Spare, failed and concatenated sets get no such line. The types are compared exactly, so
    // they must be stored in lower case.
    if (set.type != "stripeset" && set.type != "mirrorset" && set.type != "raidset") return {};
    return line(set.dtSupport ? "          DT_SUPPORT" : "          NODT_SUPPORT");
}

std::string KxmRenderer::unitSwitchLines(const Subsystem&, int, const Unit& u) const {
    std::string out = line("          MAXIMUM_CACHED_TRANSFER_SIZE = " + u.maxCached);
    // The hosts that reach the unit, by their host IDs.
    std::string access = sameName(u.access, "ALL") ? "ALL" : sameName(u.access, "None") || u.access.empty() ? "NONE" : u.access;
    // Hosts are stored separated by blanks and shown separated by commas: "!NEWCON01 BUILDNG2A"
    // becomes "!NEWCON01,BUILDNG2A". Each blank is replaced on its own, so two in a row would give
    // two commas.
    for (char& ch : access)
        if (ch == ' ') ch = ',';
    out += line("          Access path = " + access);
    out += line("          ERROR_MODE = " + upper(u.errorMode));
    return out;
}

// Lists the units in their stored order, or just the one named by `only`; a name that matches
// nothing leaves the headings alone.
std::string KxmRenderer::units(const Subsystem& s, int at, const std::string& only) const {
    std::string out = line("    LUN                                      Uses             Used by");
    out += line("------------------------------------------------------------------------------") + line("");
    auto onOff = [](bool on, const char* yes, const char* no) { return std::string(on ? yes : no); };
    for (const Unit& u : s.units) {
        if (!only.empty() && !sameName(only, u.name)) continue;
        const std::string head = "  " + pad(u.name, 41) + pad(u.uses, 17) + (u.partition > 0 ? "(partition)" : "");
        // For a unit on a whole container the padded container name ends the line, and its
        // trailing blanks are cut here.
        out += line(std::string(platform::trimBlanksRight(head)));
        out += line("        LUN ID: " + (u.lunId.empty() ? std::string("NOT YET KNOWN") : u.lunId));
        out += line("        Switches:");
        out += line("          " + pad(onOff(u.run, "RUN", "NORUN"), 23) +
                    pad(onOff(u.writeProtect, "WRITE_PROTECT", "NOWRITE_PROTECT"), 23) +
                    onOff(u.readCache, "READ_CACHE", "NOREAD_CACHE"));
        out += line("          " + pad(onOff(u.readahead, "READAHEAD_CACHE", "NOREADAHEAD_CACHE"), 23) +
                    onOff(u.writeback, "WRITEBACK_CACHE", "NOWRITEBACK_CACHE"));
        // The point where a derived family puts in its own switches; the KXB family replaces these
        // lines with its cached sizes and port accesses.
        out += unitSwitchLines(s, at, u);
        if (u.partition > 0) out += line("          PARTITION = " + std::to_string(u.partition));
        out += line("        State:");
        if (!u.run)
            out += line("          AVAILABLE");
        else
            out += line(!s.dual() || u.onlineTo == at ? "          ONLINE to this controller"
                                                      : "          ONLINE to the other controller");
        // The negative "no preference" value must be caught before the comparison with `at`, or it
        // would read as the other controller.
        if (u.preferredPath < 0)
            out += line("          NOPREFERRED_PATH");
        else
            out += line(u.preferredPath == at ? "          PREFERRED_PATH = THIS_CONTROLLER"
                                              : "          PREFERRED_PATH = OTHER_CONTROLLER");
        const Blocks blocks = s.unitBlocks(u);
        out += line("        Size:             " + std::to_string(blocks) + " blocks");
        // A cylinder is 20 * 254 = 5080 blocks and the division drops the rest: 2000000 blocks
        // show as 393 cylinders, 3560 blocks short of the size line. Both lines are printed for
        // units that are not running too.
        out += line("        Geometry (C/H/S): ( " + std::to_string(blocks / (20 * 254)) + " / 20 / 254 )");
    }
    return out;
}

}  // namespace kxsim
