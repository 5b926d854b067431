/*
 * Turns the text fields of records into numbers and words without failing on bad input. toInt and
 * usableCount build on toNumber, which stops at the first character that is not a digit, while
 * typedNumber uses a strict parse for what a user enters. usableCount also holds a list's count to
 * the rows present, so loops over Entry can rely on it.
 */
#include "window/command/text_compare.h"

#include <algorithm>
#include <cstdlib>

#include "platform/base/number_text.h"

namespace kxwin::text {

long long toNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && platform::isAsciiSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Stops before the next step could overflow: from 10^17 at most, times ten plus a digit
        // still fits a long long. Further digits are dropped.
        if (n > 100'000'000'000'000'000LL) break;  // far beyond any count or size
        n = n * 10 + (s[i] - '0');
    }
    return negative ? -n : n;
}

int toInt(std::string_view s) {
    const long long n = toNumber(s);
    // Values outside the range are held at its ends instead of wrapping round; the lower end is
    // -2147483647.
    if (n > 2'147'483'647LL) return 2'147'483'647;
    if (n < -2'147'483'647LL) return -2'147'483'647;
    return static_cast<int>(n);
}

std::optional<long long> typedNumber(std::string_view s) {
    if (platform::trim(s).empty()) return 0;
    return platform::parseNumber<long long>(s);
}

double toDouble(std::string_view s) {
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}

std::size_t usableCount(const CFieldRecord& record, std::string_view countKey) {
    const int group = record.GroupOf(countKey);
    if (group < 0) return 0;
    const long long n = toNumber(record.Get(countKey));
    // Must come before the cast, where a negative count would become a huge one. A count of 12
    // with 8 rows gives 8.
    if (n <= 0) return 0;
    return std::min(static_cast<std::size_t>(n), record.Rows(group));
}

bool firmwareAfterV85(std::string_view firmware) {
    // Only the first three characters count: "V86F" is after, "V85S" is equal and so is not.
    return icompare(firmware.substr(0, std::min<std::size_t>(3, firmware.size())), "V85") > 0;
}

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            // The test keeps a run of blanks from adding empty words.
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace kxwin::text
