// The older KXB37 family: one SCSI host port a controller that also carries the QL lines,
// the address line without the device port, its cache's UPS switch in the cache section,
// and units in the plain layout (no LUN ID lines). Registered for models beginning "KXB37".
#pragma once

#include "sim/controller/render.h"

namespace kxsim {

class Kxb37Renderer : public KxmRenderer {
public:
    std::string controller(const Subsystem& s, int at, int side) const override;
    std::string units(const Subsystem& s, int at, const std::string& only) const override;

protected:
    std::string controllerBlock(const Subsystem& s, int side) const override;
    // The controller's SCSI address line.
    virtual std::string addressLine(const Controller& c) const;
    std::string hostPortSections(const Subsystem& s, int at, int side) const override;
    // "Node name: <name> valid|invalid node number <node>, <most nodes>", ended by CR LF.
    static std::string nodeNameLine(const HostPort& hp);
    // The last lines of a unit's state section: its size, or the geometry not yet known of a
    // unit that is not running.
    virtual std::string unitSizeLines(const Subsystem& s, const Unit& u) const;
    std::string deviceSwitchExtras(const Device&) const override { return {}; }
    std::string setSwitchExtras(const StorageSet&) const override { return {}; }
};

const FamilyRenderer& kxb37Renderer();

// The generation's family "48" (models beginning "KXB48"): the KXB37 replies with the device
// port named on the address line, which is how a window program tells the family.
class Kxb48Renderer : public Kxb37Renderer {
protected:
    std::string addressLine(const Controller& c) const override;
};

const FamilyRenderer& kxb48Renderer();

// The built-in KXB37 subsystem: a dual pair whose host port answers to ten target IDs (more
// than a window program keeps), the QL values of the port, a striped mirror set (RAID 0+1),
// a raidset whose two partitions hold the units D1 and D10, a disk with an assigned, an
// unassigned and a free partition, and a unit that is not running.
Subsystem defaultKxb37Subsystem();

}  // namespace kxsim
