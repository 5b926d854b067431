/*
 * Checks that escaping control characters gives the expected text and that unescaping this text
 * restores the input.
 */
#include <gtest/gtest.h>

#include "platform/base/text_escape.h"

using namespace platform;

TEST(TextEscape, ControlCharactersBecomeEscapesAndComeBack) {
    struct Case { std::string in; std::string out; } cases[] = {
        {"plain text", "plain text"},
        {"a\tb\r\nc", "a\\tb\\r\\nc"},
        {"C:\\dir\\x", "C:\\\\dir\\\\x"},
        {std::string("z\0\x1f\x7f\xe9", 5), "z\\x00\\x1F\\x7F\xe9"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(escapeControlChars(c.in), c.out);
        EXPECT_EQ(unescapeControlChars(c.out).value_or("?"), c.in);
    }
    // A lone backslash, an unknown letter, a missing digit and a non-hex digit yield no value.
    for (const char* bad : {"\\", "a\\q", "\\x4", "\\xG0"}) EXPECT_FALSE(unescapeControlChars(bad)) << bad;
}
