// The kernel stand-in as drivers use it: requests down a stack and back through completion
// routines, pending requests cancelled by closing their handle, error-log packets in the
// system log, partial registry values, pool failures and the level rules.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/eventlog/eventlog.h"
#include "platform/kernel/irp.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/services.h"
#include "platform/kernel/user_io.h"
#include "platform/registry/registry.h"
#include "tests/support/test_support.h"

using namespace kernel;

namespace {

// Thrown by the bug check handler of the level test, so that a stop of the system can be caught
// and its code compared.
struct BugCheckSeen {
    std::uint32_t code;
};

// A lower driver that keeps its device controls pending until told, cancellable.
struct Lower {
    // The request being held. It is set on the caller's thread and polled by the test's thread,
    // which is why it is atomic.
    static inline std::atomic<Irp*> held{nullptr};
    // Entered with the cancel spin lock held. The level to return to is read from the request, and
    // the lock is released before completion, because completing runs other drivers' routines and
    // may free the request.
    static void cancel(DeviceObject*, Irp* irp) {
        Irql old = irp->CancelIrql;
        releaseCancelSpinLock(old);
        held = nullptr;
        completeWith(irp, kStatusCancelled);
    }
    static Status control(DeviceObject*, Irp* irp) {
        IoStackLocation* loc = currentStackLocation(irp);
        // Code 0x100 is answered at once with a single byte; any other code stays pending until it
        // is cancelled.
        if (loc->Parameters.DeviceIoControl.IoControlCode == 0x100) {
            auto* b = static_cast<std::uint8_t*>(irp->SystemBuffer);
            b[0] = 0x5A;
            return completeWith(irp, kStatusSuccess, 1);
        }
        markIrpPending(irp);
        setCancelRoutine(irp, &cancel);
        // Published last: whoever sees the request here can rely on it being marked pending and
        // having its cancel routine.
        held = irp;
        return kStatusPending;
    }
    static Status ok(DeviceObject*, Irp* irp) { return completeWith(irp, kStatusSuccess); }
};

struct Upper {
    // One line per completed request, in order. It has no lock, so the test reads it only after
    // the calling thread has returned or been joined.
    static inline std::vector<std::string> seen;
    static Status completion(DeviceObject* device, Irp* irp, void* context) {
        seen.push_back(std::string(static_cast<const char*>(context)) + (irp->PendingReturned ? " pending" : "") +
                       (device ? " " + device->name : ""));
        // A completion routine that lets the request go on has to pass the pending mark to its own
        // stack location; otherwise the level above would not learn that the request was pending.
        if (irp->PendingReturned) markIrpPending(irp);
        // Any status but the more-processing one lets the completion continue up the stack.
        return kStatusSuccess;
    }
    static Status control(DeviceObject* device, Irp* irp) {
        // The lower driver reads its own stack location, so the parameters are copied there first.
        // The routine is set afterwards, so that the copy cannot overwrite it.
        copyCurrentToNext(irp);
        setCompletionRoutine(irp, &completion, const_cast<char*>("upper"));
        return callDriver(device->attachedTo, irp);
    }
};

Status lowerEntry(DriverObject* d, const std::string&) {
    d->MajorFunction[kMajorDeviceControl] = &Lower::control;
    // Opening and closing a handle sends these three requests, so they must succeed for the handle
    // to work at all.
    d->MajorFunction[kMajorCreate] = d->MajorFunction[kMajorClose] = d->MajorFunction[kMajorCleanup] = &Lower::ok;
    return kStatusSuccess;
}
Status upperEntry(DriverObject* d, const std::string&) {
    d->MajorFunction[kMajorDeviceControl] = &Upper::control;
    // The upper driver completes these itself with the same routine, so they do not reach the
    // device below.
    d->MajorFunction[kMajorCreate] = d->MajorFunction[kMajorClose] = d->MajorFunction[kMajorCleanup] = &Lower::ok;
    return kStatusSuccess;
}

}  // namespace

TEST(KernelStandIn, ARequestGoesDownTheStackAndItsCompletionRunsOnTheWayUp) {
    auto lower = loadDriver("lowertest", &lowerEntry);
    auto upper = loadDriver("uppertest", &upperEntry);
    DeviceObject *bottom = nullptr, *top = nullptr;
    ASSERT_EQ(createDeviceWithoutExtension(lower.object.get(), "\\Device\\Bottom", kDeviceTypeDisk, 0, false, &bottom), kStatusSuccess);
    ASSERT_EQ(createDeviceWithoutExtension(upper.object.get(), "\\Device\\Top", kDeviceTypeDisk, 0, false, &top), kStatusSuccess);
    // Differs from the first device's name only in case and therefore collides. The call gets top
    // as its output, so the pointer is looked up again afterwards.
    EXPECT_EQ(createDeviceWithoutExtension(upper.object.get(), "\\device\\BOTTOM", kDeviceTypeDisk, 0, false, &top),
              kStatusObjectNameCollision);
    top = findDevice("\\Device\\Top");
    EXPECT_EQ(attachDeviceToStack(top, bottom), bottom);
    // One stack location for the bottom device and one for the device attached above it.
    EXPECT_EQ(top->StackSize, 2);
    ASSERT_EQ(createSymbolicLink("\\DosDevices\\StackTest", "\\Device\\Bottom"), kStatusSuccess);

    // Opening the bottom's link reaches the top of its stack; names are case-blind.
    auto h = UserHandle::open("\\\\.\\STACKTEST");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->device(), top);
    std::uint8_t out[4] = {};
    std::uint32_t returned = 0;
    EXPECT_EQ(h->deviceControl(0x100, nullptr, 0, out, sizeof out, &returned), kStatusSuccess);
    // The driver reports one byte although the buffer has room for four.
    EXPECT_EQ(returned, 1u);
    EXPECT_EQ(out[0], 0x5A);
    ASSERT_EQ(Upper::seen.size(), 1u);
    // No pending mark, because the lower driver completed this request before its dispatch routine
    // returned.
    EXPECT_EQ(Upper::seen[0], "upper \\Device\\Top");

    // A request pending below: the completion sees it pending, and closing the handle
    // cancels it.
    Status status = kStatusSuccess;
    // 0x104 is held by the lower driver, so this call blocks and needs a thread of its own while
    // the test closes the handle.
    std::thread caller([&] { status = h->deviceControl(0x104, nullptr, 0, out, sizeof out); });
    while (!Lower::held.load()) std::this_thread::yield();
    EXPECT_EQ(h->pendingRequests(), 1u);
    // Closing runs Lower::cancel, which completes the held request and so lets the blocked caller
    // return.
    h->close();
    // Joined before status and the list are read, since the other thread writes both.
    caller.join();
    EXPECT_EQ(status, kStatusCancelled);
    ASSERT_EQ(Upper::seen.size(), 2u);
    EXPECT_EQ(Upper::seen[1], "upper pending \\Device\\Top");
    EXPECT_EQ(irpsLive(), 0u);
}

TEST(KernelStandIn, AnErrorLogPacketBecomesASystemLogEntryWithTheDriversText) {
    auto driver = loadDriver("Logtest", &lowerEntry);
    DeviceObject* dev = nullptr;
    ASSERT_EQ(createDeviceWithoutExtension(driver.object.get(), "\\QZ1f00", kDeviceTypeDisk, 0, false, &dev), kStatusSuccess);
    registerMessageTable("Logtest", {{0xC4000402u, "Path failure on %1 to %2.\r\nDump 0 is the path."}});
    ErrorLogPacket* p = allocateErrorLogEntry(nullptr, dev, 152);
    ASSERT_NE(p, nullptr);
    p->MajorFunctionCode = 0x0F;
    p->DumpDataSize = 12;
    p->ErrorCode = 0xC4000402u;
    // Counted in bytes from the start of the packet, which is where the text is copied to below.
    p->StringOffset = 52;
    p->NumberOfStrings = 1;
    auto* bytes = reinterpret_cast<std::uint8_t*>(p);
    const std::uint32_t dump[3] = {0x02000500, 0x00444F46, 0};
    std::memcpy(bytes + kErrorLogDumpOffset, dump, sizeof dump);
    // The string is UTF-16. With its terminator it takes 34 bytes and ends at byte 86, inside the
    // 152 bytes allocated.
    const char16_t text[] = u"0123456789ABCDEF";
    std::memcpy(bytes + 52, text, sizeof text);
    // The packet is given up with this call and must not be used or freed afterwards.
    writeErrorLogEntry(p);

    auto events = platform::eventlog::readEvents(platform::eventlog::Log::system);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, "Logtest");
    EXPECT_EQ(events[0].type, platform::eventlog::EventType::error);
    EXPECT_EQ(events[0].eventId, 0xC4000402u);
    // The device's name fills %1, so the packet's first string becomes %2.
    EXPECT_EQ(events[0].text, "Path failure on \\QZ1f00 to 0123456789ABCDEF.\r\nDump 0 is the path.");
    // The three dump words appear in little-endian byte order: 0x02000500 becomes 00 05 00 02.
    EXPECT_EQ(events[0].data, (std::vector<std::uint8_t>{0x00, 0x05, 0x00, 0x02, 0x46, 0x4F, 0x44, 0, 0, 0, 0, 0}));

    injectErrorLogFailures(1);
    EXPECT_EQ(allocateErrorLogEntry(driver.object.get(), nullptr, 152), nullptr);
}

TEST(KernelStandIn, PartialRegistryValuesFitSixteenBytesOrKeepTheDefault) {
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                              "System\\CurrentControlSet\\Services\\Tavrel\\Parameters", key), 0);
    EXPECT_EQ(key.writeNumber("RetryDefault", 40), 0);
    EXPECT_EQ(key.writeString("Text", "too long for the buffer"), 0);
    RegistryKeyHandle h;
    // The path differs in case from the one the key was created with and still finds it.
    ASSERT_EQ(openRegistryKey("\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\Tavrel\\Parameters", h),
              kStatusSuccess);
    // Room for the three four-byte fields of the header, index, type and length, and for four
    // bytes of data.
    std::uint8_t buffer[16] = {};
    std::uint32_t length = 0;
    ASSERT_EQ(queryValuePartial(h, "retrydefault", buffer, sizeof buffer, &length), kStatusSuccess);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(buffer[4], 4);   // a number
    EXPECT_EQ(buffer[8], 4);   // four bytes
    EXPECT_EQ(buffer[12], 40);
    // The text needs more than the four bytes left behind the header, so the query reports an
    // overflow.
    EXPECT_EQ(queryValuePartial(h, "Text", buffer, sizeof buffer, &length), kStatusBufferOverflow);
    EXPECT_EQ(queryValuePartial(h, "Missing", buffer, sizeof buffer, &length), kStatusObjectNameNotFound);
    EXPECT_EQ(openRegistryKey("\\Registry\\Machine\\System\\NoSuchKey", h), kStatusObjectNameNotFound);
}

TEST(KernelStandIn, PoolFailuresAreInjectedByTagAndSize) {
    constexpr std::uint32_t tag = poolTag("KxxD");
    // Fails the next two allocations that have both this tag and this size. The 32-byte one in
    // between succeeds and does not use up a failure.
    injectPoolFailures(tag, 2, 64);
    EXPECT_EQ(allocatePool(PoolType::NonPaged, 64, tag), nullptr);
    void* other = allocatePool(PoolType::NonPaged, 32, tag);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(allocatePool(PoolType::NonPaged, 64, tag), nullptr);
    void* third = allocatePool(PoolType::NonPaged, 64, tag);
    ASSERT_NE(third, nullptr);
    // The last byte is zero, as the pool hands out cleared memory.
    EXPECT_EQ(static_cast<std::uint8_t*>(third)[63], 0);
    EXPECT_EQ(poolAllocationsLive(tag), 2u);
    // Failed attempts count as well: two refused and two granted.
    EXPECT_EQ(poolAllocationAttempts(tag), 4u);
    freePool(other);
    freePool(third);
    EXPECT_EQ(poolAllocationsLive(tag), 0u);
    // Requests are allocated from the pool under their own tag, so failing that tag makes
    // allocateIrp return null.
    injectPoolFailures(kIrpPoolTag, 1);
    EXPECT_EQ(allocateIrp(2), nullptr);
}

TEST(KernelStandIn, LevelRulesStopTheSystem) {
    // The handler throws and so does not return to the call that broke the rule, which lets the
    // test go on to the next case.
    setBugCheckHandler([](std::uint32_t code) { throw BugCheckSeen{code}; });
    SpinLock lock;
    Irql old = lock.acquire();
    EXPECT_EQ(currentIrql(), kDispatchLevel);
    // The event is already signalled, yet waiting on it at dispatch level is still refused: the
    // level counts, not whether the wait would block.
    KernelEvent event(EventKind::Notification, true);
    try {
        event.wait();
        ADD_FAILURE() << "a wait at dispatch level went through";
    } catch (const BugCheckSeen& b) {
        EXPECT_EQ(b.code, 0x0Au);
    }
    try {
        lock.acquire();
        ADD_FAILURE() << "a spin lock was taken twice by its holder";
    } catch (const BugCheckSeen& b) {
        EXPECT_EQ(b.code, 0x0Fu);
        // Sets the level back to dispatch after the failed acquisition, so that the paged
        // allocation below is tried at that level.
        lowerIrql(kDispatchLevel);
    }
    try {
        allocatePool(PoolType::Paged, 8);
        ADD_FAILURE() << "paged memory at dispatch level";
    } catch (const BugCheckSeen&) {
    }
    // The lock is still held from the first acquisition. Releasing it with the saved level brings
    // the thread back to passive.
    lock.release(old);
    EXPECT_EQ(currentIrql(), kPassiveLevel);
}

TEST(KernelStandIn, SystemTimeMovesWithTheTestClock) {
    kxtest::ManualClockScope clock;
    const std::int64_t t0 = querySystemTime();
    clock.clock().advance(31'000);
    // System time counts in units of 100 nanoseconds, 10,000 to a millisecond, so 31,000 ms make
    // 310,000,000.
    EXPECT_EQ(querySystemTime() - t0, 310'000'000);
}

TEST(KernelStandIn, ListsKeepOrderUnderTheirLock) {
    SpinLock lock;
    ListEntry head;
    initializeListHead(head);
    ListEntry a, b;
    a.owner = &a;
    b.owner = &b;
    interlockedInsertTailList(head, a, lock);
    interlockedInsertTailList(head, b, lock);
    EXPECT_EQ(interlockedRemoveHeadList(head, lock), &a);
    EXPECT_EQ(interlockedRemoveHeadList(head, lock), &b);
    // An empty list gives null, so a caller needs no separate check before removing.
    EXPECT_EQ(interlockedRemoveHeadList(head, lock), nullptr);
    EXPECT_TRUE(isListEmpty(head));
}
