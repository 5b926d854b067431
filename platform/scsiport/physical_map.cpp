/*
 * Hands out bus addresses for host memory and carries out device transfers against them. add
 * places a range, physicalOf turns a host pointer into its bus address, and the read and write
 * calls go the other way through locate, which checks both the range and the limits set for the
 * device. One mutex covers the ranges, the limits and the refusal count, and it is held through
 * the copy itself, so a range cannot be taken out while a transfer is using it.
 */
#include "platform/scsiport/physical_map.h"

#include <atomic>
#include <cstring>

namespace platform::scsiport {

namespace {
constexpr PhysicalAddress kFirst = 0x0010'0000;  // the low megabyte stays unused
constexpr PhysicalAddress kEnd = 0x1'0000'0000;
constexpr PhysicalAddress kPage = 4096;
}  // namespace

std::optional<PhysicalAddress> PhysicalMap::add(void* host, std::size_t length, std::string what) {
    if (!host || length == 0) return std::nullopt;
    const PhysicalAddress need = (length + kPage - 1) / kPage * kPage;
    std::lock_guard lk(m_);
    // First fit between the ranges, with a free page between neighbours so that a transfer
    // running over one range's end never lands in the next.
    PhysicalAddress at = kFirst;
    for (const auto& [start, r] : ranges_) {
        // The gap must hold the new range and a free page behind it. With 5000 bytes registered at
        // 0x100000, two pages are in use up to 0x102000, so the next candidate is 0x103000.
        if (at + need + kPage <= start) break;
        const PhysicalAddress end = start + (r.length + kPage - 1) / kPage * kPage;
        if (end + kPage > at) at = end + kPage;
    }
    if (at + need > kEnd) return std::nullopt;
    // The map keeps the pointer but does not own the memory, so the owner must take the range out
    // before freeing it.
    ranges_[at] = Range{static_cast<std::uint8_t*>(host), length, std::move(what)};
    return at;
}

void PhysicalMap::removeHost(const void* host) {
    std::lock_guard lk(m_);
    for (auto it = ranges_.begin(); it != ranges_.end(); ++it)
        if (it->second.host == host) {
            ranges_.erase(it);
            return;
        }
}

void PhysicalMap::remove(PhysicalAddress at) {
    std::lock_guard lk(m_);
    ranges_.erase(at);
}

std::optional<PhysicalAddress> PhysicalMap::physicalOf(const void* host, std::size_t* left) const {
    const auto* p = static_cast<const std::uint8_t*>(host);
    std::lock_guard lk(m_);
    for (const auto& [start, r] : ranges_)
        if (p >= r.host && p < r.host + r.length) {
            if (left) *left = r.length - static_cast<std::size_t>(p - r.host);
            return start + static_cast<PhysicalAddress>(p - r.host);
        }
    return std::nullopt;
}

// Expects the caller to hold m_. The pointer it returns is good only for as long as that lock is
// kept.
std::uint8_t* PhysicalMap::locate(PhysicalAddress at, std::size_t size, const void* master) const {
    if (master) {
        auto lim = limits_.find(master);
        if (lim != limits_.end()) {
            bool inside = false;
            // One window must hold the whole transfer; two adjacent windows do not add up. Testing
            // size against length first keeps the subtraction from wrapping.
            for (const auto& [start, length] : lim->second)
                inside = inside || (at >= start && size <= length && at - start <= length - size);
            if (!inside) return nullptr;
        }
    }
    // upper_bound gives the first range that starts beyond the address, so the one before it is
    // the only range that can contain it.
    auto it = ranges_.upper_bound(at);
    if (it == ranges_.begin()) return nullptr;
    --it;
    const PhysicalAddress off = at - it->first;
    // The size is compared with what is left of the range rather than added to the offset, so a
    // huge size cannot wrap past the check.
    if (off > it->second.length || size > it->second.length - off) return nullptr;
    return it->second.host + off;
}

bool PhysicalMap::read(PhysicalAddress at, std::span<std::uint8_t> out, const void* master) const {
    std::lock_guard lk(m_);
    const std::uint8_t* p = locate(at, out.size(), master);
    if (!p) {
        ++refused_;
        return false;
    }
    std::memcpy(out.data(), p, out.size());
    return true;
}

bool PhysicalMap::write(PhysicalAddress at, std::span<const std::uint8_t> in, const void* master) {
    std::lock_guard lk(m_);
    std::uint8_t* p = locate(at, in.size(), master);
    if (!p) {
        ++refused_;
        return false;
    }
    std::memcpy(p, in.data(), in.size());
    return true;
}

// A device's word accesses are single and ordered, as on the bus: a driver that reads an
// index the device wrote sees the data the device wrote before it.
std::optional<std::uint32_t> PhysicalMap::read32(PhysicalAddress at, const void* master) const {
    std::lock_guard lk(m_);
    std::uint8_t* p = locate(at, 4, master);
    if (!p) {
        ++refused_;
        return std::nullopt;
    }
    std::uint8_t b[4];
    // atomic_ref needs an aligned word. An unaligned address falls back to a plain copy, which has
    // no ordering of its own beyond the map's mutex.
    if (reinterpret_cast<std::uintptr_t>(p) % alignof(std::uint32_t) == 0) {
        const std::uint32_t word = std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(p)).load(std::memory_order_acquire);
        std::memcpy(b, &word, 4);
    } else {
        std::memcpy(b, p, 4);
    }
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

bool PhysicalMap::write32(PhysicalAddress at, std::uint32_t v, const void* master) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    std::lock_guard lk(m_);
    std::uint8_t* p = locate(at, 4, master);
    if (!p) {
        ++refused_;
        return false;
    }
    if (reinterpret_cast<std::uintptr_t>(p) % alignof(std::uint32_t) == 0) {
        std::uint32_t word;
        std::memcpy(&word, b, 4);
        // The release store makes data written earlier visible to a driver that loads this word
        // with acquire ordering.
        std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(p)).store(word, std::memory_order_release);
    } else {
        std::memcpy(p, b, 4);
    }
    return true;
}

void PhysicalMap::limit(const void* master, std::vector<Window> windows) {
    std::lock_guard lk(m_);
    if (windows.empty()) limits_.erase(master);
    else limits_[master] = std::move(windows);
}

std::size_t PhysicalMap::refusedTransfers() const {
    std::lock_guard lk(m_);
    return refused_;
}

std::size_t PhysicalMap::rangeCount() const {
    std::lock_guard lk(m_);
    return ranges_.size();
}

std::string PhysicalMap::describe(PhysicalAddress at) const {
    std::lock_guard lk(m_);
    auto it = ranges_.upper_bound(at);
    if (it == ranges_.begin()) return {};
    --it;
    // An address in the free page between two ranges finds the lower range but lies beyond its
    // length, so it gives an empty string.
    return at - it->first < it->second.length ? it->second.what : std::string();
}

PhysicalMap& physicalMemory() {
    static PhysicalMap m;
    return m;
}

}  // namespace platform::scsiport
