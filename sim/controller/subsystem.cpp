/*
 * Answers questions about an emulated storage subsystem and builds its ready-made configurations.
 * Sets, units, remote copy sets and associations refer to each other by name rather than by
 * pointer, so a query scans the lists with sameName and may follow one name to the next, from a
 * disk through its sets up to the units. The look-ups return pointers into the subsystem's own
 * vectors, which stay good until that vector grows or is reordered. The builders work in order:
 * controllers, disks, sorting, changes to single disks, sets, then units, whose LUN IDs come from
 * a running serial.
 */
#include "sim/controller/subsystem.h"

#include "sim/controller/render_kxb37.h"
#include "sim/controller/render_kxm48.h"
#include "sim/controller/render_kxn37.h"
#include "platform/base/ascii_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

namespace kxsim {

// Gives the words that parseRedundancy reads back, so a new mode needs an entry in both functions.
const char* redundancyName(Redundancy r) {
    switch (r) {
        case Redundancy::Single: return "single";
        case Redundancy::Dual: return "dual";
        case Redundancy::Multibus: return "multibus";
    }
    // Reached only by a value outside the three enumerators, which then reads as a dual pair.
    return "dual";
}

// Letter case is ignored by lowering the text first. Unknown text returns false and leaves `out`
// as it was, so a caller can keep its earlier value.
bool parseRedundancy(const std::string& text, Redundancy& out) {
    const std::string t = lower(text);
    if (t == "single") out = Redundancy::Single;
    else if (t == "dual") out = Redundancy::Dual;
    else if (t == "multibus") out = Redundancy::Multibus;
    else return false;
    return true;
}

std::string upper(std::string_view s) { return platform::asciiUppered(s); }

std::string lower(std::string_view s) { return platform::asciiLowered(s); }

// The one comparison behind the name look-ups here, so changing it changes what counts as a
// duplicate name, a set member or a known model.
bool sameName(std::string_view a, std::string_view b) { return platform::iequals(a, b); }

std::string Controller::release() const {
    // Cuts at the first dash, "V86P-0" giving "V86P". Without a dash, find returns npos and substr
    // keeps the whole string.
    std::string r = firmware.substr(0, firmware.find('-'));
    return r;
}

namespace {

// Linear search in list order, so the first of two equal names wins. The result points into the
// vector and must not be kept across a push_back to it.
template <class T>
T* findIn(std::vector<T>& list, const std::string& name) {
    for (auto& x : list)
        if (sameName(x.name, name)) return &x;
    return nullptr;
}

}  // namespace

// Does not use findIn because a device that is in its slot but not yet configured has to be passed
// over, even when its name matches.
Device* Subsystem::findDevice(const std::string& name) {
    for (auto& d : devices)
        if (d.configured && sameName(d.name, name)) return &d;
    return nullptr;
}
const Device* Subsystem::findDevice(const std::string& name) const {
    // Casting const away is harmless to the object because the search changes nothing; the result
    // becomes a const pointer again on return. The other const look-ups share this pattern.
    return const_cast<Subsystem*>(this)->findDevice(name);
}
StorageSet* Subsystem::findSet(const std::string& name) { return findIn(sets, name); }
const StorageSet* Subsystem::findSet(const std::string& name) const {
    return const_cast<Subsystem*>(this)->findSet(name);
}
Unit* Subsystem::findUnit(const std::string& name) { return findIn(units, name); }
const Unit* Subsystem::findUnit(const std::string& name) const {
    return const_cast<Subsystem*>(this)->findUnit(name);
}
HostConnection* Subsystem::findConnection(const std::string& name) {
    return findIn(connections, name);
}
RemoteCopySet* Subsystem::findRemoteCopySet(const std::string& name) {
    return findIn(remoteCopySets, name);
}
const RemoteCopySet* Subsystem::findRemoteCopySet(const std::string& name) const {
    return const_cast<Subsystem*>(this)->findRemoteCopySet(name);
}
Association* Subsystem::findAssociation(const std::string& name) {
    return findIn(associations, name);
}

// Finds the set or appends an empty, uninitialized one, so the caller gets a reference in either
// case. Appending can move the whole `sets` vector, which ends earlier pointers and references to
// sets, including one from failedset().
StorageSet& Subsystem::spareset() {
    if (StorageSet* s = findSet("SPARESET")) return *s;
    StorageSet s;
    s.name = "SPARESET";
    s.type = "spareset";
    sets.push_back(s);
    return sets.back();
}

StorageSet& Subsystem::failedset() {
    if (StorageSet* s = findSet("FAILEDSET")) return *s;
    StorageSet s;
    s.name = "FAILEDSET";
    s.type = "failedset";
    sets.push_back(s);
    return sets.back();
}

bool Subsystem::nameInUse(const std::string& name) const {
    // findConnection and findAssociation have no const form, hence the cast; nothing is modified.
    // A device that is not configured does not make its name count as used.
    auto* self = const_cast<Subsystem*>(this);
    return findDevice(name) || findSet(name) || findUnit(name) || self->findConnection(name) ||
           findRemoteCopySet(name) || self->findAssociation(name);
}

// Works down recursively, since a member may itself be a set. With disks of 35556389 blocks, a
// stripeset over two mirrorsets gets 35556389 from each mirrorset and so 71112778 in all. A device
// is looked for before a set of the same name.
Blocks Subsystem::containerBlocks(const std::string& name) const {
    if (const Device* d = findDevice(name)) return d->blocks;
    const StorageSet* s = findSet(name);
    if (!s || s->members.empty()) return 0;
    // Spare and failed disks are a pool and offer no storage of their own, so these sets have no
    // capacity whatever they hold.
    if (s->type == "spareset" || s->type == "failedset") return 0;
    // The -1 means that no member has been measured yet. Zero could not serve, because an unknown
    // member counts as 0 blocks and must pull the smallest size down to 0.
    Blocks smallest = -1, sum = 0;
    for (const auto& m : s->members) {
        Blocks b = containerBlocks(m);
        sum += b;
        if (smallest < 0 || b < smallest) smallest = b;
    }
    const Blocks n = static_cast<Blocks>(s->members.size());
    if (s->type == "stripeset") return smallest * n;
    if (s->type == "mirrorset") return smallest;
    // One member's worth of space goes to parity: three disks of 35556389 blocks give 71112778. A
    // single member leaves nothing for data.
    if (s->type == "raidset") return n > 1 ? smallest * (n - 1) : 0;
    if (s->type == "concatset") return sum;
    return 0;
}

// Returns nullptr for an unknown container, whereas a known container without partitions gives a
// pointer to an empty list. Callers can tell the two apart.
const std::vector<Partition>* Subsystem::partitionsOf(const std::string& container) const {
    if (const Device* d = findDevice(container)) return &d->partitions;
    if (const StorageSet* s = findSet(container)) return &s->partitions;
    return nullptr;
}

std::vector<Partition>* Subsystem::partitionsOf(const std::string& container) {
    if (Device* d = findDevice(container)) return &d->partitions;
    if (StorageSet* s = findSet(container)) return &s->partitions;
    return nullptr;
}

Blocks Subsystem::unitBlocks(const Unit& u) const {
    // Partition numbers start at 1, and 0 stands for the whole container. A unit whose container
    // or partition number is not found gets 0 blocks, not the container's size.
    if (u.partition > 0) {
        if (const auto* parts = partitionsOf(u.uses))
            for (const auto& p : *parts)
                if (p.number == u.partition) return p.blocks;
        return 0;
    }
    return containerBlocks(u.uses);
}

// Looks one level up only and returns the first set that lists the member. unitsOver repeats the
// step to climb further.
const StorageSet* Subsystem::setHolding(const std::string& member) const {
    for (const auto& s : sets)
        for (const auto& m : s.members)
            if (sameName(m, member)) return &s;
    return nullptr;
}

// Direct users only, the set first and then the units in list order. A unit on a stripeset is not
// reported for the disks below it; unitsOver does that.
std::vector<std::string> Subsystem::usersOf(const std::string& name) const {
    std::vector<std::string> users;
    if (const StorageSet* s = setHolding(name)) users.push_back(s->name);
    for (const auto& u : units)
        if (sameName(u.uses, name)) users.push_back(u.name);
    return users;
}

// Passing 0 as the number finds a unit on the whole container, as that is how such a unit is
// stored.
const Unit* Subsystem::unitOnPartition(const std::string& container, int number) const {
    for (const auto& u : units)
        if (sameName(u.uses, container) && u.partition == number) return &u;
    return nullptr;
}

std::vector<std::string> Subsystem::unitsOver(const std::string& container) const {
    std::vector<std::string> out;
    // A std::function held by reference lets the lambda call itself. In the KXM59 subsystem,
    // DISK10000 has no unit of its own, leads to MIRR_0, then to S0, and there finds D0.
    std::function<void(const std::string&)> walk = [&](const std::string& c) {
        for (const auto& u : units)
            if (sameName(u.uses, c)) out.push_back(u.name);
        const StorageSet* s = setHolding(c);
        // A spare or failed disk carries no unit's data, so the climb ends at these two sets.
        if (s && s->type != "spareset" && s->type != "failedset") walk(s->name);
    };
    walk(container);
    return out;
}

const RemoteCopySet* Subsystem::remoteCopySetOfUnit(const std::string& unit) const {
    for (const auto& r : remoteCopySets)
        if (sameName(r.unit, unit)) return &r;
    return nullptr;
}

const Association* Subsystem::associationOf(const std::string& rcSet) const {
    for (const auto& a : associations)
        for (const auto& m : a.members)
            if (sameName(m, rcSet)) return &a;
    return nullptr;
}

const Association* Subsystem::associationLoggingTo(const std::string& unit) const {
    // An empty logUnit means that the association has no log unit, so it is skipped before names
    // are compared.
    for (const auto& a : associations)
        if (!a.logUnit.empty() && sameName(a.logUnit, unit)) return &a;
    return nullptr;
}

const Unit* Subsystem::currentSnapshotOf(const std::string& unit) const {
    // Units that are not snapshots have an empty snapshotOf and are passed over. If several name
    // the same source, the first in the list is returned.
    for (const auto& u : units)
        if (!u.snapshotOf.empty() && sameName(u.snapshotOf, unit)) return &u;
    return nullptr;
}

// Moves Device objects within the vector, so a pointer from findDevice may refer to another disk
// afterwards. Look devices up again after sorting, as the builders do.
void Subsystem::sortDevices() {
    std::stable_sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) {
        if (a.port != b.port) return a.port < b.port;
        if (a.target != b.target) return a.target < b.target;
        return a.lun < b.lun;
    });
}

namespace {

// Port 4, target 1 gives the name "DISK40100" and the product "BF01864014". The LUN keeps its
// default of 0, which the closing "00" of the name reflects.
Device disk(int port, int target, Blocks blocks) {
    Device d;
    char name[16];
    std::snprintf(name, sizeof name, "DISK%d%02d00", port, target);
    d.name = name;
    d.port = port;
    d.target = target;
    d.blocks = blocks;
    char product[16];
    std::snprintf(product, sizeof product, "BF0186%d%02d4", port, target);
    d.product = product;
    return d;
}

}  // namespace

StorageSet makeSet(const std::string& name, const std::string& type,
                   std::vector<std::string> members) {
    StorageSet s;
    s.name = name;
    s.type = type;
    s.members = std::move(members);
    // The count must come from s.members, since the parameter was moved from on the line above.
    // The states run parallel to the members, index by index, and an empty set gets none.
    s.memberStates.assign(s.members.size(), "NORMAL");
    s.initialized = true;
    return s;
}

namespace {

// A dual pair of one model, this controller at SCSI ID 7 and the other at 6.
void namePair(Subsystem& s, const char* model, const char* const (&serials)[2], const char* firmware,
              const char* hardware, const char* nodeId) {
    // Touches only the redundancy and these identity fields, which lets defaultKxr38Subsystem call
    // it again on a finished subsystem.
    s.redundancy = Redundancy::Dual;
    for (int i = 0; i < 2; ++i) {
        Controller& c = s.controllers[i];
        c.model = model;
        c.serial = serials[i];
        c.firmware = firmware;
        c.hardware = hardware;
        c.scsiAddress = i == 0 ? 7 : 6;
        c.nodeId = nodeId;
    }
}

// Disks of one size at ports 1 to 6, targets 0 and 1.
void addDiskGrid(Subsystem& s, Blocks blocks) {
    // The outer loop runs over targets, so DISK10100 is appended after DISK60000. Callers have to
    // run sortDevices to restore the port order the list promises.
    for (int target = 0; target <= 1; ++target)
        for (int port = 1; port <= 6; ++port) s.devices.push_back(disk(port, target, blocks));
}

// A spare set over DISK40100 and an uninitialized, empty failed set.
void addSpareAndFailedSets(Subsystem& s) {
    s.sets.push_back(makeSet("SPARESET", "spareset", {"DISK40100"}));
    StorageSet failed = makeSet("FAILEDSET", "failedset", {});
    // makeSet marks its result as initialized, so this has to be undone by hand.
    failed.initialized = false;
    s.sets.push_back(failed);
}

// A unit whose LUN ID is the prefix and the subsystem's next LUN serial.
Unit makeUnit(Subsystem& s, const char* lunPrefix, const std::string& name, const std::string& uses, int partition,
              int onlineTo) {
    Unit u;
    u.name = name;
    u.uses = uses;
    u.partition = partition;
    u.onlineTo = onlineTo;
    char serial[8];
    // The serial advances with each call, so the order in which units are made fixes their LUN
    // IDs: the first ends in "0001", the tenth in "000A".
    std::snprintf(serial, sizeof serial, "%04X", s.nextLunSerial++);
    u.lunId = std::string(lunPrefix) + serial;
    return u;
}

}  // namespace

Subsystem defaultKxr59Subsystem() {
    Subsystem s;
    s.name = "KXSIM";
    // Without a cabinet the agent's monitor reads bit 2 of the other serial's eighth
    // character (page 0x2C byte 53) as the other controller's trouble flag, so these keep
    // that bit clear.
    namePair(s, "KXR59", {"ZG80900183", "ZG80900190"}, "V86P-0", "E01", "5000-1FE1-0001-3F00");
    for (int i = 0; i < 2; ++i) {
        Controller& c = s.controllers[i];
        c.remoteCopyNode = "BUILDNG1";
        for (int p = 0; p < 2; ++p) {
            char id[32];
            // Numbers the four ports without a gap: slot 0 gets 3F01 and 3F02, slot 1 gets 3F03
            // and 3F04.
            std::snprintf(id, sizeof id, "5000-1FE1-0001-3F%02X", 1 + i * 2 + p);
            c.ports[p].portId = id;
            char addr[16];
            // Slot and port make the last two digits: 210013 and 210014 for slot 0, 210023 and
            // 210024 for slot 1.
            std::snprintf(addr, sizeof addr, "2100%d%d", 1 + i, 3 + p);
            c.ports[p].address = addr;
        }
    }
    // Ports 1 to 6, targets 0 to 2; the 36 GB disks on target 2.
    addDiskGrid(s, 35556389);
    s.devices.push_back(disk(1, 2, 71132959));
    s.devices.push_back(disk(2, 2, 71132959));
    s.sortDevices();
    s.findDevice("DISK30100")->transportable = false;

    s.sets.push_back(makeSet("S1", "stripeset", {"DISK10000", "DISK20000"}));
    StorageSet m1 = makeSet("M1", "mirrorset", {"DISK30000", "DISK40000"});
    s.sets.push_back(m1);
    StorageSet r1 = makeSet("R1", "raidset", {"DISK50000", "DISK60000", "DISK10100"});
    // Each entry is number, blocks, start, so the second partition begins where the first ends.
    // Together they take 40000000 of the 71112778 blocks of this three-disk raidset.
    r1.partitions = {{1, 20000000, 0}, {2, 20000000, 20000000}};
    s.sets.push_back(r1);
    addSpareAndFailedSets(s);

    // Captures the subsystem by reference because makeUnit advances its LUN serial; with a copy,
    // the units would share one ID.
    auto unit = [&](const std::string& name, const std::string& uses, int partition, int onlineTo) {
        return makeUnit(s, "6000-1FE1-0001-3F00-0009-1230-0001-", name, uses, partition, onlineTo);
    };
    Unit d1 = unit("D1", "S1", 0, 0);
    d1.identifier = "1";
    d1.writeback = true;
    s.units.push_back(d1);
    Unit d2 = unit("D2", "M1", 0, 1);
    // Access is by connection name, so this text must match the connection added below.
    d2.access = "!NEWCON01";
    s.units.push_back(d2);
    s.units.push_back(unit("D3", "R1", 1, 0));
    s.units.push_back(unit("D4", "R1", 2, 1));
    s.units.push_back(unit("D5", "DISK30100", 0, 0));

    HostConnection h1;
    h1.name = "!NEWCON01";
    h1.controller = 0;
    h1.port = 1;
    h1.address = "210813";
    h1.hostId = "2000-0000-C920-0A3E";
    h1.adapterId = "1000-0000-C920-0A3E";
    s.connections.push_back(h1);
    // Starting from a copy keeps the fields not set again, here the operating system. The third
    // connection copies h1 and not h2, so it stays online.
    HostConnection h2 = h1;
    h2.name = "!NEWCON02";
    h2.controller = 1;
    h2.port = 1;
    h2.address = "210913";
    h2.online = false;
    h2.hostId = "2000-0000-C920-0B41";
    h2.adapterId = "1000-0000-C920-0B41";
    s.connections.push_back(h2);
    HostConnection h3 = h1;
    h3.name = "BUILDNG2A";
    h3.operatingSystem = "PPRC_INITIATOR";
    h3.controller = 0;
    h3.port = 2;
    h3.address = "220113";
    h3.unitOffset = 100;
    h3.hostId = "5000-1FE1-0002-4A00";
    h3.adapterId = "5000-1FE1-0002-4A02";
    s.connections.push_back(h3);

    RemoteCopySet rc;
    rc.name = "RC1";
    rc.unit = "D1";
    // A fixed ID that does not draw on nextLunSerial, so the numbering of later units is
    // unaffected.
    rc.lunId = "6000-1FE1-0001-3F00-0009-1230-0001-00A1";
    // The doubled backslash is a C++ escape; the stored name has a single one between node and
    // unit.
    rc.targets.push_back({"BUILDNG2\\D1", "NORMAL"});
    s.remoteCopySets.push_back(rc);
    Association as;
    as.name = "AS1";
    as.members = {"RC1"};
    s.associations.push_back(as);
    return s;
}

Subsystem defaultKxr38Subsystem() {
    // Only the name and what namePair sets differ from the KXR59 subsystem. Port IDs, unit LUN
    // IDs, disks and remote copy carry over, so a change to that builder shows up here too.
    Subsystem s = defaultKxr59Subsystem();
    s.name = "KXSIM38";
    namePair(s, "KXR38", {"ZG91000412", "ZG91000419"}, "V86P-0", "E01", "5000-1FE1-0003-8A00");
    return s;
}

}  // namespace kxsim

namespace kxsim {

Subsystem defaultKxm59Subsystem() {
    Subsystem s;
    s.name = "KXMSIM";
    namePair(s, "KXM59", {"ZG80200290", "ZG80200287"}, "V59Z-0", "E05", "5000-1FE1-0000-0D00");
    for (Controller& c : s.controllers) {
        c.commandLunTarget = 0;
        c.commandLunNumber = 0;
        c.cacheMegabytes = 256;
        c.cachePolicy = "A";
        c.batteryCharge = "FULLY CHARGED";
        c.batteryExpires = "12-JUN-2027";
        c.ups = "NOUPS";
        HostPort& p1 = c.ports[0];
        for (int t = 0; t < 16; ++t) p1.targets.push_back(t);
        // Entries run parallel to `targets`, so both lists need the same length. As targets are 0
        // to 15 in order, index 4 is target 4, and on the second port index 2 is target 2.
        p1.hostFunctions.assign(16, "A");
        p1.hostFunctions[4] = "B";
        HostPort& p2 = c.ports[1];
        p2.targets = {0, 1, 2, 3};
        p2.hostFunctions = {"A", "A", "C", "A"};
        p2.transferRate = "10";
    }
    // Each controller prefers half of the IDs of each port.
    s.controllers[0].ports[0].preferredTargets = {0, 1, 2, 3, 4, 5, 6, 7};
    s.controllers[1].ports[0].preferredTargets = {8, 9, 10, 11, 12, 13, 14, 15};
    s.controllers[0].ports[1].preferredTargets = {0, 1};
    s.controllers[1].ports[1].preferredTargets = {2, 3};

    // Ports 1 to 6, targets 0 and 1; the disks of port 6 are at the remote site.
    addDiskGrid(s, 35556389);
    s.sortDevices();
    for (Device& d : s.devices)
        if (d.port == 6) d.remote = true;
    // Unit D101 below takes partition 1, while partition 2 stays without a unit, so
    // unitOnPartition gives nullptr for it.
    s.findDevice("DISK50100")->partitions = {{1, 10000000, 0}, {2, 10000000, 10000000}};

    // RAID 0+1: a stripeset over two mirror sets.
    s.sets.push_back(makeSet("MIRR_0", "mirrorset", {"DISK10000", "DISK20000"}));
    s.sets.push_back(makeSet("MIRR_1", "mirrorset", {"DISK30000", "DISK40000"}));
    s.sets.push_back(makeSet("S0", "stripeset", {"MIRR_0", "MIRR_1"}));
    // Pairs a local disk with one at port 6, marked remote above, so the mirror spans both sites.
    StorageSet dt = makeSet("M2", "mirrorset", {"DISK50000", "DISK60000"});
    dt.dtSupport = true;
    s.sets.push_back(dt);
    StorageSet r1 = makeSet("R1", "raidset", {"DISK10100", "DISK20100", "DISK30100"});
    r1.partitions = {{1, 30000000, 0}};
    s.sets.push_back(r1);
    addSpareAndFailedSets(s);

    auto unit = [&](const std::string& name, const std::string& uses, int partition, int onlineTo) {
        return makeUnit(s, "6000-1FE1-0000-0D00-0009-8090-0001-", name, uses, partition, onlineTo);
    };
    Unit d0 = unit("D0", "S0", 0, 0);
    d0.writeback = true;
    s.units.push_back(d0);
    Unit d1 = unit("D1", "M2", 0, 1);
    d1.errorMode = "FAILSAFE";
    d1.access = "3";
    d1.preferredPath = 1;
    s.units.push_back(d1);
    s.units.push_back(unit("D2", "R1", 1, 0));
    Unit d101 = unit("D101", "DISK50100", 1, 0);
    // Leaves the unit without a LUN ID, though making it has already used serial 4; the next unit
    // gets 5.
    d101.lunId.clear();
    s.units.push_back(d101);
    return s;
}

Subsystem defaultKxb59Subsystem() {
    Subsystem s;
    s.name = "KXBSIM";
    namePair(s, "KXB59", {"ZG80300411", "ZG80300408"}, "V57B-0", "E03", "5000-1FE1-0000-0B00");
    for (int i = 0; i < 2; ++i) {
        Controller& c = s.controllers[i];
        c.allocationClass = 1;
        c.multiCluster = true;
        c.cacheMegabytes = 128;
        c.batteryCharge = "FULLY CHARGED";
        c.batteryExpires = "03-FEB-2028";
        c.ups = "NOUPS";
        for (int p = 0; p < 2; ++p) {
            HostPort& hp = c.ports[p];
            // Indexed by controller slot, then by port, so slot 1 has KXBB1 on its first port and
            // KXBB2 on its second.
            const char* nodes[2][2] = {{"KXBA1", "KXBA2"}, {"KXBB1", "KXBB2"}};
            hp.nodeName = nodes[i][p];
            // Gives each port its own node number: 4 and 6 for slot 0, 5 and 7 for slot 1.
            hp.qlNode = 4 + 2 * p + i;
            hp.maximumNodes = p == 0 ? 32 : 16;
            hp.maximumHosts = p == 0 ? 16 : 8;
            hp.systemId = i == 0 ? "2145" : "2146";
            hp.brtpAllocationClass = 2;
            hp.qvtpAllocationClass = p + 1;
            hp.packet4k = p == 0;
            hp.remoteDiskCopyData = p == 1;
        }
        c.ports[1].pathB = false;
    }

    // Ports 1 to 6, targets 0 and 1; an optical drive at port 6, target 1.
    addDiskGrid(s, 17773524);
    s.sortDevices();
    // Taken after sorting, and the device list no longer changes below, so the pointer stays good.
    // The result is not tested for null, so the grid must contain this disk.
    Device* optical = s.findDevice("DISK60100");
    optical->type = "optical";
    optical->product = "RW5240";
    s.findDevice("DISK50100")->partitions = {{1, 8000000, 0}, {2, 8000000, 8000000}};

    s.sets.push_back(makeSet("MIRR_0", "mirrorset", {"DISK10000", "DISK20000"}));
    s.sets.push_back(makeSet("MIRR_1", "mirrorset", {"DISK30000", "DISK40000"}));
    s.sets.push_back(makeSet("S0", "stripeset", {"MIRR_0", "MIRR_1"}));
    StorageSet r1 = makeSet("R1", "raidset", {"DISK10100", "DISK20100", "DISK30100"});
    r1.partitions = {{1, 20000000, 0}};
    s.sets.push_back(r1);
    addSpareAndFailedSets(s);

    auto unit = [&](const std::string& name, const std::string& uses, int partition, int onlineTo) {
        return makeUnit(s, "6000-1FE1-0000-0B00-0009-8090-0001-", name, uses, partition, onlineTo);
    };
    Unit d0 = unit("D0", "S0", 0, 0);
    d0.writeback = true;
    d0.maxReadCached = "64";
    d0.maxWriteCached = "128";
    s.units.push_back(d0);
    Unit d1 = unit("D1", "R1", 1, 1);
    d1.preferredPath = 1;
    // The index is slot * 2 + port - 1: entry 1 is slot 0, port 2 and entry 3 is slot 1, port 2.
    // The first port of both controllers keeps FULL.
    d1.portAccess[1] = "READ";
    d1.portAccess[3] = "NONE";
    s.units.push_back(d1);
    // The highest unit number there is.
    Unit high = unit("D4094", "DISK50100", 1, 0);
    high.lunId.clear();
    s.units.push_back(high);
    return s;
}

// A match replaces `out` as a whole, dropping any state it held; an unknown model leaves it
// untouched. KXM48 and KXM37 share one builder, which is told the name that was asked for.
bool builtInSubsystem(const std::string& model, Subsystem& out) {
    if (sameName(model, "KXR59")) out = defaultKxr59Subsystem();
    else if (sameName(model, "KXM59")) out = defaultKxm59Subsystem();
    else if (sameName(model, "KXB59")) out = defaultKxb59Subsystem();
    else if (sameName(model, "KXR38")) out = defaultKxr38Subsystem();
    else if (sameName(model, "KXB37")) out = defaultKxb37Subsystem();
    else if (sameName(model, "KXM48") || sameName(model, "KXM37")) out = defaultKxm48Subsystem(model);
    else if (sameName(model, "KXN37")) out = defaultKxn37Subsystem();
    else return false;
    return true;
}

}  // namespace kxsim
