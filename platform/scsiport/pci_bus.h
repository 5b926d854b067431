// The PCI bus of the machine as the port stand-in sees it: functions plugged into slots,
// each with its 256-byte configuration space and base address registers, which the bus
// assigns addresses to when a function is plugged in (as the firmware would). Register and
// port accesses reach a function by decoding its base address registers, as they read now.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace platform::scsiport {

// One base address register: where it sits in the configuration space, the size of its
// window, and whether it decodes I/O space.
struct PciBar {
    std::uint8_t configOffset = 0x10;
    std::uint32_t size = 0;
    bool io = false;
};

class PciFunction {
public:
    virtual ~PciFunction() = default;
    virtual std::vector<PciBar> bars() const = 0;
    virtual void readConfig(std::size_t offset, std::span<std::uint8_t> out) = 0;
    virtual void writeConfig(std::size_t offset, std::span<const std::uint8_t> in) = 0;
    // A 32-bit access at `offset` of the window of bars()[bar].
    virtual std::uint32_t read32(int bar, std::uint32_t offset) = 0;
    virtual void write32(int bar, std::uint32_t offset, std::uint32_t value) = 0;
    // The interrupt line (level): asserted while the function wants service.
    virtual bool interruptAsserted() = 0;

    // The bus's callback for the line; the function calls signalInterrupt() whenever its
    // line may have become asserted.
    void setInterruptSignal(std::function<void()> signal);

    std::uint16_t vendorId();
    std::uint16_t deviceId();
    std::uint32_t config32(std::size_t offset);

protected:
    void signalInterrupt();

private:
    std::mutex signalMutex_;
    std::function<void()> signal_;
};

struct PciLocation {
    int bus = 0;
    int slot = 0;
    friend bool operator==(const PciLocation&, const PciLocation&) = default;
};

struct PciSlot {
    PciLocation location;
    std::shared_ptr<PciFunction> function;
};

// Where a 32-bit access lands.
struct PciDecode {
    std::shared_ptr<PciFunction> function;
    int bar = -1;
    std::uint32_t offset = 0;
};

class PciBus {
public:
    // Plugs a function into the next free slot of bus 0 and assigns its windows.
    PciLocation plug(std::shared_ptr<PciFunction> function);
    void unplug(const PciLocation& at);
    // Plugged functions by bus and slot.
    std::vector<PciSlot> slots() const;
    std::shared_ptr<PciFunction> at(int bus, int slot) const;
    // The function and window decoding [address, address + 4) in memory or I/O space.
    PciDecode decode(std::uint32_t address, bool io) const;

private:
    mutable std::mutex m_;
    std::vector<PciSlot> slots_;
    std::uint32_t nextMemory_ = 0xE000'0000;
    std::uint32_t nextIo_ = 0x1000;
};

// The machine's bus.
PciBus& pciBus();

}  // namespace platform::scsiport
