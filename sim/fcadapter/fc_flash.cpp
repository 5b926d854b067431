/*
 * Answers mailbox commands against an in-memory model of flash, two image lists and numbered
 * configuration regions. execute() picks the command from its code, takes its arguments from the
 * request words, writes results into the mailbox and returns a status. Program files arrive in
 * steps: programFile() reserves a gap, collects bytes from SLIM in pending_ and hands the finished
 * image to place(), which fills memory_ and appends to flash_. readWord() works out list nodes
 * from the current vectors when asked, so the lists stay in step with the images without stored
 * links.
 */
#include "sim/fcadapter/fc_flash.h"

#include <algorithm>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/adapter/adapter_settings.h"

namespace fcsim {

using fcadapter::getWord;
using fcadapter::putWord;

namespace {

constexpr std::uint32_t kFlashNodes = 0x800;  // 6-word list entries
constexpr std::uint32_t kRamNodes = 0xC00;    // 9-word list entries
// With the default program area, flash ends at 0x80000 + 0x80000 = 0x100000, which is exactly
// where the RAM images start.
constexpr std::uint32_t kRamBase = 0x00100000;
constexpr std::uint32_t kTypeWordAddress = 0x0080001C;
// Answer data and region data begin at byte 20, after five mailbox words. Word 4, at byte 16,
// holds the byte count of a region read, so data must not start earlier.
constexpr std::size_t kAnswerAt = 20;
constexpr std::uint16_t kRefused = 0x0002;

// The value sits above the low 12 bits: device 0xF700 gives 0x0020 << 12 = 0x20000. An unlisted
// device id gives 0, and options_.typeWord takes precedence over this table.
std::uint32_t defaultTypeWord(std::uint16_t deviceId) {
    switch (deviceId) {
        case 0xF700: return 0x0020u << 12;
        case 0xF800: return 0x0025u << 12;
        case 0xF900: return 0x0028u << 12;
        case 0x1AE5: return 0x1ACCu << 12;
        default: return 0;
    }
}

}  // namespace

// options_ is declared first in the class, so it is already filled when typeWord_ and memory_ are
// built from it. Unwritten flash holds 0x5A, which keeps it apart from erased flash at 0xFF.
FcFlash::FcFlash(FcFlashOptions options, std::uint16_t deviceId)
    : options_(std::move(options)),
      typeWord_(options_.typeWord.value_or(defaultTypeWord(deviceId))),
      memory_(kProgramBase + options_.programArea, 0x5A) {
    std::uint32_t at = kProgramBase;
    for (auto image : options_.flashImages) {
        // Start addresses are rounded up to whole words: an image of 10 bytes takes 12, so the
        // next one starts 12 bytes on. The image's own length stays 10.
        const std::uint32_t size = static_cast<std::uint32_t>((image.bytes.size() + 3) & ~std::size_t{3});
        place(std::move(image), at);
        at += size;
    }
    std::uint32_t ramAt = kRamBase;
    for (auto image : options_.ramImages) {
        image.start = ramAt;
        ramAt += static_cast<std::uint32_t>((image.bytes.size() + 3) & ~std::size_t{3});
        ram_.push_back(std::move(image));
    }
    // These regions exist from the start, zeroed. A number that appears just in options_.regions
    // gets an entry of size 0, so nothing is copied into it and reads of it return no bytes.
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 15u, 16u}) regions_[n].assign(regionSize(n), 0);
    for (const auto& [n, bytes] : options_.regions) {
        auto& r = regions_[n];
        std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
    }
}

std::size_t FcFlash::regionSize(std::uint32_t n) {
    if (n <= 4) return 60;
    if (n <= 7) return 68;
    if (n == 15) return 12;
    if (n == 16) return 8;
    return 0;
}

// Appends to the list, so list order is the order of placement and not of addresses. The image
// must fit in memory_ from start on.
void FcFlash::place(FcImage image, std::uint32_t start) {
    image.start = start;
    std::copy(image.bytes.begin(), image.bytes.end(), memory_.begin() + start);
    flash_.push_back(std::move(image));
}

std::vector<std::uint8_t> FcFlash::region(std::uint32_t n) const {
    auto it = regions_.find(n);
    return it == regions_.end() ? std::vector<std::uint8_t>{} : it->second;
}

void FcFlash::resetEnded(std::span<std::uint8_t> slim) const {
    // The firmware starts with the mailbox the host's and its error word in place.
    slim[0] &= static_cast<std::uint8_t>(~(fcadapter::kOwnerAdapter | fcadapter::kOwnerHost));
    // The error word takes bytes 164 to 167, so slim must cover at least 168 bytes.
    putWord(slim.data(), 164, options_.errorWord);
}

std::uint32_t FcFlash::readWord(std::uint32_t address) const {
    // Gives the forward link of entry i. The last entry points back to the list head, which makes
    // the list circular; an empty list's head points to itself.
    const auto node = [](const std::vector<FcImage>& list, std::size_t i, std::uint32_t base, std::uint32_t size,
                         std::uint32_t head) { return i + 1 < list.size() ? base + size * static_cast<std::uint32_t>(i + 1) : head; };
    if (address == kFlashHead) return flash_.empty() ? kFlashHead : kFlashNodes;
    if (address == kRamHead) return ram_.empty() ? kRamHead : kRamNodes;
    if (address == kTypeWordAddress) return typeWord_;
    if (address >= kFlashNodes && address < kFlashNodes + 24 * flash_.size()) {
        const std::size_t i = (address - kFlashNodes) / 24;
        const auto& e = flash_[i];
        // A flash node is next, previous, start, length and two program id words. With two images,
        // address 0x81C is 28 bytes in: entry 1, word 1, so it reads the previous link, 0x800.
        switch ((address - kFlashNodes) % 24 / 4) {
            case 0: return node(flash_, i, kFlashNodes, 24, kFlashHead);
            case 1: return i == 0 ? kFlashHead : kFlashNodes + 24 * static_cast<std::uint32_t>(i - 1);
            case 2: return e.start;
            case 3: return static_cast<std::uint32_t>(e.bytes.size());
            case 4: return e.progId[0];
            default: return e.progId[1];
        }
    }
    if (address >= kRamNodes && address < kRamNodes + 36 * ram_.size()) {
        const std::size_t i = (address - kRamNodes) / 36;
        const auto& e = ram_[i];
        // RAM nodes have nine words. The program id is in words 7 and 8, and words 4 to 6 read as
        // 0.
        switch ((address - kRamNodes) % 36 / 4) {
            case 0: return node(ram_, i, kRamNodes, 36, kRamHead);
            case 1: return i == 0 ? kRamHead : kRamNodes + 36 * static_cast<std::uint32_t>(i - 1);
            case 2: return e.start;
            case 3: return static_cast<std::uint32_t>(e.bytes.size());
            case 7: return e.progId[0];
            case 8: return e.progId[1];
            default: return 0;
        }
    }
    if (address >= 0x1000 && address + 4 <= memory_.size()) return getWord(memory_.data(), address);
    for (const auto& e : ram_)
        if (address >= e.start && address + 4 <= e.start + e.bytes.size()) return getWord(e.bytes.data(), address - e.start);
    // Addresses that nothing above claims read as all ones.
    return 0xFFFFFFFF;
}

std::optional<std::uint16_t> FcFlash::execute(std::uint8_t command, const std::uint8_t* request, std::uint8_t* mb,
                                              std::size_t mbBytes, std::span<const std::uint8_t> slim) {
    const auto w = [&](std::size_t i) { return getWord(request, 4 * i); };
    switch (command) {
        case 0x01: return absolute(request, slim);
        case 0x0E:
            // Adding the index makes the counters tell apart even when zero: a cleared set answers
            // 0, 1, 2 up to 11. The request must not share memory with mb, since its word 1 is
            // read after counter 0 went to byte 4.
            for (std::size_t i = 0; i < counters_.size(); ++i) putWord(mb, 4 + 4 * i, counters_[i] + static_cast<std::uint32_t>(i));
            if (w(1) & 1) counters_.fill(0);
            return 0;
        case 0x17: {
            if (w(1) == 1) {
                // Word 4 counts words here, and the count is cut to what fits in the mailbox after
                // byte 20. mbBytes must be at least 20 or the subtraction wraps.
                const std::uint32_t count = std::min<std::uint32_t>(w(4), static_cast<std::uint32_t>((mbBytes - kAnswerAt) / 4));
                for (std::uint32_t i = 0; i < count; ++i) putWord(mb, kAnswerAt + 4 * i, readWord(w(3) + 4 * i));
                return 0;
            }
            if (w(1) != 2 || options_.regionsUnreadable) return kRefused;
            auto it = regions_.find(w(2) & 0xFFFF);
            const std::uint32_t offset = w(2) >> 16;
            if (it == regions_.end() || offset > it->second.size()) return kRefused;
            // The length is in bytes, cut by the request, the rest of the region and the mailbox.
            // Eight words from offset 56 of a 60-byte region give min(32, 4, room) = 4. An offset
            // equal to the size is accepted and gives 0.
            std::size_t l = std::min<std::size_t>({4 * std::size_t{w(4)}, it->second.size() - offset, mbBytes - kAnswerAt});
            std::copy_n(it->second.begin() + offset, l, mb + kAnswerAt);
            putWord(mb, 16, options_.regionCount.value_or(static_cast<std::uint32_t>(l)));
            return 0;
        }
        case 0x1B: {
            if (w(1) != 2) return kRefused;
            auto it = regions_.find(w(2) & 0xFFFF);
            if (it == regions_.end()) return kRefused;
            // The upper half of word 2 is a byte count here, where a region read takes it as an
            // offset. Writes start at the beginning of the region, and bytes past the count keep
            // their values.
            const std::size_t l = std::min<std::size_t>({w(2) >> 16, it->second.size(), mbBytes - kAnswerAt});
            std::copy_n(request + kAnswerAt, l, it->second.begin());
            return 0;
        }
        case 0x1C: return programFile(request, slim);
        case 0x1D: {
            auto it = std::find_if(flash_.begin(), flash_.end(),
                                   [&](const FcImage& e) { return e.progId[0] == w(2) && e.progId[1] == w(3); });
            if (w(1) != 1 || it == flash_.end()) return kRefused;
            std::fill_n(memory_.begin() + it->start, it->bytes.size(), std::uint8_t{0xFF});
            // Nodes are computed from the vector index, so the entries behind this one move up and
            // the list closes by itself.
            flash_.erase(it);
            return 0;
        }
        case 0x98: {
            if (w(1) != fcadapter::ieeeAddressGuard()) return kRefused;
            // The address lands in region 16, so a later region read returns it.
            putWord(regions_[16].data(), 0, w(2));
            putWord(regions_[16].data(), 4, w(3));
            return 0;
        }
        default: return std::nullopt;
    }
}

std::uint16_t FcFlash::programFile(const std::uint8_t* request, std::span<const std::uint8_t> slim) {
    const auto w = [&](std::size_t i) { return getWord(request, 4 * i); };
    if (w(1) == 0x1A) {
        // The first gap of the program area the file fits in.
        const std::uint32_t length = (w(3) + 3) & ~3u;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> used;
        for (const auto& e : flash_) used.push_back({e.start, e.start + static_cast<std::uint32_t>((e.bytes.size() + 3) & ~std::size_t{3})});
        std::sort(used.begin(), used.end());
        std::uint32_t at = kProgramBase;
        // With files at 0x80000-0x80100 and from 0x80200 on, a length of 0x80 stops at 0x80100, as
        // 0x80200 >= 0x80180. The walk needs the ranges sorted by address, because flash_ is in
        // order of placement.
        for (const auto& [from, to] : used) {
            if (from >= at + length) break;
            at = std::max(at, to);
        }
        if (at + length > memory_.size()) return kStatusFull;
        // The file stays out of flash_ until its last piece arrives. Bytes that are not sent
        // remain 0xFF, and a new reservation replaces an unfinished one.
        pending_ = FcImage{{w(4), w(5)}, std::vector<std::uint8_t>(w(3), 0xFF), at};
        received_ = 0;
        return 0;
    }
    if ((w(1) != 0x0A && w(1) != 0x0B) || !pending_) return kRefused;
    const std::uint32_t count = w(3), from = w(4);
    // The sums are made in 64 bits, so a count near 2^32 cannot wrap past the checks. A refused
    // piece leaves pending_ and received_ as they were, and the load can go on.
    if (from + std::uint64_t{count} > slim.size() || received_ + std::uint64_t{count} > pending_->bytes.size()) return kRefused;
    std::copy_n(slim.begin() + from, count, pending_->bytes.begin() + received_);
    received_ += count;
    if (w(1) == 0x0B) {
        FcImage image = std::move(*pending_);
        pending_.reset();
        const std::uint32_t start = image.start;
        place(std::move(image), start);
    }
    return 0;
}

std::uint16_t FcFlash::absolute(const std::uint8_t* request, std::span<const std::uint8_t> slim) {
    const auto w = [&](std::size_t i) { return getWord(request, 4 * i); };
    const std::uint32_t at = w(2), count = w(3);
    if (w(1) == 0x1A) {
        if (at + std::uint64_t{count} > kProgramBase) return kRefused;
        std::fill_n(memory_.begin() + at, count, std::uint8_t{0xFF});
        // Records the start address of the erase, one entry per accepted command whatever its
        // length.
        erased_.push_back(at);
        return 0;
    }
    if (w(1) != 0x0A && w(1) != 0x0B) return kRefused;
    // Absolute writes must end at or below kProgramBase, which keeps them out of the program
    // files. 0x0A and 0x0B do the same here, since no load is in progress that needs ending.
    if (at + std::uint64_t{count} > kProgramBase || w(4) + std::uint64_t{count} > slim.size()) return kRefused;
    std::copy_n(slim.begin() + w(4), count, memory_.begin() + at);
    return 0;
}

}  // namespace fcsim
