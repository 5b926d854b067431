// "sho this" / "sho other" of the older generation.
#include <string>

#include "platform/base/ascii_text.h"
#include "window/classic/classic_parser.h"
#include "window/classic/classic_tables.h"
#include "window/model/line_tools.h"

namespace classic {

using namespace kxwin::lines;

// Built once on the first call; being static, it can be returned by reference.
const CCliReplyParser::ControllerLineForm& CCliReplyParser::ControllerLine() const {
    static const ControllerLineForm form{{{{"NODE_ID", "Controller_Node_ID", ""},
                                           {"ALLOCATION_CLASS", "Controller_Allocation_Class", ""},
                                           {"SCSI_VERSION", "Controller_Scsi_Version", ""}}},
                                         6,
                                         1,
                                         true};
    return form;
}

// Lets the shared parser read the line, then puts back the family known before it unless the model
// word names a "59". A family found earlier from the address line thus survives an identity line.
bool CCliReplyParser::ParseIdentityLine(ControllerParseState& s, std::string_view line) {
    // Taken as a copy, because the shared parser below may overwrite the record's value.
    const std::string family = s.rec.Get("Controller_Family");
    if (!kxwin::CCliReplyParser::ParseIdentityLine(s, line)) return false;
    // Only the model word tells a family "59" controller; the address line tells the others.
    const std::string& model = s.rec.Get("Controller_Name_Start");
    if (!holds(model, "59") && !holds(model, "PF9171")) s.rec.Set("Controller_Family", family);
    return true;
}

void CCliReplyParser::ParseAddressLine(ControllerParseState& s, std::string_view line) {
    // The communications LUN is a host port item here, never an address line.
    if (holds(line, "Brindell")) return;
    kxwin::CCliReplyParser::ParseAddressLine(s, line);
}

// The shared parser sees each line first, and the tests here then add this generation's items.
// They are independent, so one line may set several values.
void CCliReplyParser::ParseHostPortLine(ControllerParseState& s, std::string_view line) {
    kxwin::CCliReplyParser::ParseHostPortLine(s, line);
    namespace shared = kxwin::keys;
    if (holds(line, "System ID")) s.rec.Set(shared::kSystemId, cleaned(wordAfter(line, "System ID")));
    // Takes what follows the last "=", so "MAXIMUM_HOSTS = 4" stores "4".
    if (holds(line, "MAXIMUM_HOSTS")) s.rec.Set(shared::kMaximumHosts, cleaned(afterLast(line, "=")));
    if (holds(line, "BRTP allocation class")) {
        s.rec.Set(shared::kBrtpAllocationClass, cleaned(wordAfter(line, "BRTP allocation class")));
    }
    if (holds(line, "QVTP allocation class")) {
        s.rec.Set(shared::kQvtpAllocationClass, cleaned(wordAfter(line, "QVTP allocation class")));
    }
    // "OFF" does not contain "ON", so a plain search tells the two states apart; a line with
    // neither counts as "disable".
    if (holds(line, "Path A is")) s.rec.Set(keys::kPathA, holds(line, "ON") ? "enable" : "disable");
    if (holds(line, "Path B is")) s.rec.Set(keys::kPathB, holds(line, "ON") ? "enable" : "disable");
    if (holds(line, "QL_ARBITRATION =")) {
        // The whole text is compared because "ASYNCHRONOUS" contains "SYNCHRONOUS" and a search
        // would match both.
        if (equalsText(line, "QL_ARBITRATION = ASYNCHRONOUS")) s.rec.Set(keys::kQlArbitration, "enable");
        if (equalsText(line, "QL_ARBITRATION = SYNCHRONOUS")) s.rec.Set(keys::kQlArbitration, "disable");
    }
    // This search also finds the "NOQL_" form, which contains the same word; the comparisons
    // inside separate the two.
    if (holds(line, "QL_4K_PACKET_CAPABILITY")) {
        if (equalsText(line, "QL_4K_PACKET_CAPABILITY")) s.rec.Set(keys::kQl4kPacket, "enable");
        if (equalsText(line, "NOQL_4K_PACKET_CAPABILITY")) s.rec.Set(keys::kQl4kPacket, "disable");
    }
}

// A topology line ends here and never reaches the shared parser, while a profile line is stored
// and then passed on to it as well.
void CCliReplyParser::ParsePortLine(ControllerParseState& s, int port, std::string_view line) {
    const std::string n = std::to_string(port);
    if (holds(line, "PORT_" + n + "_PROFILE")) {
        s.rec.Set("Controller_Port_" + n + "_Profile", cleaned(afterLast(line, "=")));
    }
    // Port 1 takes its topology only from a line with both "=" and "("; port 2 from any line
    // with "=", its topology empty without "(".
    if (holds(line, "PORT_" + n + "_TOPOLOGY")) {
        if (!holds(line, "=") || (port == 1 && !holds(line, "("))) return;
        const std::string prefix = "Controller_Port_" + n + "_";
        const std::size_t open = firstOf(line, "(");
        // For port 1, "PORT_1_TOPOLOGY = FABRIC (fabric up)" gives the topology "FABRIC", from
        // between "=" and "(", and the state "fabric up", from inside the parentheses.
        s.rec.Set(prefix + "Topology",
                  open == std::string_view::npos ? "" : cleaned(between(line, behindFirst(line, "="), open)));
        s.rec.Set(prefix + "Top_State", cleaned(between(line, behindFirst(line, "("), firstOf(line, ")"))));
        return;
    }
    kxwin::CCliReplyParser::ParsePortLine(s, port, line);
}

void CCliReplyParser::ParseCacheLine(ControllerParseState& s, std::string_view line) {
    kxwin::CCliReplyParser::ParseCacheLine(s, line);
    if (holds(line, "Cache is")) s.rec.Set("Controller_Cache_State", cleaned(wordAfter(line, "Cache is")));
    if (holds(line, "Battery is")) s.rec.Set("Controller_Cache_Battery", cleaned(wordAfter(line, "Battery is")));
    // Compared as a whole, since "NOCACHE_UPS" contains "CACHE_UPS".
    if (equalsText(line, "CACHE_UPS")) s.rec.Set("Controller_Cache_Ups", "enable");
    if (equalsText(line, "NOCACHE_UPS")) s.rec.Set("Controller_Cache_Ups", "disable");
}

// A reply whose last section was port 1 sets the mirrored cache to "disable"; after any other last
// section the record keeps what it has.
void CCliReplyParser::EndControllerParse(ControllerParseState& s, int lastSection) {
    if (lastSection == kSectionPort1) s.rec.Set("Controller_Mirror_Cache", "disable");
}

// One of the five kind names is enough, provided it stands past the start of the line.
bool CCliReplyParser::IsStorageSetLine(std::string_view line) const {
    return holdsPastStart(line, "raidset") || holdsPastStart(line, "mirrorset") ||
           holdsPastStart(line, "spareset") || holdsPastStart(line, "failedset") ||
           holdsPastStart(line, "stripeset");
}

}  // namespace classic
