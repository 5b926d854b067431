// A subsystem as a configuration load finds it after the virtual disks are gone: no units,
// no storage sets but the (emptied) spare and failed sets, no device partitions.
#pragma once

#include <algorithm>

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

}  // namespace kxtest
