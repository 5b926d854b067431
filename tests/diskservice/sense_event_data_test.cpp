// The entry data of one sense record and its time text, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "diskservice/disk_service.h"

using namespace diskservice;

namespace {

// Reads four bytes at `at`, lowest first, so FD FF FF FF gives 0xFFFFFFFD. The top byte is widened
// to unsigned before its shift, because a value of 0x80 or more shifted by 24 would not fit an
// int. The caller keeps at + 3 inside the vector.
std::uint32_t word(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t(d[at + 3]) << 24;
}
std::uint16_t half(const std::vector<std::uint8_t>& d, std::size_t at) { return std::uint16_t(d[at] | d[at + 1] << 8); }

}  // namespace

TEST(SenseEventData, EighteenSenseBytesFiveCharacterNameThirtyCharacterSystemText) {
    SenseRecordBuffer record{};
    std::memcpy(record.data(), "HSG80           ", 16);
    std::memcpy(record.data() + 16, "V87F", 4);
    const std::uint8_t sense[18] = {0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x29, 0x01, 0, 0, 0, 0};
    std::memcpy(record.data() + 20, sense, 18);
    // The sense length is a 16-bit value, low byte first, right behind the 256-byte sense area: 20
    // + 256 = 276.
    record[276] = 18;
    const std::string os(30, 'w');
    const auto d = BuildSenseEventData(record, os, "hosta", 7, "20240501120000,05-0500");

    // 152 bytes before the sense data plus 18 sense bytes make 170, and the size is rounded up to
    // a multiple of 8.
    ASSERT_EQ(d.size(), 176u);
    EXPECT_EQ(word(d, 0), 0xFFFFFFFDu);
    EXPECT_EQ(word(d, 4), 152u);
    EXPECT_EQ(word(d, 8), 170u);
    EXPECT_EQ(half(d, 12), 2);
    EXPECT_EQ(half(d, 14), 1);
    EXPECT_EQ(word(d, 16), 3u);
    EXPECT_EQ(half(d, 20), 4);
    EXPECT_EQ(half(d, 22), 0);
    EXPECT_EQ(word(d, 24), 7u);
    for (std::size_t i = 28; i < 40; ++i) EXPECT_EQ(d[i], 0) << i;
    EXPECT_EQ(word(d, 40), 5u);
    EXPECT_EQ(half(d, 44), 0x41);
    EXPECT_EQ(half(d, 46), 0x18);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[48])), "20240501120000,05-0500");
    for (std::size_t i = 48 + 22; i < 72; ++i) EXPECT_EQ(d[i], 0) << i;

    // Each item is a 4-byte head, its bytes, then zeros up to the next multiple of 4: 72 + 4 + 31
    // + 1 = 108. The lengths of the texts count their closing zero, while the 16-byte product
    // field carries none.
    struct Item {
        std::size_t at;
        std::uint16_t type, length;
        std::size_t padding;
    } items[] = {{72, 0x81, 31, 1}, {108, 0x121, 6, 2}, {120, 0x421, 16, 0}, {140, 0x441, 5, 3}};
    for (const Item& i : items) {
        EXPECT_EQ(half(d, i.at), i.type) << i.at;
        EXPECT_EQ(half(d, i.at + 2), i.length) << i.at;
        for (std::size_t p = 0; p < i.padding; ++p) EXPECT_EQ(d[i.at + 4 + i.length + p], 0) << i.at;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[76])), os);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[112])), "hosta");
    EXPECT_EQ(std::memcmp(&d[124], "HSG80           ", 16), 0);
    EXPECT_EQ(std::memcmp(&d[144], "V87F\0", 5), 0);
    EXPECT_EQ(std::memcmp(&d[152], sense, 18), 0);
    for (std::size_t i = 170; i < 176; ++i) EXPECT_EQ(d[i], 0) << i;
}

TEST(SenseEventData, ALengthPastTheSenseAreaIsHeldToIt) {
    SenseRecordBuffer record{};
    record[276] = 0xFF;
    record[277] = 0xFF;  // 65535 from a broken peer
    // Empty texts leave the sense data as the one large part, so its end less its start shows the
    // clamp from 65535 to 256.
    const auto d = BuildSenseEventData(record, "", "", 0, "");
    EXPECT_EQ(word(d, 8) - word(d, 4), 256u);
    EXPECT_EQ(d.size() % 8, 0u);
}

TEST(SenseEventData, TimeTextEndsWithTheZoneWestOrEastOfUtc) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 1;
    t.tm_hour = 9;
    t.tm_min = 8;
    t.tm_sec = 7;
    // `west` is in minutes west of UTC, so 300 gives -0500 and -330 gives +0530. Milliseconds are
    // cut to hundredths, not rounded: 999 gives 99. Zero takes the minus sign.
    struct Case {
        int ms, west;
        const char* text;
    } cases[] = {
        {456, 300, "20240501090807,45-0500"},
        {0, -60, "20240501090807,00+0100"},
        {999, 0, "20240501090807,99-0000"},
        {30, -330, "20240501090807,03+0530"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatEventTime(t, c.ms, c.west), c.text) << c.west;
}
