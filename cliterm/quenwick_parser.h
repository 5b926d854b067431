// Quenwick's reply parser: the older generation's, reading also the identifiers of the later
// families: a controller's "IDENTIFIER" line, and on a family "59" controller a unit's
// "IDENTIFIER" line (with the LUN ID of the line before it) and the host access listed under
// its "Access:" line.
#pragma once

#include "window/classic/classic_parser.h"

namespace quenwick {

class CCliReplyParser : public classic::CCliReplyParser {
public:
    using classic::CCliReplyParser::CCliReplyParser;

    bool ParseUnitLineFirst(kxwin::CUnitRecord& unit, std::string_view cur, std::string_view prev,
                            UnitZone& zone) override;

protected:
    bool ParseControllerLine(ControllerParseState& s, std::string_view line, int& lineNumber) override;
};

}  // namespace quenwick
