// Path state and failover: which path a request takes, what a failed path does, and the
// path change (RELEASE(6), START STOP UNIT) that moves a LUN to another controller.
#include <bit>
#include <cstring>

#include "diskfilter/kxxdisk.h"
#include "diskfilter/messages.h"
#include "platform/kernel/services.h"

namespace kxxdisk {

using namespace kernel;

namespace {

// Stop codes handed to bugCheck: a LUN has lost its last active path and has no PathChange
// routine, a completed path command has an unexpected opcode, or giveUp meets a tag it does not
// know.
constexpr std::uint32_t kStopNoPathChange = 0x05000126;
constexpr std::uint32_t kStopBadOpcode = 0x02000262;
constexpr std::uint32_t kStopBadTag = 0x020001A4;
// Compared with ">", so sixteen failures in a row are tolerated and the seventeenth is the first
// to warn and to make BeginPathChange refuse.
constexpr std::uint32_t kTransitionFailureLimit = 16;
constexpr std::uint8_t kOpRelease6 = 0x17;
constexpr std::uint8_t kOpStartStopUnit = 0x1B;
// Length of fixed-format sense data, which covers bytes 2, 12 and 13 that PathCommandCompletion
// reads.
constexpr std::uint8_t kPathCommandSenseLength = 18;
// Both timeouts are in seconds, the unit of an SRB's TimeOutValue.
constexpr std::uint32_t kReleaseTimeout = 20;
constexpr std::uint32_t kStartTimeout = 30;

// The slot must be 0 to 7. A higher one is cut off by the cast and gives 0, and a negative shift
// is undefined, so a -1 from SelectPath or lowestSlot must not get here.
std::uint8_t bitOf(int slot) { return static_cast<std::uint8_t>(1u << slot); }

// Keeps the lowest set bit by ANDing with the two's complement: 0b00101100 gives 0b00000100, and 0
// stays 0.
std::uint8_t lowest(std::uint8_t mask) { return static_cast<std::uint8_t>(mask & (~mask + 1)); }

// countr_zero of 0 would give 32, hence the separate -1 for an empty mask.
int lowestSlot(std::uint8_t mask) { return mask ? std::countr_zero(static_cast<unsigned>(mask)) : -1; }

bool isFailover(std::uint32_t tag) { return tag == kTagFOD || tag == kTagFOU || tag == kTagFOV; }
bool isFailback(std::uint32_t tag) { return tag == kTagFBA || tag == kTagFBV || tag == kTagFBU; }

// A LUN without a subsystem counts as having no load distribution. SelectPath does not use this
// but the driver-wide setting.
bool subsystemLoadDistribution(const LUN_INFO* lun) { return lun->Subsystem && lun->Subsystem->LoadDistribution; }

// Compares ten raw bytes, with no regard to a terminator. Equal serials are what makes two paths
// lead to the same controller.
bool sameSerial(const PATH_INFO& p, const char* serial) { return std::memcmp(p.SerialNumber.data(), serial, 10) == 0; }

// Stops at n characters or at a zero, whichever comes first. The cast through unsigned char keeps
// a byte such as 0xE9 at 0x00E9 instead of sign-extending it to 0xFFE9.
std::u16string wide(const char* text, std::size_t n) {
    std::u16string r;
    for (std::size_t i = 0; i < n && text[i]; ++i) r += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return r;
}

// giveUp and PathCommandCompletion receive only the request, so they find the asker's result word
// here, at byte 20 of its buffer. Null means there is nobody to report to.
std::uint32_t* statusWordOf(Irp* request) {
    if (!request || !request->SystemBuffer) return nullptr;
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(request->SystemBuffer) + 20);
}

// The request succeeds whatever became of the change; the outcome is in the status word, which
// must be written before this call because the request is gone afterwards.
void completeAsker(Irp* request) {
    if (request) completeWith(request, kStatusSuccess);
}

// Puts the result of ComputePathMasks into force. The callers hold the LUN lock, so the six masks
// change together.
void installNewMasks(LUN_INFO* lun) {
    lun->A = lun->NewA;
    lun->B = lun->NewB;
    lun->C = lun->NewC;
    lun->D = lun->NewD;
    lun->E = lun->NewE;
    lun->F = lun->NewF;
}

// Packs the address as the log texts show it, < Port | Bus | Target | LUN >: port 1, bus 2, target
// 3, LUN 4 give 0x01020304.
std::uint32_t primaryAddressWord(const LUN_INFO* lun) {
    return std::uint32_t(lun->PrimaryPort) << 24 | std::uint32_t(lun->PrimaryPath) << 16 |
           std::uint32_t(lun->PrimaryTarget) << 8 | lun->PrimaryLun;
}

// May be null. WriteLogEntry then falls back to the driver object, and sendPathCommand reports
// insufficient resources.
DeviceObject* primaryDevice(const LUN_INFO* lun) { return lun->PrimaryFilter ? lun->PrimaryFilter->OwnDevice : nullptr; }

// Sends a path command of the running change down its chosen slot; answers
// kStatusPending once it is on its way.
Status sendPathCommand(LUN_INFO* lun, std::uint8_t opcode, std::uint32_t tag, Irp* request) {
    // The two commands log different site values, so a failed allocation can be told apart by
    // command and by buffer.
    const bool release = opcode == kOpRelease6;
    auto* srb = static_cast<ScsiRequestBlock*>(
        allocateWithRetry(sizeof(ScsiRequestBlock), release ? kSiteReleaseSrb : kSiteStartSrb));
    if (!srb) return kStatusInsufficientResources;
    auto* sense = static_cast<std::uint8_t*>(
        allocateWithRetry(kPathCommandSenseLength, release ? kSiteReleaseSense : kSiteStartSense));
    if (!sense) {
        freePool(srb);
        return kStatusInsufficientResources;
    }
    DeviceObject* primary = primaryDevice(lun);
    // The primary filter device's stack size includes a level for this driver, and that level
    // holds the SRB and the tag below.
    Irp* irp = primary ? allocateIrp(primary->StackSize) : nullptr;
    if (!irp) {
        freePool(sense);
        freePool(srb);
        return kStatusInsufficientResources;
    }
    srb->Length = sizeof(ScsiRequestBlock);
    srb->Function = kSrbFunctionExecuteScsi;
    // Port, bus and target are the top three bytes of the path word: 0x02010300 gives bus 1 and
    // target 3. The port is not in the SRB, as ChosenLowerDevice already settles it.
    srb->PathId = static_cast<std::uint8_t>(lun->ChosenPhysicalPath >> 16);
    srb->TargetId = static_cast<std::uint8_t>(lun->ChosenPhysicalPath >> 8);
    srb->Lun = lun->PrimaryLun;
    srb->QueueAction = kQueueActionSimpleTag;
    srb->SrbFlags = kSrbFlagsQueueActionEnable | kSrbFlagsNoQueueFreeze;
    srb->CdbLength = 6;
    srb->Cdb[0] = opcode;
    // A 6-byte CDB carries the LUN in the top three bits of byte 1, so LUN 3 becomes 0x60.
    srb->Cdb[1] = static_cast<std::uint8_t>(lun->PrimaryLun << 5);
    if (release) srb->Cdb[2] = 0xAA;
    else srb->Cdb[4] = 0x01;
    srb->TimeOutValue = release ? kReleaseTimeout : kStartTimeout;
    srb->SenseInfoBuffer = sense;
    srb->SenseInfoBufferLength = kPathCommandSenseLength;
    // Makes the extra stack location current, so that PathCommandCompletion can read the SRB and
    // the tag back from it. The asker's request travels in SystemBuffer.
    setNextStackLocation(irp);
    IoStackLocation* own = currentStackLocation(irp);
    own->Parameters.Others.Argument1 = reinterpret_cast<std::uintptr_t>(srb);
    own->Parameters.Others.Argument2 = tag;
    irp->SystemBuffer = request;
    IoStackLocation* next = nextStackLocation(irp);
    next->MajorFunction = kMajorScsi;
    next->Parameters.Scsi.Srb = srb;
    srb->OriginalRequest = irp;
    setCompletionRoutine(irp, &PathCommandCompletion, lun);
    // The completion routine may run, and free the SRB, sense buffer and IRP, before this call
    // returns, so none of them may be touched afterwards. The returned status is ignored because
    // the outcome is handled there.
    callDriver(lun->ChosenLowerDevice, irp);
    return kStatusPending;
}

// The change gives up: counted, logged, and the held requests go on the unchanged path.
// Entered with the LUN lock held; returns with it released.
void giveUp(LUN_INFO* lun, std::uint32_t tag, Irql old, Irp* request) {
    DriverState& g = driverState();
    ++lun->TransitionFailureCount;
    // The serial is looked up by slot, and a ChosenSlot of -1 would index far outside Paths; slot
    // 0 stands in for it.
    const auto chosen = static_cast<std::size_t>(lun->ChosenSlot < 0 ? 0 : lun->ChosenSlot);
    const std::u16string serial = wide(lun->Paths[chosen].SerialNumber.data(), 10);
    if (lun->TransitionFailureCount > kTransitionFailureLimit)
        WriteLogEntry(g.Driver, primaryDevice(lun), kMsgExcessiveTransitionFailures, lun->LunIdentityText.data());
    if (isFailback(tag))
        WriteLogEntry(g.Driver, primaryDevice(lun), kMsgFailbackFailed, lun->LunIdentityText.data(), serial.c_str(),
                      nullptr, lun->ChosenPhysicalPath, tag);
    else if (isFailover(tag))
        WriteLogEntry(g.Driver, primaryDevice(lun), kMsgFailoverFailed, lun->LunIdentityText.data(), serial.c_str(),
                      nullptr, lun->ChosenPhysicalPath, tag);
    else if (tag != kTagSWP && tag != kTagSET)
        bugCheck(kStopBadTag, tag);
    // The flag is cleared and the current path read under the lock; the held requests are sent on
    // only after it is released.
    lun->ChangeFlag = false;
    const int current = lun->CurrentPath;
    lun->Lock.release(old);
    ResubmitHeldRequests(lun, current);
    if (std::uint32_t* word = statusWordOf(request)) {
        // A pending word shows that BeginPathChange has already parked the request, so it is
        // completed here. Otherwise BeginPathChange is still in its send, and finds kChangeFailed
        // and completes the request itself.
        const bool wasPending = *word == kChangePending;
        *word = kChangeFailed;
        if (wasPending) completeAsker(request);
    }
}

}  // namespace

// Returns the slot for the next request, or -1 if no bit of A is set. Without load distribution it
// stays on the current slot while that remains in A; with it, each call moves on. For A = 0b101
// and current slot 0, the next call gives 2 and the one after wraps round to 0.
int SelectPath(LUN_INFO* lun) {
    if (!lun->A) return -1;
    const bool loadDistribution = driverState().settings.LoadDistributionDefault != 0;
    int start = 0;
    if (lun->CurrentPath >= 0) {
        if (!loadDistribution && (lun->A & bitOf(lun->CurrentPath))) return lun->CurrentPath;
        start = lun->CurrentPath + 1;
    }
    // Starting one past the current slot, the scan reaches the current one last, so a sole
    // remaining path is still found.
    for (int i = 0; i < kMaxPaths; ++i) {
        const int slot = (start + i) % kMaxPaths;
        if (lun->A & bitOf(slot)) {
            lun->CurrentPath = slot;
            return slot;
        }
    }
    return -1;
}

// Works out the masks a change to the target's controller would bring, leaving the live ones alone
// until installNewMasks. NewA is cleared first and is the answer: if it is still 0, no path is
// usable and the other New fields must not be relied on.
void ComputePathMasks(LUN_INFO* lun, const PathTarget& target, std::uint8_t restored) {
    lun->NewA = 0;
    std::uint8_t m = 0;
    for (int i = 0; i < kMaxPaths; ++i) {
        const PATH_INFO& p = lun->Paths[static_cast<std::size_t>(i)];
        // Slots are filled from 0 without gaps, so the first empty one ends the list; a retired
        // slot keeps its place.
        if (p.empty()) break;
        // A removed path (its filter gone) is no path to the target's controller.
        if (!p.retired() && sameSerial(p, target.SerialNumber.data())) m |= bitOf(i);
    }
    if (!m) return;
    const bool loadDistribution = subsystemLoadDistribution(lun);
    lun->NewB = lun->B;
    lun->NewC = lun->C;
    // Slots named in restored lose their failed mark here, which lets a failback choose them
    // again.
    lun->NewE = static_cast<std::uint8_t>(lun->E & ~restored);
    lun->NewF = m;
    if (target.PathMask != 0) {
        // A nonzero PathMask narrows the choice to the named slots. With m = 0b1100, a mask of all
        // ones, no load distribution and nothing excluded, NewD and NewA both become 0b0100.
        lun->NewD = static_cast<std::uint8_t>(target.PathMask & m);
        if (!loadDistribution) lun->NewD = lowest(lun->NewD);
        lun->NewA = static_cast<std::uint8_t>(lun->NewD & m & ~lun->NewE & ~lun->NewC);
    } else {
        lun->NewD = lun->D;
        // With no slots named, the excluded ones are removed before the lowest is taken: m =
        // 0b0110 with slot 1 failed gives 0b0100.
        lun->NewA = static_cast<std::uint8_t>(m & ~lun->NewE & ~lun->NewC);
        if (!loadDistribution) lun->NewA = lowest(lun->NewA);
    }
}

// Takes a slot out of use and, if it was the last active one, starts a change to another path. The
// routine takes the LUN lock itself, so it must be called without it.
void HandlePathFailure(std::uint32_t tag, bool fromPathCommand, LUN_INFO* lun, Irp* request, int slot) {
    const std::uint8_t bit = bitOf(slot);
    // A slot already marked failed has been dealt with, so repeated reports end here.
    if (lun->E & bit) return;
    Irql old = lun->Lock.acquire();
    PATH_INFO& failed = lun->Paths[static_cast<std::size_t>(slot)];
    if (!fromPathCommand) {
        failed.History |= 1;
        // An ordinary failure condemns the path only if History holds an earlier one as well:
        // 0b0100 becomes 0b0101 and goes on, while 0 becomes 1 and returns. A failed path command
        // skips this test.
        if (std::popcount(failed.History) < 2) {
            lun->Lock.release(old);
            return;
        }
    }
    lun->E |= bit;
    lun->A &= static_cast<std::uint8_t>(~bit);
    WriteLogEntry(driverState().Driver, primaryDevice(lun), kMsgPathFailure,
                  lun->Subsystem ? lun->Subsystem->IdentityText.data() : nullptr, nullptr, nullptr,
                  failed.PhysicalPath, tag);
    // Other active paths remain, so no path change is needed.
    if (lun->A) {
        resetTimeoutStamp(request);
        lun->Lock.release(old);
        return;
    }
    if (!lun->Subsystem || !lun->Subsystem->PathChange) bugCheck(kStopNoPathChange, reinterpret_cast<std::uintptr_t>(lun));
    // Slots of the current set that are neither failed nor excluded: F = 0b0011, E = 0b0001 and C
    // = 0 leave 0b0010.
    const std::uint8_t candidates = static_cast<std::uint8_t>(lun->F & ~lun->C & ~lun->E);
    lun->A = subsystemLoadDistribution(lun) ? candidates : lowest(candidates);
    PathTarget target;
    if (candidates) {
        // Staying on the same controller: the serial is kept and a zero PathMask lets
        // ComputePathMasks take a slot that still works.
        std::memcpy(target.SerialNumber.data(), failed.SerialNumber.data(), 10);
        target.PathMask = 0;
    } else {
        int other = -1;
        const std::uint8_t failedHere = static_cast<std::uint8_t>(lun->E & ~lun->C);
        for (int i = 0; i < kMaxPaths && other < 0; ++i) {
            const PATH_INFO& p = lun->Paths[static_cast<std::size_t>(i)];
            if (p.empty()) break;
            // A removed path (its filter gone) cannot carry the change.
            if (p.retired() || (failedHere & bitOf(i))) continue;
            if (!sameSerial(p, failed.SerialNumber.data())) other = i;
        }
        // No other controller can be reached. A stays empty, so SelectPath answers -1 for this
        // LUN.
        if (other < 0 && !fromPathCommand) {
            lun->Lock.release(old);
            return;
        }
        const PATH_INFO& to = other >= 0 ? lun->Paths[static_cast<std::size_t>(other)] : failed;
        std::memcpy(target.SerialNumber.data(), to.SerialNumber.data(), 10);
        target.PathMask = 0xFFFFFFFFu;
    }
    resetTimeoutStamp(request);
    // In this state the masks are switched at once and no path command is sent.
    if (lun->ReservationState == 2) {
        ComputePathMasks(lun, target, 0);
        installNewMasks(lun);
        lun->Lock.release(old);
        return;
    }
    // The lock stays held across the call, and PathChange has to release it with SavedIrql, as
    // BeginPathChange does. The target lives on this stack, so it must be copied before returning.
    // The null request and status word mean that nobody waits for the result.
    lun->SavedIrql = old;
    lun->Subsystem->PathChange(tag, lun, nullptr, reinterpret_cast<const std::uint8_t*>(&target), nullptr);
}

// Entered with the LUN lock held and its old IRQL in SavedIrql; each way out releases it before
// completing a request or sending a command.
void BeginPathChange(std::uint32_t tag, LUN_INFO* lun, Irp* request, const std::uint8_t* targetBytes,
                     std::uint32_t* statusWord) {
    const Irql old = lun->SavedIrql;
    PathTarget target;
    std::memcpy(&target, targetBytes, sizeof target);
    // After too many failures a change is refused only if someone can be told through the status
    // word. Failovers from HandlePathFailure pass none and go ahead, as do the two exempt tags.
    if (lun->TransitionFailureCount > kTransitionFailureLimit && tag != kTagFBU && tag != kTagSET && statusWord) {
        lun->Lock.release(old);
        *statusWord = kChangeRefused;
        completeAsker(request);
        return;
    }
    std::uint8_t restored = 0;
    // For a failback PathMask names the slots that work again, not the ones wanted. It moves to
    // restored, and zero then allows any usable slot of the controller. With m = E = 0b0011, C = 0
    // and a mask of 0b0010, NewE is 0b0001 and NewA 0b0010.
    if (isFailback(tag)) {
        restored = static_cast<std::uint8_t>(target.PathMask);
        target.PathMask = 0;
    }
    ComputePathMasks(lun, target, restored);
    if (!lun->NewA) {
        lun->Lock.release(old);
        if (statusWord) {
            *statusWord = kChangeRefused;
            completeAsker(request);
        }
        return;
    }
    const int chosen = lowestSlot(lun->NewA);
    const PATH_INFO& p = lun->Paths[static_cast<std::size_t>(chosen)];
    // The choice is recorded under the lock, since sendPathCommand and the completion routine work
    // from these fields and not from the masks.
    lun->RetryBudget = driverState().settings.RetryDefault;
    lun->ChosenPhysicalPath = p.PhysicalPath;
    lun->ChosenLowerDevice = p.Filter->LowerDevice;
    lun->ChosenSlot = chosen;
    lun->ChangeFlag = true;
    // Lets PathCommandCompletion tell whether HandlePathFailure has started a newer change in the
    // meantime.
    ++lun->ChangeGeneration;
    lun->Lock.release(old);
    if (sendPathCommand(lun, kOpRelease6, tag, request) == kStatusPending) {
        if (statusWord) {
            // The command can fail for good before the send returns; giveUp then leaves the
            // request for this line to complete.
            if (*statusWord == kChangeFailed) {
                completeAsker(request);
            } else {
                *statusWord = kChangePending;
                markIrpPending(request);
            }
        }
        return;
    }
    // Nothing was sent, so no completion routine will end the change. It is undone here, without
    // counting a transition failure.
    Irql again = lun->Lock.acquire();
    lun->ChangeFlag = false;
    const int current = lun->CurrentPath;
    lun->Lock.release(again);
    ResubmitHeldRequests(lun, current);
    if (statusWord) {
        *statusWord = kChangeFailed;
        completeAsker(request);
    }
}

// Drives the change one command at a time: each completion either sends the next command, commits
// the new masks or gives up. It runs once for every command sent.
Status PathCommandCompletion(DeviceObject*, Irp* irp, void* context) {
    auto* lun = static_cast<LUN_INFO*>(context);
    IoStackLocation* own = currentStackLocation(irp);
    auto* srb = reinterpret_cast<ScsiRequestBlock*>(own->Parameters.Others.Argument1);
    const auto tag = static_cast<std::uint32_t>(own->Parameters.Others.Argument2);
    Irp* request = static_cast<Irp*>(irp->SystemBuffer);
    DriverState& g = driverState();
    const int chosen = lun->ChosenSlot;
    const std::uint8_t chosenBit = bitOf(chosen);

    // A frozen queue would hold back later requests to this unit, so it is released on the path
    // the command took.
    if (srb->SrbStatus & kSrbStatusQueueFrozen)
        ReleaseQueue(nullptr, srb->PathId, srb->TargetId, lun->PrimaryLun, lun->ChosenLowerDevice);
    Irql old = lun->Lock.acquire();
    const std::uint8_t code = srbStatusCode(srb->SrbStatus);
    const std::uint8_t opcode = srb->Cdb[0];
    auto finish = [&] {
        // The sense buffer goes first because its address is in the SRB. The returned status keeps
        // the I/O manager away from the freed IRP.
        freePool(srb->SenseInfoBuffer);
        freePool(srb);
        freeIrp(irp);
        return kStatusMoreProcessingRequired;
    };
    // The next command of the change, sent without the lock; a command that cannot be
    // sent ends the change as given up.
    auto sendNext = [&](std::uint8_t next) {
        lun->Lock.release(old);
        // giveUp expects the lock to be held, hence the acquire in its argument list.
        if (sendPathCommand(lun, next, tag, request) != kStatusPending) giveUp(lun, tag, lun->Lock.acquire(), request);
        return finish();
    };
    if (code == kSrbStatusSelectionTimeout) {
        // A selection timeout means the target did not answer on this path. A failover with other
        // slots left treats it as a path failure and tries again from there.
        const std::uint8_t others = static_cast<std::uint8_t>(lun->B & ~chosenBit & ~lun->E);
        if (others && isFailover(tag)) {
            const std::uint32_t generation = lun->ChangeGeneration;
            lun->Lock.release(old);
            HandlePathFailure(tag, true, lun, request, chosen);
            // No other change began (no path left to try, or the masks were switched at
            // once): this one is over, and what it held goes on.
            Irql again = lun->Lock.acquire();
            if (lun->ChangeGeneration == generation && lun->ChangeFlag) {
                lun->ChangeFlag = false;
                const int current = lun->CurrentPath;
                lun->Lock.release(again);
                ResubmitHeldRequests(lun, current);
            } else {
                lun->Lock.release(again);
            }
            return finish();
        }
        lun->E |= chosenBit;
        lun->A &= static_cast<std::uint8_t>(~chosenBit);
        // With one try left, the decrement below reaches 0 and the change is given up at once.
        lun->RetryBudget = 1;
    }
    const bool failed = code != kSrbStatusSuccess;
    --lun->RetryBudget;
    // With a budget of 2, the first failed command leaves 1 and another is sent; a second failure
    // leaves 0 and ends the change.
    if (lun->RetryBudget == 0 && failed) {
        giveUp(lun, tag, old, request);
        return finish();
    }
    const auto& slot = lun->Paths[static_cast<std::size_t>(chosen)];
    const std::u16string serial = wide(slot.SerialNumber.data(), 10);
    // The callers install the new masks first, under the same hold of the lock, so CurrentPath and
    // the masks change together.
    auto commit = [&] {
        lun->ChangeFlag = false;
        lun->CurrentPath = chosen;
        lun->Lock.release(old);
        ResubmitHeldRequests(lun, chosen);
        return finish();
    };
    if (opcode == kOpRelease6) {
        const auto* sense = static_cast<const std::uint8_t*>(srb->SenseInfoBuffer);
        if (failed) {
            const bool senseValid = (srb->SrbStatus & kSrbStatusAutosenseValid) != 0;
            // Sense key 2 with additional code 04/00 is "logical unit not ready, cause not
            // reportable".
            const bool notReadyHere = senseValid && (sense[2] & 0x0F) == 0x02 && sense[12] == 0x04 && sense[13] == 0x00;
            // That answer, or a failure without sense data, calls for START STOP UNIT. With other
            // sense data, such as a unit attention, RELEASE is simply repeated.
            return sendNext(senseValid && !notReadyHere ? kOpRelease6 : kOpStartStopUnit);
        }
        // A different slot set means the LUN has to move to another controller, which takes START
        // STOP UNIT. With the same set RELEASE is enough, and the change ends without a log entry.
        if (lun->NewF != lun->F) return sendNext(kOpStartStopUnit);
        if (tag == kTagFBU || tag == kTagSET)
            if (std::uint32_t* word = statusWordOf(request)) {
                *word = kChangeDone;
                completeAsker(request);
            }
        installNewMasks(lun);
        return commit();
    }
    if (opcode != kOpStartStopUnit) bugCheck(kStopBadOpcode, opcode);
    // A failed start goes back to RELEASE, so the two commands can alternate while the retry
    // budget lasts.
    if (failed) return sendNext(kOpRelease6);
    // A successful start ends the run of failures, so BeginPathChange accepts requests again.
    lun->TransitionFailureCount = 0;
    installNewMasks(lun);
    if (isFailover(tag)) {
        ++lun->TransitionCount;
        WriteLogEntry(g.Driver, primaryDevice(lun), kMsgFailoverDone, lun->LunIdentityText.data(), serial.c_str(),
                      nullptr, primaryAddressWord(lun), tag);
    } else if (tag == kTagFBA || tag == kTagFBV) {
        ++lun->TransitionCount;
        // Tested for equality, so that later counts stay silent: with a threshold of 5, a failback
        // that brings the count to 5 warns and one that brings it to 6 does not.
        if (lun->TransitionCount == g.settings.ThrashThreshold)
            WriteLogEntry(g.Driver, primaryDevice(lun), kMsgExcessiveTransitions, lun->LunIdentityText.data());
        WriteLogEntry(g.Driver, primaryDevice(lun), kMsgControllerRestored, lun->LunIdentityText.data(),
                      serial.c_str(), nullptr, primaryAddressWord(lun), tag);
    } else if (tag == kTagFBU || tag == kTagSET) {
        lun->TransitionCount = 0;
        if (std::uint32_t* word = statusWordOf(request)) {
            *word = kChangeDone;
            completeAsker(request);
        }
    }
    return commit();
}

// Sends a bus reset along the LUN's other ports, one for each port. With the filter on port 2 and
// slots on ports 2, 3 and 3, a single reset goes out, to port 3.
void AssociatedBusReset(DeviceObject* filterDevice) {
    FILTER_EXTENSION* f = filterOf(filterDevice);
    if (!f || !f->LunInfo) return;
    LUN_INFO* lun = f->LunInfo;
    // Starting with the filter's own port keeps that port from being reset here.
    std::vector<std::uint8_t> seenPorts{f->PortNumber};
    for (int i = 0; i < kMaxPaths; ++i) {
        const PATH_INFO& p = lun->Paths[static_cast<std::size_t>(i)];
        // A removed path (its filter gone) can carry no reset; its port may still be
        // reached through a later slot.
        if (p.empty() || p.retired()) continue;
        const auto port = static_cast<std::uint8_t>(p.PhysicalPath >> 24);
        if (std::find(seenPorts.begin(), seenPorts.end(), port) != seenPorts.end()) continue;
        seenPorts.push_back(port);
        auto* buffer = static_cast<std::uint8_t*>(allocateWithRetry(1, kSiteBusReset));
        // Running out of memory ends the loop, so the remaining ports get no reset.
        if (!buffer) return;
        Irp* irp = allocateIrp(filterDevice->StackSize);
        if (!irp) {
            freePool(buffer);
            return;
        }
        // The reset request's input is a single byte, the bus number, taken from bits 16 to 23 of
        // the path word.
        buffer[0] = static_cast<std::uint8_t>(p.PhysicalPath >> 16);
        irp->SystemBuffer = buffer;
        IoStackLocation* next = nextStackLocation(irp);
        next->MajorFunction = kMajorDeviceControl;
        next->Parameters.DeviceIoControl.IoControlCode = kIoctlStorageResetBus;
        next->Parameters.DeviceIoControl.InputBufferLength = 1;
        next->Parameters.DeviceIoControl.OutputBufferLength = 0;
        // The routine does not wait for the resets: this handler owns the buffer and the IRP and
        // frees both. The filter device comes in as context because the IRP has no stack location
        // of this driver's own.
        setCompletionRoutine(irp, [](DeviceObject*, Irp* done, void* context) {
            auto* filter = static_cast<DeviceObject*>(context);
            if (!succeeded(done->IoStatus.Status)) WriteLogEntry(driverState().Driver, filter, kMsgBusResetFailed);
            freePool(done->SystemBuffer);
            freeIrp(done);
            return kStatusMoreProcessingRequired;
        }, filterDevice);
        callDriver(p.Filter->LowerDevice, irp);
    }
}

}  // namespace kxxdisk
