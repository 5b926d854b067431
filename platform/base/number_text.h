// Numbers read from outside input (a file, a peer, a setting, a command line, a controller's
// reply): the whole text must be the number. White space around it is allowed; anything else
// (letters, a second number, a sign where the type has none, a value out of range) gives
// nothing, so that garbage is reported instead of being read as 0. Base 0 reads "0x" as
// hexadecimal and a leading 0 as octal, as the C library does.
#pragma once

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "platform/base/ascii_text.h"

namespace platform {

template <class T>
[[nodiscard]] std::optional<T> parseNumber(std::string_view text, int base = 10) {
    static_assert(std::is_integral_v<T>);
    text = trim(text);
    bool negative = false;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    } else if (std::is_signed_v<T> && !text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const bool hexPrefix = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (base == 0) base = hexPrefix ? 16 : text.size() > 1 && text[0] == '0' ? 8 : 10;
    if (base == 16 && hexPrefix) text.remove_prefix(2);
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    // Read as the unsigned magnitude first, so that the most negative value fits as well.
    using Magnitude = std::make_unsigned_t<T>;
    Magnitude magnitude{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_signed_v<T>) {
        const Magnitude limit = static_cast<Magnitude>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
        if (magnitude > limit) return std::nullopt;
        if (negative) return static_cast<T>(0 - magnitude);
    }
    return static_cast<T>(magnitude);
}

// The text is a whole number from `low` to `high`, both included.
template <class T>
[[nodiscard]] bool numberWithin(std::string_view text, T low, T high) {
    const std::optional<T> value = parseNumber<T>(text);
    return value && *value >= low && *value <= high;
}

// A decimal number with an optional fraction ("12", "0.5", ".5"), white space around it allowed;
// nothing for anything else.
[[nodiscard]] inline std::optional<double> parseDecimal(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9'))) return std::nullopt;
    for (char c : text)
        if (c != '.' && (c < '0' || c > '9')) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The number the text begins with, as the C library reads a leading number (white space, a
// sign, digits), or nothing when it does not begin with one. For the few places whose input
// carries a unit or a remark after the number ("64 MB"); the rest must be checked by the
// caller.
template <class T>
[[nodiscard]] std::optional<T> parseLeadingNumber(std::string_view text, int base = 10) {
    static_assert(std::is_integral_v<T>);
    text = trimLeft(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// A controller's field read as a count or an id: the whole text is the number, or it counts as
// 0 (a field the reply left out, "N/A", "disable").
template <class T = int>
[[nodiscard]] T wholeNumberOrZero(std::string_view text) {
    return parseNumber<T>(text).value_or(T{});
}

// A controller's field read as a count or an id that may carry a remark after its digits
// (a unit, a remark): the number it begins with, or 0 when it begins with none.
template <class T = int>
[[nodiscard]] T leadingNumberOrZero(std::string_view text) {
    return parseLeadingNumber<T>(text).value_or(T{});
}

}  // namespace platform
