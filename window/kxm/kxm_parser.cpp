/*
 * Adjusts the older generation's parser where one-port replies differ. Two methods act on a line,
 * adding to the base's reading or holding it back. The other two only return a form that tells the
 * parser how to read units.
 */
#include "window/kxm/kxm_parser.h"

#include "window/model/line_tools.h"

namespace kxm {

using namespace kxwin::lines;

void CCliReplyParser::ParseHostPortLine(ControllerParseState& s, std::string_view line) {
    classic::CCliReplyParser::ParseHostPortLine(s, line);
    if (holds(line, "Allocation class")) {
        // The class is what follows the last blank: "Allocation class 3" gives "3".
        const std::size_t blank = line.rfind(' ');
        s.rec.Set("Controller_Allocation_Class", cleaned(blank == std::string_view::npos ? line : line.substr(blank + 1)));
    }
}

void CCliReplyParser::ReadSavedConfiguration(kxwin::CDeviceRecord& device, std::string_view line, bool partitionLine) {
    // Before the partitions only the phrase itself says anything.
    if (partitionLine || holds(line, "Configuration being backed up on this container"))
        classic::CCliReplyParser::ReadSavedConfiguration(device, line, partitionLine);
}

CCliReplyParser::UnitReplyForm CCliReplyParser::UnitFormOf(const kxwin::CControllerRecord* self) const {
    return {.lunId = ListsLunIds(self) ? LunIdLine::atSwitchesColon : LunIdLine::none, .switchesOnOwnLine = true};
}

kxwin::UnitStateForm CCliReplyParser::UnitStateLineForm() const {
    // The one-port controllers print the geometry and the size in either order.
    return {.failsafeLocked = classic::CCliReplyParser::UnitStateLineForm().failsafeLocked,
            .geometry = kxwin::GeometryLine::aloneInState};
}

}  // namespace kxm
