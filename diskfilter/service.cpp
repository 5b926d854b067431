// The disk event interface: the service device, the queue of sense records and the one
// pending read of the disk event service.
#include <cstring>

#include "diskfilter/kxxdisk.h"

namespace kxxdisk {

using namespace kernel;

namespace {

// Clears the record first, so unused sense bytes and an unknown device's identity read as zero.
// The extension is read as a filter's only if its size matches. The 20 identity bytes split into
// 16 for the product and 4 for the revision, and longer sense data is cut to the record's array.
void buildRecord(SenseRecord& r, DeviceObject* device, const std::uint8_t* sense, std::uint32_t length) {
    std::memset(&r, 0, sizeof r);
    // The device identity of a filter; the service device's extension stays zero.
    if (device && device->extensionSize == sizeof(FILTER_EXTENSION)) {
        const auto* f = extensionOf<FILTER_EXTENSION>(device);
        std::memcpy(r.ProductId, f->DeviceIdentity.data(), 16);
        std::memcpy(r.Revision, f->DeviceIdentity.data() + 16, 4);
    }
    r.Length = std::min<std::uint32_t>(length, sizeof r.Sense);
    if (sense && r.Length) std::memcpy(r.Sense, sense, r.Length);
}

}  // namespace

Status CreateServiceDevice(DriverObject* driver) {
    DriverState& g = driverState();
    // The queue and the pending read are reset before the device exists, so no request can meet
    // old values.
    g.QueueHead = g.QueueTail = nullptr;
    g.QueueCount = 0;
    g.PendingRead = nullptr;
    DeviceObject* device = nullptr;
    Status s = createDevice<FILTER_EXTENSION>(driver, kServiceDeviceName, kServiceDeviceType, 0, false, &device);
    if (!succeeded(s)) return s;
    // While this flag is set, the I/O manager refuses to open the device.
    device->Flags &= ~kDoDeviceInitializing;
    g.ServiceDevice = device;
    return createSymbolicLink(kServiceLinkName, kServiceDeviceName);
}

// A record goes straight to the waiting read if there is one, otherwise to the end of the queue
// for a later read in ServiceControl.
void QueueSenseRecord(DeviceObject* device, const std::uint8_t* sense, std::uint32_t length) {
    DriverState& g = driverState();
    if (g.settings.SenseBufferSize < kSenseRecordMinimumBuffer) return;
    Irql old = g.QueueLock.acquire();
    // Getting the cancel routine back proves that cancellation has not claimed the IRP, so this
    // thread may complete it. A null result means CancelPendingRead will complete it, and the
    // record is queued instead.
    if (Irp* read = g.PendingRead; read && setCancelRoutine(read, nullptr) != nullptr) {
        g.PendingRead = nullptr;
        g.QueueLock.release(old);
        buildRecord(*static_cast<SenseRecord*>(read->SystemBuffer), device, sense, length);
        completeWith(read, kStatusSuccess, sizeof(SenseRecord));
        return;
    }
    // A full queue drops the new record and keeps the older ones.
    if (g.QueueCount >= kMaxQueuedRecords) {
        g.QueueLock.release(old);
        return;
    }
    // Nonpaged memory is needed because a spin lock is held and the queue may be used at raised
    // IRQL. If the allocation fails, the record is dropped.
    auto* node = static_cast<SenseRecordNode*>(allocatePool(PoolType::NonPaged, sizeof(SenseRecordNode), kSenseRecordTag));
    if (node) {
        buildRecord(node->record, device, sense, length);
        node->next = nullptr;
        if (g.QueueTail) g.QueueTail->next = node;
        else g.QueueHead = node;
        g.QueueTail = node;
        ++g.QueueCount;
    }
    g.QueueLock.release(old);
}

void CancelPendingRead(DeviceObject*, Irp* irp) {
    DriverState& g = driverState();
    Irql old = g.QueueLock.acquire();
    // The comparison protects a newer read that may have taken the place since. The I/O manager
    // calls this routine with the cancel spin lock held, which must be released before the IRP is
    // completed.
    if (g.PendingRead == irp) g.PendingRead = nullptr;
    g.QueueLock.release(old);
    irp->IoStatus.Status = kStatusCancelled;
    irp->IoStatus.Information = 0;
    releaseCancelSpinLock(irp->CancelIrql);
    completeRequest(irp);
}

Status ServiceControl(DeviceObject* device, Irp* irp) {
    DriverState& g = driverState();
    IoStackLocation* loc = currentStackLocation(irp);
    switch (loc->Parameters.DeviceIoControl.IoControlCode) {
        case kIoctlServiceAnnounce: return completeWith(irp, kStatusSuccess);
        case kIoctlServiceTest: {
            static const std::uint8_t kTestSense[4] = {0x03, 0x00, 0x00, 0x00};
            // The test record takes the same route as a real one, with a sense length of 4.
            QueueSenseRecord(device, kTestSense, sizeof kTestSense);
            return completeWith(irp, kStatusSuccess);
        }
        case kIoctlServiceRead: break;
        default: return kStatusNoMatch;
    }
    // A buffer that cannot take a record takes nothing off the queue.
    if (loc->Parameters.DeviceIoControl.OutputBufferLength < sizeof(SenseRecord) || !irp->SystemBuffer)
        return completeWith(irp, kStatusBufferTooSmall);
    Irql old = g.QueueLock.acquire();
    SenseRecordNode* node = g.QueueHead;
    if (node) {
        // The oldest record leaves first. Taking the last one also clears the tail, or the next
        // insertion would link to a freed node.
        g.QueueHead = node->next;
        if (!g.QueueHead) g.QueueTail = nullptr;
        g.QueueLock.release(old);
        // The link field is zeroed before the copy to the reader.
        node->record.Link = 0;
        std::memcpy(irp->SystemBuffer, &node->record, sizeof(SenseRecord));
        freePool(node);
        --g.QueueCount;
        return completeWith(irp, kStatusSuccess, sizeof(SenseRecord));
    }
    if (g.PendingRead) {
        // One reader waits at a time; the first stays pending.
        g.QueueLock.release(old);
        return completeWith(irp, kStatusDeviceBusy);
    }
    irp->IoStatus.Information = 0;
    // The IRP is marked pending before it can be cancelled or completed by another thread.
    markIrpPending(irp);
    setCancelRoutine(irp, &CancelPendingRead);
    g.PendingRead = irp;
    // The cancel routine is set before Cancel is tested, so a cancellation at any moment is caught
    // by one side. If the routine can still be taken back, this thread completes the IRP;
    // otherwise CancelPendingRead does. Both cases return pending, to match the mark above.
    const bool cancelledAlready = irp->Cancel && setCancelRoutine(irp, nullptr) != nullptr;
    if (cancelledAlready) g.PendingRead = nullptr;
    g.QueueLock.release(old);
    if (cancelledAlready) completeWith(irp, kStatusCancelled);
    return kStatusPending;
}

}  // namespace kxxdisk
