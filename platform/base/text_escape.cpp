/*
 * Converts text to and from a form that fits on one line, and cuts such a line at its tabs. A
 * writer escapes each field before joining them with tabs; a reader splits first and unescapes
 * each field afterwards. In the other order, a tab inside a field would be taken for a separator.
 */
#include "platform/base/text_escape.h"

namespace platform {

std::string escapeControlChars(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    r.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, a byte such as 0xC3 would be negative, pass the test for below
        // 0x20 and be escaped.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': r += "\\\\"; break;
            case '\t': r += "\\t"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    r += "\\x";
                    // High digit first, always two: 0x1B gives 1 and B, written "\x1B".
                    r += hex[c >> 4];
                    r += hex[c & 15];
                } else {
                    r += ch;
                }
        }
    }
    return r;
}

std::optional<std::string> unescapeControlChars(std::string_view text) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            r += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the whole text is refused.
        if (++i >= text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': r += '\\'; break;
            case 't': r += '\t'; break;
            case 'n': r += '\n'; break;
            case 'r': r += '\r'; break;
            case 'x': {
                // i stands on the 'x' and both digits must follow: in "\x4" i is 1 and the size 3,
                // so 1 + 2 >= 3 refuses it.
                if (i + 2 >= text.size()) return std::nullopt;
                int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                r += static_cast<char>(hi * 16 + lo);
                // Skips the two digits only; the loop's own ++i then moves to the next character.
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return r;
}

// The fields are views into `line`, so its text must outlive them. An empty line gives one empty
// field, and "a\t" gives "a" and an empty one.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> r;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            r.push_back(line.substr(start));
            return r;
        }
        r.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

}  // namespace platform
