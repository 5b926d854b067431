// The switch lines of a KXB59 unit in "sho unit full".
#include <string>

#include "window/kxb59/kxb59_parser.h"
#include "window/model/line_tools.h"

namespace kxb59 {

using namespace kxwin::lines;
using kxwin::CUnitRecord;

namespace {

// The text after the line's first "=", cleaned; a line without "=" leaves the field as it
// was (cleaned again).
void takeValue(CUnitRecord& u, std::string_view key, std::string_view line, std::size_t most = std::string_view::npos) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        u.Set(key, cleaned(u.Get(key)));
        return;
    }
    u.Set(key, cleaned(line.substr(eq + 1, most)));
}

}  // namespace

void CCliReplyParser::ParseUnitSwitchLine(CUnitRecord& u, std::string_view cur, std::string_view prev) {
    ReadUnitCacheSwitches(u, cur, prev);
    if (holds(cur, "MAXIMUM_CACHED_TRANSFER_SIZE")) takeValue(u, "Unit_Cache_Transfer", cur);
    if (holds(cur, "MAX_READ_CACHED_TRANSFER_SIZE")) takeValue(u, "Unit_Cache_Read_Transfer", cur);
    if (holds(cur, "MAX_WRITE_CACHED_TRANSFER_SIZE")) takeValue(u, "Unit_Cache_Write_Transfer", cur);
    // "READ", "FULL" or "NONE" behind the "=" (and a blank).
    if (holds(cur, "THIS_PORT_1")) takeValue(u, "Port1_Unit_Access", cur, 5);
    if (holds(cur, "THIS_PORT_2")) takeValue(u, "Port2_Unit_Access", cur, 5);
    if (holds(cur, "PARTITION")) {
        takeValue(u, "Unit_Partition_Number", cur);
        u.Set("Unit_Partition", "enable");
    }
    if (holds(cur, "DEFAULT_FORMAT")) takeValue(u, "Unit_Tape_Format", cur);
}

}  // namespace kxb59
