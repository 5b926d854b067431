/*
 * Checks the text helpers that treat only ASCII bytes as letters or space: case mapping, the space
 * test, trimming and comparison without regard to case. Most checks run over tables in which a row
 * holds an input and its expected results, and a failure prints that input.
 */
#include <gtest/gtest.h>

#include "platform/base/ascii_text.h"

using namespace platform;

TEST(AsciiText, CaseAndSpaceOnlyForAsciiBytes) {
    // In Latin-1, 0xe9 and 0xc9 are the small and capital form of one letter, so a mapping that
    // follows a locale could change them. Here they must stay.
    EXPECT_EQ(asciiUppered("abc-XYZ_09\xe9"), "ABC-XYZ_09\xe9");
    EXPECT_EQ(asciiLowered("ABC-xyz_09\xc9"), "abc-xyz_09\xc9");
    for (char c : std::string(" \t\n\v\f\r")) EXPECT_TRUE(isAsciiSpace(c)) << int(c);
    // Latin-1 has 0x85 and 0xa0 as next line and no-break space; neither counts as space here.
    for (char c : std::string("a0\x85\xa0_")) EXPECT_FALSE(isAsciiSpace(c)) << int(c);
}

TEST(AsciiText, TrimKeepsTheInnerText) {
    // Blank trims take blanks only: tabs and line ends are text to them.
    struct Case { const char* in; const char* both; const char* left; const char* right; const char* blanks; const char* blanksRight; } cases[] = {
        {"", "", "", "", "", ""},
        {" \t\r\n", "", "", "", "\t\r\n", " \t\r\n"},
        {"  a b \r\n", "a b", "a b \r\n", "  a b", "a b \r\n", "  a b \r\n"},
        {"  a b  ", "a b", "a b  ", "  a b", "a b", "  a b"},
        {"\ta\t ", "a", "a\t ", "\ta", "\ta\t", "\ta\t"},
        {"x", "x", "x", "x", "x", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim(c.in), c.both) << c.in;
        EXPECT_EQ(trimLeft(c.in), c.left) << c.in;
        EXPECT_EQ(trimRight(c.in), c.right) << c.in;
        // From " \t\r\n" the left side loses one blank and stops at the tab, while the right side
        // loses nothing because a line feed comes last.
        EXPECT_EQ(trimBlanks(c.in), c.blanks) << c.in;
        EXPECT_EQ(trimBlanksRight(c.in), c.blanksRight) << c.in;
    }
}

TEST(AsciiText, CaseBlindComparison) {
    // "_" (0x5f) sorts before "a" (0x61) but after "A" (0x41), so this row holds only if letters
    // are compared in lower case.
    struct Case { const char* a; const char* b; int order; } cases[] = {
        {"Multibus", "MULTIBUS", 0}, {"", "", 0},     {"abc", "abd", -1}, {"ABD", "abc", 1},
        {"ab", "abc", -1},           {"b", "ABC", 1}, {"_", "a", -1},     {"\xe9", "\xc9", 1},
    };
    for (const Case& c : cases) {
        const int got = icompare(c.a, c.b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(iequals(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(istartsWith("PhysicalDrive3", "physicaldrive"));
    EXPECT_FALSE(istartsWith("Phys", "physicaldrive"));
    EXPECT_TRUE(icontains("set THIS mirrored_cache", "this M"));
    EXPECT_TRUE(icontains("abc", ""));
    EXPECT_FALSE(icontains("ab", "abc"));
}
