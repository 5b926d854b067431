// One-line text for the suite's line-per-record stores (event logs, registry store): control
// characters and the backslash are written as escapes, so a record is always one line and a
// tab can separate fields.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "\\" for a backslash, "\t" "\n" "\r" for those, "\xHH" for any other byte below 0x20 and
// for 0x7F; every other byte stays as it is.
std::string escapeControlChars(std::string_view text);
// The inverse; none for a malformed escape.
[[nodiscard]] std::optional<std::string> unescapeControlChars(std::string_view text);

// The tab-separated fields of one such line, empty fields kept.
std::vector<std::string_view> splitTabs(std::string_view line);

}  // namespace platform
