// Small text tests of the look-up object and the composer: letter case ignored or not,
// numbers read the way the C library reads them (leading digits, nothing read as 0), and the
// counted lists of a record read without ever going past the rows the record holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ascii_text.h"
#include "window/model/records.h"

namespace kxwin::text {

using platform::icompare;
using platform::icontains;
using platform::iequals;
using platform::trim;
using platform::trimLeft;
using platform::trimRight;

// `needle` occurs in `hay`, case as written.
inline bool contains(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

// A model value with its first "_" as a blank, as the settings lists name the choices, and
// a choice back as the model's value.
inline std::string blankFirstUnderscore(std::string value) {
    if (const std::size_t at = value.find('_'); at != std::string::npos) value[at] = ' ';
    return value;
}
inline std::string underscoreFirstBlank(std::string value) {
    if (const std::size_t at = value.find(' '); at != std::string::npos) value[at] = '_';
    return value;
}

// Leading blanks skipped, an optional sign, then decimal digits; no digits give 0.
long long toNumber(std::string_view s);
int toInt(std::string_view s);
double toDouble(std::string_view s);
// A number the user typed into a field that may stay empty: empty reads as 0, a whole number
// as itself (blanks around it allowed), anything else ("12abc") as nothing, so that it is
// refused rather than read as its leading digits and sent on as typed.
std::optional<long long> typedNumber(std::string_view s);

// The entries of a counted list that a reader may use: the count field's value, but never
// more than the rows the record holds (a count that does not read as a number counts 0).
std::size_t usableCount(const CFieldRecord& record, std::string_view countKey);

// The words of a text, split at blanks and tabs.
std::vector<std::string> wordsOf(std::string_view text);

// The firmware revision sorts after "V85" in its first three characters, case ignored.
bool firmwareAfterV85(std::string_view firmware);

}  // namespace kxwin::text
