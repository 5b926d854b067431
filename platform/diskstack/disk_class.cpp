/*
 * Runs a disk at the top of its device stack. addDevice attaches a device for the disk, the start
 * request fetches the unit's address and claims the unit, and after that scsi, read and write send
 * SCSI requests to the device the claim returned. sendSrb carries them down: it wraps a request
 * block in an IRP and waits for it. State is kept in the DiskClassExtension, where claimed decides
 * whether SCSI requests can be sent at all.
 */
#include "platform/diskstack/disk_class.h"

#include <atomic>
#include <cstring>

namespace kernel {
namespace diskclass {

namespace {

constexpr std::uint32_t kClassTimeoutSeconds = 10;

DiskClassExtension* ext(DeviceObject* d) { return extensionOf<DiskClassExtension>(d); }

// Returning kStatusMoreProcessingRequired stops the completion of the IRP at this driver, so
// forwardAndWait can still read it and dispatchPnp completes it later with completeWith.
Status signalEvent(DeviceObject*, Irp*, void* context) {
    static_cast<KernelEvent*>(context)->set();
    return kStatusMoreProcessingRequired;
}

// Sends the request down and waits for it to come back to this driver.
Status forwardAndWait(DeviceObject* lower, Irp* irp) {
    KernelEvent done(EventKind::Notification, false);
    // The lower driver gets a copy in its own stack location; skipping the location, as passDown
    // does, would leave no place for the completion routine.
    copyCurrentToNext(irp);
    setCompletionRoutine(irp, &signalEvent, &done);
    Status s = callDriver(lower, irp);
    if (s == kStatusPending) done.wait();
    else done.wait();
    return irp->IoStatus.Status;
}

// A request of this driver's own with an SRB, sent to `to` and waited for.
ClassScsiResult sendSrb(DeviceObject* to, ScsiRequestBlock& srb, void* data, std::uint32_t length) {
    ClassScsiResult r;
    Irp* irp = allocateIrp(to->StackSize);
    if (!irp) {
        r.status = kStatusInsufficientResources;
        return r;
    }
    // The MDL is local to this call and the request block to the caller; that works because
    // sendAndWait returns only when the request is done.
    Mdl mdl{data, length};
    if (data) irp->MdlAddress = &mdl;
    IoStackLocation* next = nextStackLocation(irp);
    next->MajorFunction = kMajorScsi;
    next->Parameters.Scsi.Srb = &srb;
    next->Parameters.DeviceIoControl.IoControlCode = 0;
    srb.OriginalRequest = irp;
    r.status = sendAndWait(to, irp).Status;
    // The port writes its answer into the request block itself, so the results are read from srb
    // and the IRP is not touched again.
    r.srbStatus = srb.SrbStatus;
    r.scsiStatus = srb.ScsiStatus;
    r.transferred = srb.DataTransferLength;
    r.senseLength = srb.SenseInfoBufferLength;
    return r;
}

// A request block of a function without data, addressed to the class device's unit.
ScsiRequestBlock unitRequest(const DiskClassExtension* e, std::uint8_t function) {
    ScsiRequestBlock srb;
    srb.Length = sizeof srb;
    srb.Function = function;
    srb.PathId = e->address.PathId;
    srb.TargetId = e->address.TargetId;
    srb.Lun = e->address.Lun;
    return srb;
}

// Needs e->address, which unitRequest copies into the request. The answer comes back in
// srb.DataBuffer; on a refusal, such as a unit already claimed, claimed stays null and scsi then
// answers kStatusDeviceNotConnected.
void claim(DeviceObject* self) {
    DiskClassExtension* e = ext(self);
    ScsiRequestBlock srb = unitRequest(e, kSrbFunctionClaimDevice);
    ClassScsiResult r = sendSrb(e->lower, srb, nullptr, 0);
    if (succeeded(r.status) && srbStatusCode(r.srbStatus) == kSrbStatusSuccess && srb.DataBuffer)
        e->claimed = static_cast<DeviceObject*>(srb.DataBuffer);
}

void removeFromPort(DeviceObject* self) {
    DiskClassExtension* e = ext(self);
    if (!e->claimed) return;
    ScsiRequestBlock srb = unitRequest(e, kSrbFunctionRemoveDevice);
    sendSrb(e->claimed, srb, nullptr, 0);
}

Status dispatchPnp(DeviceObject* self, Irp* irp) {
    DiskClassExtension* e = ext(self);
    IoStackLocation* loc = currentStackLocation(irp);
    switch (loc->MinorFunction) {
        case kMinorStartDevice: {
            Status s = forwardAndWait(e->lower, irp);
            // The devices below must have started before they are asked for the address. started
            // makes this a one-time step: a start after a stop does not claim again, which the
            // port would refuse as busy.
            if (succeeded(s) && !e->started) {
                std::vector<std::uint8_t> out(sizeof(ScsiAddressRecord));
                if (succeeded(sendDeviceControlAndWait(kIoctlScsiGetAddress, e->lower, nullptr, 0,
                                                       out.data(), static_cast<std::uint32_t>(out.size()))))
                    std::memcpy(&e->address, out.data(), sizeof e->address);
                claim(self);
                e->started = true;
            }
            return completeWith(irp, s);
        }
        case kMinorRemoveDevice: {
            // Sent while the stack below is still whole, since the removal that follows takes the
            // lower devices away.
            removeFromPort(self);
            Status s = forwardAndWait(e->lower, irp);
            if (!succeeded(s)) return completeWith(irp, s);
            e->claimed = nullptr;
            detachDevice(e->lower);
            completeWith(irp, kStatusSuccess);
            // e is the extension of self, so e->lower has to be used before deleteDevice.
            dereferenceObject(e->lower);
            deleteDevice(self);
            return kStatusSuccess;
        }
        default: skipCurrentStackLocation(irp); return callDriver(e->lower, irp);
    }
}

Status passDown(DeviceObject* self, Irp* irp) {
    skipCurrentStackLocation(irp);
    return callDriver(ext(self)->lower, irp);
}

Status createClose(DeviceObject*, Irp* irp) { return completeWith(irp, kStatusSuccess); }

std::atomic<int> gDiskNumber{0};

}  // namespace

DriverObject* driverObject() {
    static DriverObject* d = [] {
        auto* o = new DriverObject;
        o->name = "\\Driver\\Disk";
        o->MajorFunction[kMajorCreate] = &createClose;
        o->MajorFunction[kMajorClose] = &createClose;
        o->MajorFunction[kMajorCleanup] = &createClose;
        o->MajorFunction[kMajorDeviceControl] = &passDown;
        o->MajorFunction[kMajorInternalDeviceControl] = &passDown;
        o->MajorFunction[kMajorPnp] = &dispatchPnp;
        o->AddDevice = &addDevice;
        return o;
    }();
    return d;
}

Status addDevice(DriverObject* driver, DeviceObject* physical) {
    if (physical->DeviceType != kDeviceTypeDisk) return kStatusSuccess;
    DeviceObject* self = nullptr;
    // The first disk becomes \Device\Harddisk0\Partition0 and the next
    // \Device\Harddisk1\Partition0; a number is used up even when createDevice fails.
    const std::string name = "\\Device\\Harddisk" + std::to_string(gDiskNumber++) + "\\Partition0";
    Status s = createDevice<DiskClassExtension>(driver, name, kDeviceTypeDisk, 0, false, &self);
    if (!succeeded(s)) return s;
    DiskClassExtension* e = ext(self);
    e->self = self;
    e->physical = physical;
    e->lower = attachDeviceToStack(self, physical);
    if (!e->lower) {
        deleteDevice(self);
        return kStatusNoSuchDevice;
    }
    // Held until this device goes: a filter below may leave the stack before it.
    referenceObject(e->lower);
    self->Flags |= kDoDirectIo;
    self->Flags &= ~kDoDeviceInitializing;
    return kStatusSuccess;
}

ClassScsiResult scsi(DeviceObject* disk, const std::vector<std::uint8_t>& cdb,
                     std::vector<std::uint8_t>* in, const std::vector<std::uint8_t>* out,
                     std::uint32_t extraFlags) {
    DiskClassExtension* e = ext(disk);
    ClassScsiResult r;
    if (!e->claimed) {
        r.status = kStatusDeviceNotConnected;
        return r;
    }
    ScsiRequestBlock srb;
    std::vector<std::uint8_t> sense(kClassSenseLength, 0);
    srb.Length = sizeof srb;
    srb.Function = kSrbFunctionExecuteScsi;
    srb.PathId = e->address.PathId;
    srb.TargetId = e->address.TargetId;
    srb.Lun = e->address.Lun;
    srb.CdbLength = static_cast<std::uint8_t>(std::min<std::size_t>(cdb.size(), sizeof srb.Cdb));
    std::memcpy(srb.Cdb, cdb.data(), srb.CdbLength);
    srb.SenseInfoBuffer = sense.data();
    srb.SenseInfoBufferLength = kClassSenseLength;
    srb.TimeOutValue = kClassTimeoutSeconds;
    srb.SrbFlags = extraFlags;
    void* data = nullptr;
    // in wins when both are given, and an empty vector counts as no data and adds no direction
    // flag.
    if (in && !in->empty()) {
        srb.SrbFlags |= kSrbFlagsDataIn;
        data = in->data();
        srb.DataTransferLength = static_cast<std::uint32_t>(in->size());
    } else if (out && !out->empty()) {
        srb.SrbFlags |= kSrbFlagsDataOut;
        data = const_cast<std::uint8_t*>(out->data());
        srb.DataTransferLength = static_cast<std::uint32_t>(out->size());
    }
    srb.DataBuffer = data;
    r = sendSrb(e->claimed, srb, data, srb.DataTransferLength);
    // All 18 bytes are handed over, zero where nothing was written; r.senseLength holds what the
    // length field said when the request came back.
    r.sense = sense;
    if (srb.SrbStatus & kSrbStatusQueueFrozen) {
        // The port holds the unit's queue after an error until its class driver lets go.
        ScsiRequestBlock release = unitRequest(e, kSrbFunctionReleaseQueue);
        // r was filled before this, so the caller still sees the failed request and not the
        // release.
        sendSrb(e->claimed, release, nullptr, 0);
    }
    return r;
}

// The block number and count go into the CDB high byte first: block 0x12345 with 8 blocks gives 28
// 00 00 01 23 45 00 00 08 00 and a buffer of 4096 bytes. data keeps that size on failure too, so
// the result must be checked before the bytes are used.
ClassScsiResult read(DeviceObject* disk, std::uint32_t block, std::uint16_t blocks,
                     std::vector<std::uint8_t>& data) {
    data.assign(std::size_t(blocks) * kBlockSize, 0);
    std::vector<std::uint8_t> cdb = {0x28, 0, std::uint8_t(block >> 24), std::uint8_t(block >> 16),
                                     std::uint8_t(block >> 8), std::uint8_t(block), 0,
                                     std::uint8_t(blocks >> 8), std::uint8_t(blocks), 0};
    return scsi(disk, cdb, &data, nullptr);
}

ClassScsiResult write(DeviceObject* disk, std::uint32_t block, const std::vector<std::uint8_t>& data) {
    // 1024 bytes make 2 blocks. The caller passes whole blocks and at most 65535 of them, as the
    // count is 16 bits wide.
    const auto blocks = static_cast<std::uint16_t>(data.size() / kBlockSize);
    std::vector<std::uint8_t> cdb = {0x2A, 0, std::uint8_t(block >> 24), std::uint8_t(block >> 16),
                                     std::uint8_t(block >> 8), std::uint8_t(block), 0,
                                     std::uint8_t(blocks >> 8), std::uint8_t(blocks), 0};
    return scsi(disk, cdb, nullptr, &data);
}

Status control(DeviceObject* disk, std::uint32_t code, const std::vector<std::uint8_t>& input,
               std::vector<std::uint8_t>& output, std::uint32_t* returned) {
    std::uintptr_t info = 0;
    // Sent to lower and not to claimed, so it needs no claim. output must already have the size
    // wanted.
    Status s = sendDeviceControlAndWait(code, ext(disk)->lower, input.data(),
                                        static_cast<std::uint32_t>(input.size()), output.data(),
                                        static_cast<std::uint32_t>(output.size()), false, &info);
    if (returned) *returned = static_cast<std::uint32_t>(info);
    return s;
}

}  // namespace diskclass
}  // namespace kernel
