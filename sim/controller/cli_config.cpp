// The configuration commands: add, delete, initialize, partitions and the set commands of
// storage sets, units, devices, connections, remote copy sets and associations.
#include <algorithm>
#include <cstdio>

#include "sim/controller/cli_internal.h"
#include "platform/base/number_text.h"

namespace kxsim::cli {

namespace {

// These two set types are created outside addSet and stay in place: they cannot hold a unit, be
// initialized, be partitioned or be deleted. Members enter and leave the spareset one device at a
// time through add and remove.
bool isSpecialSet(const StorageSet& set) { return set.type == "spareset" || set.type == "failedset"; }

// Joins with one blank and puts none at the front, so an empty list gives an empty string. setUnit
// stores the result as a unit's access list and later takes it apart again with splitList.
std::string joinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// One free stretch of a container, counted in blocks. The first field is the start, so braces are
// filled as {start, blocks}.
struct FreeSpace {
    Blocks start = 0, blocks = 0;
};

// The gaps between a container's partitions and the space past the last one, in block order.
std::vector<FreeSpace> freeSpaces(std::vector<Partition> parts, Blocks total) {
    // The sweep below needs ascending starts, while createPartition appends new partitions at the
    // end of the list even when they fill an early gap. The list is taken by value, so sorting
    // leaves the container's own order alone.
    std::sort(parts.begin(), parts.end(), [](const Partition& a, const Partition& b) { return a.start < b.start; });
    std::vector<FreeSpace> gaps;
    // The end of the space accounted for so far. With partitions at 0 (100 blocks) and 150 (50
    // blocks) in a container of 300, the result is {100, 50} and {200, 100}.
    Blocks end = 0;
    for (const auto& p : parts) {
        if (p.start > end) gaps.push_back({end, p.start - end});
        // Taking the maximum keeps the mark from moving back if a partition ends before an earlier
        // one does, which would report used blocks as free.
        end = std::max(end, p.start + p.blocks);
    }
    // A container without partitions reaches this with end still 0 and yields one gap of its whole
    // size. A full one yields an empty list, which createPartition sees as 0 free blocks.
    if (total > end) gaps.push_back({end, total - end});
    return gaps;
}

}  // namespace

// A container (device or storage set) that a new set, unit or snapshot may take whole.
std::optional<CliReply> Run::checkContainerFree(const std::string& name, bool forSet) {
    // An empty optional means the container may be taken, and a filled one holds the refusal for
    // the caller to return. The tests run from existence, through the container's own condition,
    // to who uses it, so the first message names the most basic obstacle.
    const Device* dev = s.findDevice(name);
    const StorageSet* set = s.findSet(name);
    if (!dev && !set) return err(kErrNotFound, "No such device or storageset: " + name);
    if (set && isSpecialSet(*set)) return err(kErrNotAllowed, name + " cannot be used here");
    if (dev && (dev->misconfigured || dev->failed))
        return err(kErrNotAllowed, name + " is not usable");
    if (const StorageSet* holder = s.setHolding(name))
        return err(kErrInUse, name + " is already used by " + holder->name);
    if (!s.unitsOver(name).empty()) return err(kErrInUse, name + " is used by a unit");
    const auto* parts = s.partitionsOf(name);
    // Partitions bar a container from becoming a set member, because a set takes its members
    // whole. For a unit the caller passes false, and addUnit has by then answered a partitioned
    // container with its own message.
    if (forSet && parts && !parts->empty()) return err(kErrInUse, name + " is partitioned");
    return std::nullopt;
}

// ---------------------------------------------------------------- add

CliReply Run::add(std::size_t i) {
    // The word picks the kind, and each handler gets the index of the first word after it. Units
    // and snapshots share addUnit, told apart by the flag.
    const std::string& what = word(i);
    if (what.empty()) return err(kErrMissingParameter, "What do you want to add?");
    if (is(what, "STRIPESET", 2)) return addSet("stripeset", i + 1);
    if (is(what, "MIRRORSET", 4)) return addSet("mirrorset", i + 1);
    if (is(what, "RAIDSET", 4)) return addSet("raidset", i + 1);
    if (is(what, "CONCATSET", 6)) return addSet("concatset", i + 1);
    if (is(what, "UNIT", 4)) return addUnit(i + 1, false);
    if (is(what, "SNAPSHOT_UNITS", 8)) return addUnit(i + 1, true);
    if (is(what, "SPARE", 5)) {
        const std::string& name = word(i + 1);
        Device* dev = s.findDevice(name);
        if (!dev) return err(kErrNotFound, "No such device: " + name);
        if (word(i + 2).size()) return err(kErrUnknownSwitch, "Unknown keyword " + word(i + 2));
        // The spare must pass the same test as a member of a new set: not held by another set, not
        // under a unit and not partitioned.
        if (auto refused = checkContainerFree(dev->name, true)) return *refused;
        StorageSet& spares = s.spareset();
        // members and memberStates are parallel lists, so each change to one needs the same change
        // at the same index in the other.
        spares.members.push_back(dev->name);
        spares.memberStates.push_back("NORMAL");
        return ok();
    }
    if (is(what, "REMOTE_COPY_SETS", 6)) return addRemoteCopySet(i + 1);
    if (is(what, "ASSOCIATIONS", 5)) return addAssociation(i + 1);
    if (is(what, "DISK", 4)) return addDisk(i + 1);
    if (is(what, "CONNECTIONS", 4)) return addConnection(i + 1);
    return err(kErrInvalidCommand, "Cannot add \"" + what + "\"");
}

CliReply Run::addSet(const std::string& type, std::size_t i) {
    const std::string name = upper(word(i));
    if (name.empty()) return err(kErrMissingParameter, "Storageset name missing");
    if (!validSetName(name)) return err(kErrInvalidName, "Invalid storageset name " + word(i));
    // The test spans the kinds of item, not just sets, because set and remove look up a bare name
    // kind by kind. A name shared by two items would reach the first match and hide the other.
    if (s.nameInUse(name)) return err(kErrNameInUse, name + " is already in use");
    StorageSet set;
    set.name = name;
    set.type = type;
    std::vector<Arg> switches;
    for (const Arg& a : toArgs(words, i + 1)) {
        // A word without a value is taken as a member name unless it is NOPOLICY. Another switch
        // without a value that should work while a set is being created has to be listed here, or
        // it is looked up as a device.
        if (a.hasValue || canon(a.key, {"NOPOLICY"}) == "NOPOLICY") switches.push_back(a);
        else set.members.push_back(upper(a.key));
    }
    const std::size_t n = set.members.size();
    // The limits count the words given as members, before the names are checked. A raidset given 2
    // members is refused with "A raidset takes 3 to 14 members".
    std::size_t minimum = 1, maximum = 24;
    if (type == "stripeset") minimum = 2, maximum = 24;
    if (type == "mirrorset") minimum = 1, maximum = 6;
    if (type == "raidset") minimum = 3, maximum = 14;
    if (type == "concatset") minimum = 1, maximum = 24;
    if (n < minimum || n > maximum)
        return err(kErrMemberCount, "A " + type + " takes " + std::to_string(minimum) + " to " +
                                        std::to_string(maximum) + " members");
    std::optional<std::string> usedUnitContainer;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& m = set.members[k];
        // Each name is compared with those before it. In "DISK1 DISK2 DISK1" the third, k = 2,
        // matches j = 0 and the command is refused. Without this the storage lookups would pass
        // both, since neither is in a stored set yet.
        for (std::size_t j = 0; j < k; ++j)
            if (sameName(set.members[j], m)) return err(kErrInvalidValue, m + " is named twice");
        const Device* dev = s.findDevice(m);
        const StorageSet* member = s.findSet(m);
        if (!dev && !member) return err(kErrNotFound, "No such device or storageset: " + m);
        // setDevice holds the other half of this rule: it refuses REMOTE for a disk already in a
        // stripeset.
        if (type == "stripeset" && dev && dev->remote)
            return err(kErrRemoteInStripeset, "No REMOTE disks may be present in STRIPESETS.");
        if (member && (type == "mirrorset" || type == "raidset"))
            return err(kErrNotAllowed, "A " + type + " takes devices only");
        // Nesting is limited by type: mirrorsets and raidsets take bare devices, a stripeset may
        // also take mirrorsets, and a concatset has no such type test here.
        if (member && type == "stripeset" && member->type != "mirrorset")
            return err(kErrNotAllowed, "A stripeset takes devices or mirrorsets only");
        // A concatset may be made over the storage of an existing unit: the unit moves
        // onto the concatset (this is how a unit is expanded).
        if (type == "concatset" && k == 0) {
            const auto* parts = s.partitionsOf(m);
            const std::vector<std::string> over = s.unitsOver(m);
            // The exception covers the first member alone, and only if it carries a unit, belongs
            // to no set and has no partitions. The continue skips checkContainerFree, which would
            // refuse it because of that unit. If a condition fails, the normal check runs and
            // gives the reason.
            if (!over.empty() && s.setHolding(m) == nullptr && parts && parts->empty()) {
                usedUnitContainer = m;
                continue;
            }
        }
        if (auto refused = checkContainerFree(m, true)) return *refused;
    }
    // The states must match the members in number before the switches are applied, because REMOVE=
    // in setStorageSet erases the same index from both lists.
    set.memberStates.assign(n, "NORMAL");
    StorageSet saved = set;
    // The set is still a local object here, so a refused switch leaves the stored configuration as
    // it was. A reply whose text contains "Error" counts as a refusal, a convention that the add
    // and set commands in this code share.
    if (CliReply r = setStorageSet(set, switches); r.text.find("Error") != std::string::npos) return r;
    // Members were typed by the user and upper-cased. They are replaced by the names as stored,
    // the form that other code puts in messages and lists.
    for (auto& m : set.members) {
        if (const Device* dev = s.findDevice(m)) m = dev->name;
        else if (const StorageSet* st = s.findSet(m)) m = st->name;
    }
    // A concatset may lie over a unit that is already in use, so it counts as initialized at once.
    // The other types wait until initialize sets the flag.
    set.initialized = type == "concatset";
    s.sets.push_back(set);
    // The unit follows its storage. If D1 lies on DISK1 and a concatset C1 is made of DISK1 and
    // DISK2, D1 now uses C1, and DISK1 is reached through the set. This comes after the last
    // possible refusal, so a failed command moves no unit.
    if (usedUnitContainer)
        for (auto& u : s.units)
            if (sameName(u.uses, *usedUnitContainer)) u.uses = set.name;
    (void)saved;
    return ok();
}

CliReply Run::addUnit(std::size_t i, bool snapshot) {
    // The word order is name, container, switches. A snapshot has the source unit as a third word
    // before the switches.
    const std::string name = upper(word(i));
    const std::string container = word(i + 1);
    if (name.empty() || container.empty()) return err(kErrMissingParameter, "Unit name and storage needed");
    if (!validUnitName(name)) return err(kErrInvalidName, "Invalid unit name " + word(i));
    if (s.findUnit(name)) return err(kErrNameInUse, name + " already exists");
    std::size_t next = i + 2;
    Unit u;
    u.name = name;
    // -1 stands for no preferred controller, the same value that NOPREFERRED_PATH stores.
    // Controllers are numbered 0 and 1.
    u.preferredPath = -1;
    if (snapshot) {
        const Unit* source = s.findUnit(word(i + 2));
        if (!source) return err(kErrNotFound, "No such unit: " + word(i + 2));
        // Snapshots do not chain and a unit has one at a time: the source must not be a snapshot
        // itself and must not have a current one.
        if (!source->snapshotOf.empty() || s.currentSnapshotOf(source->name))
            return err(kErrNotAllowed, source->name + " cannot have another snapshot");
        // Storage of equal size is enough. Only a container with fewer blocks than the source unit
        // is refused.
        if (s.containerBlocks(container) < s.unitBlocks(*source))
            return err(kErrNotAllowed, "The snapshot storage is smaller than " + source->name);
        u.snapshotOf = source->name;
        // A snapshot starts out hidden from the hosts and with write-back caching on. These are
        // defaults, set before setUnit runs, so switches in the same command can change them.
        u.access = "None";
        u.writeback = true;
        ++next;
    }
    std::vector<Arg> args = toArgs(words, next);
    int partition = 0;
    std::vector<Arg> switches;
    for (const Arg& a : args) {
        // PARTITION is taken out here because it picks the storage and is not in setUnit's switch
        // list, where it would be refused as unknown. It can be given at creation only.
        if (canon(a.key, {"PARTITION"}) == "PARTITION" && a.hasValue) {
            long long n = 0;
            if (!parseInt(a.value, n) || n < 1) return err(kErrPartition, "Invalid partition number " + a.value);
            partition = static_cast<int>(n);
        } else {
            switches.push_back(a);
        }
    }
    const Device* dev = s.findDevice(container);
    const StorageSet* set = s.findSet(container);
    if (!dev && !set) return err(kErrNotFound, "No such device or storageset: " + container);
    // The stored name is kept instead of the typed one, and the lookups below go by it.
    u.uses = dev ? dev->name : set->name;
    const auto* parts = s.partitionsOf(u.uses);
    // A partition number of 0 means that the unit takes the whole container. createPartition
    // relies on the same meaning when it looks for a unit that leaves no room for partitions.
    if (partition > 0) {
        bool found = false;
        for (const auto& p : *parts) found = found || p.number == partition;
        if (!found) return err(kErrPartition, u.uses + " has no partition " + std::to_string(partition));
        // A partition carries one unit at most, but other partitions of the same container may
        // carry units of their own, so the whole-container check is not used on this path.
        if (s.unitOnPartition(u.uses, partition))
            return err(kErrInUse, "Partition " + std::to_string(partition) + " of " + u.uses + " is in use");
        if (const StorageSet* holder = s.setHolding(u.uses))
            return err(kErrInUse, u.uses + " is already used by " + holder->name);
    } else {
        // This has to come first: checkContainerFree is called with false and then does not look
        // at partitions, so a unit could otherwise be laid over them.
        if (parts && !parts->empty())
            return err(kErrPartition, u.uses + " is partitioned: name a partition");
        if (auto refused = checkContainerFree(u.uses, false)) return *refused;
    }
    u.partition = partition;
    char lun[64];
    // The last two groups are the controller number plus 1 and the running serial, each in at
    // least four hex digits. On controller 0 with serial 18 the ID ends in 0001-0012.
    std::snprintf(lun, sizeof lun, "6000-1FE1-0001-3F00-0009-1230-%04X-%04X", at + 1,
                  s.nextLunSerial);
    u.lunId = lun;
    u.onlineTo = at;
    if (CliReply r = setUnit(u, switches, true); r.text.find("Error") != std::string::npos) return r;
    // setUnit leaves onlineTo alone while a unit is being added, so the preferred controller is
    // applied here, after the switches. Without one the unit comes online to the controller that
    // ran the command.
    if (u.preferredPath >= 0) u.onlineTo = u.preferredPath;
    // The serial advances once the switches have been accepted, so a refused ADD UNIT uses up no
    // number.
    ++s.nextLunSerial;
    s.units.push_back(u);
    return ok();
}

CliReply Run::addRemoteCopySet(std::size_t i) {
    const std::string name = upper(word(i));
    std::string initiator = word(i + 1);
    if (name.empty() || initiator.empty()) return err(kErrMissingParameter, "Name and initiator unit needed");
    // The node name is needed later as well: INITIATOR in setRemoteCopySet builds this site's
    // target name from it.
    if (s.controllers[at].remoteCopyNode.empty())
        return err(kErrRemoteCopy, "Remote copy is not enabled on this controller");
    if (!validSetName(name)) return err(kErrInvalidName, "Invalid remote copy set name " + word(i));
    if (s.nameInUse(name)) return err(kErrNameInUse, name + " is already in use");
    if (s.remoteCopySets.size() >= 12) return err(kErrRemoteCopy, "No more than 12 remote copy sets");
    // The initiator may be written with its node. "NODEA\D1" is cut down to "D1", since the unit
    // is looked up among the local ones.
    if (const std::size_t bs = initiator.find('\\'); bs != std::string::npos) initiator = initiator.substr(bs + 1);
    const Unit* u = s.findUnit(initiator);
    if (!u) return err(kErrNotFound, "No such unit: " + initiator);
    // A unit belongs to one remote copy set at most. In the same spirit, setAssociation refuses
    // such a unit as a log unit.
    if (s.remoteCopySetOfUnit(u->name)) return err(kErrInUse, u->name + " is already in a remote copy set");
    RemoteCopySet rc;
    rc.name = name;
    rc.unit = u->name;
    char lun[64];
    // The serial is shared with units, which keeps the numbers of the two kinds apart. It is taken
    // at this point, so a command refused further down leaves a gap in the numbering.
    std::snprintf(lun, sizeof lun, "6000-1FE1-0001-3F00-0009-1230-00A%d-%04X", at, s.nextLunSerial++);
    rc.lunId = lun;
    std::vector<Arg> switches;
    for (const Arg& a : toArgs(words, i + 2)) {
        if (a.hasValue) {
            switches.push_back(a);
        } else {
            // A bare word is a target and must contain a backslash between node and unit. New
            // targets start as COPYING.
            std::string target = upper(a.key);
            if (target.find('\\') == std::string::npos)
                return err(kErrInvalidValue, "A target is NODE\\UNIT: " + a.key);
            rc.targets.push_back({target, "COPYING"});
        }
    }
    // At least one target has to come as a bare word, because ADD= switches are applied after this
    // test.
    if (rc.targets.empty()) return err(kErrMissingParameter, "A remote copy set needs a target");
    if (CliReply r = setRemoteCopySet(rc, switches); r.text.find("Error") != std::string::npos) return r;
    s.remoteCopySets.push_back(rc);
    return ok();
}

CliReply Run::addAssociation(std::size_t i) {
    const std::string name = upper(word(i));
    const std::string first = word(i + 1);
    if (name.empty() || first.empty()) return err(kErrMissingParameter, "Name and remote copy set needed");
    if (!validSetName(name)) return err(kErrInvalidName, "Invalid association name " + word(i));
    if (s.nameInUse(name)) return err(kErrNameInUse, name + " is already in use");
    const RemoteCopySet* rc = s.findRemoteCopySet(first);
    if (!rc) return err(kErrNotFound, "No such remote copy set: " + first);
    // A remote copy set is in one association at most. ADD in setAssociation keeps the same rule
    // for later members.
    if (const Association* a = s.associationOf(rc->name))
        return err(kErrInUse, rc->name + " is already in association " + a->name);
    Association a;
    a.name = name;
    a.members.push_back(rc->name);
    // The first member is already in the list, so naming it again with ADD= is refused as a
    // duplicate. The association is stored only after every switch has been accepted.
    if (CliReply r = setAssociation(a, toArgs(words, i + 2)); r.text.find("Error") != std::string::npos)
        return r;
    s.associations.push_back(a);
    return ok();
}

CliReply Run::addDisk(std::size_t i) {
    const std::string name = upper(word(i));
    long long port = 0, target = 0, lun = 0;
    if (!parseInt(word(i + 1), port) || !parseInt(word(i + 2), target) || !parseInt(word(i + 3), lun))
        return err(kErrMissingParameter, "ADD DISK name port target lun");
    if (!validSetName(name)) return err(kErrInvalidName, "Invalid device name " + word(i));
    if (s.nameInUse(name)) return err(kErrNameInUse, name + " is already in use");
    // No device is created here. The command looks for an entry already known at this port, target
    // and lun and configures it under the given name. An address without an entry is refused at
    // the end.
    for (auto& dev : s.devices) {
        if (dev.port != port || dev.target != target || dev.lun != lun) continue;
        if (dev.configured) return err(kErrInUse, "Port " + word(i + 1) + " target " + word(i + 2) +
                                                      " is already configured as " + dev.name);
        // The changes go to a copy, which replaces the entry once setDevice has accepted the
        // switches. The new name is set first, because setDevice uses it for lookups and messages.
        Device changed = dev;
        changed.name = name;
        changed.configured = true;
        changed.initialized = false;
        if (CliReply r = setDevice(changed, toArgs(words, i + 4)); r.text.find("Error") != std::string::npos)
            return r;
        dev = changed;
        return ok();
    }
    return err(kErrNotFound, "No device at port " + word(i + 1) + " target " + word(i + 2));
}

CliReply Run::addConnection(std::size_t i) {
    const std::string name = upper(word(i));
    if (!validConnectionName(name)) return err(kErrInvalidName, "Invalid connection name " + word(i));
    if (s.nameInUse(name)) return err(kErrNameInUse, name + " is already in use");
    HostConnection h;
    h.name = name;
    h.controller = at;
    for (const Arg& a : toArgs(words, i + 1)) {
        // This loop is separate from setConnection because host ID, adapter ID, controller and
        // port are accepted at creation only. Afterwards just the operating system and the unit
        // offset can be set.
        const std::string k = canon(a.key, {"HOST_ID", "ADAPTER_ID", "CONTROLLER", "PORT", "OPERATING_SYSTEM",
                                            "UNIT_OFFSET"});
        if (k.empty() || !a.hasValue) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        long long n = 0;
        if (k == "HOST_ID") h.hostId = upper(a.value);
        else if (k == "ADAPTER_ID") h.adapterId = upper(a.value);
        else if (k == "CONTROLLER") h.controller = is(a.value, "OTHER", 5) ? 1 - at : at;
        else if (k == "PORT") {
            if (!parseInt(a.value, n) || n < 1 || n > 2) return err(kErrInvalidValue, "PORT must be 1 or 2");
            h.port = static_cast<int>(n);
        } else if (k == "OPERATING_SYSTEM") h.operatingSystem = upper(a.value);
        else if (k == "UNIT_OFFSET") {
            if (!parseInt(a.value, n) || n > 199) return err(kErrInvalidValue, "UNIT_OFFSET must be 0 to 199");
            h.unitOffset = static_cast<int>(n);
        }
    }
    // Both IDs must be exactly 19 characters long, or the connection is not stored.
    if (h.hostId.size() != 19 || h.adapterId.size() != 19)
        return err(kErrMissingParameter, "HOST_ID and ADAPTER_ID are needed");
    s.connections.push_back(h);
    return ok();
}

// ---------------------------------------------------------------- delete

CliReply Run::remove(std::size_t i) {
    // Apart from the SPARE and FAILEDSET forms, which take a second word, a bare name is tried as
    // unit, set, device, connection, remote copy set and association, and the first match decides.
    // An item that another one depends on is refused, so dependants have to be deleted first.
    const std::string& what = word(i);
    if (what.empty()) return err(kErrMissingParameter, "What do you want to delete?");
    // Takes one device out of a special set and leaves the set in place, even when it becomes
    // empty. The name and its state are erased at the same index to keep the two lists in step.
    auto fromSet = [&](StorageSet& set, const std::string& name) -> CliReply {
        for (std::size_t k = 0; k < set.members.size(); ++k) {
            if (!sameName(set.members[k], name)) continue;
            set.members.erase(set.members.begin() + static_cast<long>(k));
            if (k < set.memberStates.size())
                set.memberStates.erase(set.memberStates.begin() + static_cast<long>(k));
            return ok();
        }
        return err(kErrNotFound, name + " is not in the " + lower(set.name));
    };
    if (is(what, "SPARE", 5) && !word(i + 1).empty() && !s.findUnit(what))
        return fromSet(s.spareset(), word(i + 1));
    if (is(what, "FAILEDSET", 6) && !word(i + 1).empty()) return fromSet(s.failedset(), word(i + 1));
    // From here on the command is a single name, so a second word is an error and is not silently
    // dropped.
    if (!word(i + 1).empty()) return err(kErrUnknownSwitch, "Unknown keyword " + word(i + 1));

    for (std::size_t k = 0; k < s.units.size(); ++k) {
        const Unit& u = s.units[k];
        if (!sameName(u.name, what)) continue;
        if (u.hostBusy) return err(kErrUnitOnline, "Cannot delete ONLINE unit " + u.name);
        // Three kinds of item refer to a unit by name: a remote copy set, an association that logs
        // to it and a snapshot taken of it. Erasing the unit under any of them would leave a name
        // that leads nowhere.
        if (const RemoteCopySet* rc = s.remoteCopySetOfUnit(u.name))
            return err(kErrInUse, u.name + " is used by remote copy set " + rc->name);
        if (const Association* a = s.associationLoggingTo(u.name))
            return err(kErrInUse, u.name + " is the log unit of association " + a->name);
        if (const Unit* snap = s.currentSnapshotOf(u.name))
            return err(kErrInUse, u.name + " has the snapshot " + snap->name);
        // The erase invalidates the reference u and shifts the later elements, so the function
        // returns at once. The other loops here do the same.
        s.units.erase(s.units.begin() + static_cast<long>(k));
        return ok();
    }
    for (std::size_t k = 0; k < s.sets.size(); ++k) {
        const StorageSet& set = s.sets[k];
        if (!sameName(set.name, what)) continue;
        if (isSpecialSet(set)) return err(kErrNotAllowed, "The " + lower(set.name) + " cannot be deleted");
        // Partitions are tested before anything else that uses the set, so a set with units on its
        // partitions is reported as still having partitions.
        if (!set.partitions.empty())
            return err(kErrSetPartitions, "Storageset " + set.name + " still has partitions");
        if (const StorageSet* holder = s.setHolding(set.name)) {
            // A member goes only with its set, which goes only with its last partition.
            if (!holder->partitions.empty())
                return err(kErrSetPartitions, "Storageset " + holder->name + " still has partitions");
            return err(kErrInUse, set.name + " is used by " + holder->name);
        }
        if (!s.unitsOver(set.name).empty()) return err(kErrInUse, set.name + " is used by a unit");
        // The member names go with the entry. No device is changed, and a member becomes free
        // because no set lists it any longer.
        s.sets.erase(s.sets.begin() + static_cast<long>(k));
        return ok();
    }
    if (Device* dev = s.findDevice(what)) {
        // For a device the users are tested before the partitions, so one with a unit on a
        // partition is reported as in use.
        if (!s.usersOf(dev->name).empty()) return err(kErrInUse, dev->name + " is in use");
        if (!dev->partitions.empty()) return err(kErrInitPartitions, dev->name + " still has partitions");
        // The entry stays in the list and is only marked as not configured, so that addDisk can
        // find it again by its address. It must then be initialized anew.
        dev->configured = false;
        dev->initialized = false;
        dev->saveConfig = false;
        return ok();
    }
    for (std::size_t k = 0; k < s.connections.size(); ++k) {
        if (!sameName(s.connections[k].name, what)) continue;
        s.connections.erase(s.connections.begin() + static_cast<long>(k));
        return ok();
    }
    for (std::size_t k = 0; k < s.remoteCopySets.size(); ++k) {
        const RemoteCopySet& rc = s.remoteCopySets[k];
        if (!sameName(rc.name, what)) continue;
        // Deletion works from the outside in: the association goes before its remote copy set, and
        // the remote copy set before its unit.
        if (const Association* a = s.associationOf(rc.name))
            return err(kErrInUse, rc.name + " is in association " + a->name);
        s.remoteCopySets.erase(s.remoteCopySets.begin() + static_cast<long>(k));
        return ok();
    }
    for (std::size_t k = 0; k < s.associations.size(); ++k) {
        if (!sameName(s.associations[k].name, what)) continue;
        s.associations.erase(s.associations.begin() + static_cast<long>(k));
        return ok();
    }
    return err(kErrNotFound, "No such item: " + what);
}

// ---------------------------------------------------------------- initialize, partitions

CliReply Run::initialize(std::size_t i) {
    const std::string& name = word(i);
    if (name.empty()) return err(kErrMissingParameter, "What do you want to initialize?");
    Device* dev = s.findDevice(name);
    StorageSet* set = s.findSet(name);
    if (!dev && !set) return err(kErrNotFound, "No such device or storageset: " + name);
    if (set && isSpecialSet(*set)) return err(kErrNotAllowed, "The " + lower(set->name) + " cannot be initialized");
    std::string chunk;
    // Without a switch, existing partitions count as something to destroy and cause a refusal
    // further down. saveGiven records that one of the two save switches was present, since
    // otherwise the stored setting must stay as it is.
    bool destroy = true, save = false, saveGiven = false;
    for (const Arg& a : toArgs(words, i + 1)) {
        const std::string k = canon(a.key, {"CHUNKSIZE", "SAVE_CONFIGURATION", "NOSAVE_CONFIGURATION",
                                            "DESTROY", "NODESTROY"});
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        // The value is only parsed here and kept as text. It is stored after the remaining checks,
        // so a refused command changes nothing.
        if (k == "CHUNKSIZE") {
            long long n = 0;
            if (upper(a.value) == "DEFAULT") chunk = "DEFAULT";
            else if (parseInt(a.value, n) && n >= 16 && n <= 32768) chunk = std::to_string(n);
            else return err(kErrChunksize, "Invalid chunksize " + a.value);
        } else if (k == "SAVE_CONFIGURATION" || k == "NOSAVE_CONFIGURATION") {
            save = k == "SAVE_CONFIGURATION";
            saveGiven = true;
        } else {
            destroy = k == "DESTROY";
        }
    }
    const std::string real = dev ? dev->name : set->name;
    const auto* parts = s.partitionsOf(real);
    // NODESTROY skips this test, and a container with partitions can then be initialized with them
    // left in place.
    if (destroy && parts && !parts->empty())
        return err(kErrInitPartitions, real + " still has partitions");
    if (const StorageSet* holder = s.setHolding(real))
        return err(kErrInUse, real + " is used by " + holder->name);
    if (!s.unitsOver(real).empty()) return err(kErrInUse, real + " is used by a unit");
    if (dev) {
        dev->initialized = true;
        if (saveGiven) dev->saveConfig = save;
    } else {
        // A chunk size has no effect on mirrorsets, concatsets and single devices: it is accepted
        // and dropped. DEFAULT is stored as "256".
        if (!chunk.empty() && set->type != "mirrorset" && set->type != "concatset")
            set->chunksize = chunk == "DEFAULT" ? "256" : chunk;
        set->initialized = true;
        if (saveGiven) set->saveConfig = save;
    }
    return ok();
}

CliReply Run::createPartition(std::size_t i) {
    const std::string& name = word(i);
    if (name.empty()) return err(kErrMissingParameter, "Container name missing");
    const Device* dev = s.findDevice(name);
    const StorageSet* set = s.findSet(name);
    if (!dev && !set) return err(kErrNotFound, "No such device or storageset: " + name);
    if (set && isSpecialSet(*set)) return err(kErrNotAllowed, name + " cannot be partitioned");
    const std::string real = dev ? dev->name : set->name;
    if (const StorageSet* holder = s.setHolding(real))
        return err(kErrInUse, real + " is used by " + holder->name);
    // A unit over the whole container, partition 0, leaves nothing to divide. Units on existing
    // partitions do not stand in the way of another one.
    for (const auto& u : s.units)
        if (sameName(u.uses, real) && u.partition == 0) return err(kErrInUse, real + " is used by " + u.name);
    // The pointer is dereferenced without a test because the container was found above. This is a
    // reference to the stored list, so the push_back below changes the configuration directly.
    std::vector<Partition>& parts = *s.partitionsOf(real);
    const Blocks total = s.containerBlocks(real);
    const std::vector<FreeSpace> gaps = freeSpaces(parts, total);
    Blocks free = 0;
    // What counts is the largest single gap, not the sum, because a partition occupies one
    // unbroken stretch. Gaps of 50 and 300 blocks allow 300 at most.
    for (const FreeSpace& g : gaps) free = std::max(free, g.blocks);
    // -1 means that no size was given, which is told apart from a computed size of 0.
    Blocks want = -1;
    for (const Arg& a : toArgs(words, i + 1)) {
        const std::string k = canon(a.key, {"BLOCKS", "SIZE"});
        if (k.empty() || !a.hasValue) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        long long n = 0;
        if (k == "BLOCKS") {
            if (!parseInt(a.value, n) || n < 1) return err(kErrInvalidValue, "Invalid block count " + a.value);
            want = n;
        } else if (upper(a.value) == "LARGEST") {
            want = free;
        } else if (parseInt(a.value, n) && n >= 1 && n <= 100) {
            // The percentage is of the whole container, not of what is free, and it is rounded
            // down: 50 percent of 1001 blocks is 500. A request can therefore fail although the
            // container still has space.
            want = total * n / 100;
        } else {
            return err(kErrInvalidValue, "SIZE must be a percentage or LARGEST");
        }
    }
    if (want < 0) return err(kErrMissingParameter, "Give SIZE= or BLOCKS=");
    if (parts.size() >= 8) return err(kErrPartition, real + " already has 8 partitions");
    // LARGEST on a full container gives 0 and is refused here, not as a missing size. Past this
    // line at least one gap is big enough, so the search below does find a place.
    if (want < 1 || want > free) return err(kErrPartition, "Not enough free space on " + real);
    // The first gap that holds it, as the controller fills space a destroyed partition left.
    Blocks start = 0;
    // With gaps {0, 50} and {200, 300}, a request for 40 blocks starts at 0 and one for 60 starts
    // at 200.
    for (const FreeSpace& g : gaps)
        if (g.blocks >= want) {
            start = g.start;
            break;
        }
    int number = 1;
    // The new number is one above the highest present, so a hole in the numbering is not filled:
    // with partitions 1 and 3 the next is 4. Units refer to partitions by number, not by position
    // in the list.
    for (const auto& p : parts) number = std::max(number, p.number + 1);
    // The fields are number, blocks, start. FreeSpace has its start first, so the two orders are
    // easy to mix up.
    parts.push_back({number, want, start});
    return ok();
}

CliReply Run::destroyPartition(std::size_t i) {
    const std::string& name = word(i);
    // An empty name takes the same path as an unknown one and gets the same reply.
    std::vector<Partition>* parts = name.empty() ? nullptr : s.partitionsOf(name);
    if (!parts) return err(kErrNotFound, "No such device or storageset: " + name);
    long long number = -1;
    for (const Arg& a : toArgs(words, i + 1)) {
        // Anything other than PARTITION with a number is refused, and if it is given more than
        // once the last number counts.
        if (canon(a.key, {"PARTITION"}) != "PARTITION" || !parseInt(a.value, number))
            return err(kErrUnknownSwitch, "Give PARTITION=n");
    }
    if (number < 0) return err(kErrMissingParameter, "Give PARTITION=n");
    const std::string real = s.findDevice(name) ? s.findDevice(name)->name : s.findSet(name)->name;
    for (std::size_t k = 0; k < parts->size(); ++k) {
        if ((*parts)[k].number != number) continue;
        if (const Unit* u = s.unitOnPartition(real, static_cast<int>(number)))
            return err(kErrInUse, "Partition " + std::to_string(number) + " is used by " + u->name);
        // The other partitions keep their start and number. The blocks released show up as a gap
        // the next time freeSpaces runs over the list.
        parts->erase(parts->begin() + static_cast<long>(k));
        return ok();
    }
    return err(kErrPartition, real + " has no partition " + std::to_string(number));
}

// ---------------------------------------------------------------- set

CliReply Run::set(std::size_t i) {
    // A copy, because the word UNIT may be replaced by the name after it. In that case i moves on
    // too, so that the switches start behind the name.
    std::string target = word(i);
    if (target.empty()) return err(kErrMissingParameter, "What do you want to set?");
    if (is(target, "THIS_CONTROLLER", 4)) return setController(at, toArgs(words, i + 1));
    if (is(target, "OTHER_CONTROLLER", 5)) {
        // Two separate conditions: a partner must be configured, and it must also be answering.
        // The configuration is not touched if either fails.
        if (!s.dual()) return err(kErrOtherController, "Not configured for dual-redundancy");
        if (!otherAvailable()) return err(kErrOtherController, "Other controller not responding");
        return setController(1 - at, toArgs(words, i + 1));
    }
    // "set unit D1 ..." names the unit after the word UNIT.
    if (is(target, "UNIT") && !s.nameInUse(target) && !word(i + 1).empty()) target = word(++i);
    const std::vector<Arg> args = toArgs(words, i + 1);
    if (args.empty()) return err(kErrMissingParameter, "No switch given");
    // Names are tried in the same order as in remove: units, sets, devices, connections, remote
    // copy sets, associations.
    if (Unit* u = s.findUnit(target)) {
        // The setters apply switch after switch and stop at the first bad one, so they work on a
        // copy. With "NORUN" followed by an unknown switch, the copy has run cleared but the
        // stored unit keeps its value. The branches below follow the same pattern.
        Unit changed = *u;
        CliReply r = setUnit(changed, args, false);
        if (r.text.find("Error") == std::string::npos) *s.findUnit(target) = changed;
        return r;
    }
    if (StorageSet* set = s.findSet(target)) {
        StorageSet changed = *set;
        CliReply r = setStorageSet(changed, args);
        if (r.text.find("Error") == std::string::npos) *s.findSet(target) = changed;
        return r;
    }
    if (Device* dev = s.findDevice(target)) {
        Device changed = *dev;
        CliReply r = setDevice(changed, args);
        if (r.text.find("Error") == std::string::npos) *s.findDevice(target) = changed;
        return r;
    }
    if (HostConnection* h = s.findConnection(target)) {
        HostConnection changed = *h;
        CliReply r = setConnection(changed, args);
        if (r.text.find("Error") == std::string::npos) *s.findConnection(target) = changed;
        return r;
    }
    if (RemoteCopySet* rc = s.findRemoteCopySet(target)) {
        RemoteCopySet changed = *rc;
        CliReply r = setRemoteCopySet(changed, args);
        if (r.text.find("Error") == std::string::npos) *s.findRemoteCopySet(target) = changed;
        return r;
    }
    if (Association* a = s.findAssociation(target)) {
        Association changed = *a;
        CliReply r = setAssociation(changed, args);
        if (r.text.find("Error") == std::string::npos) *s.findAssociation(target) = changed;
        return r;
    }
    return err(kErrNotFound, "No such item: " + target);
}

namespace {

// setUnit also uses this list to find where a list of access names ends. A switch that is missing
// here is refused as unknown, and behind ENABLE_ACCESS_PATH=H1 it would be read as one more
// connection name.
const std::initializer_list<const char*> kUnitSwitches = {
    "RUN", "NORUN", "WRITE_PROTECT", "NOWRITE_PROTECT", "READ_CACHE", "NOREAD_CACHE",
    "READAHEAD_CACHE", "NOREADAHEAD_CACHE", "WRITEBACK_CACHE", "NOWRITEBACK_CACHE",
    "MAXIMUM_CACHED_TRANSFER_SIZE", "MAX_READ_CACHED_TRANSFER_SIZE", "MAX_WRITE_CACHED_TRANSFER_SIZE",
    "ACCESS_ID", "IDENTIFIER", "NOIDENTIFIER", "PREFERRED_PATH", "NOPREFERRED_PATH",
    "ENABLE_ACCESS_PATH", "DISABLE_ACCESS_PATH", "DEFAULT_FORMAT", "ERROR_MODE",
    "THIS_PORT_1_ACCESS", "THIS_PORT_2_ACCESS", "OTHER_PORT_1_ACCESS", "OTHER_PORT_2_ACCESS"};
// Three of the switches above begin with MAX, and this alias settles which of them the short form
// means.
const std::initializer_list<Alias> kUnitAliases = {{"MAX", "MAXIMUM_CACHED_TRANSFER_SIZE"},
                                                   {"ENABLE_ACCESS", "ENABLE_ACCESS_PATH"},
                                                   {"DISABLE_ACCESS", "DISABLE_ACCESS_PATH"}};

}  // namespace

// Changes u in place and returns at the first refusal, possibly with earlier switches applied, so
// callers pass a unit that is not yet stored or a copy. adding marks a new unit, for which access
// lists and the preferred path are treated differently.
CliReply Run::setUnit(Unit& u, const std::vector<Arg>& args, bool adding) {
    // Applies one access list. An empty optional means that it was carried out, otherwise the
    // caller returns the reply. The access is held as "ALL", "None" or names separated by blanks.
    auto applyAccess = [&](bool enable, const std::string& value) -> std::optional<CliReply> {
        const std::vector<std::string> names = splitList(value);
        if (names.empty()) return err(kErrMissingParameter, "Access list is empty");
        // A host of a SCSI host port is named by its host ID.
        auto hostId = [](const std::string& n) {
            // A number up to 15 counts as a host ID and needs no connection of that name.
            long long id = 0;
            return parseInt(n, id) && id <= 15;
        };
        // All names are checked before the first change, so one unknown name leaves the access as
        // it was.
        for (const auto& n : names)
            if (!sameName(n, "ALL") && !sameName(n, "NONE") && !hostId(n) && !s.findConnection(n))
                return err(kErrNotFound, "No such connection: " + n);
        // ALL has this meaning only when it stands alone. Enabling it opens the unit to every host
        // and disabling it closes the unit to every host.
        if (names.size() == 1 && sameName(names[0], "ALL")) {
            u.access = enable ? "ALL" : "None";
            return std::nullopt;
        }
        // A unit that every host reaches stays so when more are enabled; a new unit that
        // names its hosts reaches only those.
        if (enable && sameName(u.access, "ALL") && !adding) return std::nullopt;
        std::vector<std::string> current;
        if (adding && enable) {
            u.access = "None";
        } else if (sameName(u.access, "ALL")) {
            // To shut out single hosts, "ALL" is first written out as the connections that exist
            // now. With H1, H2 and H3, disabling H2 leaves "H1 H3". A connection added later is
            // not in that list.
            for (const auto& h : s.connections) current.push_back(h.name);
        } else if (!sameName(u.access, "None")) {
            current = splitList(u.access);
        }
        for (const auto& n0 : names) {
            // Within a list these two words add and remove nothing. NONE alone leaves the current
            // list as it is, or empty for a new unit.
            if (sameName(n0, "NONE") || sameName(n0, "ALL")) continue;
            // Host IDs are rewritten as plain numbers and connections take their stored spelling,
            // so that the same host compares equal and is not listed twice.
            const std::string n =
                hostId(n0) ? std::to_string(platform::parseNumber<int>(n0).value_or(0)) : s.findConnection(n0)->name;
            auto it = std::find_if(current.begin(), current.end(),
                                   [&](const std::string& c) { return sameName(c, n); });
            if (enable && it == current.end()) current.push_back(n);
            if (!enable && it != current.end()) current.erase(it);
        }
        // An empty list is stored as "None", the word that the branches above test for.
        u.access = current.empty() ? "None" : joinNames(current);
        return std::nullopt;
    };
    // An index is used instead of a range loop because an access list may consume the arguments
    // that follow it.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Arg& a = args[i];
        const std::string k = canon(a.key, kUnitSwitches, kUnitAliases);
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        long long n = 0;
        if (k == "RUN" || k == "NORUN") u.run = k == "RUN";
        else if (k == "WRITE_PROTECT" || k == "NOWRITE_PROTECT") u.writeProtect = k == "WRITE_PROTECT";
        else if (k == "READ_CACHE" || k == "NOREAD_CACHE") u.readCache = k == "READ_CACHE";
        else if (k == "READAHEAD_CACHE" || k == "NOREADAHEAD_CACHE") u.readahead = k == "READAHEAD_CACHE";
        else if (k == "WRITEBACK_CACHE" || k == "NOWRITEBACK_CACHE") u.writeback = k == "WRITEBACK_CACHE";
        else if (k == "MAXIMUM_CACHED_TRANSFER_SIZE" || k == "MAX_READ_CACHED_TRANSFER_SIZE" ||
                 k == "MAX_WRITE_CACHED_TRANSFER_SIZE") {
            // The separate read and write sizes reach further, and 0 turns caching off.
            const bool single = k == "MAXIMUM_CACHED_TRANSFER_SIZE";
            // The single switch takes 1 to 1024 and writes all three fields. The separate ones
            // take 0 to 2048 and write one field each. Since switches run in order, a single one
            // given last overrides separate ones before it.
            const long long low = single ? 1 : 0, high = single ? 1024 : 2048;
            if (!parseInt(a.value, n) || n < low || n > high)
                return err(kErrInvalidValue, k + " must be " + std::to_string(low) + " to " + std::to_string(high));
            const std::string v = std::to_string(n);
            if (k == "MAXIMUM_CACHED_TRANSFER_SIZE") u.maxCached = u.maxReadCached = u.maxWriteCached = v;
            else if (k == "MAX_READ_CACHED_TRANSFER_SIZE") u.maxReadCached = v;
            else u.maxWriteCached = v;
        } else if (k == "ACCESS_ID") {
            if (a.value.empty()) return err(kErrMissingParameter, "ACCESS_ID needs a value");
            u.accessId = upper(a.value);
        } else if (k == "IDENTIFIER") {
            if (!parseInt(a.value, n) || n > 32767) return err(kErrInvalidValue, "IDENTIFIER must be 0 to 32767");
            // Identifiers are unique among units. The unit's own stored entry is skipped, so
            // giving it the identifier it already has is accepted.
            for (const auto& other : s.units)
                if (!sameName(other.name, u.name) && other.identifier == std::to_string(n))
                    return err(kErrNameInUse, "IDENTIFIER " + a.value + " is used by " + other.name);
            u.identifier = std::to_string(n);
        } else if (k == "NOIDENTIFIER") {
            u.identifier.clear();
        } else if (k == "PREFERRED_PATH") {
            // THIS and OTHER are relative to the controller that runs the command, but the
            // controller's number is stored. OTHER is refused unless there are two controllers.
            if (is(a.value, "THIS_CONTROLLER", 4)) u.preferredPath = at;
            else if (is(a.value, "OTHER_CONTROLLER", 5) && s.dual()) u.preferredPath = 1 - at;
            else return err(kErrInvalidValue, "PREFERRED_PATH must be THIS_CONTROLLER or OTHER_CONTROLLER");
            // An existing unit moves at once if the chosen controller is running. Otherwise just
            // the preference is recorded. For a new unit, addUnit sets onlineTo after the
            // switches.
            if (!adding && s.controllers[u.preferredPath].running()) u.onlineTo = u.preferredPath;
        } else if (k == "NOPREFERRED_PATH") {
            u.preferredPath = -1;
        } else if (k == "ENABLE_ACCESS_PATH" || k == "DISABLE_ACCESS_PATH") {
            if (!a.hasValue) return err(kErrMissingParameter, k + " needs a list");
            // Names that follow as words of their own ("=H1 H2") belong to the list.
            std::string value = a.value;
            // Words are taken until one has a value or is a known switch. "ENABLE_ACCESS_PATH=H1
            // H2 NORUN" gives "H1,H2", and NORUN is left for the next round. The ++i inside the
            // loop keeps the outer loop from seeing H2 as a switch.
            while (i + 1 < args.size() && !args[i + 1].hasValue &&
                   canon(args[i + 1].key, kUnitSwitches, kUnitAliases).empty())
                value += "," + args[++i].key;
            if (auto refused = applyAccess(k == "ENABLE_ACCESS_PATH", value)) return *refused;
        } else if (k == "DEFAULT_FORMAT") {
            u.tapeFormat = upper(a.value);
        } else if (k.ends_with("_PORT_1_ACCESS") || k.ends_with("_PORT_2_ACCESS")) {
            // A QL host port's access to the unit: FULL, READ or NONE.
            const std::string mode = upper(a.value);
            if (mode != "FULL" && mode != "READ" && mode != "NONE")
                return err(kErrInvalidValue, k + " must be FULL, READ or NONE");
            const bool other = k.starts_with("OTHER");
            if (other && !s.dual()) return err(kErrOtherController, "Not configured for dual-redundancy");
            const int slot = other ? 1 - at : at;
            // "1_ACCESS" is 8 characters long, so this position holds the port digit in all four
            // switch names.
            const int port = k[k.size() - 8] - '0';
            // Each controller has two neighbouring entries: 0 and 1 for controller 0, 2 and 3 for
            // controller 1. OTHER_PORT_2_ACCESS given on controller 0 has slot 1 and port 2, which
            // makes 1 * 2 + 2 - 1 = 3.
            u.portAccess[slot * 2 + port - 1] = mode;
        } else if (k == "ERROR_MODE") {
            const std::string mode = upper(a.value);
            if (mode != "NORMAL" && mode != "FAILSAFE") return err(kErrInvalidValue, "ERROR_MODE must be NORMAL or FAILSAFE");
            u.errorMode = mode;
        }
    }
    return ok();
}

CliReply Run::setStorageSet(StorageSet& set, const std::vector<Arg>& args) {
    // Switches take effect in the order given and the first refusal ends the loop, so the set
    // passed in must be a copy or one not yet stored.
    for (const Arg& a : args) {
        const std::string k = canon(a.key, {"POLICY", "NOPOLICY", "COPY", "READ_SOURCE", "RECONSTRUCT",
                                            "REMOVE", "REPLACE", "MEMBERSHIP", "ADD", "RUN", "NORUN",
                                            "AUTOSPARE", "NOAUTOSPARE", "DT_SUPPORT", "NODT_SUPPORT"});
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        const std::string V = upper(a.value);
        const bool mirror = set.type == "mirrorset", raid = set.type == "raidset";
        // Refuses a switch that exists but does not fit this type of set. It is asked before the
        // value is looked at, so a wrong type is reported ahead of a wrong value.
        auto onlyFor = [&](bool allowed) -> std::optional<CliReply> {
            if (allowed) return std::nullopt;
            return err(kErrUnknownSwitch, k + " is not a switch of a " + set.type);
        };
        if (k == "POLICY") {
            if (auto r = onlyFor(mirror || raid)) return *r;
            // "policy=NOPOLICY" is how a saved configuration is loaded back.
            if (V != "BEST_PERFORMANCE" && V != "BEST_FIT" && V != "NOPOLICY")
                return err(kErrInvalidValue, "POLICY must be BEST_PERFORMANCE or BEST_FIT");
            set.policy = V;
        } else if (k == "NOPOLICY") {
            if (auto r = onlyFor(mirror || raid)) return *r;
            set.policy = "NOPOLICY";
        } else if (k == "COPY") {
            if (auto r = onlyFor(mirror)) return *r;
            if (V != "FAST" && V != "NORMAL") return err(kErrInvalidValue, "COPY must be FAST or NORMAL");
            set.copy = V;
        } else if (k == "READ_SOURCE") {
            if (auto r = onlyFor(mirror)) return *r;
            bool member = false;
            // Besides the two policies, the source may be one named member, but it has to be in
            // this set.
            for (const auto& m : set.members) member = member || sameName(m, V);
            if (V != "LEAST_BUSY" && V != "ROUND_ROBIN" && !member)
                return err(kErrInvalidValue, "READ_SOURCE must be LEAST_BUSY, ROUND_ROBIN or a member");
            set.readSource = V;
        } else if (k == "RECONSTRUCT") {
            if (auto r = onlyFor(raid)) return *r;
            if (V != "FAST" && V != "NORMAL") return err(kErrInvalidValue, "RECONSTRUCT must be FAST or NORMAL");
            set.reconstruct = V;
        } else if (k == "REMOVE") {
            if (auto r = onlyFor(mirror)) return *r;
            auto it = std::find_if(set.members.begin(), set.members.end(),
                                   [&](const std::string& m) { return sameName(m, V); });
            if (it == set.members.end()) return err(kErrNotFound, a.value + " is not a member of " + set.name);
            if (set.members.size() < 2) return err(kErrMemberCount, "The last member cannot be removed");
            // The state goes first because its index is computed from the iterator, which is no
            // longer valid once the member has been erased.
            set.memberStates.erase(set.memberStates.begin() + (it - set.members.begin()));
            set.members.erase(it);
        } else if (k == "REPLACE") {
            if (auto r = onlyFor(mirror)) return *r;
            const Device* dev = s.findDevice(V);
            if (!dev) return err(kErrNotFound, "No such device: " + a.value);
            if (auto refused = checkContainerFree(dev->name, true)) return *refused;
            if (set.members.size() >= 6) return err(kErrMemberCount, "A mirrorset takes 6 members at most");
            // The switch adds a device and takes none out, so the mirrorset grows by one and must
            // be below 6 beforehand. The new member starts as COPYING, unlike the members named at
            // creation, which start as NORMAL.
            set.members.push_back(dev->name);
            set.memberStates.push_back("COPYING");
        } else if (k == "MEMBERSHIP") {
            if (auto r = onlyFor(mirror)) return *r;
            long long n = 0;
            if (!parseInt(a.value, n) || n < 1 || n > 6 || static_cast<std::size_t>(n) < set.members.size())
                return err(kErrMemberCount, "MEMBERSHIP must be 1 to 6 and not below the members present");
        } else if (k == "ADD") {
            // A concatset grows at its end. The new part must be free in the same sense as a
            // member at creation, and the exception for storage under a unit does not apply here.
            if (auto r = onlyFor(set.type == "concatset")) return *r;
            const Device* dev = s.findDevice(V);
            const StorageSet* other = s.findSet(V);
            if (!dev && !other) return err(kErrNotFound, "No such device or storageset: " + a.value);
            if (auto refused = checkContainerFree(dev ? dev->name : other->name, true)) return *refused;
            set.members.push_back(dev ? dev->name : other->name);
            set.memberStates.push_back("NORMAL");
        } else if (k == "RUN" || k == "NORUN") {
            set.run = k == "RUN";
        } else if (k == "AUTOSPARE" || k == "NOAUTOSPARE") {
            // AUTOSPARE belongs to the failedset, which shows that set may address the special
            // sets although most other commands refuse them.
            if (auto r = onlyFor(set.type == "failedset")) return *r;
            set.autospare = k == "AUTOSPARE";
        } else if (k == "DT_SUPPORT" || k == "NODT_SUPPORT") {
            if (auto r = onlyFor(mirror || raid || set.type == "stripeset")) return *r;
            set.dtSupport = k == "DT_SUPPORT";
        }
    }
    return ok();
}

CliReply Run::setDevice(Device& dev, const std::vector<Arg>& args) {
    for (const Arg& a : args) {
        const std::string k =
            canon(a.key, {"TRANSFER_RATE_REQUESTED", "TRANSPORTABLE", "NOTRANSPORTABLE", "LOCAL", "REMOTE"});
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        if (k == "LOCAL" || k == "REMOTE") {
            // A stripeset takes no remote disk.
            const StorageSet* holder = s.setHolding(dev.name);
            if (k == "REMOTE" && holder && holder->type == "stripeset")
                return err(kErrRemoteInStripeset, "No REMOTE disks may be present in STRIPESETS.");
            dev.remote = k == "REMOTE";
        } else if (k == "TRANSFER_RATE_REQUESTED") {
            std::string rate = upper(a.value);
            // "20MHZ" becomes "20". The length test leaves a bare "MHZ" as it is, and it is then
            // refused by the list of rates.
            if (rate.size() > 3 && rate.substr(rate.size() - 3) == "MHZ") rate.resize(rate.size() - 3);
            if (rate != "ASYNCHRONOUS" && rate != "5" && rate != "10" && rate != "20" && rate != "40")
                return err(kErrInvalidValue, "TRANSFER_RATE_REQUESTED must be ASYNCHRONOUS, 5, 10, 20 or 40");
            dev.transferRate = rate;
        } else {
            const bool want = k == "TRANSPORTABLE";
            // Only a real change is refused on a device with users or partitions. Repeating the
            // current setting is accepted, so a command that restates it does not fail.
            if (want != dev.transportable &&
                (!s.usersOf(dev.name).empty() || !dev.partitions.empty()))
                return err(kErrInUse, dev.name + " is in use; its transportable setting cannot change");
            dev.transportable = want;
        }
    }
    return ok();
}

CliReply Run::setConnection(HostConnection& h, const std::vector<Arg>& args) {
    for (const Arg& a : args) {
        const std::string k = canon(a.key, {"OPERATING_SYSTEM", "UNIT_OFFSET"});
        // Both switches need a value that is not empty, and the refusal is the same as for an
        // unknown switch.
        if (k.empty() || !a.hasValue || a.value.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        long long n = 0;
        if (k == "OPERATING_SYSTEM") {
            h.operatingSystem = upper(a.value);
        } else {
            if (!parseInt(a.value, n) || n > 199) return err(kErrInvalidValue, "UNIT_OFFSET must be 0 to 199");
            h.unitOffset = static_cast<int>(n);
        }
    }
    return ok();
}

CliReply Run::setRemoteCopySet(RemoteCopySet& rc, const std::vector<Arg>& args) {
    std::vector<RemoteCopyTarget>* list = &rc.targets;
    // Remembers that the last switch was ADD or REMOVE, so that bare words after it continue its
    // list. "REMOVE=N1\D1 N2\D2" takes both targets out.
    std::string listKey;
    for (const Arg& a : args) {
        const std::string k = canon(a.key, {"ADD", "REMOVE", "OPERATION_MODE", "ERROR_MODE", "FAILOVER_MODE",
                                            "OUTSTANDING_IOS", "SUSPEND", "RESUME", "INITIATOR"});
        if (k.empty()) {
            // Further target names of an ADD= or REMOVE= list.
            if (!a.hasValue && !listKey.empty()) {
                const std::string t = upper(a.key);
                if (listKey == "ADD") {
                    if (t.find('\\') == std::string::npos) return err(kErrInvalidValue, "A target is NODE\\UNIT: " + a.key);
                    list->push_back({t, "COPYING"});
                } else {
                    auto it = std::find_if(list->begin(), list->end(),
                                           [&](const RemoteCopyTarget& x) { return sameName(x.name, t); });
                    if (it == list->end()) return err(kErrNotFound, "No such target: " + a.key);
                    list->erase(it);
                }
                continue;
            }
            return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        }
        // Any known switch ends the list before it. A bare word after OPERATION_MODE=SYNCHRONOUS
        // is therefore an unknown switch, not a target. ADD and REMOVE open a new list once their
        // first target has been handled.
        listKey.clear();
        const std::string V = upper(a.value);
        if (!a.hasValue || V.empty()) return err(kErrMissingParameter, k + " needs a value");
        auto findTarget = [&](const std::string& t) {
            return std::find_if(rc.targets.begin(), rc.targets.end(),
                                [&](const RemoteCopyTarget& x) { return sameName(x.name, t); });
        };
        long long n = 0;
        if (k == "ADD") {
            if (V.find('\\') == std::string::npos) return err(kErrInvalidValue, "A target is NODE\\UNIT: " + a.value);
            if (findTarget(V) != rc.targets.end()) return err(kErrNameInUse, V + " is already a target");
            rc.targets.push_back({V, "COPYING"});
            listKey = k;
        } else if (k == "REMOVE") {
            auto it = findTarget(V);
            if (it == rc.targets.end()) return err(kErrNotFound, "No such target: " + a.value);
            rc.targets.erase(it);
            listKey = k;
        } else if (k == "OPERATION_MODE") {
            if (V != "SYNCHRONOUS" && V != "ASYNCHRONOUS" && V != "RECOVERY_SYNCHRONOUS")
                return err(kErrInvalidValue, "OPERATION_MODE must be SYNCHRONOUS, ASYNCHRONOUS or RECOVERY_SYNCHRONOUS");
            rc.operationMode = V;
        } else if (k == "ERROR_MODE") {
            if (V != "NORMAL" && V != "FAILSAFE") return err(kErrInvalidValue, "ERROR_MODE must be NORMAL or FAILSAFE");
            rc.errorMode = V;
        } else if (k == "FAILOVER_MODE") {
            if (V != "MANUAL" && V != "AUTOMATIC") return err(kErrInvalidValue, "FAILOVER_MODE must be MANUAL or AUTOMATIC");
            rc.failoverMode = V;
        } else if (k == "OUTSTANDING_IOS") {
            if (!parseInt(a.value, n) || n < 1 || n > 240) return err(kErrInvalidValue, "OUTSTANDING_IOS must be 1 to 240");
            rc.outstandingIos = static_cast<int>(n);
        } else if (k == "SUSPEND" || k == "RESUME") {
            auto it = findTarget(V);
            if (it == rc.targets.end()) return err(kErrNotFound, "No such target: " + a.value);
            // Only the state of the named target changes. The other targets of the set go on as
            // they are.
            it->state = k == "SUSPEND" ? "SUSPENDED" : "NORMAL";
        } else if (k == "INITIATOR") {
            // The new initiator must already be a target, and its entry is overwritten, so the
            // number of targets stays the same. On node NODEA with unit D1, INITIATOR=NODEB\D5
            // turns the entry NODEB\D5 into NODEA\D1.
            auto it = findTarget(V);
            if (it == rc.targets.end()) return err(kErrNotFound, "No such target: " + a.value);
            // The target's site becomes the initiator; this site becomes a target.
            const std::string here = s.controllers[at].remoteCopyNode + "\\" + rc.unit;
            *it = RemoteCopyTarget{here, "NORMAL"};
        }
    }
    return ok();
}

CliReply Run::setAssociation(Association& as, const std::vector<Arg>& args) {
    for (const Arg& a : args) {
        const std::string k = canon(a.key, {"ADD", "REMOVE", "LOG_UNIT", "NOLOG_UNIT", "FAIL_ALL",
                                            "NOFAIL_ALL", "ORDER_ALL", "NOORDER_ALL"},
                                    {{"LOG", "LOG_UNIT"}, {"NOLOG", "NOLOG_UNIT"}, {"NOORDER", "NOORDER_ALL"}});
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        const std::string V = upper(a.value);
        // These three switches name an item. The other five are plain on and off forms and need no
        // value.
        if ((k == "ADD" || k == "REMOVE" || k == "LOG_UNIT") && (!a.hasValue || V.empty()))
            return err(kErrMissingParameter, k + " needs a value");
        if (k == "ADD") {
            const RemoteCopySet* rc = s.findRemoteCopySet(V);
            if (!rc) return err(kErrNotFound, "No such remote copy set: " + a.value);
            // Membership in this same association is let through here, so that the loop below can
            // answer with the more exact "already a member".
            if (const Association* other = s.associationOf(rc->name); other && !sameName(other->name, as.name))
                return err(kErrInUse, rc->name + " is already in association " + other->name);
            for (const auto& m : as.members)
                if (sameName(m, rc->name)) return err(kErrNameInUse, rc->name + " is already a member");
            as.members.push_back(rc->name);
        } else if (k == "REMOVE") {
            auto it = std::find_if(as.members.begin(), as.members.end(),
                                   [&](const std::string& m) { return sameName(m, V); });
            if (it == as.members.end()) return err(kErrNotFound, a.value + " is not a member of " + as.name);
            // An association keeps at least one member. To get rid of the last one, the
            // association itself is deleted.
            if (as.members.size() == 1) return err(kErrMemberCount, "The last member cannot be removed");
            as.members.erase(it);
        } else if (k == "LOG_UNIT") {
            const Unit* u = s.findUnit(V);
            if (!u) return err(kErrNotFound, "No such unit: " + a.value);
            // A log unit must not be replicated itself and serves one association. Naming the
            // current log unit again is accepted. remove refuses to delete a unit while it is in
            // this role.
            if (s.remoteCopySetOfUnit(u->name)) return err(kErrInUse, u->name + " is in a remote copy set");
            if (const Association* other = s.associationLoggingTo(u->name); other && !sameName(other->name, as.name))
                return err(kErrInUse, u->name + " is the log unit of " + other->name);
            as.logUnit = u->name;
        } else if (k == "NOLOG_UNIT") {
            as.logUnit.clear();
        } else if (k == "FAIL_ALL" || k == "NOFAIL_ALL") {
            as.failAll = k == "FAIL_ALL";
        } else {
            // By elimination this branch handles ORDER_ALL and NOORDER_ALL. A switch added to the
            // list above needs its own branch before it, or it would clear orderAll.
            as.orderAll = k == "ORDER_ALL";
        }
    }
    return ok();
}

}  // namespace kxsim::cli
