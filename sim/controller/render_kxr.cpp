/*
 * Turns a Subsystem into the text of the show replies: controller, connections, devices, storage
 * sets, units, remote copy sets and associations. rendererFor picks the renderer by matching the
 * controller's model against registered prefixes, and the renderer's methods then read the
 * Subsystem and return text. `at` is the controller the reply is given on, which decides between
 * "this" and "other"; `side` is the controller being described. Bodies are collected in Lines,
 * which ends the lines with CR LF. IdentityRenderer serves models without a registered family and
 * builds on the Kxr layout with its own identity line and host port sections.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include "sim/controller/render.h"
#include "sim/controller/render_kxb37.h"
#include "sim/controller/render_kxm48.h"
#include "sim/controller/render_kxn37.h"

namespace kxsim {

namespace {

// Builds a reply body line by line, each line ended by CR LF.
class Lines {
public:
    // The caller passes the line without its ending; a CR LF in the argument would give an extra
    // empty line.
    Lines& add(const std::string& line) {
        text_ += line;
        text_ += "\r\n";
        return *this;
    }
    // The format attribute counts the hidden `this` as argument 1, hence 2 for the format and 3
    // for the first value. The buffer holds 511 characters, and a longer line is cut there before
    // CR LF is added, so text of unknown length belongs in add().
    Lines& addf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char buf[512];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        return add(buf);
    }
    Lines& blank() { return add(""); }
    // Lines already ended by CR LF.
    Lines& raw(const std::string& lines) {
        // Goes in unchanged, as the lines would otherwise end twice.
        text_ += lines;
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// There is at least one space after the text even when it fills or exceeds the column: "D1" at
// width 14 gets 12 spaces, while a name of 14 or more characters gets one and pushes the rest of
// its row to the right.
std::string pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

// Blocks are 512 bytes and a megabyte is 1000000 bytes here, not 1048576: 2000000 blocks print as
// 1024.00.
std::string megabytes(Blocks blocks) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(blocks) * 512.0 / 1e6);
    return buf;
}

const char* onOff(bool on, const char* yes, const char* no) { return on ? yes : no; }

// `slot` and `at` are both controller indexes; equal means the controller that is answering.
std::string thisOrOther(int slot, int at, const char* thisWord, const char* otherWord) {
    return slot == at ? thisWord : otherWord;
}

// Compares the first three characters as text, so "V86" and "V90" count as later, while "V85" with
// any suffix does not. units() uses it to choose the names of the transfer size switches.
bool firmwareAfterV85(const Controller& c) {
    return upper(c.firmware.substr(0, 3)) > "V85";
}

// The start comes first in the arguments but last on the line, in the column of the partition
// table's starting blocks.
void addFreeLine(Lines& out, Blocks start, Blocks blocks) {
    char line[160];
    std::snprintf(line, sizeof line, "                     %12lld (%10s MB) %12lld     free",
                  static_cast<long long>(blocks), megabytes(blocks).c_str(), static_cast<long long>(start));
    out.add(line);
}

// In the order of their starting blocks, with a "free" line for every gap: a partition
// destroyed ahead of a later one leaves free space ahead of it.
void addPartitions(Lines& out, const Subsystem& s, const std::string& container,
                   const std::vector<Partition>& parts) {
    // A container without partitions gets no table at all, not even a line for its free space.
    if (parts.empty()) return;
    out.add("        Partitions:");
    out.add("          Partition number        Size            Starting Block     Used by");
    out.add("          ---------------------------------------------------------------------");
    // The Subsystem is const, so a copy is sorted; its stored partition order stays as it is.
    std::vector<Partition> ordered = parts;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Partition& a, const Partition& b) { return a.start < b.start; });
    // The first block not yet accounted for. With partitions at 0 and 300, each of 100 blocks, in
    // a container of 500, the table gets a free line of 200 blocks at 100 and, after the loop, one
    // of 100 blocks at 400.
    Blocks end = 0;
    for (const auto& p : ordered) {
        if (p.start > end) addFreeLine(out, end, p.start - end);
        char line[160];
        // Null when no unit uses the partition; "Used by" is then left empty and the trailing
        // spaces are trimmed below.
        const Unit* u = s.unitOnPartition(container, p.number);
        std::snprintf(line, sizeof line, "            %-8d %12lld (%10s MB) %12lld     %s",
                      p.number, static_cast<long long>(p.blocks), megabytes(p.blocks).c_str(),
                      static_cast<long long>(p.start), u ? u->name.c_str() : "");
        std::string l = line;
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out.add(l);
        // Takes the larger value so that a partition lying inside an earlier one cannot move the
        // end backwards and produce a false gap.
        end = std::max(end, p.start + p.blocks);
    }
    // What is left behind the last partition is free space as well.
    const Blocks total = s.containerBlocks(container);
    if (total > end) addFreeLine(out, end, total - end);
}

}  // namespace

// The prompt belongs to the controller the session is on, so it follows `at`.
std::string FamilyRenderer::prompt(const Subsystem& s, int at) const {
    return s.controllers[at].promptText() + "> ";
}

// ---------------------------------------------------------------- controller

std::string KxrRenderer::identityLine(const Controller& c) const {
    // The stored model may be a product name; the reply shows the name the command line uses for
    // it.
    const std::string name = cliModelName(c.model);
    if (c.copyrightLine)
        return "        " + name + " (C) " + c.vendorId + " " + c.serial + " Firmware " +
               c.firmware + ", Hardware " + c.hardware;
    return "        " + name + " " + c.serial + " Firmware " + c.firmware + ", Hardware " +
           c.hardware;
}

std::string KxrRenderer::redundancyLines(const Subsystem& s, int side) const {
    const Controller& c = s.controllers[side];
    // A subsystem has two controller slots, 0 and 1, so 1 - side is always the partner.
    const Controller& o = s.controllers[1 - side];
    Lines out;
    // Without a pair there is no partner to name, so this returns before its serial number or
    // running state is used.
    if (!s.dual()) {
        out.add("        Not configured for dual-redundancy");
        return out.text();
    }
    if (s.redundancy == Redundancy::Multibus)
        out.add("        Configured for MULTIBUS_FAILOVER with " + o.serial);
    else
        out.add("        Configured for dual-redundancy with " + o.serial);
    // The pair stays configured while the partner is down; only this line shows that it does not
    // answer.
    if (o.running())
        out.add("            In dual-redundant configuration");
    else
        out.add("            In dual-redundant configuration -- other controller not responding");
    (void)c;
    return out.text();
}

std::string KxrRenderer::hostPortSections(const Subsystem& s, int at, int side) const {
    const Controller& c = s.controllers[side];
    Lines out;
    for (int p = 0; p < 2; ++p) {
        const HostPort& hp = c.ports[p];
        const int n = p + 1;
        out.addf("Host PORT_%d:", n);
        out.add("        Reported PORT_ID = " + hp.portId);
        out.addf("        PORT_%d_PROFILE   = %s", n, hp.profile.c_str());
        out.addf("        PORT_%d_TOPOLOGY  = %s (%s)", n, hp.topology.c_str(),
                 hp.topologyState.c_str());
        // A topology that begins with LOOP shows its loop address, an offline port shows no
        // address at all, and the others show the plain address. For a loop address of 72 in the
        // state "negotiated" the line ends "= 72 (72 negotiated)"; in another state the brackets
        // hold the state alone.
        if (upper(hp.topology).rfind("LOOP", 0) == 0)
            out.addf("        PORT_%d_AL_PA     = %s (%s%s%s)", n, hp.alpa.c_str(),
                     hp.alpaState == "negotiated" ? hp.alpa.c_str() : "",
                     hp.alpaState == "negotiated" ? " " : "", hp.alpaState.c_str());
        else if (upper(hp.topology) != "OFFLINE")
            out.add("        Address          = " + hp.address);
        // The window programs take the remote copy node from the last line of port 2.
        if (n == 1)
            out.add("        NOREMOTE_COPY");
        else if (c.remoteCopyNode.empty())
            out.add("        NOREMOTE_COPY");
        else
            out.add("        REMOTE_COPY = " + c.remoteCopyNode);
    }
    (void)at;
    return out.text();
}

// The reply is put together in a fixed order: identity, redundancy, address, time and Brindell
// LUN, host ports, cache, mirrored cache, battery. `side` selects the controller described, and
// `at` is only handed on to hostPortSections.
std::string KxrRenderer::controller(const Subsystem& s, int at, int side) const {
    const Controller& c = s.controllers[side];
    Lines out;
    out.add("Controller:");
    out.add(identityLine(c));
    out.add("        NODE_ID          = " + c.nodeId);
    out.addf("        ALLOCATION_CLASS = %d", c.allocationClass);
    out.add("        SCSI_VERSION     = " + c.scsiVersion);
    // redundancyLines returns finished lines, so the text is joined without a separator; the same
    // holds for hostPortSections below.
    std::string text = out.text() + redundancyLines(s, side);
    Lines rest;
    rest.addf("        Device Port SCSI address %d", c.scsiAddress);
    rest.add("        Time: " + c.time);
    // A disabled LUN hides its number and identifier; an enabled one without an identifier says so
    // in place of the value.
    if (!c.commandLun)
        rest.add("        Brindell LUN is disabled");
    else if (c.commandLunIdentifier.empty())
        rest.addf("        Brindell LUN is lun %d (NOIDENTIFIER)", c.commandLunNumber);
    else
        rest.addf("        Brindell LUN is lun %d (IDENTIFIER = %s)", c.commandLunNumber,
                  c.commandLunIdentifier.c_str());
    text += rest.text();
    text += hostPortSections(s, at, side);

    Lines cache;
    cache.add("Cache:");
    cache.addf("        %d megabyte %s cache, version %s", c.cacheMegabytes, c.cacheType.c_str(),
               c.cacheVersion.c_str());
    cache.add("        Cache is " + c.cacheState);
    cache.add(c.unflushedData ? "        Unflushed data in cache" : "        No unflushed data in cache");
    // The default setting is written out with its 10 seconds; any other value is taken as a number
    // of seconds and printed as stored.
    if (upper(c.cacheFlushTimer) == "DEFAULT")
        cache.add("        CACHE_FLUSH_TIMER = DEFAULT (10 seconds)");
    else
        cache.add("        CACHE_FLUSH_TIMER = " + c.cacheFlushTimer + " (seconds)");
    // The policy line appears only where a policy is set.
    if (!c.cachePolicy.empty()) cache.add("        CACHE_POLICY = " + c.cachePolicy);
    cache.add("Mirrored Cache:");
    if (c.mirroredCache) {
        // The mirror has no size, type or version of its own: it repeats those of the main cache,
        // and only its state is kept separately.
        cache.addf("        %d megabyte %s cache, version %s", c.cacheMegabytes,
                   c.cacheType.c_str(), c.cacheVersion.c_str());
        cache.add("        Cache is " + c.mirrorState);
        cache.add(c.unflushedData ? "        Unflushed data in cache"
                                  : "        No unflushed data in cache");
    } else {
        cache.add("        Not enabled");
    }
    cache.add("Battery:");
    // NOUPS is a switch that stands alone, while the other settings are printed as the value of
    // UPS.
    if (upper(c.ups) == "NOUPS")
        cache.add("        NOUPS");
    else
        cache.add("        UPS = " + upper(c.ups));
    // Any charge text that contains "BAD", in upper or lower case, replaces both the charge and
    // the expiry line with the failure message.
    if (upper(c.batteryCharge).find("BAD") != std::string::npos) {
        cache.add("        BATTERY BAD");
        cache.add("        DANGER: BATTERY FAILED, REPLACE THE CACHE BATTERY");
    } else {
        cache.add("        " + c.batteryCharge);
        cache.add("        Expires:              " + c.batteryExpires);
    }
    text += cache.text();
    return text;
}

std::string KxrRenderer::releaseVersion(const Subsystem& s, int at) const {
    return "Release " + s.controllers[at].release() + "\r\n";
}

// ---------------------------------------------------------------- host connections

std::string KxrRenderer::connections(const Subsystem& s, int at) const {
    Lines out;
    out.add("Connection                                                                Unit");
    out.add("   Name      Operating system    Controller  Port    Address    Status   Offset");
    out.blank();
    for (const auto& h : s.connections) {
        // The same test is made twice for a row, in capitals for the Controller column and in
        // small letters for the status of an online connection.
        const std::string ctl = thisOrOther(h.controller, at, "THIS", "OTHER");
        char line[200];
        // An offline connection leaves its address blank. "OL", the padded controller word and the
        // spaces take ten characters, as does "offline" with its three spaces, so the offset
        // column lines up in both forms.
        if (h.online)
            std::snprintf(line, sizeof line, "%-16s %-19s %-11s %-6d %-10s OL %-6s %5d",
                          h.name.c_str(), h.operatingSystem.c_str(), ctl.c_str(), h.port,
                          h.address.c_str(), thisOrOther(h.controller, at, "this", "other").c_str(),
                          h.unitOffset);
        else
            std::snprintf(line, sizeof line, "%-16s %-19s %-11s %-6d %-10s offline   %5d",
                          h.name.c_str(), h.operatingSystem.c_str(), ctl.c_str(), h.port, "",
                          h.unitOffset);
        out.add(line);
        out.add("           HOST_ID=" + h.hostId + "         ADAPTER_ID=" + h.adapterId);
        out.blank();
    }
    return out.text();
}

// ---------------------------------------------------------------- devices

std::string KxrRenderer::devices(const Subsystem& s, int at, const std::string& only) const {
    Lines out;
    out.add("Name          Type          Port Targ  Lun                 Used by");
    out.add("------------------------------------------------------------------------------");
    out.blank();
    for (const auto& d : s.devices) {
        // Disks that are present but not configured are left out, even when asked for by name.
        if (!d.configured) continue;
        // An empty `only` lists everything; a name that matches nothing leaves just the headings.
        if (!only.empty() && !sameName(only, d.name)) continue;
        const std::vector<std::string> users = s.usersOf(d.name);
        char line[200];
        std::snprintf(line, sizeof line, "%-13s %-13s %4d %4d %4d                 %s",
                      d.name.c_str(), d.type.c_str(), d.port, d.target, d.lun,
                      users.empty() ? "" : users[0].c_str());
        std::string l = line;
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out.add(l);
        // The first user is on the device's own row. Further ones get a line each at column 59,
        // which is where the row's columns and gaps end: 42 characters up to Lun and 17 spaces.
        for (std::size_t i = 1; i < users.size(); ++i)
            out.add(std::string(59, ' ') + users[i]);
        // Nothing more is reported for such a device: its product data, switches and size are
        // skipped.
        if (d.misconfigured) {
            out.add("         Misconfigured device: the device was moved or replaced");
            out.blank();
            continue;
        }
        out.add("         " + pad(d.vendor, 9) + pad(d.product, 17) + d.revision);
        out.add("         Switches:");
        out.add(d.transportable ? "           TRANSPORTABLE" : "           NOTRANSPORTABLE");
        // A synchronous rate is stored as a bare number: "20" becomes "20MHZ (synchronous 20.00
        // MHZ negotiated)".
        if (upper(d.transferRate) == "ASYNCHRONOUS")
            out.add("           TRANSFER_RATE_REQUESTED = ASYNCHRONOUS (asynchronous)");
        else
            out.add("           TRANSFER_RATE_REQUESTED = " + d.transferRate +
                    "MHZ (synchronous " + d.transferRate + ".00 MHZ negotiated)");
        // Added with raw(), so deviceSwitchExtras must end each of its lines with CR LF, or return
        // nothing.
        out.raw(deviceSwitchExtras(d));
        // Size, partitions and the saved configuration note depend on initialization; an
        // uninitialized disk ends with its switches.
        if (d.initialized) {
            out.addf("         Size: %lld blocks", static_cast<long long>(d.blocks));
            addPartitions(out, s, d.name, d.partitions);
            if (d.saveConfig) out.add("         Configuration being backed up on this container");
        }
    }
    (void)at;
    return out.text();
}

// ---------------------------------------------------------------- storage sets

std::string KxrRenderer::storageSets(const Subsystem& s, int at,
                                     const std::string& only) const {
    Lines out;
    out.add("Name          Storageset                     Uses             Used by");
    out.add("------------------------------------------------------------------------------");
    out.blank();
    for (const auto& set : s.sets) {
        if (!only.empty() && !sameName(only, set.name)) continue;
        const std::vector<std::string> users = s.usersOf(set.name);
        // Members and users share rows, so the longer list sets the count: three members and five
        // users make five rows. A set without members counts as zero rows, and its users are not
        // shown.
        const std::size_t rows = std::max(set.members.size(), set.members.empty() ? 0 : users.size());
        {
            std::string l = pad(set.name, 14) + pad(set.type, 31);
            if (!set.members.empty()) l += pad(set.members[0], 17);
            if (!set.members.empty() && !users.empty()) l += users[0];
            while (!l.empty() && l.back() == ' ') l.pop_back();
            out.add(l);
        }
        for (std::size_t i = 1; i < rows; ++i) {
            // 45 is the width of the name and type columns of the first row, 14 + 31, so further
            // members and users stand under the first ones.
            std::string l(45, ' ');
            l += pad(i < set.members.size() ? set.members[i] : std::string(), 17);
            if (i < users.size()) l += users[i];
            while (!l.empty() && l.back() == ' ') l.pop_back();
            out.add(l);
        }
        // A concatset has no switches, so both the heading and the family's extra switch lines are
        // left out.
        const bool concat = set.type == "concatset";
        if (!concat) out.add("        Switches:");
        if (set.type == "stripeset") {
            out.add("          CHUNKSIZE = " + set.chunksize + " blocks");
        } else if (set.type == "mirrorset") {
            // NOPOLICY is a switch by itself and is printed without the "POLICY" label.
            if (upper(set.policy) == "NOPOLICY")
                out.add("          NOPOLICY");
            else
                out.add("          POLICY (for replacement) = " + set.policy);
            out.add("          COPY (priority) = " + set.copy);
            out.add("          READ_SOURCE = " + set.readSource);
            out.addf("          MEMBERSHIP = %zu, %zu members present", set.members.size(),
                     set.members.size());
        } else if (set.type == "raidset") {
            if (upper(set.policy) == "NOPOLICY")
                out.add("          NOPOLICY");
            else
                out.add("          POLICY (for replacement) = " + set.policy);
            out.add("          RECONSTRUCT (priority) = " + set.reconstruct);
            out.add("          CHUNKSIZE = " + set.chunksize + " blocks");
        } else if (set.type == "failedset") {
            // A failedset ends here, after its one switch: no state, member list, size or
            // partitions follow.
            out.add(set.autospare ? "          AUTOSPARE" : "          NOAUTOSPARE");
            continue;
        }
        if (!concat) out.raw(setSwitchExtras(set));
        out.add("        State:");
        out.add("          " + set.state);
        // Members are numbered from 0. memberStates may be shorter than the member list, and a
        // member without an entry counts as NORMAL.
        for (std::size_t i = 0; i < set.members.size(); ++i)
            out.addf("          %s (member %2zu) is %s", set.members[i].c_str(), i,
                     i < set.memberStates.size() ? set.memberStates[i].c_str() : "NORMAL");
        // A spareset has its state and members shown but no size or partition table.
        if (set.type == "spareset") continue;
        out.addf("        Size:             %lld blocks",
                 static_cast<long long>(s.containerBlocks(set.name)));
        addPartitions(out, s, set.name, set.partitions);
    }
    (void)at;
    return out.text();
}

// ---------------------------------------------------------------- units

std::string KxrRenderer::units(const Subsystem& s, int at, const std::string& only) const {
    Lines out;
    out.add("    LUN                                      Uses             Used by");
    out.add("------------------------------------------------------------------------------");
    out.blank();
    // The firmware of the answering controller, not of the one the unit is online to, decides
    // which transfer size switches appear.
    const Controller& here = s.controllers[at];
    for (const auto& u : s.units) {
        if (!only.empty() && !sameName(only, u.name)) continue;
        std::string usedBy;
        // Only one user fits the column, so the first match wins: a partition, then a remote copy
        // set, then an association that logs to the unit, and last the stored text.
        if (u.partition > 0) usedBy = "(partition)";
        else if (const RemoteCopySet* rc = s.remoteCopySetOfUnit(u.name)) usedBy = rc->name;
        else if (const Association* a = s.associationLoggingTo(u.name)) usedBy = a->name;
        else usedBy = u.usedBy;
        std::string head = "  " + pad(u.name, 41) + pad(u.uses, 17) + usedBy;
        while (!head.empty() && head.back() == ' ') head.pop_back();
        out.add(head);
        out.add("        LUN ID: " + u.lunId);
        out.add(u.identifier.empty() ? "        NOIDENTIFIER" : "        IDENTIFIER = " + u.identifier);
        // The two snapshot lines look in opposite directions: this one is for a unit that is a
        // snapshot, the next for a unit that has one.
        if (!u.snapshotOf.empty()) out.add("        Snapshot of unit " + u.snapshotOf);
        if (const Unit* snap = s.currentSnapshotOf(u.name))
            out.add("        Current snapshot of this unit is " + snap->name);
        if (const Association* a = s.associationLoggingTo(u.name))
            out.add("        Write history log unit of association " + a->name);
        out.add("        Switches:");
        out.add("          " + pad(onOff(u.run, "RUN", "NORUN"), 23) +
                pad(onOff(u.writeProtect, "WRITE_PROTECT", "NOWRITE_PROTECT"), 23) +
                onOff(u.readCache, "READ_CACHE", "NOREAD_CACHE"));
        out.add("          " + pad(onOff(u.readahead, "READAHEAD_CACHE", "NOREADAHEAD_CACHE"), 23) +
                onOff(u.writeback, "WRITEBACK_CACHE", "NOWRITEBACK_CACHE"));
        // Later firmware reports separate read and write limits where the earlier one has a single
        // limit, so a reply has either the pair or the single line, never both.
        if (firmwareAfterV85(here)) {
            out.add("          MAX_READ_CACHED_TRANSFER_SIZE = " + u.maxReadCached);
            out.add("          MAX_WRITE_CACHED_TRANSFER_SIZE = " + u.maxWriteCached);
        } else {
            out.add("          MAXIMUM_CACHED_TRANSFER_SIZE = " + u.maxCached);
        }
        // Families or units that leave the access ID empty get no line for it.
        if (!u.accessId.empty()) out.add("          ACCESS_ID = " + u.accessId);
        if (u.partition > 0) out.addf("          PARTITION = %d", u.partition);
        out.add("        Access:");
        if (sameName(u.access, "ALL"))
            out.add("                ALL");
        else if (u.access.empty() || sameName(u.access, "None"))
            out.add("                None");
        else {
            // Splits the access list at spaces and gives each name its own line. An empty piece is
            // skipped, so "HOST1  HOST2" with two spaces still gives two lines: after HOST1 the
            // scan finds a space at once, j equals i, and it moves on.
            std::size_t i = 0;
            const std::string& a = u.access;
            while (i < a.size()) {
                std::size_t j = a.find(' ', i);
                // The last name has no space behind it and ends with the string; i then passes the
                // end and the loop stops.
                if (j == std::string::npos) j = a.size();
                if (j > i) out.add("                " + a.substr(i, j - i));
                i = j + 1;
            }
        }
        out.add("        State:");
        // A stopped unit is online to neither controller, so RUN is checked first. Without a pair
        // the stored onlineTo is not looked at, since only one controller can serve the unit.
        if (!u.run)
            out.add("          AVAILABLE");
        else if (!s.dual())
            out.add("          ONLINE to this controller");
        else
            out.add(thisOrOther(u.onlineTo, at, "          ONLINE to this controller",
                                "          ONLINE to the other controller"));
        // A negative index means no preference; otherwise it is the index of the preferred
        // controller and is worded relative to `at`.
        if (u.preferredPath < 0)
            out.add("          NOPREFERRED_PATH");
        else
            out.add(thisOrOther(u.preferredPath, at, "          PREFERRED_PATH = THIS_CONTROLLER",
                                "          PREFERRED_PATH = OTHER_CONTROLLER"));
        const Blocks blocks = s.unitBlocks(u);
        out.addf("        Size:             %lld blocks", static_cast<long long>(blocks));
        // With 20 heads and 254 sectors a cylinder is 5080 blocks. Whole cylinders are counted:
        // 1000000 blocks give 196, and the 4320 blocks left over appear only in the size line.
        const Blocks cylinders = blocks / (20 * 254);
        out.addf("        Geometry (C/H/S): ( %lld / 20 / 254 )",
                 static_cast<long long>(cylinders));
    }
    return out.text();
}

// ---------------------------------------------------------------- remote copy

std::string KxrRenderer::remoteCopySets(const Subsystem& s, int at,
                                        const std::string& only) const {
    const Controller& here = s.controllers[at];
    // With no sets at all the reply is this one line, without headings. A name that matches none
    // of the existing sets still gets the headings.
    if (s.remoteCopySets.empty()) return "No REMOTE_COPY_SETS\r\n";
    Lines out;
    out.add("Name          Uses            Used by");
    out.add("------------------------------------------------------------------------------");
    out.blank();
    for (const auto& rc : s.remoteCopySets) {
        if (!only.empty() && !sameName(only, rc.name)) continue;
        // Null when the set is in no association; the last column is then empty and the trim below
        // removes the padding.
        const Association* a = s.associationOf(rc.name);
        std::string head = pad(rc.name, 14) + "remote copy     " + pad(rc.unit, 16) +
                           (a ? a->name : std::string());
        while (!head.empty() && head.back() == ' ') head.pop_back();
        out.add(head);
        out.add("        Reported LUN ID: " + rc.lunId);
        out.add("        Switches:");
        out.add("          OPERATION_MODE = " + rc.operationMode);
        out.add("          ERROR_MODE = " + rc.errorMode);
        out.add("          FAILOVER_MODE = " + rc.failoverMode);
        out.addf("          OUTSTANDING_IOS = %d", rc.outstandingIos);
        // The initiator is named by the answering controller's remote copy node and the unit,
        // joined by a single backslash.
        out.add("        Initiator (" + here.remoteCopyNode + "\\" + rc.unit + ") state:");
        // The unit's place is needed only on a pair. If it is not found, or there is one
        // controller, the reply says it is online to this controller.
        const Unit* u = s.findUnit(rc.unit);
        if (u && s.dual())
            out.add(thisOrOther(u->onlineTo, at, "          ONLINE to this controller",
                                "          ONLINE to the other controller"));
        else
            out.add("          ONLINE to this controller");
        if (rc.targets.empty()) {
            out.add("        No targets");
        } else {
            out.add("        Target state:");
            for (const auto& t : rc.targets) out.add("          " + t.name + " is " + t.state);
        }
    }
    return out.text();
}

std::string KxrRenderer::associations(const Subsystem& s, int at,
                                      const std::string& only) const {
    // As with the remote copy sets, an empty list is answered with one line and no headings.
    if (s.associations.empty()) return "No ASSOCIATIONS\r\n";
    Lines out;
    out.add("Name          Association     Uses            Used by");
    out.add("------------------------------------------------------------------------------");
    out.blank();
    for (const auto& a : s.associations) {
        if (!only.empty() && !sameName(only, a.name)) continue;
        std::string head = pad(a.name, 14) + "association     " +
                           (a.members.empty() ? std::string() : a.members[0]);
        out.add(head);
        // The first member is on the row with the name. The others are indented by 30, the name
        // column of 14 plus the 16 characters of "association" and its spaces.
        for (std::size_t i = 1; i < a.members.size(); ++i)
            out.add(std::string(30, ' ') + a.members[i]);
        out.add("        Switches:");
        out.add(a.failAll ? "          FAIL_ALL" : "          NOFAIL_ALL");
        out.add(a.orderAll ? "          ORDER_ALL" : "          NOORDER_ALL");
        // The log unit is held by name, and an empty name means that none is set.
        if (a.logUnit.empty())
            out.add("          NOLOG_UNIT");
        else
            out.add("          LOG_UNIT = " + a.logUnit + " (No data logged)");
    }
    (void)at;
    return out.text();
}

// ---------------------------------------------------------------- other models

HostPortKind hostPortKindOf(const std::string& model) {
    // Looks for the marks anywhere in the name, not just at its start, and the first group that
    // matches wins. "KXB37" is QL, "KXN37" is SinglePath, and a name with none of the marks, such
    // as "KXM48", falls through to Scsi.
    const std::string m = upper(model);
    auto has = [&](const char* t) { return m.find(t) != std::string::npos; };
    if (has("KXR") || has("TS247") || has("TW247") || has("PF9171") || has("TLVW-F"))
        return HostPortKind::FibreChannel;
    if (has("KXB")) return HostPortKind::QL;
    if (has("KXN")) return HostPortKind::SinglePath;
    return HostPortKind::Scsi;
}

std::string cliModelName(const std::string& model) {
    static const char* names[] = {"KXM17", "KXM26", "KXM37", "KXM48", "KXM59", "KXB15",
                                  "KXB26", "KXB37", "KXB48", "KXB59", "KXN15", "KXN26", "KX4QM",
                                  "KXN37", "KXR59", "KXR38", "PM7191", "PM7131"};
    // A model that begins with a known command line name is returned just as it was given, with
    // its letter case and any suffix.
    for (const char* n : names)
        if (upper(model).rfind(n, 0) == 0) return model;
    // Other names are mapped to one model that stands for their host port kind. "TS2471" is
    // FibreChannel by "TS247" and becomes KXR38 by "2471", while "PF9171" becomes KXR59.
    switch (hostPortKindOf(model)) {
        case HostPortKind::FibreChannel: return upper(model).find("KXR38") != std::string::npos ||
                                                        upper(model).find("2471") != std::string::npos
                                                    ? "KXR38"
                                                    : "KXR59";
        case HostPortKind::QL: return "KXB59";
        case HostPortKind::SinglePath: return "KXN37";
        case HostPortKind::Scsi: break;
    }
    // Reached for the Scsi kind only. The loop above has dealt with names that begin with PM7191,
    // so this finds the mark further inside a name.
    if (upper(model).find("PM7191") != std::string::npos) return "PM7191";
    return "KXM59";
}

// The same line as in KxrRenderer, except that these models call the version "Software".
std::string IdentityRenderer::identityLine(const Controller& c) const {
    const std::string name = cliModelName(c.model);
    if (c.copyrightLine)
        return "        " + name + " (C) " + c.vendorId + " " + c.serial + " Software " +
               c.firmware + ", Hardware " + c.hardware;
    return "        " + name + " " + c.serial + " Software " + c.firmware + ", Hardware " +
           c.hardware;
}

namespace {

// IDs 0, 2 and 4 give "(0, 2, 4)". The callers handle an empty list first, with a sentence of its
// own.
std::string targetList(const std::vector<int>& t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(t[i]);
    }
    return "(" + out + ")";
}

}  // namespace

// The model's host port kind selects the layout, so one renderer covers all the models that have
// no family renderer registered.
std::string IdentityRenderer::hostPortSections(const Subsystem& s, int at, int side) const {
    const Controller& c = s.controllers[side];
    switch (hostPortKindOf(c.model)) {
        case HostPortKind::FibreChannel: return KxrRenderer::hostPortSections(s, at, side);
        case HostPortKind::Scsi: {
            // The SCSI layout describes one host port, so only the first entry of `ports` is used.
            const HostPort& hp = c.ports[0];
            Lines out;
            out.add("Host port:");
            if (hp.targets.empty())
                out.add("        No SCSI targets");
            else
                out.add("        SCSI target(s) " + targetList(hp.targets));
            if (hp.preferredTargets.empty())
                out.add("        No preferred targets");
            else
                out.add("        Preferred target(s) " + targetList(hp.preferredTargets));
            if (upper(hp.transferRate) == "ASYNCHRONOUS")
                out.add("        TRANSFER_RATE_REQUESTED = ASYNCHRONOUS");
            else
                out.add("        TRANSFER_RATE_REQUESTED = " + hp.transferRate + "MHZ");
            out.add("        Host Functionality Mode = " + hp.hostFunctionMode);
            // A SCSI host port can answer to several target IDs, so the LUN is given with its
            // target as well as its number.
            if (c.commandLun)
                out.addf("        Brindell LUN is target %d, lun %d", c.commandLunTarget,
                         c.commandLunNumber);
            else
                out.add("        Brindell LUN is disabled");
            out.addf("        Allocation class %d", c.allocationClass);
            return out.text();
        }
        case HostPortKind::QL:
        case HostPortKind::SinglePath: {
            // The two bus kinds share one layout. QL has two ports, each with paths A and B,
            // arbitration and the packet switch; SinglePath has one port with a single host path.
            const bool ql = hostPortKindOf(c.model) == HostPortKind::QL;
            Lines out;
            for (int p = 0; p < (ql ? 2 : 1); ++p) {
                const HostPort& hp = c.ports[p];
                if (ql)
                    out.addf("Host PORT_%d:", p + 1);
                else
                    out.add("Host port:");
                // The port's node number on the bus and the most nodes the bus takes.
                out.addf("        Node name: %s %s node number %d, %d",
                         hp.nodeName.empty() ? "NONE" : hp.nodeName.c_str(),
                         hp.nodeNameValid ? "valid" : "invalid", hp.qlNode, hp.maximumNodes);
                // Left out when no system ID is set.
                if (!hp.systemId.empty()) out.add("        System ID " + hp.systemId);
                if (ql) {
                    out.add(std::string("        Path A is ") + onOff(hp.pathA, "ON", "OFF"));
                    out.add(std::string("        Path B is ") + onOff(hp.pathB, "ON", "OFF"));
                } else {
                    out.add(std::string("        Host path is ") + onOff(hp.hostPath, "ON", "OFF"));
                }
                out.addf("        BRTP allocation class %d", hp.brtpAllocationClass);
                out.addf("        QVTP allocation class %d", hp.qvtpAllocationClass);
                if (ql)
                    out.add(std::string("        QL_ARBITRATION = ") +
                            onOff(hp.arbitration, "SYNCHRONOUS", "ASYNCHRONOUS"));
                out.addf("        MAXIMUM_HOSTS = %d", hp.maximumHosts);
                if (ql)
                    out.add(hp.packet4k ? "        QL_4K_PACKET_CAPABILITY"
                                        : "        NOQL_4K_PACKET_CAPABILITY");
                out.add(hp.remoteDiskCopyData ? "        REMOTE_DISK_COPY_DATA"
                                              : "        NOREMOTE_DISK_COPY_DATA");
            }
            return out.text();
        }
    }
    // Every kind returns inside the switch; this gives the function a value for the compiler's
    // sake.
    return {};
}

// ---------------------------------------------------------------- registry

namespace {

// A static inside a function is created on first use, so a renderer can be registered during
// another source file's static initialization without depending on the order of the files. The
// registry below is held the same way.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

// Callers must hold registryMutex while they use the map.
std::map<std::string, const FamilyRenderer*>& registry() {
    static std::map<std::string, const FamilyRenderer*> r;
    return r;
}

}  // namespace

// The prefix is stored in capitals because rendererFor looks up the model in capitals. A second
// registration of a prefix replaces the first. The pointer is kept and not owned, so the renderer
// must live as long as lookups can happen.
void registerFamilyRenderer(const std::string& modelPrefix, const FamilyRenderer* renderer) {
    std::lock_guard<std::mutex> g(registryMutex());
    registry()[upper(modelPrefix)] = renderer;
}

const FamilyRenderer& rendererFor(const Controller& c) {
    static const KxrRenderer kxr;
    static const IdentityRenderer identity;
    static const KxmRenderer kxm;
    static const KxbRenderer kxb;
    static const Kxm26Renderer kxm26;
    // The initializer runs once, on the first call, even with several threads, and puts the
    // built-in families in the map, replacing what stood under those prefixes. It must stay ahead
    // of the lock below: registerFamilyRenderer takes the same mutex, which is not recursive, and
    // would wait for itself forever.
    static const bool builtIns = (registerFamilyRenderer("KXM59", &kxm), registerFamilyRenderer("KXB59", &kxb),
                                  registerFamilyRenderer("KXM26", &kxm26),
                                  registerFamilyRenderer("KXB37", &kxb37Renderer()),
                                  registerFamilyRenderer("KXB48", &kxb48Renderer()),
                                  registerFamilyRenderer("KXM48", &kxm48Renderer()),
                                  registerFamilyRenderer("KXM37", &kxm37Renderer()),
                                  registerFamilyRenderer("KXN37", &kxn37Renderer()), true);
    (void)builtIns;
    const std::string model = upper(c.model);
    {
        std::lock_guard<std::mutex> g(registryMutex());
        const FamilyRenderer* best = nullptr;
        std::size_t bestLen = 0;
        // The longest matching prefix wins, so a registered "KXM48" is chosen over a shorter "KXM"
        // whatever their order in the map. Two different prefixes of equal length cannot both
        // match. The >= lets even an empty prefix match, as a last choice.
        for (const auto& [prefix, r] : registry())
            if (model.rfind(prefix, 0) == 0 && prefix.size() >= bestLen) {
                best = r;
                bestLen = prefix.size();
            }
        if (best) return *best;
    }
    // With no registered prefix, a KXR model gets the Kxr layout and every other model the
    // identity layout, so a renderer is always returned. Both objects are static, which keeps the
    // reference valid after the call.
    if (model.rfind("KXR", 0) == 0) return kxr;
    return identity;
}

}  // namespace kxsim
