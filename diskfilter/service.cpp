// The service device through which the disk event service reads sense records.
#include "diskfilter/kxxdisk.h"

namespace kxxdisk {

using namespace kernel;

Status CreateServiceDevice(DriverObject* driver) {
    DriverState& g = driverState();
    DeviceObject* device = nullptr;
    Status s = createDevice<FILTER_EXTENSION>(driver, kServiceDeviceName, kServiceDeviceType, 0, false, &device);
    if (!succeeded(s)) return s;
    device->Flags &= ~kDoDeviceInitializing;
    g.ServiceDevice = device;
    return createSymbolicLink(kServiceLinkName, kServiceDeviceName);
}

Status ServiceControl(DeviceObject*, Irp*) {
    // No sense records are kept yet: every request goes on to the routing.
    return kStatusNoMatch;
}

}  // namespace kxxdisk
