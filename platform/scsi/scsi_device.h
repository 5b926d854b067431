// Open SCSI devices by the platform's names and run requests on them.
//
// Names (case does not matter, a leading "\\.\" may be given or not):
//   "Scsi2:" / "Scsi2"   the port itself: no address of its own; requests carry the unit
//                         (ScsiRequest::unit), and inquiryData() lists the port's units
//   "BLN2:00:05:01"       unit path 0, target 5, LUN 1 on port 2 (the agent's names)
//   "PhysicalDrive3"      a disk unit, through the SCSI device map or an in-process port
//   "E:"                  a drive letter, the same way
//   "/dev/sg4"            a Linux SCSI generic device
// openScsiUnit("Scsi2:", path, target, lun) opens a unit through its port.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scsi/scsi_types.h"

namespace platform {

class ScsiDevice {
public:
    virtual ~ScsiDevice() = default;

    int port() const { return port_; }
    // The unit's address; none for a port handle (the port driver has no address to give).
    const std::optional<ScsiAddress>& address() const { return address_; }

    // Runs one request. Checks what every backend needs (CDB of 6, 10 or 12 bytes, at most
    // 64 KB of data, the direction matching the buffers, a unit on a port handle) and
    // answers 87 (invalid parameter) otherwise.
    ScsiResult execute(const ScsiRequest& request);
    // The units of the port by bus; a unit handle answers 1 (invalid function).
    virtual ScsiPortInquiry inquiryData() = 0;
    // IOCTL_SCSI_MINIPORT on a port handle: `buffer` (the SRB_IO_CONTROL header, then its
    // data) goes to the port's miniport for the path and comes back as the miniport left it.
    // 0, or a system error: 1 when the port has no miniport or the miniport refused it.
    virtual int miniportControl(std::vector<std::uint8_t>& buffer, int path = 0);

protected:
    ScsiDevice(int port, std::optional<ScsiAddress> address)
        : port_(port), address_(std::move(address)) {}
    // `unit` is the unit to address: the handle's own, or the request's on a port handle.
    virtual ScsiResult run(const ScsiUnit& unit, const ScsiRequest& request) = 0;

private:
    int port_;
    std::optional<ScsiAddress> address_;
};

struct ScsiOpenResult {
    std::unique_ptr<ScsiDevice> device;
    int systemError = 0;  // 2 for a name or unit that does not exist
    explicit operator bool() const { return device != nullptr; }
};

ScsiOpenResult openScsiDevice(std::string_view name);
// Opens the unit at (path, target, lun) through the port named "ScsiN:" (or "\\.\ScsiN:").
ScsiOpenResult openScsiUnit(std::string_view portName, int path, int target, int lun);
ScsiOpenResult openScsiPort(int port, std::optional<ScsiUnit> unit = std::nullopt);

// What a name stands for, without opening anything.
struct ScsiNameTarget {
    int port = -1;                 // -1: a device path (sgPath)
    std::optional<ScsiUnit> unit;  // none: the port itself
    std::string sgPath;
};
std::optional<ScsiNameTarget> resolveScsiName(std::string_view name);
// What a name stands for, for a person reading an error about it: "\\.\PhysicalDrive0 =
// port 2, unit 0:1:0 (socket /run/...)", "\\.\Scsi2: = port 2, which nothing serves", or
// that no name of the SCSI device map (its path given) is the name.
std::string describeScsiName(std::string_view name);

// A source of SCSI ports: the controller emulator (in process or through its socket) or
// Linux SCSI generic devices. Implementations are thread-safe; each open gives a handle
// that one thread uses.
class ScsiPortBackend {
public:
    virtual ~ScsiPortBackend() = default;
    // A handle on the port (no unit) or on one of its units, as port number `port`.
    virtual ScsiOpenResult open(int port, const std::optional<ScsiUnit>& unit) = 0;
};

}  // namespace platform
