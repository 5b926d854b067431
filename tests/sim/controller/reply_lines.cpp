/*
 * Splits a reply into lines, words and sections for tests that check text by position. cutLines
 * trims its lines and keeps the blank ones, which nonEmpty can then drop, while section works on
 * the raw reply because it needs the indentation that trimming removes.
 */
#include "tests/sim/controller/reply_lines.h"
#include "platform/base/ascii_text.h"

#include <sstream>

namespace simtest {

std::vector<std::string> cutLines(std::string text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        // Either character ends a line, so "a\r\nb" gives "a", "" and "b".
        const std::size_t end = text.find_first_of("\r\n");
        std::string line = end == std::string::npos ? text : text.substr(0, end);
        text = end == std::string::npos ? std::string() : text.substr(end + 1);
        lines.emplace_back(platform::trim(line));
    }
    return lines;
}

std::vector<std::string> nonEmpty(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (!l.empty()) out.push_back(l);
    return out;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool holdsPastStart(const std::string& line, const std::string& text) {
    // Starting at index 1 ignores a match in the first column; an empty line gives false.
    return line.find(text, 1) != std::string::npos;
}

std::vector<std::string> section(const std::string& reply, const std::string& header) {
    std::vector<std::string> out;
    std::istringstream in(reply);
    std::string raw;
    bool inside = false;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // An unindented line is either the wanted header, matched whole, or the end of the
        // section.
        if (!raw.empty() && raw[0] != ' ') {
            if (inside) break;
            inside = raw == header;
            continue;
        }
        if (inside && raw.find_first_not_of(' ') != std::string::npos)
            out.push_back(raw.substr(raw.find_first_not_of(' ')));
    }
    return out;
}

}  // namespace simtest
