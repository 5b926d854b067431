// Entry point, settings, devices, dispatch and Plug and Play of the filter driver.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "diskfilter/kxxdisk.h"
#include "diskfilter/messages.h"
#include "platform/kernel/services.h"

namespace kxxdisk {

using namespace kernel;

namespace {

constexpr const char* kPathSettingsKey = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Tavrel\\Parameters";
constexpr const char* kOwnSettingsKey = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Kxxdisk\\Parameters";
constexpr std::uint32_t kPartialBufferSize = 16;
constexpr std::uint32_t kHeaderLength = 28;  // the SRB_IO_CONTROL header of a miniport request

// A value's first DWORD, when the value is there and fits the 16-byte buffer.
bool readDword(const RegistryKeyHandle& key, const char* name, std::uint32_t& out) {
    std::uint8_t buffer[kPartialBufferSize] = {};
    std::uint32_t length = 0;
    if (queryValuePartial(key, name, buffer, sizeof buffer, &length) != kStatusSuccess) return false;
    std::uint32_t dataLength = 0;
    // Offset 8 holds the record's data length. A value shorter than four bytes is turned down, and
    // out is written only when the answer is true.
    std::memcpy(&dataLength, buffer + 8, 4);
    if (dataLength < 4) return false;
    std::memcpy(&out, buffer + kPartialInfoHeader, 4);
    return true;
}

// A missing key or value leaves the setting as it was. TimeInterval, TimeQuantum, RetryDefault and
// ThrashThreshold also ignore a value outside their range, while MaximumLuns and the two timeouts
// are clamped into theirs.
void readPathSettings(Settings& s) {
    RegistryKeyHandle key;
    if (openRegistryKey(kPathSettingsKey, key) != kStatusSuccess) return;
    std::uint32_t v = 0;
    if (readDword(key, "LoadDistributionDefault", v)) s.LoadDistributionDefault = v;
    if (readDword(key, "AutoFailbackDefault", v)) s.AutoFailbackDefault = v;
    if (readDword(key, "PathVerificationDefault", v)) s.PathVerificationDefault = v;
    if (readDword(key, "TimeInterval", v) && v >= 1 && v <= 60) s.TimeInterval = v;
    if (readDword(key, "TimeQuantum", v) && v >= 60 && v <= 1440) s.TimeQuantum = v;
    if (readDword(key, "RetryDefault", v) && v > 32) s.RetryDefault = v;
    if (readDword(key, "ThrashThreshold", v) && v > 4) s.ThrashThreshold = v;
    if (readDword(key, "VerboseEventLogging", v)) s.VerboseEventLogging = v;
    // Clamped rather than ignored: 0 becomes 1 and 100 becomes 64.
    if (readDword(key, "MaximumLuns", v)) s.MaximumLuns = v > 64 ? 64 : v == 0 ? 1 : v;
    if (readDword(key, "SelectionTimeout", v)) s.SelectionTimeout = std::min(std::max(v, 30'000'000u), 4'000'000'000u);
    if (readDword(key, "CommandTimeout", v)) s.CommandTimeout = std::min(std::max(v, 30'000'000u), 4'000'000'000u);
    closeRegistryKey(key);
}

Status signalEvent(DeviceObject*, Irp*, void* context) {
    // Wakes forwardAndWait. The returned status stops the completion here, so the request belongs
    // to the dispatch routine again, which must complete it itself.
    static_cast<KernelEvent*>(context)->set();
    return kStatusMoreProcessingRequired;
}

// Sends the request down and waits for it to come back here; answers the lower status.
Status forwardAndWait(FILTER_EXTENSION* f, Irp* irp) {
    KernelEvent done(EventKind::Notification, false);
    // Copied, not skipped: the completion routine is stored in the next stack location, which must
    // therefore be separate from this driver's own.
    copyCurrentToNext(irp);
    setCompletionRoutine(irp, &signalEvent, &done);
    // The answer is ignored because it may only say "pending"; the final status is read from the
    // request after the wait.
    callDriver(f->LowerDevice, irp);
    done.wait();
    return irp->IoStatus.Status;
}

Status passDown(FILTER_EXTENSION* f, Irp* irp) {
    // The lower driver reuses this stack location, so no completion routine can be set on this
    // way, and the request is no longer ours after the call.
    skipCurrentStackLocation(irp);
    return callDriver(f->LowerDevice, irp);
}

Status propagatePending(DeviceObject*, Irp* irp, void*) {
    // The dispatch routine returned the lower driver's answer, which may be "pending", so the mark
    // has to be carried up to this stack location.
    if (irp->PendingReturned) markIrpPending(irp);
    return kStatusSuccess;
}

}  // namespace

namespace {
DriverState*& imageState() {
    static DriverState* s = new DriverState;
    return s;
}
}  // namespace

DriverState& driverState() { return *imageState(); }

void loadFreshImage() {
    // An earlier image's state stays allocated: a thread of its host may still be finishing.
    static std::vector<std::unique_ptr<DriverState>> earlier;
    // Ownership moves to the list before the pointer is replaced. References taken earlier from
    // driverState() stay valid but still name the old state.
    earlier.emplace_back(imageState());
    imageState() = new DriverState;
}

FILTER_EXTENSION* filterOf(DeviceObject* device) {
    // The size is compared before the extension is read as a FILTER_EXTENSION, since the driver's
    // other devices come through the same dispatch table. The back pointer set in AddFilterDevice
    // confirms the match.
    if (!device || device->extensionSize != sizeof(FILTER_EXTENSION)) return nullptr;
    auto* f = extensionOf<FILTER_EXTENSION>(device);
    return f && f->OwnDevice == device ? f : nullptr;
}

Status DriverEntry(DriverObject* driver, const std::string& registryPath) {
    DriverState& g = driverState();
    driver->MajorFunction[kMajorCreate] = &DispatchCreateClose;
    driver->MajorFunction[kMajorClose] = &DispatchCreateClose;
    driver->MajorFunction[kMajorCleanup] = &DispatchCreateClose;
    driver->MajorFunction[kMajorDeviceControl] = &DispatchDeviceControl;
    driver->MajorFunction[kMajorInternalDeviceControl] = &DispatchScsi;
    driver->MajorFunction[kMajorPnp] = &DispatchPnp;
    driver->AddDevice = &AddFilterDevice;
    registerMessageTable(kServiceName, messageTable());

    // Once a call has set Ready, later calls keep the ports, subsystems and settings. Ready needs
    // both the access device and its link, though the function answers success either way.
    if (!g.Ready) {
        g.Driver = driver;
        g.Ports = nullptr;
        g.Subsystems = {};
        g.settings = Settings{};
        readPathSettings(g.settings);
    }
    // Outside the guard above, so it is read at every call; a missing key or value leaves
    // SenseBufferSize alone.
    RegistryKeyHandle own;
    if (openRegistryKey(kOwnSettingsKey, own) == kStatusSuccess) {
        std::uint32_t v = 0;
        if (readDword(own, "SenseBufferSize", v)) g.settings.SenseBufferSize = v;
        closeRegistryKey(own);
    }
    CreateServiceDevice(driver);
    DeviceObject* access = nullptr;
    if (succeeded(createDeviceWithoutExtension(driver, kAccessDeviceName, kDeviceTypeUnknown, 0, false, &access))) {
        g.AccessDevice = access;
        access->Flags &= ~kDoDeviceInitializing;
        // Whether the link stands is what counts: one an earlier load left counts as made.
        static_cast<void>(createSymbolicLink(kAccessLinkName, kAccessDeviceName));
        if (linkExists(kAccessLinkName)) {
            g.Ready = true;
            WriteLogEntry(driver, nullptr, kMsgDriverStarted);
        }
    }
    return kStatusSuccess;
}

Status DispatchCreateClose(DeviceObject*, Irp* irp) { return completeWith(irp, kStatusSuccess); }

Status DispatchDeviceControl(DeviceObject* device, Irp* irp) {
    Status served = ServiceControl(device, irp);
    if (served != kStatusNoMatch) return served;
    FILTER_EXTENSION* f = filterOf(device);
    if (!f) return completeWith(irp, kStatusInvalidDeviceRequest);
    IoStackLocation* loc = currentStackLocation(irp);
    switch (loc->Parameters.DeviceIoControl.IoControlCode) {
        case kIoctlScsiRescanBus:
            copyCurrentToNext(irp);
            setCompletionRoutine(irp, &propagatePending, nullptr);
            return callDriver(f->LowerDevice, irp);
        case kIoctlScsiMiniport: {
            // The length is checked before the header is read. An input of 27 bytes is an invalid
            // parameter; 28 bytes whose first DWORD is 32 are a revision mismatch.
            if (loc->Parameters.DeviceIoControl.InputBufferLength < kHeaderLength)
                return completeWith(irp, kStatusInvalidParameter);
            std::uint32_t headerLength = 0;
            std::memcpy(&headerLength, irp->SystemBuffer, 4);
            if (headerLength != kHeaderLength) return completeWith(irp, kStatusRevisionMismatch);
            return passDown(f, irp);
        }
        case kIoctlStorageResetBus:
            AssociatedBusReset(device);
            return passDown(f, irp);
        default: return passDown(f, irp);
    }
}

Status DispatchPnp(DeviceObject* device, Irp* irp) {
    FILTER_EXTENSION* f = filterOf(device);
    if (!f) return completeWith(irp, kStatusInvalidDeviceRequest);
    IoStackLocation* loc = currentStackLocation(irp);
    switch (loc->MinorFunction) {
        case kMinorStartDevice: {
            // Waits until the lower drivers have finished the start, so that the held requests
            // below do not overtake it.
            Status s = forwardAndWait(f, irp);
            f->DeviceState = kDeviceStarted;
            // What a stop held goes down now, also for a LUN on its single path: it has no
            // current path, and its held requests would otherwise wait for ever. They go
            // down the primary filter.
            if (LUN_INFO* lun = f->LunInfo) ResubmitHeldRequests(lun, lun->CurrentPath);
            return completeWith(irp, s, irp->IoStatus.Information);
        }
        case kMinorStopDevice:
            // Set first, so that requests arriving while the stop travels down already find the
            // device stopped.
            f->DeviceState = kDeviceStopped;
            return passDown(f, irp);
        case kMinorRemoveDevice:
        case kMinorSurpriseRemoval: {
            // The removal after a surprise removal: detached and deleted already, so it
            // only goes down (a second detach and delete would free the device twice).
            if (f->PhysicalDevice == nullptr) return passDown(f, irp);
            // The lower drivers go first, and if they fail the filter stays in place. The path is
            // then taken out while the extension still exists, and PhysicalDevice is cleared as
            // the mark tested above. Deleting comes last because f lives inside the device and
            // must not be used afterwards.
            Status s = forwardAndWait(f, irp);
            if (!succeeded(s)) return completeWith(irp, s);
            if (f->LunInfo) RemoveFilterPath(f);
            detachDevice(f->PhysicalDevice);
            f->PhysicalDevice = nullptr;
            completeWith(irp, kStatusSuccess);
            deleteDevice(device);
            return kStatusSuccess;
        }
        case kMinorDeviceUsageNotification: {
            if (loc->Parameters.UsageNotification.Type != kUsagePaging) return passDown(f, irp);
            const bool inPath = loc->Parameters.UsageNotification.InPath;
            // Takes the event. Every way out from here must reach the set() below, or the next
            // paging change waits for ever.
            f->PagingPathCountEvent.wait();
            bool setPageable = false;
            // The last paging file is leaving: the device becomes pageable before the request goes
            // down, and the flag is taken back if the lower drivers refuse. With a count of 1 and
            // success the count ends at 0; with a count of 2 the flag is not touched.
            if (!inPath && f->PagingCount == 1 && !(device->Flags & kDoPowerInrush)) {
                device->Flags |= kDoPowerPageable;
                setPageable = true;
            }
            Status s = forwardAndWait(f, irp);
            if (succeeded(s)) {
                if (inPath) ++f->PagingCount;
                else --f->PagingCount;
                if (inPath && f->PagingCount == 1) device->Flags &= ~kDoPowerPageable;
            } else if (setPageable) {
                device->Flags &= ~kDoPowerPageable;
            }
            f->PagingPathCountEvent.set();
            return completeWith(irp, s);
        }
        default: return passDown(f, irp);
    }
}

Status AddFilterDevice(DriverObject* driver, DeviceObject* physical) {
    // Success without a device keeps the filter out of other stacks and does not report a failure
    // for them.
    if (physical->DeviceType != kDeviceTypeMassStorage && physical->DeviceType != kDeviceTypeDisk)
        return kStatusSuccess;
    char name[40];
    // The address makes the name unique among present devices. Three characters, at most 16 hex
    // digits and the terminator need 20 of the 40 bytes.
    std::snprintf(name, sizeof name, "\\QZ%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(physical)));
    DeviceObject* device = nullptr;
    Status s = createDevice<FILTER_EXTENSION>(driver, name, physical->DeviceType, 0, false, &device);
    if (!succeeded(s)) return s;
    device->Flags |= kDoDirectIo;
    FILTER_EXTENSION* f = extensionOf<FILTER_EXTENSION>(device);
    f->OwnDevice = device;
    f->PhysicalDevice = physical;
    f->Claimed = false;
    const Status answer = ConfigureLun(f);
    // Nothing is attached yet, so deleting the device is all the undoing needed. A later failure
    // exit would have to detach as well.
    if (answer == kConfigureFailed || answer == kConfigureNotRecognised) {
        deleteDevice(device);
        return kStatusNoSuchDevice;
    }
    f->LowerDevice = attachDeviceToStack(device, physical);
    // Signalled while nobody changes the paging count; taking it serialises the changes.
    f->PagingPathCountEvent.initialize(EventKind::Synchronization, true);
    // Cleared last, because the I/O manager refuses opens of the device while this flag is set.
    device->Flags &= ~kDoDeviceInitializing;
    return kStatusSuccess;
}

}  // namespace kxxdisk
