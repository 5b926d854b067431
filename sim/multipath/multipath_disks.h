// The pair's units as multipath disks: each host port of the pair is a SCSI port of its
// own (a SCSI front each, with the controllers' command LUNs), and every unit sits on it
// behind both controllers (path 0, target = controller, LUN = the unit's place in the unit
// list + 1), so a host sees each unit on two ports through two controllers.
//
// A disk keeps its blocks (READ(10), WRITE(10), READ CAPACITY(10)) whichever path writes
// them. Only the controller that owns the unit (at first the unit's online-to controller; a
// controller going down does not hand its units over here) serves its media: through the other one, media commands and RELEASE(6) end in NOT READY 04/00, and
// START STOP UNIT moves the ownership there. RESERVE(6) holds the disk for the host port
// that sent it; other ports meet RESERVATION CONFLICT until it is released. A controller
// that is down (or whose port fault is set) refuses its paths; nothing takes over.
//
// Inquiry: vendor "QTV", the model as product, the presenting controller's serial number;
// byte 96 bit 5 (multipath), byte 97 bit LUN when the presenting controller owns the unit,
// bytes 130-137 the subsystem identity; VPD page 83h carries the unit's 16-byte identity.
// The top three bits of CDB byte 1 (an old LUN field) are ignored.
//
// Faults of a controller (Faults::diskSense, diskSenseOpcode, diskShortTransfer, also in the
// state file) make its disk paths answer given sense bytes or move fewer bytes than asked.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/scsi/scsi_types.h"
#include "sim/controller/controller_pair.h"
#include "sim/scsi/controller_scsi_front.h"
#include "sim/scsi/controller_scsi_server.h"

namespace kxsim {

constexpr std::size_t kDiskBlockSize = 512;
constexpr const char* kMultipathVendor = "QTV";

class MultipathDisks : public std::enable_shared_from_this<MultipathDisks> {
public:
    explicit MultipathDisks(std::shared_ptr<ControllerPair> pair);

    // Puts every unit on the front's port for host port `hostPort` (0 or 1).
    void presentOn(int hostPort, sim::scsi::ControllerScsiFront& front);

    // One request on a unit's path.
    platform::ScsiResult execute(int hostPort, int controller, const std::string& unit, int lun,
                                 const platform::ScsiRequest& request);
    std::vector<std::uint8_t> inquiry(int controller, const std::string& unit, int lun);

    // The 8 bytes of the subsystem identity (inquiry bytes 130-137) and a unit's 16-byte
    // identity (VPD page 83h).
    std::array<std::uint8_t, 8> subsystemIdentity();
    std::array<std::uint8_t, 16> unitIdentity(const std::string& unit);
    // The controller that owns the unit, -1 for no such unit.
    [[nodiscard]] int owner(const std::string& unit);

private:
    struct Disk {
        int owner = 0;
        std::optional<int> reservedBy;  // host port
        std::map<std::uint32_t, std::vector<std::uint8_t>> blocks;
    };
    platform::ScsiResult serve(int hostPort, int controller, const std::string& unit, int lun,
                               const platform::ScsiRequest& request);
    platform::ScsiResult media(Disk& d, std::uint64_t capacity, const platform::ScsiRequest& r);
    // The unit's disk, made with the unit's online-to controller as owner; nullptr for a
    // unit that does not exist. Called with m_ held.
    Disk* diskLocked(const std::string& unit);

    std::shared_ptr<ControllerPair> pair_;
    std::mutex m_;
    std::map<std::string, Disk> disks_;  // by unit name, upper case
};

// kxsim's host-port mode: a SCSI front for each host port, the multipath disks on both,
// served and entered in the SCSI device map. Empty (and `error` set) when a port cannot
// be served.
struct HostPortServers {
    std::shared_ptr<MultipathDisks> disks;
    std::vector<std::shared_ptr<sim::scsi::ControllerScsiFront>> fronts;
    std::vector<std::unique_ptr<sim::scsi::ControllerScsiServer>> servers;
};
HostPortServers serveHostPorts(std::shared_ptr<ControllerPair> pair, int& error);

}  // namespace kxsim
