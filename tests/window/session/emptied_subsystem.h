// A subsystem as a configuration load finds it after the virtual disks are gone: no units,
// no storage sets but the (emptied) spare and failed sets, no device partitions.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sim/controller/subsystem.h"

namespace kxtest {

inline kxsim::Subsystem emptied(kxsim::Subsystem s) {
    s.units.clear();
    std::erase_if(s.sets, [](const kxsim::StorageSet& set) { return set.type != "spareset" && set.type != "failedset"; });
    for (auto& set : s.sets) {
        set.members.clear();
        set.memberStates.clear();
    }
    for (auto& d : s.devices) d.partitions.clear();
    return s;
}

// What a load must recreate, sorted: sets with their members and partitions, the devices'
// partitions, units on their containers.
inline std::vector<std::string> configurationOf(const kxsim::Subsystem& s) {
    std::vector<std::string> out;
    for (const auto& set : s.sets) {
        std::string line = "set " + set.name + " " + set.type + ":";
        for (const auto& m : set.members) line += " " + m;
        for (const auto& p : set.partitions) line += " p" + std::to_string(p.blocks);
        out.push_back(line);
    }
    for (const auto& d : s.devices)
        for (const auto& p : d.partitions) out.push_back("partition " + d.name + " " + std::to_string(p.blocks));
    for (const auto& u : s.units)
        out.push_back("unit " + u.name + " on " + u.uses + " partition " + std::to_string(u.partition));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kxtest
