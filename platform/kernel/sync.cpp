/*
 * Emulates interrupt levels, spin locks, events and linked lists on top of standard threads. The
 * level is a number per thread that nothing but the raise and lower calls changes; locks raise it
 * before they are taken and events refuse to wait once it is too high. A broken rule goes to
 * bugCheck with a stop code. The plain list calls do no locking, so shared lists go through the
 * interlocked ones or a lock the caller holds.
 */
#include "platform/kernel/sync.h"

#include "platform/kernel/services.h"

namespace kernel {

namespace {

thread_local Irql tIrql = kPassiveLevel;

// Stop codes of the stand-in's own checks.
constexpr std::uint32_t kStopIrqlNotLessOrEqual = 0x0000000A;
constexpr std::uint32_t kStopSpinLockAlreadyOwned = 0x0000000F;
constexpr std::uint32_t kStopSpinLockNotOwned = 0x00000010;
constexpr std::uint32_t kStopIrqlNotGreaterOrEqual = 0x00000009;

}  // namespace

Irql currentIrql() { return tIrql; }

Irql raiseIrql(Irql level) {
    Irql old = tIrql;
    if (level < old) bugCheck(kStopIrqlNotGreaterOrEqual, level, old);
    tIrql = level;
    return old;
}

void lowerIrql(Irql previous) {
    if (previous > tIrql) bugCheck(kStopIrqlNotLessOrEqual, previous, tIrql);
    tIrql = previous;
}

void SpinLock::take() {
    // Tested before locking, because locking a std::mutex twice from one thread is undefined. No
    // other thread can store this thread's id, so the test needs no lock.
    if (owner_.load() == std::this_thread::get_id()) bugCheck(kStopSpinLockAlreadyOwned);
    m_.lock();
    owner_.store(std::this_thread::get_id());
}

void SpinLock::give() {
    if (owner_.load() != std::this_thread::get_id()) bugCheck(kStopSpinLockNotOwned);
    // Cleared while the mutex is still held; after the unlock it could wipe out the id the next
    // holder has just stored.
    owner_.store(std::thread::id{});
    m_.unlock();
}

Irql SpinLock::acquire() {
    if (tIrql > kDispatchLevel) bugCheck(kStopIrqlNotLessOrEqual, tIrql);
    Irql old = raiseIrql(kDispatchLevel);
    take();
    return old;
}

void SpinLock::release(Irql previous) {
    // The lock goes first, so that it is not held below dispatch level.
    give();
    lowerIrql(previous);
}

void SpinLock::acquireAtDpcLevel() {
    if (tIrql != kDispatchLevel) bugCheck(kStopIrqlNotGreaterOrEqual, tIrql);
    take();
}

void SpinLock::releaseFromDpcLevel() { give(); }

bool SpinLock::heldByCaller() const { return owner_.load() == std::this_thread::get_id(); }

void KernelEvent::initialize(EventKind kind, bool signalled) {
    std::lock_guard g(m_);
    kind_ = kind;
    signalled_ = signalled;
}

bool KernelEvent::set() {
    std::lock_guard g(m_);
    bool old = signalled_;
    signalled_ = true;
    cv_.notify_all();
    return old;
}

void KernelEvent::clear() {
    std::lock_guard g(m_);
    signalled_ = false;
}

bool KernelEvent::isSet() const {
    std::lock_guard g(m_);
    return signalled_;
}

void KernelEvent::wait() {
    if (tIrql >= kDispatchLevel) bugCheck(kStopIrqlNotLessOrEqual, tIrql);
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return signalled_; });
    // A synchronization event lets one waiter through per set(): set() wakes all waiters, but the
    // first to get the mutex clears the flag and the others sleep on. A notification event stays
    // set until clear().
    if (kind_ == EventKind::Synchronization) signalled_ = false;
}

void initializeListHead(ListEntry& head) {
    head.Flink = &head;
    head.Blink = &head;
}

// A head that was never initialized has a null Flink and counts as empty; the insert calls
// initialize such a head on first use.
bool isListEmpty(const ListEntry& head) { return head.Flink == &head || head.Flink == nullptr; }

void insertTailList(ListEntry& head, ListEntry& entry) {
    if (!head.Flink) initializeListHead(head);
    entry.Flink = &head;
    entry.Blink = head.Blink;
    head.Blink->Flink = &entry;
    head.Blink = &entry;
}

void insertHeadList(ListEntry& head, ListEntry& entry) {
    if (!head.Flink) initializeListHead(head);
    entry.Blink = &head;
    entry.Flink = head.Flink;
    head.Flink->Blink = &entry;
    head.Flink = &entry;
}

void removeEntryList(ListEntry& entry) {
    // The entry must be in a list: both neighbours are followed without a test, and the pointers
    // are null after a removal.
    entry.Blink->Flink = entry.Flink;
    entry.Flink->Blink = entry.Blink;
    entry.Flink = entry.Blink = nullptr;
}

ListEntry* removeHeadList(ListEntry& head) {
    if (isListEmpty(head)) return nullptr;
    ListEntry* e = head.Flink;
    removeEntryList(*e);
    return e;
}

void interlockedInsertTailList(ListEntry& head, ListEntry& entry, SpinLock& lock) {
    Irql old = lock.acquire();
    insertTailList(head, entry);
    lock.release(old);
}

ListEntry* interlockedRemoveHeadList(ListEntry& head, SpinLock& lock) {
    Irql old = lock.acquire();
    ListEntry* e = removeHeadList(head);
    lock.release(old);
    return e;
}

}  // namespace kernel
