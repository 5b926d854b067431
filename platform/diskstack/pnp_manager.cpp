/*
 * Builds a unit's device stack from the filter drivers and the disk class, then sends Plug and
 * Play requests to its top. tops_ keeps a referenced pointer to the top of a stack from addDevice
 * until a removal succeeds and toTop drops it. Requests are waited for with m_ held, so one add,
 * start, stop or removal ends before the next begins.
 */
#include "platform/diskstack/pnp_manager.h"

#include <algorithm>

#include "platform/diskstack/disk_class.h"

namespace kernel {

void PnpManager::addFilterDriver(DriverObject* driver) {
    std::lock_guard g(m_);
    filters_.push_back(driver);
}

Status PnpManager::toTop(DeviceObject* physical, std::uint8_t minor, bool inPath, std::uint32_t usageType) {
    auto it = tops_.find(physical);
    if (it == tops_.end()) {
        DeviceObject* top = attachedDeviceReference(physical);
        Status s = sendPnp(top, minor, inPath, usageType);
        dereferenceObject(top);
        return s;
    }
    Status s = sendPnp(it->second, minor, inPath, usageType);
    // The entry goes only when the removal succeeded and the top device was deleted, or when the
    // top is the physical device itself. The reference in tops_ is what allows deleted to be read
    // here.
    if (minor == kMinorRemoveDevice && succeeded(s) && (it->second->deleted || it->second == physical)) {
        dereferenceObject(it->second);
        tops_.erase(it);
    }
    return s;
}

Status PnpManager::sendPnp(DeviceObject* top, std::uint8_t minor, bool inPath,
                           std::uint32_t usageType) {
    // Keeps the device alive until the request is over, even when that request is the removal that
    // deletes it.
    referenceObject(top);
    Irp* irp = allocateIrp(top->StackSize);
    if (!irp) {
        dereferenceObject(top);
        return kStatusInsufficientResources;
    }
    IoStackLocation* next = nextStackLocation(irp);
    next->MajorFunction = kMajorPnp;
    next->MinorFunction = minor;
    next->Parameters.UsageNotification.InPath = inPath;
    next->Parameters.UsageNotification.Type = usageType;
    // Preset, so a request whose status no driver sets comes back as unsupported.
    irp->IoStatus.Status = kStatusNotSupported;
    const Status s = sendAndWait(top, irp).Status;
    dereferenceObject(top);
    return s;
}

Status PnpManager::addDevice(DeviceObject* physical) {
    std::lock_guard g(m_);
    for (DriverObject* f : filters_)
        if (f->AddDevice) f->AddDevice(f, physical);  // a failed add leaves the filter out
    DriverObject* disk = diskclass::driverObject();
    disk->AddDevice(disk, physical);
    // Looked up after the filters and the disk class have attached, so it names the finished
    // stack's top.
    if (!tops_.count(physical)) tops_[physical] = attachedDeviceReference(physical);
    Status s = toTop(physical, kMinorStartDevice);
    if (std::find(added_.begin(), added_.end(), physical) == added_.end()) added_.push_back(physical);
    return s;
}

Status PnpManager::removeDevice(DeviceObject* physical, bool surprise) {
    std::lock_guard g(m_);
    if (surprise) {
        Status s = toTop(physical, kMinorSurpriseRemoval);
        if (!succeeded(s)) return s;
    }
    Status s = toTop(physical, kMinorRemoveDevice);
    // While toTop still keeps the entry the stack is not gone, so the unit stays listed and its
    // removal can be sent again.
    if (succeeded(s) && !tops_.count(physical))
        added_.erase(std::remove(added_.begin(), added_.end(), physical), added_.end());
    return s;
}

Status PnpManager::stopDevice(DeviceObject* physical) {
    std::lock_guard g(m_);
    return toTop(physical, kMinorStopDevice);
}

Status PnpManager::startDevice(DeviceObject* physical) {
    std::lock_guard g(m_);
    return toTop(physical, kMinorStartDevice);
}

Status PnpManager::pagingNotification(DeviceObject* physical, bool inPath) {
    std::lock_guard g(m_);
    return toTop(physical, kMinorDeviceUsageNotification, inPath, kUsagePaging);
}

DeviceObject* PnpManager::diskOf(DeviceObject* physical) const {
    for (DeviceObject* d : stackOf(physical))
        if (d->driver == diskclass::driverObject()) return d;
    return nullptr;
}

std::vector<DeviceObject*> PnpManager::physicalDevices() const {
    std::lock_guard g(m_);
    return added_;
}

}  // namespace kernel
