// The SCSI request filter: every request block the disk class sends to a filtered disk
// goes down one of its LUN's paths with an enlarged sense buffer, and comes back through
// RequestCompletion.
#include <cstring>

#include "diskfilter/kxxdisk.h"
#include "diskfilter/messages.h"
#include "platform/kernel/services.h"

namespace kxxdisk {

using namespace kernel;

namespace {

constexpr std::uint8_t kOpRead10 = 0x28;
constexpr std::uint8_t kOpWrite10 = 0x2A;
constexpr std::uint8_t kOpReserve6 = 0x16;
constexpr std::uint8_t kOpRelease6 = 0x17;
constexpr std::uint32_t kStopBadCompletionContext = 0x0600064A;
constexpr std::uint32_t kStopBadRetryContext = 0x06000599;
constexpr std::int64_t kRetryWindow = 300'000'000;  // 30 s in 100 ns units
constexpr std::uint32_t kBlockSize = 512;

// Functions accepted here are spread over the LUN's paths and get error handling in
// RequestCompletion. Others stay on the filter's own lower device.
bool filteredFunction(std::uint8_t f) {
    return f == kSrbFunctionExecuteScsi || f == kSrbFunctionIoControl || f == kSrbFunctionAbortCommand;
}

// The LUN and the request context behind a completion context, or a bug check.
LUN_INFO* lunOf(void* context, REQUEST_CONTEXT*& request, std::uint32_t stopCode) {
    // DispatchScsi passes either a REQUEST_CONTEXT or, when its allocations failed, the bare LUN.
    // The first four bytes tell them apart, so the context's marker must stay at offset 0 and a
    // LUN_INFO must not begin with that value. A null request tells the caller that the sense
    // buffer was not replaced.
    request = nullptr;
    std::uint32_t first = 0, second = 0;
    std::memcpy(&first, context, 4);
    if (first == kContextMarker) {
        request = static_cast<REQUEST_CONTEXT*>(context);
        return request->Lun;
    }
    auto* lun = static_cast<LUN_INFO*>(context);
    second = lun->Marker;
    if (second != kLunMarker) bugCheck(stopCode, reinterpret_cast<std::uintptr_t>(context));
    return lun;
}

// Addresses the request block to the unit behind a slot. A path word of 0x00010500 gives PathId 1
// and TargetId 5; a negative slot means no path was chosen and gives the LUN's primary address.
// The block's Lun field is left alone.
void setSlotAddress(LUN_INFO* lun, ScsiRequestBlock* srb, int slot) {
    if (slot >= 0) {
        const std::uint32_t word = lun->Paths[static_cast<std::size_t>(slot)].PhysicalPath;
        srb->PathId = static_cast<std::uint8_t>(word >> 16);
        srb->TargetId = static_cast<std::uint8_t>(word >> 8);
    } else {
        srb->PathId = lun->PrimaryPath;
        srb->TargetId = lun->PrimaryTarget;
    }
}

// Finds the device that matches the address set by setSlotAddress. Without a slot, or with a slot
// that has no filter, it uses the fallback filter, and with a null fallback the LUN's primary
// filter, which must then exist.
DeviceObject* slotDevice(LUN_INFO* lun, int slot, FILTER_EXTENSION* fallback) {
    if (slot >= 0) {
        const PATH_INFO& p = lun->Paths[static_cast<std::size_t>(slot)];
        if (p.Filter) return p.Filter->LowerDevice;
    }
    return fallback ? fallback->LowerDevice : lun->PrimaryFilter->LowerDevice;
}

// The slot in use travels in the filter's own stack location, where it survives until completion.
// Going through 32 bits keeps the sign: -1 is stored as 0xFFFFFFFF and reads back as -1, also
// where the argument is 64 bits wide.
int slotOf(IoStackLocation* own) { return static_cast<int>(static_cast<std::int32_t>(own->Parameters.Others.Argument4)); }
void setSlot(IoStackLocation* own, int slot) {
    own->Parameters.Others.Argument4 = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(slot));
}

// Ends a request built by ReleaseQueue, whose context is its SRB. The IRP belongs to this driver
// and is freed here, so completion processing must stop: any other status would let the I/O
// manager go on using freed memory.
Status releaseQueueDone(DeviceObject*, Irp* irp, void* context) {
    freePool(context);
    freeIrp(irp);
    return kStatusMoreProcessingRequired;
}

}  // namespace

// The SRB's sense length is 8 bits wide: a larger setting gives 255 bytes rather than its
// low 8 bits (256 would give no sense data at all).
std::uint32_t enlargedSenseSize() { return std::min<std::uint32_t>(driverState().settings.SenseBufferSize, 255); }

void resetTimeoutStamp(Irp* request) {
    if (!request) return;
    if (IoStackLocation* own = currentStackLocation(request)) {
        // RequestCompletion takes a zero high half as "no time-out yet", so clearing the stamp
        // gives the request a new 30 s window.
        own->Parameters.Others.Argument2 = 0;
        own->Parameters.Others.Argument3 = 0;
    }
}

Status DispatchScsi(DeviceObject* device, Irp* irp) {
    FILTER_EXTENSION* f = filterOf(device);
    if (!f) return completeWith(irp, kStatusInvalidDeviceRequest);
    LUN_INFO* lun = f->LunInfo;
    // A filter without a LUN has no paths to choose from. The stack location is skipped, so no
    // completion routine runs for this request.
    if (!lun) {
        skipCurrentStackLocation(irp);
        return callDriver(f->LowerDevice, irp);
    }
    IoStackLocation* own = currentStackLocation(irp);
    ScsiRequestBlock* srb = own->Parameters.Scsi.Srb;
    // The bare LUN is the fallback context: if either allocation below fails, the request still
    // goes down, with the class driver's own sense buffer.
    void* context = lun;
    auto* request = static_cast<REQUEST_CONTEXT*>(
        allocatePool(PoolType::NonPagedCacheAligned, sizeof(REQUEST_CONTEXT), kPoolTag));
    if (request) {
        *request = REQUEST_CONTEXT{};
        request->Lun = lun;
        // The class driver's buffer and length are saved before the SRB is changed;
        // RequestCompletion copies the sense data back and restores both.
        request->ClassSenseBuffer = srb->SenseInfoBuffer;
        request->ClassSenseLength = srb->SenseInfoBufferLength;
        const std::uint32_t size = enlargedSenseSize();
        void* sense = size ? allocatePool(PoolType::NonPagedCacheAligned, size, kPoolTag) : nullptr;
        if (sense) {
            srb->SenseInfoBuffer = sense;
            srb->SenseInfoBufferLength = static_cast<std::uint8_t>(size);
            // The context is switched once both allocations have succeeded, because
            // RequestCompletion frees the SRB's sense buffer whenever it finds a request context.
            context = request;
        } else {
            freePool(request);
        }
    }
    // These functions bypass path selection, and slot -1 records that. They still need the
    // completion routine, which handles claim and remove and gives back the sense buffer.
    if (!filteredFunction(srb->Function)) {
        copyCurrentToNext(irp);
        setSlot(own, -1);
        setCompletionRoutine(irp, &RequestCompletion, context);
        return callDriver(f->LowerDevice, irp);
    }
    // One lock hold covers the path choice, the addressing and the test of ChangeFlag. If they
    // were split, a path change could begin in between and the request would go down the path
    // being left.
    Irql old = lun->Lock.acquire();
    const int slot = SelectPath(lun);
    DeviceObject* target = f->LowerDevice;
    if (slot >= 0) {
        PATH_INFO& p = lun->Paths[static_cast<std::size_t>(slot)];
        target = p.Filter->LowerDevice;
        // Opens a zero low bit in the chosen path's history for this request and moves the older
        // results up.
        p.History <<= 1;
    }
    setSlotAddress(lun, srb, slot);
    // The copy comes before the slot and stamp are written, so the filter's bookkeeping stays in
    // its own stack location and does not reach the lower driver.
    copyCurrentToNext(irp);
    // The zero high half marks the time-out window as not started; the low half needs no clearing
    // because it is not trusted until both are set.
    own->Parameters.Others.Argument3 = 0;
    setSlot(own, slot);
    setCompletionRoutine(irp, &RequestCompletion, context);
    const bool stopped = f->DeviceState == kDeviceStopped;
    if (!stopped) {
        const std::uint8_t op = srb->Cdb[0];
        if (op == kOpRead10 || op == kOpWrite10) {
            // Reads and writes go out as simple tagged commands, which lets the device queue and
            // reorder them. The two disable flags are cleared so that disconnects and synchronous
            // transfers remain allowed.
            srb->QueueAction = kQueueActionSimpleTag;
            srb->SrbFlags |= kSrbFlagsQueueActionEnable;
            srb->SrbFlags &= ~(kSrbFlagsDisableDisconnect | kSrbFlagsDisableSynchTransfer);
        } else if (op == kOpReserve6) {
            // The state is noted when the command is sent, before its result is known.
            // RequestCompletion sets it back to 2 if a failed request reports a reservation
            // conflict.
            lun->ReservationState = 1;
        } else if (op == kOpRelease6) {
            lun->ReservationState = 2;
        }
    }
    if (lun->ChangeFlag || stopped) {
        // The IRP is marked pending before it enters the list and the lock is dropped, since
        // another thread may then resubmit and complete it at once. It is already fully prepared
        // for the lower driver, so ResubmitHeldRequests has just the slot and address to update.
        markIrpPending(irp);
        insertTailList(lun->HeldRequests, irp->listEntry);
        lun->Lock.release(old);
        return kStatusPending;
    }
    // The lock is released before the call because the lower driver may complete the request
    // inside it, and RequestCompletion can take the same lock.
    lun->Lock.release(old);
    return callDriver(target, irp);
}

Status RequestCompletion(DeviceObject* device, Irp* irp, void* context) {
    REQUEST_CONTEXT* request = nullptr;
    // Runs for each request DispatchScsi sent with a completion routine, and again after each
    // RetryRequest. It passes sense data on, then either retries a selection time-out or restores
    // the SRB to what the class driver sent.
    LUN_INFO* lun = lunOf(context, request, kStopBadCompletionContext);
    IoStackLocation* own = currentStackLocation(irp);
    ScsiRequestBlock* srb = own->Parameters.Scsi.Srb;
    FILTER_EXTENSION* f = filterOf(device);
    const std::uint8_t code = srbStatusCode(srb->SrbStatus);
    std::uint8_t senseKey = 0, asc = 0, ascq = 0;

    if (srb->Function == kSrbFunctionClaimDevice && code == kSrbStatusSuccess && f && f->LunInfo) {
        // Later requests of the class driver come to the filter.
        f->LowerDevice = static_cast<DeviceObject*>(srb->DataBuffer);
        srb->DataBuffer = f->OwnDevice;
    } else if (srb->Function == kSrbFunctionRemoveDevice && code == kSrbStatusSuccess) {
        // A LUN still reached over other paths stays in use, as at the filter's removal.
        Irql old = lun->Lock.acquire();
        // State 1 is what the report shows as "(free)". The path test and the change are made
        // under one lock hold.
        if (!f || !OtherPathsRemain(lun, FilterSlot(lun, f))) lun->State = 1;
        lun->Lock.release(old);
    } else if (filteredFunction(srb->Function) && code != kSrbStatusSuccess) {
        // SCSI status 0x18 is a reservation conflict: the reservation is held elsewhere, so the
        // state becomes the same as after a release.
        if (srb->ScsiStatus == 0x18) lun->ReservationState = 2;
        auto* sense = static_cast<std::uint8_t*>(srb->SenseInfoBuffer);
        const std::uint32_t senseLength = srb->SenseInfoBufferLength;
        // Sense bytes count only if the port driver marked them valid, and 8 bytes are needed to
        // reach the additional length in byte 7. Otherwise key, asc and ascq stay 0 and match none
        // of the tests below.
        if ((srb->SrbStatus & kSrbStatusAutosenseValid) && sense && senseLength >= 8) {
            senseKey = sense[2] & 0x0F;
            const std::uint32_t n = std::min<std::uint32_t>(sense[7] + 7u, senseLength);
            // Bytes 12 and 13 only where the buffer has them (a sense length of 8 to 13).
            if (n < 13 && senseLength > 12) sense[12] = 0;
            if (n < 14 && senseLength > 13) sense[13] = 0;
            asc = senseLength > 12 ? sense[12] : 0;
            ascq = senseLength > 13 ? sense[13] : 0;
            // Recovered error, medium error, hardware error and unit attention are reported to the
            // disk event service. The record is made from the enlarged buffer, before the copy
            // below shortens it to the class driver's size.
            if ((senseKey == 1 || senseKey == 3 || senseKey == 4 || senseKey == 6) &&
                senseLength >= kSenseRecordMinimumBuffer)
                QueueSenseRecord(device, sense, senseLength);
        }
        // Copies the smaller of the two lengths: 255 bytes received for an 18-byte class buffer
        // pass on 18. Without a request context the lower driver wrote straight into the class
        // driver's buffer and no copy is needed.
        if (request && request->ClassSenseBuffer && sense)
            std::memcpy(request->ClassSenseBuffer, sense, std::min<std::uint32_t>(request->ClassSenseLength, senseLength));
    }

    DriverState& g = driverState();
    if (code == kSrbStatusError && srb->ScsiStatus == 0x02 && senseKey == 2 && asc == 0x04 && ascq == 0x80) {
        // This case is logged and nothing else; the request completes to the class driver with its
        // error.
        WriteLogEntry(g.Driver, device, kMsgFailsafeLocked);
    } else if (code == kSrbStatusSelectionTimeout) {
        WriteLogEntry(g.Driver, nullptr, kMsgIoRetry, nullptr, nullptr, nullptr, srb->SrbStatus);
        // The request's own path answers for the time-out: the history rule of the path
        // failure decides when it fails and the change starts.
        const int slot = slotOf(own);
        // This must come before RetryRequest, which tests ChangeFlag and selects a path again and
        // so acts on what the failure handling decided. Requests sent without a slot have no path
        // to blame.
        if (slot >= 0) HandlePathFailure(kFailoverOnSelectionTimeout, false, lun, irp, slot);
        const std::int64_t now = querySystemTime();
        std::int64_t stamp = static_cast<std::int64_t>(std::uint64_t(own->Parameters.Others.Argument3) << 32 |
                                                       std::uint32_t(own->Parameters.Others.Argument2));
        // The first time-out stores the current time, so the difference is 0 and a retry follows.
        // A later one after 10 s gives 100,000,000 and retries too; at exactly 30 s the difference
        // equals kRetryWindow and the request is given up.
        if (std::uint32_t(own->Parameters.Others.Argument3) == 0) {
            stamp = now;
            own->Parameters.Others.Argument2 = std::uint32_t(std::uint64_t(now));
            own->Parameters.Others.Argument3 = std::uint32_t(std::uint64_t(now) >> 32);
        }
        if (now - stamp < kRetryWindow) {
            RetryRequest(device, irp, srb, context);
            // RetryRequest has sent or parked the IRP, which may already be complete, so nothing
            // here may touch it afterwards. The context and enlarged buffer stay allocated for the
            // next completion.
            return kStatusMoreProcessingRequired;
        }
        WriteLogEntry(g.Driver, nullptr, kMsgIoGivenUp, nullptr, nullptr, nullptr, srb->SrbStatus);
    }
    if (filteredFunction(srb->Function) && (srb->SrbStatus & kSrbStatusQueueFrozen)) {
        // The class driver releases only its own unit's queue; a path through another unit
        // would stay frozen and hold every later request on it.
        DeviceObject* frozen = slotDevice(lun, slotOf(own), f);
        if (f && frozen != f->LowerDevice) {
            // The SRB must still hold the address of the path used, so this comes before the
            // primary address is restored below. With the flag then cleared, the class driver does
            // not try to release a queue it did not freeze.
            ReleaseQueue(device, srb->PathId, srb->TargetId, srb->Lun, frozen);
            srb->SrbStatus &= static_cast<std::uint8_t>(~kSrbStatusQueueFrozen);
        }
    }

    if (request) {
        // The SRB's buffer is the enlarged one whenever a context exists. It is freed after the
        // last use of the sense data, and the class driver gets its own pointer and length back.
        freePool(srb->SenseInfoBuffer);
        srb->SenseInfoBuffer = request->ClassSenseBuffer;
        srb->SenseInfoBufferLength = request->ClassSenseLength;
        freePool(request);
    }
    // The class driver sees the primary address again, whichever path carried the request.
    srb->PathId = lun->PrimaryPath;
    srb->TargetId = lun->PrimaryTarget;
    // A completion routine that lets completion continue must pass the pending mark up to its own
    // stack location.
    if (irp->PendingReturned) markIrpPending(irp);
    return irp->IoStatus.Status;
}

void RetryRequest(DeviceObject* device, Irp* irp, ScsiRequestBlock* srb, void* context) {
    REQUEST_CONTEXT* request = nullptr;
    LUN_INFO* lun = lunOf(context, request, kStopBadRetryContext);
    FILTER_EXTENSION* f = filterOf(device);
    IoStackLocation* own = currentStackLocation(irp);
    const int previous = slotOf(own);
    // The device of the failed attempt is worked out now, because the slot is overwritten when a
    // new path is chosen.
    DeviceObject* previousDevice = slotDevice(lun, previous, f);
    // A frozen queue on the old path would block later requests there. This test has to precede
    // the clearing of SrbStatus below.
    if (srb->SrbStatus & kSrbStatusQueueFrozen)
        ReleaseQueue(device, srb->PathId, srb->TargetId, srb->Lun, previousDevice);
    if (previous >= 0) lun->Paths[static_cast<std::size_t>(previous)].History <<= 1;
    // The port driver may have replaced the length with the bytes really moved, so the full length
    // is rebuilt. For a 10-byte read or write it comes from the block count: bytes 7 and 8 of 0x01
    // and 0x00 mean 256 blocks, or 131,072 bytes. Other commands use the size of the mapped
    // buffer, or 0 without one.
    if (own->MajorFunction == kMajorRead || own->MajorFunction == kMajorWrite) {
        srb->DataTransferLength = own->Parameters.ReadWrite.Length;
    } else if (irp->MdlAddress) {
        if (srb->Cdb[0] == kOpRead10 || srb->Cdb[0] == kOpWrite10)
            srb->DataTransferLength = ((std::uint32_t(srb->Cdb[7]) << 8) | srb->Cdb[8]) * kBlockSize;
        else
            srb->DataTransferLength = irp->MdlAddress->ByteCount;
    } else {
        srb->DataTransferLength = 0;
    }
    srb->SrbStatus = 0;
    srb->ScsiStatus = 0;
    // The lower stack location was used up by the first attempt, so it is built again and the
    // completion routine set again. This is done before the hold test so that a parked IRP is
    // ready to send.
    IoStackLocation* next = nextStackLocation(irp);
    *next = IoStackLocation{};
    next->MajorFunction = kMajorScsi;
    next->Parameters.Scsi.Srb = srb;
    setCompletionRoutine(irp, &RequestCompletion, context);

    Irql old = lun->Lock.acquire();
    // During a path change the retry waits with the new requests. Its context stays attached
    // through the completion routine.
    if (lun->ChangeFlag) {
        insertTailList(lun->HeldRequests, irp->listEntry);
        lun->Lock.release(old);
        return;
    }
    const int slot = SelectPath(lun);
    setSlotAddress(lun, srb, slot);
    setSlot(own, slot);
    DeviceObject* target = slot >= 0 ? lun->Paths[static_cast<std::size_t>(slot)].Filter->LowerDevice
                                     : (f ? f->LowerDevice : lun->PrimaryFilter->LowerDevice);
    // As in DispatchScsi, the lock must be free before the call, because the request may complete
    // inside it.
    lun->Lock.release(old);
    callDriver(target, irp);
}

// Sends the parked requests in list order down one slot, or to the primary filter when the slot is
// negative. The caller must not hold the LUN's lock, since each removal takes it. ChangeFlag is
// not tested here, so the caller must have settled on the path first.
void ResubmitHeldRequests(LUN_INFO* lun, int slot) {
    while (ListEntry* e = interlockedRemoveHeadList(lun->HeldRequests, lun->Lock)) {
        Irp* irp = static_cast<Irp*>(e->owner);
        IoStackLocation* own = currentStackLocation(irp);
        setSlot(own, slot);
        // The SRB is taken from the next stack location, which DispatchScsi or RetryRequest filled
        // before parking the request.
        setSlotAddress(lun, nextStackLocation(irp)->Parameters.Scsi.Srb, slot);
        callDriver(slotDevice(lun, slot, nullptr), irp);
    }
}

// Sends a release-queue request of the driver's own to one unit without waiting for it. Once it is
// sent, releaseQueueDone owns both SRB and IRP; on the failure returns nothing has been sent and
// nothing stays allocated.
Status ReleaseQueue(DeviceObject*, std::uint8_t pathId, std::uint8_t targetId, std::uint8_t lunNumber,
                    DeviceObject* to) {
    auto* srb = static_cast<ScsiRequestBlock*>(allocateWithRetry(sizeof(ScsiRequestBlock), kSiteReleaseQueueSrb));
    if (!srb) return kStatusUnsuccessful;
    // The IRP needs as many stack locations as the target device's stack; this driver takes none
    // for itself.
    Irp* irp = allocateIrp(to->StackSize);
    if (!irp) {
        WriteLogEntry(driverState().Driver, nullptr, kMsgAllocationFailed, nullptr, nullptr, nullptr, kSiteReleaseQueueIrp);
        freePool(srb);
        return kStatusUnsuccessful;
    }
    srb->Length = sizeof(ScsiRequestBlock);
    srb->Function = kSrbFunctionReleaseQueue;
    srb->PathId = pathId;
    srb->TargetId = targetId;
    srb->Lun = lunNumber;
    IoStackLocation* next = nextStackLocation(irp);
    next->MajorFunction = kMajorScsi;
    next->Parameters.Scsi.Srb = srb;
    setCompletionRoutine(irp, &releaseQueueDone, srb);
    return callDriver(to, irp);
}

}  // namespace kxxdisk
