// A large subsystem for benchmarks and for tests that scan a whole subsystem of production
// size: 2 controllers, 96 devices on 6 ports, 64 storage sets and, by default, 512 units (the
// units are partitions of the striped mirrorsets, raidsets and stripesets, so the count can
// be raised in steps of 512), 8 remote copy sets and one association.
#pragma once
#include "sim/controller/subsystem.h"

namespace kxsim {

constexpr int kLargeSubsystemDevices = 96;
constexpr int kLargeSubsystemSets = 64;
constexpr int kLargeSubsystemUnitStep = 512;

// `units` is a multiple of kLargeSubsystemUnitStep (others are rounded up to one).
Subsystem largeSubsystem(int units = kLargeSubsystemUnitStep);

}  // namespace kxsim
