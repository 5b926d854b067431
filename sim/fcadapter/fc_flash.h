// The emulated adapter's flash and configuration memory as the adapter utility reaches them
// by mailbox: the flash and RAM load lists (heads at adapter addresses 1948 and 1940), the
// program files the firmware places itself, absolute writes and sector erases, the
// configuration regions (4 the wake-up parameters, 16 the IEEE address), the status
// counters, the adapter type word at 0x0080001C and the error word left in SLIM at 164.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fcsim {

// One image in flash or RAM: its program id and bytes as words in the adapter's order.
struct FcImage {
    std::array<std::uint32_t, 2> progId{};
    std::vector<std::uint8_t> bytes;
    std::uint32_t start = 0;  // set when placed
};

struct FcFlashOptions {
    std::uint32_t programArea = 0x80000;  // bytes of flash for program files
    std::vector<FcImage> flashImages;      // in flash at start, in list order
    std::vector<FcImage> ramImages;
    std::optional<std::uint32_t> typeWord;  // the word at 0x0080001C (default: by device id)
    std::uint32_t errorWord = 0;            // left at SLIM 164 when a reset ends
    std::optional<std::uint32_t> regionCount;  // a region read answers this byte count
    bool regionsUnreadable = false;            // region reads are refused
    std::map<std::uint32_t, std::vector<std::uint8_t>> regions;  // initial region contents
};

class FcFlash {
public:
    static constexpr std::uint32_t kFlashHead = 1948;
    static constexpr std::uint32_t kRamHead = 1940;
    static constexpr std::uint32_t kProgramBase = 0x80000;  // program files lie above the absolute area
    static constexpr std::uint16_t kStatusFull = 241;

    FcFlash(FcFlashOptions options, std::uint16_t deviceId);

    // Runs a command of the flash family; nullopt for a command it does not know.
    [[nodiscard]] std::optional<std::uint16_t> execute(std::uint8_t command, const std::uint8_t* request, std::uint8_t* mb,
                                                       std::size_t mbBytes, std::span<const std::uint8_t> slim);
    // The SLIM mailbox and error word as the firmware leaves them when a reset ends.
    void resetEnded(std::span<std::uint8_t> slim) const;

    std::uint32_t readWord(std::uint32_t address) const;
    const std::vector<FcImage>& flashImages() const { return flash_; }
    std::vector<std::uint8_t> region(std::uint32_t n) const;
    // Sector addresses erased by absolute erases, in order.
    const std::vector<std::uint32_t>& erasedSectors() const { return erased_; }

private:
    std::uint16_t programFile(const std::uint8_t* request, std::span<const std::uint8_t> slim);
    std::uint16_t absolute(const std::uint8_t* request, std::span<const std::uint8_t> slim);
    void place(FcImage image, std::uint32_t start);
    [[nodiscard]] static std::size_t regionSize(std::uint32_t n);

    FcFlashOptions options_;
    std::uint32_t typeWord_;
    std::vector<std::uint8_t> memory_;  // flash: absolute area, then the program area
    std::vector<FcImage> flash_;
    std::vector<FcImage> ram_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> regions_;
    std::optional<FcImage> pending_;  // a program file being loaded
    std::uint32_t received_ = 0;
    std::vector<std::uint32_t> erased_;
    std::array<std::uint32_t, 12> counters_{};
};

}  // namespace fcsim
