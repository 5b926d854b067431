// The data of one sense record's entry, laid out as the outside reader of these entries
// expects it (little-endian, fixed header values).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "diskservice/disk_service.h"

namespace diskservice {

namespace {

constexpr std::size_t kHeaderSize = 72;
// The time text fills the header's end: 48 + 24 = 72.
constexpr std::size_t kTimeTextOffset = 48;
constexpr std::size_t kTimeTextSize = 24;
// Follows the 256-byte sense area, which covers record bytes 20 to 275.
constexpr std::size_t kRecordLengthOffset = 276;
constexpr std::size_t kRecordSenseOffset = 20;
constexpr std::uint32_t kMostSense = 256;

// Low byte first: 0x0121 is stored as 21 01. The vector must already reach past the position, as
// nothing grows here; the same holds for put32.
void put16(std::vector<std::uint8_t>& d, std::size_t at, std::uint16_t v) {
    d[at] = static_cast<std::uint8_t>(v);
    d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void padTo(std::vector<std::uint8_t>& d, std::size_t multiple) {
    while (d.size() % multiple) d.push_back(0);
}

// Appends type, length and data, then zeros up to a multiple of 4. The length field leaves out the
// padding: 5 data bytes make 4 + 5 = 9, padded to 12, with 5 as the length. `data` must not point
// into `d`, since growing it may move its storage.
void addItem(std::vector<std::uint8_t>& d, std::uint16_t type, const std::uint8_t* data, std::uint16_t length) {
    const std::size_t at = d.size();
    d.resize(at + 4);
    put16(d, at, type);
    put16(d, at + 2, length);
    d.insert(d.end(), data, data + length);
    padTo(d, 4);
}

void addText(std::vector<std::uint8_t>& d, std::uint16_t type, const std::string& text) {
    // With its terminating zero.
    addItem(d, type, reinterpret_cast<const std::uint8_t*>(text.c_str()), static_cast<std::uint16_t>(text.size() + 1));
}

}  // namespace

// The zone is counted west of UTC, so its sign is turned round: 480 gives "-0800" and -330 gives
// "+0530". Milliseconds are cut to hundredths, 567 to 56. A four-digit year makes 22 characters,
// which fits the header's field.
std::string FormatEventTime(const std::tm& local, int milliseconds, int minutesWestOfUtc) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    char text[64];
    if (minutesWestOfUtc >= 0)
        std::snprintf(text, sizeof text, "%s,%2.2d-%2.2d%2.2d", stamp, milliseconds / 10, minutesWestOfUtc / 60,
                      minutesWestOfUtc % 60);
    else
        std::snprintf(text, sizeof text, "%s,%2.2d+%2.2d%2.2d", stamp, milliseconds / 10, -minutesWestOfUtc / 60,
                      -minutesWestOfUtc % 60);
    return text;
}

// Builds the entry from front to back. The words at 4 and 8 stay 0 until the items and the sense
// data are in place, because they hold offsets known only then.
std::vector<std::uint8_t> BuildSenseEventData(const SenseRecordBuffer& record, const std::string& osText,
                                              const std::string& computerName, std::uint32_t sequence,
                                              const std::string& timeText) {
    std::vector<std::uint8_t> d(kHeaderSize, 0);
    put32(d, 0, 0xFFFFFFFDu);
    put16(d, 12, 2);
    put16(d, 14, 1);
    put32(d, 16, 3);
    put16(d, 20, 4);
    put16(d, 22, 0);
    put32(d, 24, sequence);
    put32(d, 40, 5);
    put16(d, 44, 0x41);
    put16(d, 46, 0x18);
    // Copies at most 23 bytes, so the field keeps a terminating zero.
    std::memcpy(d.data() + kTimeTextOffset, timeText.data(), std::min(timeText.size(), kTimeTextSize - 1));

    // Texts that would not fit an item's 16-bit length are cut.
    addText(d, 0x81, osText.substr(0, 0xFFFE));
    addText(d, 0x121, computerName.substr(0, 0xFFFE));
    addItem(d, 0x421, record.data(), 16);
    // Four record bytes and an added zero, hence the item's length of 5.
    std::uint8_t revision[5] = {record[16], record[17], record[18], record[19], 0};
    addItem(d, 0x441, revision, 5);

    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t(record[kRecordLengthOffset + i]) << (8 * i);
    // The record comes from another process: never more than its sense area.
    length = std::min(length, kMostSense);
    // Where the sense data starts. With both texts empty, the items take 8 + 8 + 20 + 12 bytes
    // after the header, so this is 120.
    put32(d, 4, static_cast<std::uint32_t>(d.size()));
    d.insert(d.end(), record.begin() + kRecordSenseOffset, record.begin() + kRecordSenseOffset + length);
    // The end of the sense data before padding: 18 sense bytes after 120 give 138, and the entry
    // is then padded to 144.
    put32(d, 8, static_cast<std::uint32_t>(d.size()));
    padTo(d, 8);
    return d;
}

}  // namespace diskservice
