// Reply texts of the show commands, one renderer per controller family. A renderer reads
// the subsystem and writes the family's reply layout; the state model knows nothing of
// layouts, so a family is added by registering a renderer.
//
// Every body is a run of lines, each ended by CR LF; the CLI adds the prompt. `at` is the
// slot of the controller the command arrived at: it is "this" in the reply.
#pragma once
#include <string>

#include "sim/controller/subsystem.h"

namespace kxsim {

class FamilyRenderer {
public:
    virtual ~FamilyRenderer() = default;

    // "sho this" / "sho other" / "show this_controller full": the controller in slot `side`.
    virtual std::string controller(const Subsystem& s, int at, int side) const = 0;
    virtual std::string releaseVersion(const Subsystem& s, int at) const = 0;
    virtual std::string connections(const Subsystem& s, int at) const = 0;
    // `only` names one item ("show DISK10000"); empty for all of them.
    virtual std::string devices(const Subsystem& s, int at, const std::string& only) const = 0;
    virtual std::string storageSets(const Subsystem& s, int at,
                                    const std::string& only) const = 0;
    virtual std::string units(const Subsystem& s, int at, const std::string& only) const = 0;
    virtual std::string remoteCopySets(const Subsystem& s, int at,
                                       const std::string& only) const = 0;
    virtual std::string associations(const Subsystem& s, int at,
                                     const std::string& only) const = 0;
    // The CLI prompt that ends every reply, such as "KXR59> ".
    virtual std::string prompt(const Subsystem& s, int at) const;
    // The highest ALLOCATION_CLASS the family's controllers take.
    [[nodiscard]] virtual int allocationClassLimit() const { return 4; }
    // The most target IDs one host port answers to.
    [[nodiscard]] virtual int hostPortTargetLimit() const { return 16; }
};

// The KXR family (Fibre Channel host ports): KXR38, KXR39, KXR59, KXR69.
class KxrRenderer : public FamilyRenderer {
public:
    std::string controller(const Subsystem& s, int at, int side) const override;
    std::string releaseVersion(const Subsystem& s, int at) const override;
    std::string connections(const Subsystem& s, int at) const override;
    std::string devices(const Subsystem& s, int at, const std::string& only) const override;
    std::string storageSets(const Subsystem& s, int at, const std::string& only) const override;
    std::string units(const Subsystem& s, int at, const std::string& only) const override;
    std::string remoteCopySets(const Subsystem& s, int at,
                               const std::string& only) const override;
    std::string associations(const Subsystem& s, int at, const std::string& only) const override;

protected:
    // The pieces of the controller reply a family may vary.
    virtual std::string identityLine(const Controller& c) const;
    virtual std::string hostPortSections(const Subsystem& s, int at, int side) const;
    std::string redundancyLines(const Subsystem& s, int side) const;
    // Switch lines a family adds behind a device's transfer rate and behind a storage set's
    // own switches (each line ended by CR LF).
    virtual std::string deviceSwitchExtras(const Device&) const { return {}; }
    virtual std::string setSwitchExtras(const StorageSet&) const { return {}; }
};

// The KXM59 family (two SCSI host ports of up to 16 target IDs each): its controller reply
// with per-target host functions and battery lines, local and remote devices, disaster-
// tolerant sets, and units with access paths and error modes.
class KxmRenderer : public KxrRenderer {
public:
    [[nodiscard]] int allocationClassLimit() const override { return 65535; }
    std::string controller(const Subsystem& s, int at, int side) const override;
    std::string units(const Subsystem& s, int at, const std::string& only) const override;

protected:
    std::string identityLine(const Controller& c) const override;
    std::string hostPortSections(const Subsystem& s, int at, int side) const override;
    // The lines of host port `p` (0 or 1) under its header.
    virtual std::string hostPortLines(const Controller& c, int p) const;
    // "Controller:" and its lines, up to the first host port.
    virtual std::string controllerBlock(const Subsystem& s, int side) const;
    // A unit's switch lines between its cache lines and its partition.
    virtual std::string unitSwitchLines(const Subsystem& s, int at, const Unit& u) const;
    std::string deviceSwitchExtras(const Device& d) const override;
    std::string setSwitchExtras(const StorageSet& set) const override;
};

// The older KXM26 controllers: the KXM59 replies, their address line without the device port
// (which is how a window program tells them, and their PTLD code load, apart).
class Kxm26Renderer : public KxmRenderer {
protected:
    std::string controllerBlock(const Subsystem& s, int side) const override;
};

// The KXB59 family (two QL host ports a controller): the KXM59 replies with the QL lines of
// each port (node name with the port's QL node and the most nodes, system ID, paths,
// allocation classes, maximum hosts, 4K packets, remote disk copy), the cluster line, and
// units with the access of each host port and their own read and write cached sizes.
class KxbRenderer : public KxmRenderer {
protected:
    std::string controllerBlock(const Subsystem& s, int side) const override;
    std::string hostPortLines(const Controller& c, int p) const override;
    std::string unitSwitchLines(const Subsystem& s, int at, const Unit& u) const override;
};

// Models of the recognised-model table that have no family renderer of their own yet: the
// KXR layouts, with the controller reply's identity line and host-port sections in the form
// of the model's host-port kind (SCSI, QL, single host path or Fibre Channel).
class IdentityRenderer : public KxrRenderer {
protected:
    std::string identityLine(const Controller& c) const override;
    std::string hostPortSections(const Subsystem& s, int at, int side) const override;
};

enum class HostPortKind { FibreChannel, QL, SinglePath, Scsi };
// By model or product text, following the recognised-model table's types.
HostPortKind hostPortKindOf(const std::string& model);
// The model word the controller reply starts its identity line with: the model itself when
// it is one of the CLI's model names, else the family's reference model.
std::string cliModelName(const std::string& model);

// The renderer for a controller's model: a registered one whose model prefix matches
// (longest prefix wins), the KXR renderer for the KXR family, else the identity renderer.
const FamilyRenderer& rendererFor(const Controller& c);
// Registers a family's renderer for models beginning with the prefix; the caller keeps it
// alive for the process.
void registerFamilyRenderer(const std::string& modelPrefix, const FamilyRenderer* renderer);

}  // namespace kxsim
