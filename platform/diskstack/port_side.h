// The port side of the disk stack: one device per unit of a SCSI port, serving the
// requests that class drivers and filters send (SRBs: execute, claim, release, release
// queue, abort, remove; controls: address, inquiry data, pass-through, miniport, bus reset,
// rescan) and the Plug and Play requests of its units.
//
// Requests run and complete on the port's own thread at dispatch level, never inside the
// caller's call. An error freezes the unit's queue (unless the request says not to) until
// a release-queue request comes. What runs a request is the port's backend: the units of a
// platform/scsi port (ScsiPlatformBackend), or a miniport.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/irp.h"

namespace kernel {

struct PortUnitInfo {
    std::uint8_t path = 0;
    std::uint8_t target = 0;
    std::uint8_t lun = 0;
    std::vector<std::uint8_t> inquiry;  // standard inquiry data
};

// Device type of a unit from its peripheral device type: 0 disk, 5 CD-ROM, 1 tape, any
// other mass storage.
std::uint32_t deviceTypeOfUnit(const std::vector<std::uint8_t>& inquiry);

class PortBackend {
public:
    virtual ~PortBackend() = default;
    // The units on the port now.
    virtual std::vector<PortUnitInfo> enumerate() = 0;
    // Runs one execute-SCSI request on the port thread and fills in its SRB status
    // (without the freeze bit), SCSI status, the sense bytes (with the autosense bit) and
    // the bytes moved in DataTransferLength.
    virtual void execute(const PortUnitInfo& unit, ScsiRequestBlock& srb) = 0;
    // An SRB_FUNCTION_IO_CONTROL or IOCTL_SCSI_MINIPORT request; answers its status and
    // the bytes to return.
    virtual Status miniportControl(const PortUnitInfo* unit, std::uint8_t* buffer,
                                   std::uint32_t inputLength, std::uint32_t outputLength,
                                   std::uint32_t& returned) {
        returned = 0;
        return kStatusInvalidDeviceRequest;
    }
    virtual void resetBus(std::uint8_t pathId) {}
};

class PortSide {
public:
    PortSide(int portNumber, std::shared_ptr<PortBackend> backend);
    ~PortSide();
    PortSide(const PortSide&) = delete;
    PortSide& operator=(const PortSide&) = delete;

    // Makes a device for every unit and starts the port thread; answers the new devices.
    std::vector<DeviceObject*> start();
    // Looks for units that came or went: answers the devices of new units.
    std::vector<DeviceObject*> rescan();
    int portNumber() const { return port_; }
    std::vector<DeviceObject*> units() const;
    const PortUnitInfo* unitOf(DeviceObject* device) const;
    PortBackend& backend() { return *backend_; }

    // What tests and the host look at: bus resets asked for (path ids, in order), and
    // failures to answer the next Plug and Play request of a minor function on a unit.
    std::vector<std::uint8_t> busResets() const;
    void failNextPnp(DeviceObject* unit, std::uint8_t minor, Status status);
    bool claimed(DeviceObject* unit) const;
    bool frozen(DeviceObject* unit) const;
    // Waits until the port thread has nothing left to do (tests).
    void drain();
    // A host that stops: every execute request held or queued, and every one that comes
    // later, ends aborted, so that no caller waits on a unit that will not answer. Plug and
    // Play and the other functions go on, for the stacks' removal.
    void abortIo();

    // The port devices' driver object (one for every port side).
    static DriverObject* driverObject();

private:
    struct Unit;
    friend Status portDispatchScsi(DeviceObject*, Irp*);
    friend Status portDispatchControl(DeviceObject*, Irp*);
    friend Status portDispatchPnp(DeviceObject*, Irp*);
    Unit* unitFor(DeviceObject* device) const;
    DeviceObject* makeUnitDevice(const PortUnitInfo& info);
    void queue(Irp* irp);
    void run();
    void serve(Unit& unit, Irp* irp);
    void passThrough(Unit& unit, Irp* irp);
    void finish(Irp* irp, Status status, std::uintptr_t information);
    void abort(Irp* irp);

    int port_;
    std::shared_ptr<PortBackend> backend_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Irp*> work_;
    bool busy_ = false;
    bool stopping_ = false;
    bool aborting_ = false;
    std::thread thread_;
    std::map<DeviceObject*, std::unique_ptr<Unit>> units_;
    std::vector<std::uint8_t> resets_;
};

// Extension of a unit device: leads back to its port side.
struct PortUnitExtension {
    PortSide* port = nullptr;
};

}  // namespace kernel
