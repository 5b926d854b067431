// The small text helpers every module shares: ASCII letter case, white space as the C library
// sees it in the "C" locale, trimming and case-blind comparison. Bytes of 0x80 and above are
// never letters or space here, whatever the locale, so a reply or a name from a peer compares
// the same on every machine. Inline, because reply parsers call them per character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

constexpr bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string asciiLowered(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = asciiLower(c);
    return r;
}
inline std::string asciiUppered(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = asciiUpper(c);
    return r;
}

// The text without leading / trailing / both white space; a view into the same characters.
constexpr std::string_view trimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && isAsciiSpace(s[b])) ++b;
    return s.substr(b);
}
constexpr std::string_view trimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && isAsciiSpace(s[e - 1])) --e;
    return s.substr(0, e);
}
constexpr std::string_view trim(std::string_view s) { return trimLeft(trimRight(s)); }
// The same for blanks (' ') alone: tabs and line ends stay.
constexpr std::string_view trimBlanksRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return s.substr(0, e);
}
constexpr std::string_view trimBlanks(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return trimBlanksRight(s.substr(b));
}

// Case-blind compare like the C library's: <0, 0, >0 (letters compared as lower case).
constexpr int icompare(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(asciiLower(a[i]));
        const int cb = static_cast<unsigned char>(asciiLower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
constexpr bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}
constexpr bool istartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}
// `needle` occurs in `hay`, letter case ignored; an empty needle occurs everywhere.
constexpr bool icontains(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (iequals(hay.substr(i, needle.size()), needle)) return true;
    return false;
}

}  // namespace platform
