/*
 * Gives plugged-in functions a slot and bus addresses, and finds the function that an address
 * belongs to. plug writes the assigned bases into the function's own configuration space and
 * decode reads them back from there for each access, so the bus keeps no second copy that could go
 * stale. The bus mutex guards the slot list and the two address cursors; decode works on a copy of
 * the list, so functions are asked for their registers without that mutex held.
 */
#include "platform/scsiport/pci_bus.h"

#include <algorithm>

namespace platform::scsiport {

void PciFunction::setInterruptSignal(std::function<void()> signal) {
    std::lock_guard lk(signalMutex_);
    signal_ = std::move(signal);
}

void PciFunction::signalInterrupt() {
    std::function<void()> s;
    {
        std::lock_guard lk(signalMutex_);
        // The callback is copied under the mutex and run after its release, so it may take locks
        // of its own or set a new signal.
        s = signal_;
    }
    if (s) s();
}

std::uint32_t PciFunction::config32(std::size_t offset) {
    std::uint8_t b[4] = {};
    readConfig(offset, b);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t PciFunction::vendorId() { return static_cast<std::uint16_t>(config32(0)); }
std::uint16_t PciFunction::deviceId() { return static_cast<std::uint16_t>(config32(0) >> 16); }

namespace {
std::uint32_t alignUp(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }
}  // namespace

PciLocation PciBus::plug(std::shared_ptr<PciFunction> function) {
    std::lock_guard lk(m_);
    PciLocation loc{0, 0};
    while (std::any_of(slots_.begin(), slots_.end(),
                       [&](const PciSlot& s) { return s.location == loc; }))
        ++loc.slot;
    for (const PciBar& b : function->bars()) {
        if (b.size == 0) continue;
        const std::uint32_t size = std::max<std::uint32_t>(b.size, b.io ? 4 : 16);
        std::uint32_t& next = b.io ? nextIo_ : nextMemory_;
        // A memory window takes at least a whole page: with the cursor at 0xE0000000, a 256-byte
        // window gets that base and moves the cursor to 0xE0001000. Unplugging does not give
        // addresses back.
        const std::uint32_t base = alignUp(next, std::max<std::uint32_t>(size, b.io ? 4 : 4096));
        next = base + std::max<std::uint32_t>(size, b.io ? 4 : 4096);
        const std::uint32_t v = base | (b.io ? 1u : 0u);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                       static_cast<std::uint8_t>(v >> 16),
                                       static_cast<std::uint8_t>(v >> 24)};
        function->writeConfig(b.configOffset, bytes);
    }
    slots_.push_back({loc, std::move(function)});
    std::sort(slots_.begin(), slots_.end(), [](const PciSlot& a, const PciSlot& b) {
        return a.location.bus != b.location.bus ? a.location.bus < b.location.bus
                                                : a.location.slot < b.location.slot;
    });
    return loc;
}

void PciBus::unplug(const PciLocation& at) {
    std::lock_guard lk(m_);
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                [&](const PciSlot& s) { return s.location == at; }),
                 slots_.end());
}

std::vector<PciSlot> PciBus::slots() const {
    std::lock_guard lk(m_);
    return slots_;
}

std::shared_ptr<PciFunction> PciBus::at(int bus, int slot) const {
    std::lock_guard lk(m_);
    for (const auto& s : slots_)
        if (s.location == PciLocation{bus, slot}) return s.function;
    return nullptr;
}

PciDecode PciBus::decode(std::uint32_t address, bool io) const {
    for (const auto& s : slots()) {
        const auto bars = s.function->bars();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const PciBar& b = bars[i];
            if (b.io != io || b.size == 0) continue;
            const std::uint32_t base = s.function->config32(b.configOffset) & (io ? ~0x3u : ~0xFu);
            // A base that reads 0 has no address assigned, so it decodes nothing.
            if (base == 0) continue;
            // Working with the distance from the base avoids a wrap near 4 GB, and all four bytes
            // must fit: in a 256-byte window the last offset accepted is 252.
            if (address >= base && address - base <= b.size - 4)
                return {s.function, static_cast<int>(i), address - base};
        }
    }
    return {};
}

PciBus& pciBus() {
    static PciBus b;
    return b;
}

}  // namespace platform::scsiport
