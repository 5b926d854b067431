/*
 * Turns a port's buses and units into one flat little-endian byte buffer and back. The encoder
 * first adds up the size, so a caller can ask for it and then pass a buffer that fits, and then
 * writes bus records followed by unit records linked by offsets from the buffer's start. The
 * decoder follows those offsets again and stops early where they leave the buffer. Neither keeps
 * state between calls.
 */
#include "platform/kernel/srb.h"

#include <cstring>

namespace kernel {

namespace {

constexpr std::size_t kBusRecord = 6;   // units, initiator id, 32-bit offset
constexpr std::size_t kUnitHeader = 12;  // path, target, LUN, claimed, length, next

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

}  // namespace

bool encodePortInquiry(const std::vector<PortInquiryBus>& buses, std::uint8_t* out,
                       std::size_t capacity, std::size_t& needed) {
    needed = 4 + kBusRecord * buses.size();  // count padded to 4
    // A unit record is rounded up to a multiple of four: 5 inquiry bytes give (12 + 5 + 3) / 4 * 4
    // = 20. The writing loop must use the same formula, or needed and the offsets drift apart.
    for (const auto& b : buses)
        for (const auto& u : b.Units) needed += (kUnitHeader + u.Inquiry.size() + 3) / 4 * 4;
    if (needed > capacity || !out) return false;
    std::memset(out, 0, needed);
    out[0] = static_cast<std::uint8_t>(buses.size());
    std::size_t at = 4 + kBusRecord * buses.size();
    for (std::size_t i = 0; i < buses.size(); ++i) {
        std::uint8_t* rec = out + 4 + kBusRecord * i;
        rec[0] = static_cast<std::uint8_t>(buses[i].Units.size());
        rec[1] = buses[i].InitiatorBusId;
        // Offset 0 can mark a bus without units because unit records start after the count and the
        // bus records, at 10 or later.
        put32(rec + 2, buses[i].Units.empty() ? 0 : static_cast<std::uint32_t>(at));
        for (std::size_t k = 0; k < buses[i].Units.size(); ++k) {
            const auto& u = buses[i].Units[k];
            std::uint8_t* p = out + at;
            std::size_t len = (kUnitHeader + u.Inquiry.size() + 3) / 4 * 4;
            p[0] = u.PathId;
            p[1] = u.TargetId;
            p[2] = u.Lun;
            p[3] = u.Claimed ? 1 : 0;
            put32(p + 4, static_cast<std::uint32_t>(u.Inquiry.size()));
            const bool last = k + 1 == buses[i].Units.size();
            put32(p + 8, last ? 0 : static_cast<std::uint32_t>(at + len));
            if (!u.Inquiry.empty()) std::memcpy(p + kUnitHeader, u.Inquiry.data(), u.Inquiry.size());
            at += len;
        }
    }
    return true;
}

std::vector<PortInquiryBus> decodePortInquiry(const std::uint8_t* data, std::size_t size) {
    std::vector<PortInquiryBus> r;
    if (!data || size < 4) return r;
    const std::size_t count = data[0];
    if (4 + kBusRecord * count > size) return r;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* rec = data + 4 + kBusRecord * i;
        PortInquiryBus bus;
        bus.InitiatorBusId = rec[1];
        std::size_t at = get32(rec + 2);
        // The unit count bounds the walk even if the offsets form a loop; offset 0 or one too near
        // the end stops it sooner.
        for (std::size_t n = 0; n < rec[0] && at != 0 && at + kUnitHeader <= size; ++n) {
            const std::uint8_t* p = data + at;
            PortInquiryUnit u;
            u.PathId = p[0];
            u.TargetId = p[1];
            u.Lun = p[2];
            u.Claimed = p[3] != 0;
            std::size_t len = get32(p + 4);
            // A record whose inquiry bytes run past the end closes this bus; the units read before
            // it are kept.
            if (at + kUnitHeader + len > size) break;
            u.Inquiry.assign(p + kUnitHeader, p + kUnitHeader + len);
            bus.Units.push_back(std::move(u));
            at = get32(p + 8);
        }
        r.push_back(std::move(bus));
    }
    return r;
}

}  // namespace kernel
