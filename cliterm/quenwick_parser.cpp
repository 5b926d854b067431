/*
 * Adds identifiers and host access to the records that the inherited reply parser fills.
 * Controller lines go through the base parser first and are then checked for an identifier. Unit
 * lines are judged together with the line before them and a zone that carries over between calls.
 */
#include "cliterm/quenwick_parser.h"

#include <string>

#include "window/model/line_tools.h"

namespace quenwick {

using namespace kxwin::lines;

namespace {

// "none" for "NOIDENTIFIER", else the text behind the last "=" (unchanged without one).
void setIdentifier(kxwin::CFieldRecord& rec, std::string_view key, std::string_view line) {
    // Tested first: "NOIDENTIFIER" also contains "IDENTIFIER", so such lines reach this function
    // too.
    if (holds(line, "NOIDENTIFIER")) rec.Set(key, "none");
    else if (holds(line, "=")) rec.Set(key, cleaned(afterLast(line, "=")));
}

}  // namespace

bool CCliReplyParser::ParseControllerLine(ControllerParseState& s, std::string_view line, int& lineNumber) {
    const bool goOn = classic::CCliReplyParser::ParseControllerLine(s, line, lineNumber);
    if (holds(line, "IDENTIFIER")) setIdentifier(s.rec, "Controller_Identifier", line);
    return goOn;
}

bool CCliReplyParser::ParseUnitLineFirst(kxwin::CUnitRecord& unit, std::string_view cur, std::string_view prev,
                                         UnitZone& zone) {
    // Without a controller record the family test fails, and unit identifier lines are left alone.
    const kxwin::CControllerRecord* self = Model().ThisController();
    const bool family59 = self != nullptr && self->Get("Controller_Family") == "59";
    if (family59 && holds(cur, "IDENTIFIER")) {
        if (holds(prev, "LUN ID")) unit.Set("Unit_Lun_ID", cleaned(afterLast(prev, ":")));
        setIdentifier(unit, "Identifier", cur);
        zone = holds(cur, "Switches:") ? UnitZone::Switches : UnitZone::State;
        return true;
    }
    if (zone == UnitZone::Switches && !holds(cur, "State:") && holds(prev, "Access:"))
        unit.Set("Host_Access", cleaned(cur));
    return false;
}

}  // namespace quenwick
