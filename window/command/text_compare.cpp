#include "window/command/text_compare.h"

#include <algorithm>
#include <cstdlib>

namespace kxwin::text {

char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    return true;
}

bool icontains(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > hay.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (iequals(hay.substr(i, needle.size()), needle)) return true;
    return false;
}

int icompare(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(lowerChar(a[i]));
        const int cb = static_cast<unsigned char>(lowerChar(b[i]));
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

long long toNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (n > 100'000'000'000'000'000LL) break;  // far beyond any count or size
        n = n * 10 + (s[i] - '0');
    }
    return negative ? -n : n;
}

int toInt(std::string_view s) {
    const long long n = toNumber(s);
    if (n > 2'147'483'647LL) return 2'147'483'647;
    if (n < -2'147'483'647LL) return -2'147'483'647;
    return static_cast<int>(n);
}

double toDouble(std::string_view s) {
    const std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}

std::string trimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string trimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && isSpace(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string trim(std::string_view s) { return trimLeft(trimRight(s)); }

std::size_t usableCount(const CFieldRecord& record, std::string_view countKey) {
    const int group = record.GroupOf(countKey);
    if (group < 0) return 0;
    const long long n = toNumber(record.Get(countKey));
    if (n <= 0) return 0;
    return std::min(static_cast<std::size_t>(n), record.Rows(group));
}

bool firmwareAfterV85(std::string_view firmware) {
    return icompare(firmware.substr(0, std::min<std::size_t>(3, firmware.size())), "V85") > 0;
}

}  // namespace kxwin::text
