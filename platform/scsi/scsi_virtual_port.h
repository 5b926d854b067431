// A port made of units that answer requests in software: the controller emulator's units
// sit on one. Attach it in process (attachScsiPort) or serve it on a Unix socket
// (ScsiSocketServer) for other processes.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/scsi/scsi_device.h"

namespace platform {

class ScsiVirtualUnit {
public:
    virtual ~ScsiVirtualUnit() = default;
    // Runs one request for any initiator; data in goes into request.dataIn. Thread-safe.
    virtual ScsiResult execute(const ScsiRequest& request) = 0;
    // The inquiry data the port lists for the unit.
    virtual std::vector<std::uint8_t> listedInquiry() = 0;
    // A class driver has claimed the unit (a disk); the port lists the flag.
    virtual bool claimed() { return false; }
    // false: the unit has gone away: opens fail with 2, requests on open handles are
    // refused with 1167, and the port no longer lists it.
    virtual bool present() { return true; }
};

class ScsiVirtualPort : public ScsiPortBackend,
                        public std::enable_shared_from_this<ScsiVirtualPort> {
public:
    void addUnit(const ScsiUnit& at, std::shared_ptr<ScsiVirtualUnit> unit);
    void removeUnit(const ScsiUnit& at);
    std::shared_ptr<ScsiVirtualUnit> unitAt(const ScsiUnit& at) const;
    std::vector<ScsiUnit> units() const;

    ScsiOpenResult open(int port, const std::optional<ScsiUnit>& unit) override;
    ScsiPortInquiry inquiry() const;
    ScsiResult run(const ScsiUnit& at, const ScsiRequest& request) const;

private:
    mutable std::mutex m_;
    std::map<ScsiUnit, std::shared_ptr<ScsiVirtualUnit>> units_;
};

}  // namespace platform
