// Interrupt request levels, spin locks, events and doubly linked lists of the kernel
// stand-in. The level is kept per thread so that the rules a driver must keep are checked:
// no wait and no paged memory at dispatch level, no spin lock taken twice by its holder,
// no release by another thread. A broken rule stops the system (bugCheck).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kernel {

using Irql = std::uint8_t;
constexpr Irql kPassiveLevel = 0;
constexpr Irql kApcLevel = 1;
constexpr Irql kDispatchLevel = 2;

Irql currentIrql();
// Raises to `level` (not below the current level) and answers the previous one.
Irql raiseIrql(Irql level);
void lowerIrql(Irql previous);

// Runs f at dispatch level, as a completion at interrupt time would run.
template <class F>
void atDispatchLevel(F&& f) {
    Irql old = raiseIrql(kDispatchLevel);
    f();
    lowerIrql(old);
}

class SpinLock {
public:
    // Raises to dispatch level and answers the level to give back to release().
    Irql acquire();
    void release(Irql previous);
    // For a caller already at dispatch level.
    void acquireAtDpcLevel();
    void releaseFromDpcLevel();
    bool heldByCaller() const;

private:
    void take();
    void give();
    std::mutex m_;
    std::atomic<std::thread::id> owner_{};
};

enum class EventKind { Notification, Synchronization };

class KernelEvent {
public:
    KernelEvent() = default;
    KernelEvent(EventKind kind, bool signalled) { initialize(kind, signalled); }
    void initialize(EventKind kind, bool signalled);
    // Answers the previous state.
    bool set();
    void clear();
    bool isSet() const;
    // Waits without a time limit; only below dispatch level.
    void wait();

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    EventKind kind_ = EventKind::Notification;
    bool signalled_ = false;
};

// A doubly linked list threaded through its members; `owner` leads back to the member.
struct ListEntry {
    ListEntry* Flink = nullptr;
    ListEntry* Blink = nullptr;
    void* owner = nullptr;
};

void initializeListHead(ListEntry& head);
bool isListEmpty(const ListEntry& head);
void insertTailList(ListEntry& head, ListEntry& entry);
void insertHeadList(ListEntry& head, ListEntry& entry);
// nullptr when empty.
ListEntry* removeHeadList(ListEntry& head);
void removeEntryList(ListEntry& entry);
// The same under a spin lock (callers at or below dispatch level).
void interlockedInsertTailList(ListEntry& head, ListEntry& entry, SpinLock& lock);
ListEntry* interlockedRemoveHeadList(ListEntry& head, SpinLock& lock);

}  // namespace kernel
