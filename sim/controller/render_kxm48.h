// The older KXM controllers with one SCSI host port: KXM48 (up to eight target IDs, its
// address line names the device port) and KXM37 (up to four target IDs, a plain address
// line). The controller reply has one "Host port:" section with the target and preferred
// lists, a host function line per target, the transfer rate, the Brindell LUN and the
// allocation class; devices, storage sets and units are the KXB37 family's plain layouts,
// units with their ACCESS_ID. Registered for models beginning "KXM48" and "KXM37".
#pragma once

#include "sim/controller/render_kxb37.h"

namespace kxsim {

class Kxm48Renderer : public Kxb37Renderer {
public:
    // `devicePort`: the address line says "Device Port SCSI address"; `targets`: the most
    // target IDs the host port answers to.
    Kxm48Renderer(bool devicePort, int targets) : devicePort_(devicePort), targets_(targets) {}
    [[nodiscard]] int hostPortTargetLimit() const override { return targets_; }
    [[nodiscard]] int allocationClassLimit() const override { return 255; }

protected:
    std::string addressLine(const Controller& c) const override;
    std::string hostPortSections(const Subsystem& s, int at, int side) const override;
    // Every unit shows its geometry and its size, in the order the subsystem asks for.
    std::string unitSizeLines(const Subsystem& s, const Unit& u) const override;

private:
    bool devicePort_;
    int targets_;
};

const FamilyRenderer& kxm48Renderer();
const FamilyRenderer& kxm37Renderer();

// The built-in subsystem of the family: a dual pair whose host port answers to all the
// model's target IDs with preferred IDs split between the controllers and a host function
// per target, allocation class 1 and the mirrored cache on; a striped mirror set (RAID 0+1)
// of MIRR_0 and MIRR_1, a raidset whose two partitions hold D1 and D10, a disk with an
// assigned, an unassigned and a free partition, a transportable disk, a spare, and units
// with access IDs. `model` is "KXM48" or "KXM37".
Subsystem defaultKxm48Subsystem(const std::string& model = "KXM48");

}  // namespace kxsim
