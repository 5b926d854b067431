// The bus addresses of host memory that a device may reach by DMA. A driver's memory gets a
// bus address only while it is registered here (the uncached block for the adapter's life,
// a request's data, sense buffer and extension while the request is out), and an emulated
// device reads and writes host memory only through this map: a transfer that does not lie
// wholly inside one registered range moves nothing and is counted as refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform::scsiport {

using PhysicalAddress = std::uint64_t;

class PhysicalMap {
public:
    // Gives the memory a bus address below 4 GB (4 KB aligned, never shared with another
    // range); nullopt when the length is 0 or no room is left.
    [[nodiscard]] std::optional<PhysicalAddress> add(void* host, std::size_t length, std::string what);
    // Takes the range holding `host` (its start) out of the map.
    void removeHost(const void* host);
    // Takes the range that `add` gave this bus address out of the map.
    void remove(PhysicalAddress at);

    // The bus address of a host address inside a registered range, and the bytes from there
    // to the end of the range.
    [[nodiscard]] std::optional<PhysicalAddress> physicalOf(const void* host, std::size_t* left = nullptr) const;

    // DMA by a device (`master`, null: any). false (and nothing moved) unless [at, at + size)
    // lies in one range, and, while the device is limited, in one of its allowed windows.
    [[nodiscard]] bool read(PhysicalAddress at, std::span<std::uint8_t> out, const void* master = nullptr) const;
    [[nodiscard]] bool write(PhysicalAddress at, std::span<const std::uint8_t> in, const void* master = nullptr);
    std::optional<std::uint32_t> read32(PhysicalAddress at, const void* master = nullptr) const;  // little-endian
    bool write32(PhysicalAddress at, std::uint32_t value, const void* master = nullptr);

    // Lets the device reach only these windows of the map (empty: everything again).
    using Window = std::pair<PhysicalAddress, std::size_t>;
    void limit(const void* master, std::vector<Window> windows);

    std::size_t refusedTransfers() const;
    std::size_t rangeCount() const;
    // What the range at a bus address was registered as ("" when none).
    std::string describe(PhysicalAddress at) const;

private:
    struct Range {
        std::uint8_t* host;
        std::size_t length;
        std::string what;
    };
    std::uint8_t* locate(PhysicalAddress at, std::size_t size, const void* master) const;

    mutable std::mutex m_;
    std::map<PhysicalAddress, Range> ranges_;  // by bus address
    mutable std::size_t refused_ = 0;
    std::map<const void*, std::vector<Window>> limits_;
};

// The machine's map, which the port stand-in and the emulated adapters share.
PhysicalMap& physicalMemory();

}  // namespace platform::scsiport
