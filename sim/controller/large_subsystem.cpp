/*
 * Builds one fixed simulated subsystem in memory, starting from the default KXR59 one and
 * replacing its contents. The order matters: disks are created and sorted, sets then draw their
 * members from that sorted list, and a list of containers collected on the way decides how the
 * units are cut. Units are numbered in one run across the containers, and the remote copy sets and
 * the association refer to them by name at the end.
 */
#include "sim/controller/large_subsystem.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kxsim {

namespace {

std::string deviceName(int port, int target) {
    char name[16];
    std::snprintf(name, sizeof name, "DISK%d%02d00", port, target);
    return name;
}

}  // namespace

// Devices on ports 1-6, targets 0-15. Sets: 32 mirrorsets striped in pairs by 16 stripesets,
// 8 raidsets of three disks, 4 stripesets of two disks (two of them under concatenated
// sets), 2 concatenated sets, the spareset and the failedset. Units: partitions of the
// striped mirrors, raidsets, the two free stripesets and the concatenated sets, `scale`
// times as many as in the step of 512.
Subsystem largeSubsystem(int units) {
    // Rounds up to whole steps: 513 units give (513 + 511) / 512 = 2, 1024 also give 2, and zero
    // or less gives 1.
    const int scale = units <= kLargeSubsystemUnitStep
                          ? 1
                          : (units + kLargeSubsystemUnitStep - 1) / kLargeSubsystemUnitStep;
    Subsystem s = defaultKxr59Subsystem();
    s.devices.clear();
    s.sets.clear();
    s.units.clear();
    s.remoteCopySets.clear();
    s.associations.clear();
    std::vector<std::string> disks;
    for (int port = 1; port <= 6; ++port) {
        for (int target = 0; target < 16; ++target) {
            Device d;
            d.name = deviceName(port, target);
            d.port = port;
            d.target = target;
            d.blocks = 71132959;
            s.devices.push_back(d);
        }
    }
    s.sortDevices();
    for (const auto& d : s.devices) disks.push_back(d.name);
    std::size_t next = 0;
    // Hands out the next n disk names, so no disk lands in two sets. There is no bounds check: the
    // calls below take 64 + 24 + 8 = 96 names, exactly the disks made above.
    auto take = [&](int n) {
        std::vector<std::string> out(disks.begin() + next, disks.begin() + next + n);
        next += n;
        return out;
    };
    // At scale 1 the counts add up to 256 + 192 + 48 + 16 = 512; change them together with
    // kLargeSubsystemUnitStep.
    std::vector<std::pair<std::string, int>> containers;  // name, partitions
    for (int i = 1; i <= 32; ++i) s.sets.push_back(makeSet("M" + std::to_string(i), "mirrorset", take(2)));
    for (int i = 1; i <= 16; ++i) {
        s.sets.push_back(makeSet("S" + std::to_string(i), "stripeset",
                                 {"M" + std::to_string(2 * i - 1), "M" + std::to_string(2 * i)}));
        containers.push_back({"S" + std::to_string(i), 16 * scale});
    }
    for (int i = 1; i <= 8; ++i) {
        s.sets.push_back(makeSet("R" + std::to_string(i), "raidset", take(3)));
        containers.push_back({"R" + std::to_string(i), 24 * scale});
    }
    for (int i = 17; i <= 20; ++i) {
        s.sets.push_back(makeSet("S" + std::to_string(i), "stripeset", take(2)));
        // S17 and S18 become members of C1 and C2 below, so they get no partitions of their own.
        if (i > 18) containers.push_back({"S" + std::to_string(i), 24 * scale});
    }
    for (int i = 1; i <= 2; ++i) {
        s.sets.push_back(makeSet("C" + std::to_string(i), "concatset", {"S" + std::to_string(16 + i)}));
        containers.push_back({"C" + std::to_string(i), 8 * scale});
    }
    s.sets.push_back(makeSet("SPARESET", "spareset", {}));
    StorageSet failed = makeSet("FAILEDSET", "failedset", {});
    failed.initialized = false;
    s.sets.push_back(failed);

    int unitNumber = 1;
    for (const auto& [name, count] : containers) {
        // The pointer stays good through the inner loop because s.sets no longer grows here.
        StorageSet* set = s.findSet(name);
        // Dividing by one more than the count leaves a share free at the end: 17000 blocks in 16
        // partitions give 1000 each and 1000 unused.
        const Blocks size = s.containerBlocks(name) / (count + 1);
        for (int p = 1; p <= count; ++p) {
            set->partitions.push_back({p, size, (p - 1) * size});
            Unit u;
            u.name = "D" + std::to_string(unitNumber);
            u.uses = name;
            u.partition = p;
            u.onlineTo = unitNumber % 2;
            u.access = unitNumber % 3 == 0 ? "!NEWCON01 BUILDNG2A" : "ALL";
            char lun[64];
            std::snprintf(lun, sizeof lun, "6000-1FE1-0001-3F00-0009-1230-0001-%04X", unitNumber);
            u.lunId = lun;
            s.units.push_back(u);
            ++unitNumber;
        }
    }
    for (int i = 1; i <= 8; ++i) {
        RemoteCopySet rc;
        rc.name = "RC" + std::to_string(i);
        rc.unit = "D" + std::to_string(i);
        // The digit follows a fixed "000", so the ID keeps its width only up to nine sets.
        rc.lunId = "6000-1FE1-0001-3F00-0009-1230-0002-000" + std::to_string(i);
        rc.targets.push_back({"BUILDNG2\\D" + std::to_string(i), "NORMAL"});
        s.remoteCopySets.push_back(rc);
    }
    Association as;
    as.name = "AS1";
    as.members = {"RC1", "RC2", "RC3", "RC4"};
    s.associations.push_back(as);
    return s;
}

}  // namespace kxsim
