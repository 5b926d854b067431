// "sho this" / "sho other" of a KXM59 controller.
#include <string>

#include "platform/base/ascii_text.h"
#include "window/kxm59/kxm59_parser.h"
#include "window/model/line_tools.h"

namespace kxm59 {

using namespace kxwin::lines;

// Port 1 keeps the reference parser's key names and port 2 has its own, so one record can hold the
// values of both ports.
const CCliReplyParser::HostPortKeys CCliReplyParser::kPort1Keys = kxwin::CCliReplyParser::kHostPortKeys;
const CCliReplyParser::HostPortKeys CCliReplyParser::kPort2Keys{
    "Controller_Scsi_Target_Num2", "Controller_Pref_Target_Num2", "Controller_Host_Functionality_Num2",
    "Controller_Transfer_Rate2",   "Controller_Virtual_Target2",  "Controller_Virtual_Lun2"};

// "D10 disk" finds "disk" at 4 and passes; "disk10 disk" finds it at 0 and fails, though the word
// comes again later.
bool firstPastStart(std::string_view line, std::string_view text) {
    const std::size_t at = line.find(text);
    return at != std::string_view::npos && at != 0;
}

// The family's fields keep the reply's own spelling and its values are read word by word; its
// redundancy line may stand from the fourth line on, and the address lines count from 0.
const CCliReplyParser::ControllerLineForm& CCliReplyParser::ControllerLine() const {
    static const ControllerLineForm form{{{{"NODE_ID", "Controller_NODE_ID", "NODE_ID =%s"},
                                           {"ALLOCATION_CLASS", "Controller_ALLOCATION_CLASS", "ALLOCATION_CLASS = %s"},
                                           {"SCSI_VERSION", "Controller_SCSI_VERSION", "SCSI_VERSION  =%s"}}},
                                         4,
                                         0,
                                         false};
    return form;
}

// Controller_Redundancy has to be set already, as it chooses the branch: a value other than
// "single", an empty one too, goes the dual way. True comes back with the SCSI line, which fixes
// the controller count.
bool CCliReplyParser::ParseRedundancyLine(ControllerParseState& s, std::string_view line) {
    if (!platform::iequals(s.rec.Get("Controller_Redundancy"), "single")) {
        if (holds(line, "Device Port SCSI")) {
            Model().controllerCount = 2;
            return true;
        }
        if (holds(line, "In dual-redundant configuration") && !holds(line, "In dual-redundant configuration --")) {
            s.rec.Set("Controller_String", line);
        }
        s.rec.Append("Controller_String", ". ");
        return false;
    }
    // "Device Port SCSI" holds "SCSI" too, so that line ends either branch.
    if (holds(line, "SCSI")) {
        Model().controllerCount = 1;
        return true;
    }
    s.rec.Append("Controller_String", line);
    MarkOtherBad(s);
    return false;
}

bool CCliReplyParser::ParseIdentityLine(ControllerParseState& s, std::string_view line) {
    // Copied before the reference parser reads the line, so that the earlier value can be put back
    // below.
    const std::string family = s.rec.Get("Controller_Family");
    if (!kxwin::CCliReplyParser::ParseIdentityLine(s, line)) return false;
    // Only these model names are of the family; another keeps what the address line says.
    const std::string& name = s.rec.Get("Controller_Name_Start");
    if (!holds(name, "59") && !holds(name, "PF9171") && !holds(name, "PM9171")) {
        s.rec.Set("Controller_Family", family);
    }
    return true;
}

// Only the SCSI address and the time: the family's address lines carry nothing else.
void CCliReplyParser::ParseAddressLine(ControllerParseState& s, std::string_view line) {
    ParseScsiAddressAndTime(s, line);
}

std::string CCliReplyParser::ScsiIdText(std::string_view address) const { return std::string(inRoom(address)); }

void CCliReplyParser::ParsePortLine(ControllerParseState& s, int port, std::string_view line) {
    // A port number other than 1 fills the port 2 fields.
    ParseHostPortFields(s.rec, port == 1 ? kPort1Keys : kPort2Keys, line);
}

void CCliReplyParser::ParseCacheLine(ControllerParseState& s, std::string_view line) {
    // The reference reading comes first: the steps below clean or replace what it stored and would
    // work on older values if they ran before it.
    kxwin::CCliReplyParser::ParseCacheLine(s, line);
    if (holds(line, "Cache is")) s.rec.Set("Controller_Cache_State", cleaned(s.rec.Get("Controller_Cache_State")));
    if (holds(line, "Battery is")) {
        s.rec.Set("Controller_Cache_Battery", cleaned(s.rec.Get("Controller_Cache_Battery")));
    }
    // A default timer without "(" is read from the start of "DEFAULT".
    const std::size_t d = line.find("DEFAULT");
    if (holds(line, "CACHE_FLUSH_TIMER") && d != std::string_view::npos) {
        // "CACHE_FLUSH_TIMER = DEFAULT 10 seconds" gives "DEFAULT 10": the text is cut at the
        // first small s.
        const std::string_view from = line.substr(d);
        if (from.find('(') == std::string_view::npos) {
            s.rec.Set("Controller_Cache_Timer", cleaned(between(from, 0, firstOf(from, "s"))));
        }
    }
}

void CCliReplyParser::ParseBatteryLine(ControllerParseState& s, std::string_view line) {
    // n is the label's length, 17 for "Standby capacity:", counted from the start of the line, so
    // the label has to open the line. A line with nothing after the label gives an empty value.
    auto without = [&](std::size_t n) { return cleaned(line.size() > n ? line.substr(n) : std::string_view{}); };
    if (holds(line, "CHARGED")) s.rec.Set("Controller_Cache_Battery_Charge_Percent", cleaned(line));
    if (holds(line, "Standby capacity:")) s.rec.Set("Controller_Cache_Battery_Standby_Capicity", without(17));
    if (holds(line, "Time to full charge:")) {
        s.rec.Set("Controller_Cache_Battery_Time_To_Full_Charge", without(20));
    }
    if (holds(line, "Expires:")) s.rec.Set("Controller_Cache_Battery_Expires", without(8));
    if (holds(line, "WARNING:")) s.rec.Set("Controller_Cache_Battery_Warning", cleaned(line));
    // Shares the field of the WARNING line, so the later of the two stands.
    if (holds(line, "DANGER:")) s.rec.Set("Controller_Cache_Battery_Warning", cleaned(line));
    if (holds(line, "CACHE_UPS")) {
        // "NOCACHE_UPS" also holds "CACHE_UPS", so both pass the outer test and this comparison
        // tells them apart; other text leaves the field as it was.
        if (equalsText(line, "CACHE_UPS")) s.rec.Set("Controller_Cache_Ups", "enable");
        else if (equalsText(line, "NOCACHE_UPS")) s.rec.Set("Controller_Cache_Ups", "disable");
    }
}

void CCliReplyParser::EndControllerParse(ControllerParseState& s, int lastSection) {
    // When the parse ends still in the port 2 section, the mirrored cache is entered as disabled;
    // another last section leaves the field alone.
    if (lastSection == kSectionPort2) s.rec.Set("Controller_Mirror_Cache", "disable");
}

}  // namespace kxm59
