// Linux SCSI generic devices (/dev/sg*) as SCSI ports: one port per SCSI host that has sg
// devices, the unit's address (channel, id, LUN) from sysfs, requests through SG_IO.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scsi/scsi_device.h"

struct sg_io_hdr;

namespace platform {

// The SG_IO call; tests put a fake in its place. Returns what ioctl returns (errno set).
using SgIoFunction = std::function<int(int fd, sg_io_hdr* header)>;
SgIoFunction realSgIo();

// Runs one request through SG_IO on fd and turns the answer into a ScsiResult: a failed
// call or a host/driver failure is the port refusing (with the matching system error),
// otherwise the SCSI status with its sense bytes and the bytes moved.
ScsiResult runSgRequest(int fd, const ScsiRequest& request, const SgIoFunction& io);

struct SgUnit {
    std::string devicePath;  // /dev/sgN
    int host = 0;
    int channel = 0;
    int id = 0;
    int lun = 0;
    bool claimed = false;  // a driver (disk, cdrom, ...) is bound to the device
    std::vector<std::uint8_t> inquiry;
};

// The sg devices that sysfs lists under sysRoot (normally /sys/class/scsi_generic), with
// device nodes under devRoot (normally /dev), ordered by host, channel, id and LUN.
std::vector<SgUnit> listScsiGenericUnits(const std::string& sysRoot = "/sys/class/scsi_generic",
                                         const std::string& devRoot = "/dev");

// The port of one Linux SCSI host.
class SgPortBackend : public ScsiPortBackend {
public:
    SgPortBackend(int linuxHost, std::vector<SgUnit> units, SgIoFunction io = realSgIo());
    ScsiOpenResult open(int port, const std::optional<ScsiUnit>& unit) override;
    int linuxHost() const { return host_; }

private:
    int host_;
    std::vector<SgUnit> units_;
    SgIoFunction io_;
};

// A unit handle on one /dev/sgN given by path; its address comes from sysfs.
ScsiOpenResult openScsiGenericDevice(const std::string& path);

}  // namespace platform
