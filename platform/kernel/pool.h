// Tagged memory of the kernel stand-in, with counts per tag and failure injection, so that
// a test can make a driver's allocations fail and see that nothing leaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kernel {

enum class PoolType { NonPaged, Paged, NonPagedCacheAligned };

// A tag from its four characters as written ("KxxD"): the first character in the low byte.
constexpr std::uint32_t poolTag(const char (&t)[5]) {
    return std::uint32_t(std::uint8_t(t[0])) | std::uint32_t(std::uint8_t(t[1])) << 8 |
           std::uint32_t(std::uint8_t(t[2])) << 16 | std::uint32_t(std::uint8_t(t[3])) << 24;
}
// The tag of allocations made without one.
constexpr std::uint32_t kDefaultPoolTag = poolTag("None");
// The tag under which request packets are counted and made to fail.
constexpr std::uint32_t kIrpPoolTag = poolTag("Irp ");

// Zeroed memory, or nullptr (an injected failure). Paged memory only below dispatch level.
void* allocatePool(PoolType type, std::size_t size, std::uint32_t tag = kDefaultPoolTag);
void freePool(void* p);

// The next `count` allocations with this tag (and this size, when not 0) fail.
void injectPoolFailures(std::uint32_t tag, int count, std::size_t size = 0);
void clearPoolFailures();
// Live allocations with this tag.
std::size_t poolAllocationsLive(std::uint32_t tag);
// Allocation attempts with this tag (failed ones included), since the start.
std::size_t poolAllocationAttempts(std::uint32_t tag);

}  // namespace kernel
