/*
 * Builds status mode pages as byte vectors that begin at the page code. Callers give positions in
 * the MODE SENSE(10) data, and putPageByte() takes off the 16 bytes ahead of the page.
 * statusPageTemplate() sizes a zeroed page from pageEnd(), and the page builders then fill in
 * their bytes or text.
 */
#include "sim/scsi/status_pages.h"

namespace sim::scsi {

namespace {
// The last MODE SENSE(10) position the agent reads of each page, plus one.
std::size_t pageEnd(std::uint8_t code) {
    switch (code) {
        case 0x29: return 143;
        case 0x2A: return 18 + 16 * 15;
        case 0x2B: return 32;
        case 0x2C: return 117;
        case 0x3A: return 59;
        case 0x3B: return 140;
        case 0x3C: return 27;
        case 0x3D: return 131 + 36;
        default: return 0;
    }
}
}  // namespace

std::optional<std::vector<std::uint8_t>> statusPageTemplate(std::uint8_t code) {
    std::size_t end = pageEnd(code);
    if (end == 0) return std::nullopt;
    std::vector<std::uint8_t> p(end - 16, 0);
    p[0] = code;
    // The length leaves out the code byte and itself: page 0x2B has 32 - 16 = 16 bytes and reports
    // 14.
    p[1] = static_cast<std::uint8_t>(p.size() - 2);
    return p;
}

void putPageByte(std::vector<std::uint8_t>& page, std::size_t position, std::uint8_t value) {
    // Positions before or past the page are dropped; the first test also keeps the unsigned
    // subtraction from wrapping.
    if (position >= 16 && position - 16 < page.size()) page[position - 16] = value;
}

void putPageText(std::vector<std::uint8_t>& page, std::size_t position, std::size_t width,
                 std::string_view text) {
    for (std::size_t i = 0; i < width; ++i)
        putPageByte(page, position + i,
                    static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '));
}

std::vector<std::uint8_t> diskStatePage(const std::array<std::array<std::uint8_t, 16>, 6>& states) {
    auto p = *statusPageTemplate(0x2A);
    // Target 2 on port index 3 lands at 18 + 30 + 3 = 51; bytes 6 to 14 of each row stay zero.
    for (std::size_t port = 0; port < 6; ++port)
        for (std::size_t target = 0; target < 16; ++target)
            putPageByte(p, 18 + target * 15 + port, states[port][target]);
    return p;
}

std::vector<std::uint8_t> controllerSerialPage(std::string_view thisSerial,
                                               std::string_view otherSerial) {
    auto p = *statusPageTemplate(0x2C);
    putPageText(p, 18, 10, thisSerial);
    putPageText(p, 46, 10, otherSerial);
    return p;
}

std::vector<std::uint8_t> classicCabinetPage(bool otherDown) {
    auto p = *statusPageTemplate(0x3D);
    putPageByte(p, 18, static_cast<std::uint8_t>(0x01 | (otherDown ? 0x02 : 0x00)));
    return p;
}

std::vector<std::uint8_t> accessStatePage(std::uint8_t state) {
    auto p = *statusPageTemplate(0x2B);
    putPageByte(p, 18, state);
    return p;
}

}  // namespace sim::scsi
