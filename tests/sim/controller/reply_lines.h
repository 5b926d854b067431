// Reads a reply the way the window programs' parsers cut it: lines at the first CR or LF
// (CR LF giving one empty line more), trimmed, and words separated by blanks.
#pragma once
#include <string>
#include <vector>

namespace simtest {

std::vector<std::string> cutLines(std::string text);
std::vector<std::string> nonEmpty(const std::vector<std::string>& lines);
std::vector<std::string> wordsOf(const std::string& line);
// The line holds the text at a position other than its first character.
bool holdsPastStart(const std::string& line, const std::string& text);
// The non-empty lines of a section: from the line equal to `header` to the next line that
// starts in column 0 of the raw reply.
std::vector<std::string> section(const std::string& reply, const std::string& header);

}  // namespace simtest
