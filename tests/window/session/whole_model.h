// The check of the large-subsystem scans: the model holds every set and every unit of the
// emulated subsystem, in the controller's order for the units.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/controller/large_subsystem.h"
#include "window/model/subsystem_model.h"

namespace kxtest {

inline void expectWholeModel(const kxwin::CSubsystemModel& model, const kxsim::Subsystem& subsystem) {
    EXPECT_EQ(model.controllerCount, 2);
    EXPECT_EQ(model.devices.size(), subsystem.devices.size());
    std::vector<std::string> sets, wantSets, units, wantUnits;
    for (const auto& set : model.storageSets) sets.push_back(set.Get("Set_Name_Start"));
    for (const auto& set : subsystem.sets) wantSets.push_back(set.name);
    for (const auto& u : model.units) units.push_back(u.Get("Unit_Name_Start"));
    for (const auto& u : subsystem.units) wantUnits.push_back(u.name);
    std::sort(sets.begin(), sets.end());
    std::sort(wantSets.begin(), wantSets.end());
    EXPECT_EQ(sets, wantSets);
    EXPECT_EQ(units.size(), wantUnits.size());
    EXPECT_TRUE(units == wantUnits) << "the units differ";
    EXPECT_EQ(model.remoteCopySets.size(), subsystem.remoteCopySets.size());
}

}  // namespace kxtest
