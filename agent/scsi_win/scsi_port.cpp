#include "agent/scsi_win/scsi_port.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/sync.h"
#include "platform/base/system_error.h"
#include "platform/scsi/scsi_device.h"
#include "platform/scsi/scsi_registry.h"

namespace agent::scsiport {

namespace {

// An open device with the lock that serialises its pass-through calls: per device, not for
// the whole process, so a controller that stops answering holds only its own device for the
// time-out while the monitors and clients of other subsystems go on.
struct OpenDevice {
    std::unique_ptr<platform::ScsiDevice> device;
    platform::CriticalSection passThrough;
};

// Open devices by the handle numbers the records carry.
struct Handles {
    std::mutex m;
    std::map<int, std::shared_ptr<OpenDevice>> open;
    int next = 1;
};

Handles& handles() {
    // Lives until the process ends, as the agent's other state: a connection's thread may
    // still close its device while the process ends.
    static Handles* h = new Handles;
    return *h;
}

// A call still running keeps its device (and its lock) after the close.
std::shared_ptr<OpenDevice> deviceOf(int handle) {
    Handles& h = handles();
    std::lock_guard lk(h.m);
    auto it = h.open.find(handle);
    return it == h.open.end() ? nullptr : it->second;
}

}  // namespace

int open(const std::string& devicePath) {
    platform::ScsiOpenResult r = platform::openScsiDevice(devicePath);
    if (!r) {
        // The system's error numbers of an open, as errno for the caller's text.
        switch (r.systemError) {
            case platform::kErrorFileNotFound:
            case platform::kErrorPathNotFound: errno = ENOENT; break;
            case platform::kErrorAccessDenied: errno = EACCES; break;
            case platform::kErrorSharingViolation:
            case platform::kErrorBusy: errno = EBUSY; break;
            case platform::kErrorInvalidParameter: errno = EINVAL; break;
            case platform::kErrorNotEnoughMemory: errno = ENOMEM; break;
            default: errno = EIO; break;
        }
        return -1;
    }
    Handles& h = handles();
    std::lock_guard lk(h.m);
    int handle = h.next++;
    auto entry = std::make_shared<OpenDevice>();
    entry->device = std::move(r.device);
    h.open[handle] = std::move(entry);
    return handle;
}

void close(int handle) {
    std::shared_ptr<OpenDevice> closed;
    Handles& h = handles();
    std::lock_guard lk(h.m);
    auto it = h.open.find(handle);
    if (it == h.open.end()) return;
    closed = std::move(it->second);  // ends the device after the lock is left
    h.open.erase(it);
}

bool execute(DeviceHandleBlock& device, ScsiRequest& request, std::uint8_t& status,
             platform::Millis timeout, int tries) {
    auto entry = deviceOf(device.handle);
    if (!entry || request.cdbLength > 16) return false;
    std::lock_guard<platform::CriticalSection> hold(entry->passThrough);
    platform::ScsiDevice* dev = entry->device.get();
    platform::ScsiRequest r;
    std::copy_n(request.cdb, request.cdbLength, r.cdb.begin());
    r.cdbLength = request.cdbLength;
    auto* bytes = static_cast<std::uint8_t*>(request.data);
    if (request.direction == kScsiDataIn && request.transferLength > 0) {
        r.direction = platform::ScsiDirection::In;
        r.dataIn = {bytes, request.transferLength};
    } else if (request.direction == kScsiDataOut && request.transferLength > 0) {
        r.direction = platform::ScsiDirection::Out;
        r.dataOut = {bytes, request.transferLength};
    }
    r.senseLength = request.senseLength;
    r.timeout = timeout;
    r.unit = {device.pathId, device.targetId, device.lun};
    platform::ScsiResult result;
    for (int i = 0; i < tries; ++i) {
        result = dev->execute(r);
        if (!result.refused()) break;
    }
    if (result.refused()) return false;
    status = result.status;
    if (request.sense && request.senseLength) {
        std::size_t n = std::min<std::size_t>(result.sense.size(), request.senseLength);
        std::copy_n(result.sense.begin(), n, request.sense);
    }
    return true;
}

bool inquiryData(int port, std::vector<BusUnit>& units) {
    platform::ScsiOpenResult r = platform::openScsiPort(port);
    if (!r) return false;
    platform::ScsiPortInquiry inq = r.device->inquiryData();
    if (inq.systemError != 0) return false;
    for (const platform::ScsiBusInfo& bus : inq.buses) {
        for (const platform::ScsiUnitInfo& u : bus.units) {
            BusUnit b;
            b.pathId = static_cast<std::uint8_t>(u.unit.path);
            b.targetId = static_cast<std::uint8_t>(u.unit.target);
            b.lun = static_cast<std::uint8_t>(u.unit.lun);
            b.claimed = u.claimed;
            std::copy_n(u.inquiry.begin(), std::min(u.inquiry.size(), sizeof b.inquiry),
                        b.inquiry);
            units.push_back(b);
        }
    }
    return true;
}

std::vector<std::string> dosDeviceNames() { return platform::scsiDeviceNames(); }

}  // namespace agent::scsiport
