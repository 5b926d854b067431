/*
 * Checks the parsers that turn text into numbers. They differ in what they tolerate: one wants the
 * whole text to be a number apart from outer white space, one reads a number at the start and
 * ignores the rest, one tests a range, and one reads decimals. Text that does not fit gives an
 * empty result instead of a clipped or partial value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/base/number_text.h"

using namespace platform;

TEST(NumberText, AWholeNumberOrNothing) {
    // Base 0 goes by the prefix: "0x1F" is 31 and "017" is octal, 1 * 8 + 7 = 15. Base 16 takes
    // digits with or without "0x", but the prefix alone is no number.
    struct Case { const char* text; int base; std::optional<int> value; } cases[] = {
        {"42", 10, 42},         {" 42\r\n", 10, 42},      {"+7", 10, 7},           {"-2147483648", 10, INT32_MIN},
        {"2147483648", 10, {}}, {"12abc", 10, {}},        {"1 2", 10, {}},         {"", 10, {}},
        {"-", 10, {}},          {"--1", 10, {}},          {"0x1F", 0, 31},         {"017", 0, 15},
        {"0", 0, 0},            {"ff", 16, 255},          {"0xff", 16, 255},       {"0x", 16, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNumber<int>(c.text, c.base), c.value) << c.text;
    // An unsigned type takes no sign but a plus.
    EXPECT_EQ(parseNumber<std::uint16_t>("-1"), std::nullopt);
    // 65535 is the largest 16-bit value; one more must be refused, not wrapped to 0.
    EXPECT_EQ(parseNumber<std::uint16_t>("65535"), 65535);
    EXPECT_EQ(parseNumber<std::uint16_t>("65536"), std::nullopt);
}

TEST(NumberText, ALeadingNumberLeavesTheRestToTheCaller) {
    struct Case { const char* text; std::optional<long> value; } cases[] = {
        {"64 MB", 64}, {"  -3x", -3}, {"+5", 5}, {"x5", {}}, {"", {}}, {"99999999999999999999", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseLeadingNumber<long>(c.text), c.value) << c.text;
}

TEST(NumberText, NumberWithinTakesBothBoundsAndRefusesWhatIsNoNumber) {
    struct Case { const char* text; bool within; } cases[] = {
        {"1", true}, {"1024", true}, {" 512 ", true}, {"0", false}, {"1025", false},
        {"32k", false}, {"", false}, {"1.5", false},
    };
    // Both ends belong to the range. "32k" fails although 32 lies within it, because the whole
    // text must be a number.
    for (const Case& c : cases) EXPECT_EQ(numberWithin(c.text, 1, 1024), c.within) << c.text;
}

TEST(NumberText, ADecimalWithAnOptionalFraction) {
    struct Case { const char* text; std::optional<double> value; } cases[] = {
        {"12", 12.0},  {"0.5", 0.5},   {".5", 0.5},  {" 36409.75 ", 36409.75}, {"+1", 1.0},
        {"1a2", {}},   {"1.2.3", {}},  {"", {}},     {".", {}},               {"-1", {}},
        {"1e3", {}},   {"inf", {}},    {"nan", {}},  {"0x10", {}},
    };
    // strtod would take "1e3", "inf", "nan" and "0x10"; this parser refuses them, and a minus too.
    // The expected values are exact in binary, so comparing with equality is sound.
    for (const Case& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
}
