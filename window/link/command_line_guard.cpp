/*
 * Finds what a rule refuses in a command line: a bar anywhere, and line ends left after an allowed
 * final run is cut.
 */
#include "window/link/command_line_guard.h"

namespace kxwin {

LineFaults FindLineFaults(std::string_view line, CommandLineRule rule) {
    LineFaults faults;
    faults.bar = rule.barRefused && line.find('|') != std::string_view::npos;
    if (rule.lineEnds == LineEnds::kFinalAllowed) {
        // "show\r\n" becomes "show"; "\r\n" alone becomes empty.
        const std::size_t end = line.find_last_not_of("\r\n");
        line = end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
    }
    faults.lineEnd = line.find_first_of("\r\n") != std::string_view::npos;
    return faults;
}

}  // namespace kxwin
