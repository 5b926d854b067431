// The Plug and Play manager of the kernel host: for each unit device of a port it runs the
// add-device routines of the registered filter drivers (a filter whose add fails is left
// out), puts the disk class on top of disks and starts the stack; it sends stop, start,
// removal, surprise removal and paging notifications to the top of a stack and waits for
// them. Adds and removals are serialised.
#pragma once
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/irp.h"

namespace kernel {

class PnpManager {
public:
    // A driver whose add-device routine runs for every unit, in the order given.
    void addFilterDriver(DriverObject* driver);
    // Builds and starts the unit's stack. Answers the start's status.
    Status addDevice(DeviceObject* physical);
    // Sends removal (or surprise removal, then removal) to the stack's top.
    Status removeDevice(DeviceObject* physical, bool surprise = false);
    Status stopDevice(DeviceObject* physical);
    Status startDevice(DeviceObject* physical);
    Status pagingNotification(DeviceObject* physical, bool inPath);
    // The disk class device of a unit, or nullptr.
    DeviceObject* diskOf(DeviceObject* physical) const;
    std::vector<DeviceObject*> physicalDevices() const;

    // One request of the minor function to the top of the stack, waited for.
    static Status sendPnp(DeviceObject* top, std::uint8_t minor, bool inPath = false,
                          std::uint32_t usageType = 0);

private:
    Status toTop(DeviceObject* physical, std::uint8_t minor, bool inPath = false, std::uint32_t usageType = 0);
    // The top of each stack as built: a removal that takes a middle device off early
    // (surprise removal) still reaches the devices above it.
    std::map<DeviceObject*, DeviceObject*> tops_;
    mutable std::recursive_mutex m_;
    std::vector<DriverObject*> filters_;
    std::vector<DeviceObject*> added_;
};

}  // namespace kernel
