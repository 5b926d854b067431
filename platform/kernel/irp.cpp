/*
 * Moves request packets down a stack of drivers and back up. A request starts with its index one
 * past the last location; callDriver lowers the index and dispatches, and completeRequest raises
 * it again, running completion routines on the way. Past the top, onDone hands the result to
 * whoever waits and frees the packet. The synchronous helpers build on that hook. Cancel runs
 * beside this path, and a swap of the cancel routine decides who finishes the request.
 */
#include "platform/kernel/irp.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/kernel/pool.h"
#include "platform/kernel/services.h"

namespace kernel {

namespace {

constexpr std::uint32_t kStopNoMoreStackLocations = 0x00000035;
constexpr std::uint32_t kStopMultipleComplete = 0x00000044;

std::atomic<std::size_t> gLive{0};
SpinLock gCancelLock;
// Separate from gCancelLock because cancelIrp swaps the routine while it holds that lock, and a
// driver can swap without it.
std::mutex gCancelRoutineMutex;

}  // namespace

Irp* allocateIrp(int stackSize) {
    // The packet's memory counts as pool under its own tag, so tests can make it fail.
    void* token = allocatePool(PoolType::NonPaged, sizeof(void*), kIrpPoolTag);
    if (!token) return nullptr;
    // The allocation was just a probe for failure; the packet itself comes from new.
    freePool(token);
    auto* irp = new Irp;
    irp->stack.resize(static_cast<std::size_t>(stackSize > 0 ? stackSize : 1));
    // With 3 locations this is 3, no current location yet; successive callDriver calls make 2, 1
    // and 0 current.
    irp->current = static_cast<int>(irp->stack.size());
    irp->listEntry.owner = irp;
    ++gLive;
    return irp;
}

void freeIrp(Irp* irp) {
    if (!irp) return;
    --gLive;
    delete irp;
}

std::size_t irpsLive() { return gLive.load(); }

// Answers nullptr before the first callDriver and after the walk has passed the last location.
IoStackLocation* currentStackLocation(Irp* irp) {
    if (irp->current < 0 || irp->current >= static_cast<int>(irp->stack.size())) return nullptr;
    return &irp->stack[static_cast<std::size_t>(irp->current)];
}

IoStackLocation* nextStackLocation(Irp* irp) {
    int n = irp->current - 1;
    if (n < 0) bugCheck(kStopNoMoreStackLocations, reinterpret_cast<std::uintptr_t>(irp));
    return &irp->stack[static_cast<std::size_t>(n)];
}

void copyCurrentToNext(Irp* irp) {
    IoStackLocation* cur = currentStackLocation(irp);
    IoStackLocation* next = nextStackLocation(irp);
    *next = *cur;
    // The copied routine belongs to the driver above. Left in place, it would run once for the
    // lower location and again for this one.
    next->completion = nullptr;
    next->completionContext = nullptr;
    next->Control = 0;
}

// Undoes in advance the step callDriver will take: from 1 to 2, then back to 1, so the lower
// driver gets this same location with the routine set from above. Setting a completion routine
// after a skip would overwrite that one.
void skipCurrentStackLocation(Irp* irp) { ++irp->current; }

void setNextStackLocation(Irp* irp) {
    if (--irp->current < 0) bugCheck(kStopNoMoreStackLocations, reinterpret_cast<std::uintptr_t>(irp));
}

void setCompletionRoutine(Irp* irp, CompletionRoutine routine, void* context,
                          std::uint8_t invokeOn) {
    // The routine is stored in the location below the driver that sets it, and so runs when the
    // lower driver completes. Call this after copyCurrentToNext, which clears these fields.
    IoStackLocation* next = nextStackLocation(irp);
    next->completion = routine;
    next->completionContext = context;
    next->Control = invokeOn;
}

void markIrpPending(Irp* irp) {
    if (IoStackLocation* cur = currentStackLocation(irp)) cur->Control |= kPendingReturned;
}

// The request may be completed and freed by the time this returns, so the caller must go by the
// returned status unless it has kept hold of the request through a completion routine. A device
// without a driver or a dispatch entry gets its request completed here.
Status callDriver(DeviceObject* device, Irp* irp) {
    if (--irp->current < 0) bugCheck(kStopNoMoreStackLocations, reinterpret_cast<std::uintptr_t>(irp));
    IoStackLocation& loc = irp->stack[static_cast<std::size_t>(irp->current)];
    loc.Device = device;
    DispatchRoutine dispatch = device->driver ? device->driver->MajorFunction[loc.MajorFunction] : nullptr;
    if (!dispatch) return completeWith(irp, kStatusInvalidDeviceRequest);
    return dispatch(device, irp);
}

void completeRequest(Irp* irp) {
    if (irp->completed) bugCheck(kStopMultipleComplete, reinterpret_cast<std::uintptr_t>(irp));
    const int size = static_cast<int>(irp->stack.size());
    while (irp->current < size) {
        IoStackLocation& loc = irp->stack[static_cast<std::size_t>(irp->current)];
        irp->PendingReturned = (loc.Control & kPendingReturned) != 0;
        const CompletionRoutine routine = loc.completion;
        void* const context = loc.completionContext;
        const std::uint8_t control = loc.Control;
        // Cleared before the routine runs, so that a location used again for another send starts
        // without the old routine.
        loc.completion = nullptr;
        loc.completionContext = nullptr;
        loc.Control = 0;
        ++irp->current;
        // The device of the driver that set the routine, one location above. It is nullptr when
        // the request's maker set it without a location of its own.
        DeviceObject* upper = irp->current < size ? irp->stack[static_cast<std::size_t>(irp->current)].Device : nullptr;
        const bool ok = succeeded(irp->IoStatus.Status);
        const bool call = routine && ((ok && (control & kInvokeOnSuccess)) ||
                                      (!ok && (control & kInvokeOnError)) ||
                                      (irp->Cancel && (control & kInvokeOnCancel)));
        if (call) {
            // The routine has taken the request and may have freed it, so nothing here touches it
            // again. A later completeRequest goes on from the raised index.
            if (routine(upper, irp, context) == kStatusMoreProcessingRequired) return;
        } else if (irp->PendingReturned && irp->current < size) {
            // Without a routine the pending mark is carried up here. A routine that was called
            // must do this itself, with markIrpPending when PendingReturned is set.
            irp->stack[static_cast<std::size_t>(irp->current)].Control |= kPendingReturned;
        }
    }
    irp->completed = true;
    if (irp->onDone) {
        // Moved out first because the function frees the request, which would destroy it while it
        // runs.
        auto done = std::move(irp->onDone);
        irp->onDone = nullptr;
        done(irp);
    }
}

IoStatusBlock sendAndWait(DeviceObject* device, Irp* irp) {
    KernelEvent done(EventKind::Notification, false);
    IoStatusBlock iosb;
    // Copies the result before the free and signals last, as the waiter's locals end once it
    // wakes. Replaces any onDone set earlier.
    irp->onDone = [&](Irp* i) {
        iosb = i->IoStatus;
        freeIrp(i);
        done.set();
    };
    callDriver(device, irp);
    done.wait();
    return iosb;
}

Status completeWith(Irp* irp, Status status, std::uintptr_t information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    completeRequest(irp);
    // Answers the argument, not the request's field: the request may be gone by now.
    return status;
}

// Swaps in one step. A driver that clears its routine and gets nullptr back, after having set one,
// has lost the request to a cancel and must leave the completion to the cancel routine.
CancelRoutine setCancelRoutine(Irp* irp, CancelRoutine routine) {
    std::lock_guard g(gCancelRoutineMutex);
    CancelRoutine old = irp->cancelRoutine;
    irp->cancelRoutine = routine;
    return old;
}

void acquireCancelSpinLock(Irql* old) { *old = gCancelLock.acquire(); }
void releaseCancelSpinLock(Irql old) { gCancelLock.release(old); }

bool cancelIrp(Irp* irp) {
    Irql old;
    acquireCancelSpinLock(&old);
    // Set before the swap: a driver that installs its routine just too late for the swap can still
    // see the flag if it reads it afterwards.
    irp->Cancel = true;
    CancelRoutine routine = setCancelRoutine(irp, nullptr);
    if (!routine) {
        releaseCancelSpinLock(old);
        return false;
    }
    // The routine needs this level to release the cancel lock. It may also complete and free the
    // request, so the request is not used after the call.
    irp->CancelIrql = old;
    IoStackLocation* cur = currentStackLocation(irp);
    routine(cur ? cur->Device : nullptr, irp);
    return true;
}

Irp* buildDeviceControlRequest(std::uint32_t code, DeviceObject* device, const void* input,
                               std::uint32_t inputLength, void* output,
                               std::uint32_t outputLength, bool internal, KernelEvent* event,
                               IoStatusBlock* status) {
    Irp* irp = allocateIrp(device->StackSize);
    if (!irp) return nullptr;
    IoStackLocation* next = nextStackLocation(irp);
    next->MajorFunction = internal ? kMajorInternalDeviceControl : kMajorDeviceControl;
    next->Parameters.DeviceIoControl.IoControlCode = code;
    next->Parameters.DeviceIoControl.InputBufferLength = inputLength;
    next->Parameters.DeviceIoControl.OutputBufferLength = outputLength;

    struct Buffers {
        std::vector<std::uint8_t> system;
        Mdl mdl;
    };
    // Held by onDone as well, so the buffers live until the request has completed, beyond this
    // function's return.
    auto buffers = std::make_shared<Buffers>();
    const std::uint32_t method = controlMethod(code);
    if (method == kMethodBuffered) {
        // One buffer serves both directions: 8 bytes in and 36 out make 36 bytes, the first 8
        // filled and the rest zero.
        buffers->system.assign(std::max(inputLength, outputLength), 0);
        if (inputLength && input) std::memcpy(buffers->system.data(), input, inputLength);
        irp->SystemBuffer = buffers->system.empty() ? nullptr : buffers->system.data();
    } else if (method == kMethodNeither) {
        // The driver gets the caller's own pointers, with the output in SystemBuffer; nothing is
        // copied either way.
        next->Parameters.DeviceIoControl.Type3InputBuffer = const_cast<void*>(input);
        irp->SystemBuffer = output;
    } else {
        if (inputLength && input) {
            buffers->system.assign(static_cast<const std::uint8_t*>(input),
                                   static_cast<const std::uint8_t*>(input) + inputLength);
            irp->SystemBuffer = buffers->system.data();
        }
        if (output && outputLength) {
            // Points at the caller's memory, which must stay valid until completion. The driver
            // writes there directly, so onDone copies nothing back.
            buffers->mdl = Mdl{output, outputLength};
            irp->MdlAddress = &buffers->mdl;
        }
    }
    irp->onDone = [buffers, method, output, outputLength, event, status](Irp* done) {
        if (method == kMethodBuffered && output && succeeded(done->IoStatus.Status)) {
            // Information of 100 with 36 bytes of room copies 36, which the buffer is sure to
            // hold.
            std::size_t n = std::min<std::size_t>(done->IoStatus.Information, outputLength);
            if (n) std::memcpy(output, buffers->system.data(), n);
        }
        if (status) *status = done->IoStatus;
        freeIrp(done);
        // Last, since the waiter may read the status and drop both it and the event as soon as it
        // wakes.
        if (event) event->set();
    };
    return irp;
}

Status sendDeviceControlAndWait(std::uint32_t code, DeviceObject* device, const void* input,
                                std::uint32_t inputLength, void* output,
                                std::uint32_t outputLength, bool internal,
                                std::uintptr_t* information) {
    KernelEvent event(EventKind::Notification, false);
    IoStatusBlock iosb;
    Irp* irp = buildDeviceControlRequest(code, device, input, inputLength, output, outputLength,
                                         internal, &event, &iosb);
    if (!irp) return kStatusInsufficientResources;
    Status s = callDriver(device, irp);
    // The wait happens in both branches because the event and status block are locals that onDone
    // writes to. After pending, the final status comes from the block; otherwise the dispatch
    // routine's answer stands.
    if (s == kStatusPending) {
        event.wait();
        s = iosb.Status;
    } else {
        event.wait();  // completed already: the event is set
    }
    if (information) *information = iosb.Information;
    return s;
}

}  // namespace kernel
