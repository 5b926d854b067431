// Request packets: the stack of locations a request passes down, completion routines
// called on the way back up, pending and cancel, and the synchronous device control that
// a driver builds and waits for.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/kernel/objects.h"
#include "platform/kernel/srb.h"
#include "platform/kernel/sync.h"

namespace kernel {

struct Irp;
using CompletionRoutine = Status (*)(DeviceObject* device, Irp* irp, void* context);
using CancelRoutine = void (*)(DeviceObject* device, Irp* irp);

// When a completion routine is called.
constexpr std::uint8_t kInvokeOnSuccess = 0x40;
constexpr std::uint8_t kInvokeOnError = 0x80;
constexpr std::uint8_t kInvokeOnCancel = 0x20;
constexpr std::uint8_t kInvokeAlways = kInvokeOnSuccess | kInvokeOnError | kInvokeOnCancel;
constexpr std::uint8_t kPendingReturned = 0x01;

struct IoStackLocation {
    std::uint8_t MajorFunction = 0;
    std::uint8_t MinorFunction = 0;
    std::uint8_t Flags = 0;
    std::uint8_t Control = 0;
    struct {
        struct {
            std::uint32_t OutputBufferLength = 0;
            std::uint32_t InputBufferLength = 0;
            std::uint32_t IoControlCode = 0;
            void* Type3InputBuffer = nullptr;
        } DeviceIoControl;
        struct {
            ScsiRequestBlock* Srb = nullptr;
        } Scsi;
        struct {
            std::uintptr_t Argument1 = 0, Argument2 = 0, Argument3 = 0, Argument4 = 0;
        } Others;
        struct {
            bool InPath = false;
            std::uint32_t Type = 0;
        } UsageNotification;
        struct {
            std::uint32_t Length = 0;
            std::uint64_t ByteOffset = 0;
        } ReadWrite;
    } Parameters;
    DeviceObject* Device = nullptr;
    CompletionRoutine completion = nullptr;
    void* completionContext = nullptr;
};

// A described buffer: where the data is and how many bytes.
struct Mdl {
    void* data = nullptr;
    std::uint32_t ByteCount = 0;
};

struct IoStatusBlock {
    kernel::Status Status = kStatusSuccess;
    std::uintptr_t Information = 0;
};

class UserHandle;

struct Irp {
    IoStatusBlock IoStatus;
    void* SystemBuffer = nullptr;  // the buffered request's data, or a driver's own use
    Mdl* MdlAddress = nullptr;
    bool PendingReturned = false;
    // Set by a cancel on another thread while the driver that holds the request reads it
    // under a lock of its own.
    std::atomic<bool> Cancel{false};
    CancelRoutine cancelRoutine = nullptr;
    Irql CancelIrql = kPassiveLevel;
    ListEntry listEntry;  // for a driver's queue while it holds the request
    void* DriverContext[4] = {};

    // Bookkeeping of the stand-in.
    std::vector<IoStackLocation> stack;
    int current = 0;  // index of the current location; stack.size() before the first call
    bool completed = false;
    // Set for requests the I/O manager made (synchronous device controls, user requests):
    // called once the request has come back past its last location.
    std::function<void(Irp*)> onDone;
    const UserHandle* issuedBy = nullptr;
};

// A request with `stackSize` locations, or nullptr when memory fails.
Irp* allocateIrp(int stackSize);
void freeIrp(Irp* irp);
IoStackLocation* currentStackLocation(Irp* irp);
IoStackLocation* nextStackLocation(Irp* irp);
void copyCurrentToNext(Irp* irp);
void skipCurrentStackLocation(Irp* irp);
// Makes the next location current: a driver that made a request gives itself a location
// of its own above the one it sends down.
void setNextStackLocation(Irp* irp);
void setCompletionRoutine(Irp* irp, CompletionRoutine routine, void* context,
                          std::uint8_t invokeOn = kInvokeAlways);
void markIrpPending(Irp* irp);

// Sends the request to the device's driver (one location down).
Status callDriver(DeviceObject* device, Irp* irp);
// Ends the request: completion routines run from the lowest location up; one answering
// kStatusMoreProcessingRequired stops the walk.
void completeRequest(Irp* irp);

// Cancel. The routine runs with the cancel spin lock held and must release it.
CancelRoutine setCancelRoutine(Irp* irp, CancelRoutine routine);
bool cancelIrp(Irp* irp);
void acquireCancelSpinLock(Irql* old);
void releaseCancelSpinLock(Irql old);

// A device control request for `device` that the caller sends with callDriver and waits
// for on `event` when it answers pending (the I/O manager frees it and sets `status`).
// Buffered: the input is copied in, and `Information` bytes are copied out to `output`.
// `internal` makes it an internal device control (the SCSI class requests).
Irp* buildDeviceControlRequest(std::uint32_t code, DeviceObject* device, const void* input,
                               std::uint32_t inputLength, void* output,
                               std::uint32_t outputLength, bool internal, KernelEvent* event,
                               IoStatusBlock* status);
// The common case: build, send, wait; answers the final status.
[[nodiscard]] Status sendDeviceControlAndWait(std::uint32_t code, DeviceObject* device, const void* input,
                                std::uint32_t inputLength, void* output,
                                std::uint32_t outputLength, bool internal = false,
                                std::uintptr_t* information = nullptr);

// Sends a request the caller made (allocateIrp, next location filled) and waits until it
// has come back past its last location; frees it and answers its final status block.
IoStatusBlock sendAndWait(DeviceObject* device, Irp* irp);

// Completes a request with a status at once (dispatch routines that do not pass it down).
Status completeWith(Irp* irp, Status status, std::uintptr_t information = 0);
// Requests still alive (made and not yet freed), for leak checks.
std::size_t irpsLive();

}  // namespace kernel
