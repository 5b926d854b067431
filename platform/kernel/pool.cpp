/*
 * Hands out zeroed blocks and remembers each one's tag until it is freed, so that live blocks and
 * attempts can be counted per tag and chosen allocations made to fail. An allocation is counted
 * first, then checked against the injections, and only then made. One mutex guards this state.
 */
#include "platform/kernel/pool.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/services.h"
#include "platform/kernel/sync.h"

namespace kernel {

namespace {

constexpr std::uint32_t kStopPagedAtDispatch = 0x0000000A;
constexpr std::uint32_t kStopBadPoolCaller = 0x000000C2;

struct Injection {
    std::uint32_t tag;
    std::size_t size;
    int count;
};

struct PoolState {
    std::mutex m;
    std::map<void*, std::uint32_t> live;  // block -> tag
    std::map<std::uint32_t, std::size_t> attempts;
    std::vector<Injection> injections;
};

PoolState& state() {
    static PoolState* s = new PoolState;
    return *s;
}

}  // namespace

void* allocatePool(PoolType type, std::size_t size, std::uint32_t tag) {
    if (type == PoolType::Paged && currentIrql() >= kDispatchLevel)
        bugCheck(kStopPagedAtDispatch, currentIrql(), size);
    PoolState& s = state();
    {
        std::lock_guard g(s.m);
        ++s.attempts[tag];
        // The first matching injection is charged, one count per failed attempt. Spent ones are
        // passed over, so several for the same tag and size are used up in the order they were
        // added.
        for (auto& i : s.injections) {
            if (i.count <= 0 || i.tag != tag || (i.size != 0 && i.size != size)) continue;
            --i.count;
            return nullptr;
        }
    }
    // aligned_alloc is given a multiple of the alignment: sizes 0 and 1 become 64, and 65 becomes
    // 128.
    void* p = std::aligned_alloc(64, ((size ? size : 1) + 63) / 64 * 64);
    if (!p) return nullptr;
    std::memset(p, 0, size);
    std::lock_guard g(s.m);
    s.live[p] = tag;
    return p;
}

void freePool(void* p) {
    if (!p) return;
    PoolState& s = state();
    {
        std::lock_guard g(s.m);
        auto it = s.live.find(p);
        if (it == s.live.end()) bugCheck(kStopBadPoolCaller, reinterpret_cast<std::uintptr_t>(p));
        // Removed before the memory is released; otherwise another thread could receive the same
        // address and have its new entry erased here.
        s.live.erase(it);
    }
    std::free(p);
}

void injectPoolFailures(std::uint32_t tag, int count, std::size_t size) {
    PoolState& s = state();
    std::lock_guard g(s.m);
    s.injections.push_back({tag, size, count});
}

void clearPoolFailures() {
    PoolState& s = state();
    std::lock_guard g(s.m);
    s.injections.clear();
}

std::size_t poolAllocationsLive(std::uint32_t tag) {
    PoolState& s = state();
    std::lock_guard g(s.m);
    std::size_t n = 0;
    for (const auto& [p, t] : s.live)
        if (t == tag) ++n;
    return n;
}

std::size_t poolAllocationAttempts(std::uint32_t tag) {
    PoolState& s = state();
    std::lock_guard g(s.m);
    auto it = s.attempts.find(tag);
    return it == s.attempts.end() ? 0 : it->second;
}

}  // namespace kernel
