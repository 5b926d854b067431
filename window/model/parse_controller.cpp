// "sho this" / "sho other" into one controller record, and the parser's shared entry points.
#include <string>

#include "window/model/cli_reply_parser.h"
#include "window/model/line_tools.h"

namespace kxwin {

using namespace lines;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Fills the list of a one-list group from the text between the last "(" and the last ")"
// of `part`: at most `most` words, the count with them. With `needsBrackets`, a part without
// "(" before its last ")" leaves the list as it was.
void fillTargetList(CFieldRecord& rec, std::string_view countKey, std::string_view part, int most,
                    bool needsBrackets) {
    // The last pair of brackets counts, since a label such as "target(s)" has brackets of its own.
    // From "SCSI target(s) (1, 2)" this takes "1, 2", cleaning makes the comma a blank, and the
    // list gets two rows and the count "2".
    const std::size_t close = lastOf(part, ")");
    // This return must stay ahead of ClearRows, or a line without a list would empty the rows and
    // leave the old count standing.
    if (needsBrackets && (close == npos || part.substr(0, close).find('(') == npos)) return;
    int g = rec.GroupOf(countKey);
    rec.ClearRows(g);
    // Without a "(" between gives an empty text, so a caller that does not ask for brackets gets
    // an empty list and the count "0".
    std::string inside = cleaned(between(part, behindLast(part, "("), lastOf(part, ")")));
    Words w = words(inside, most);
    for (int i = 1; i <= w.count; ++i) rec.AppendRow(g, {w(i)});
    // Taken from the words actually stored, so count and rows agree even when the line lists more
    // than `most`.
    rec.Set(countKey, std::to_string(w.count));
}

// "<key> =<word>" read from the line's start, cleaned; empty when the line is in another form.
std::string valueAfter(std::string_view line, std::string_view pattern) {
    std::string_view w[1];
    // The number of values can be ignored, because scan leaves the value empty when the line does
    // not fit.
    static_cast<void>(scan(line, pattern, w));
    return cleaned(inRoom(w[0]));
}

}  // namespace

// Only the controller section can refuse a line, and that false makes ParseShowController give up
// the rest of the reply. A line in a section without a case here is passed over.
bool CCliReplyParser::ParseControllerSectionLine(ControllerParseState& s, int section,
                                                 std::string_view line, int& lineNumber) {
    switch (section) {
    case kSectionController:
        return ParseControllerLine(s, line, lineNumber);
    case kSectionHostPort:
        ParseHostPortLine(s, line);
        break;
    case kSectionPort1:
        ParsePortLine(s, 1, line);
        break;
    case kSectionPort2:
        ParsePortLine(s, 2, line);
        // Every line of this section sets the remote copy node, if only to "none", so the last
        // line of the section decides its value.
        ParseRemoteCopyNodeLine(s, line);
        break;
    case kSectionCache:
        ParseCacheLine(s, line);
        break;
    case kSectionMirroredCache:
        ParseMirroredCacheLine(s, line);
        break;
    case kSectionBattery:
        ParseBatteryLine(s, line);
        break;
    }
    return true;
}

bool CCliReplyParser::ControllerSectionHeader(std::string_view line, int& section) const {
    struct Heading {
        std::string_view text;
        int section;
    };
    static constexpr Heading kHeadings[] = {
        {"Controller:", kSectionController}, {"Host port:", kSectionHostPort},
        {"Host PORT_1:", kSectionPort1},     {"Host PORT_2:", kSectionPort2},
        {"Cache:", kSectionCache},           {"Mirrored Cache:", kSectionMirroredCache},
        {"Battery:", kSectionBattery}};
    for (const Heading& heading : kHeadings) {
        // The heading has to be the whole line, in any case; a line that merely contains "Cache:"
        // stays a line of the current section.
        if (!equalsText(line, heading.text)) continue;
        const int opened = HeaderSection(line, heading.section);
        // `section` is left alone, so the caller hands the line to the section that is already
        // open.
        if (opened == kNoSection) return false;
        section = opened;
        return true;
    }
    return false;
}

int CCliReplyParser::HeaderSection(std::string_view line, int sharedSection) const {
    // The heading was matched without regard to case but this test minds it: "host port_1:" opens
    // no section, "Host PORT_1:" does.
    if ((sharedSection == kSectionPort1 || sharedSection == kSectionPort2) && !holds(line, "Host PORT"))
        return kNoSection;
    return sharedSection;
}

const CCliReplyParser::ControllerLineForm& CCliReplyParser::ControllerLine() const {
    // The empty third text is the pattern. It makes ParseControllerLine take what stands behind
    // the line's last "=", so "ALLOCATION_CLASS = 0" gives "0".
    static const ControllerLineForm form{{{{"NODE_ID", "Controller_Node_ID", ""},
                                           {"ALLOCATION_CLASS", "Controller_Allocation_Class", ""},
                                           {"SCSI_VERSION", "Controller_Scsi_Version", ""}}},
                                         6,
                                         1,
                                         false};
    return form;
}

bool CCliReplyParser::ParseControllerLine(ControllerParseState& s, std::string_view line, int& lineNumber) {
    // Nothing in the line parsers sets this back, so after the first address line the section's
    // later lines are read for address, time and LUN alone.
    if (s.addressPhase) {
        ParseAddressLine(s, line);
        return true;
    }
    const ControllerLineForm& form = ControllerLine();
    // The identity line comes first because it sets the family, which decides below from which
    // line on redundancy is looked for. A line that holds "Hardware" in neither known form fails
    // the whole parse.
    if (holds(line, "Hardware") && !ParseIdentityLine(s, line)) return false;
    for (const ControllerSetting& setting : form.settings)
        if (holds(line, setting.marker) && (!form.settingNeedsEquals || !setting.pattern.empty() || holds(line, "=")))
            s.rec.Set(setting.key, setting.pattern.empty() ? cleaned(afterLast(line, "="))
                                                           : valueAfter(line, setting.pattern));
    // Has to run before ParseRedundancyLine, which reads the redundancy stored here to tell a
    // single controller from a pair.
    if (holds(line, "Configured") || holds(line, "configured")) ParseConfiguredLine(s, line);
    // The line number keeps early lines out of the redundancy test. "SCSI_VERSION = SCSI-3" also
    // holds "SCSI" and would otherwise end the identity phase before the remarks are reached.
    const int firstRedundancyLine = s.rec.Get("Controller_Family") == "59" ? form.firstRedundancyLineOf59 : 3;
    if (lineNumber >= firstRedundancyLine && ParseRedundancyLine(s, line)) {
        // The line that ends the identity phase opens the address phase, and is read again as
        // its first line.
        s.addressPhase = true;
        lineNumber = form.addressLineNumber;
        ParseAddressLine(s, line);
    }
    return true;
}

void CCliReplyParser::ParseConfiguredLine(ControllerParseState& s, std::string_view line) {
    // What is neither multibus nor expressly not configured counts as dual, so "Configured for
    // dual-redundancy with ZG00000002" ends in the last branch.
    if (holds(line, "Configured for MULTIBUS_FAILOVER")) s.rec.Set("Controller_Redundancy", "multibus");
    else if (holds(line, "Not configured for dual-redundancy")) s.rec.Set("Controller_Redundancy", "single");
    else s.rec.Set("Controller_Redundancy", "dual");
}

// True when the line ends the identity phase.
bool CCliReplyParser::ParseRedundancyLine(ControllerParseState& s, std::string_view line) {
    const bool single = platform::iequals(s.rec.Get("Controller_Redundancy"), "single");
    // Any line with "SCSI" ends the phase and settles the controller count: 1 for a single
    // controller, 2 for everything else, also when no line told the redundancy.
    if (holds(line, "SCSI")) {
        model_.controllerCount = single ? 1 : 2;
        return true;
    }
    if (single) {
        // A single controller keeps the remark itself; the other one is only marked.
        s.rec.Append("Controller_String", line);
        MarkOtherBad(s);
        return false;
    }
    // The plain remark speaks for this controller and replaces its text. The same words followed
    // by " --", like any other remark here, go to the other controller's record and mark it bad.
    if (holds(line, "In dual-redundant configuration") &&
        !holds(line, "In dual-redundant configuration --")) {
        s.rec.Set("Controller_String", line);
    } else {
        MarkOther(s, line);
    }
    // Runs after both branches, so the plain remark is stored as "In dual-redundant configuration.
    // ", and a remark about the other controller leaves just ". " here.
    s.rec.Append("Controller_String", ". ");
    return false;
}

void CCliReplyParser::MarkOther(ControllerParseState& s, std::string_view line) {
    s.other.Append("Controller_String", line);
    // Kept letter for letter as appended above, because ParseShowController removes it later by
    // comparing it with the end of the other record's text.
    s.appendedToOther.append(line);
    MarkOtherBad(s);
}

void CCliReplyParser::MarkOtherBad(ControllerParseState& s) {
    s.other.Set("Controller_Status", "bad");
    // Tells a later parse of this side that the "bad" came from here, so that it can set the
    // status back to "good".
    s.markedOtherBad = true;
}

// Reads four values, or five when a "(C)" and a vendor stand between name and serial number.
// "KXR59 ZG00000001 Software V85R-0, Hardware E01" gives the name KXR59, the serial number
// ZG00000001, the firmware "V85R-0," and the hardware E01; cleaning takes the comma off the
// firmware.
bool CCliReplyParser::ParseIdentityLine(ControllerParseState& s, std::string_view line) {
    const bool copyright = holdsPastStart(line, "(C)");
    const bool firmware = holdsPastStart(line, "Firmware");
    std::string_view w[5];
    if (copyright) {
        int n = scan(line,
                     firmware ? "%s (C) %s %s Firmware %s Hardware %s"
                              : "%s (C) %s %s Software %s Hardware %s",
                     w);
        // Left before the first Set, so a line that does not fit changes nothing in the record.
        if (n < 5) return false;
        s.rec.Set("Controller_Name_Start", w[0]);
        s.rec.Set("Controller_Vendor", w[1]);
        s.rec.Set("Controller_Serial_Number", w[2]);
        s.rec.Set("Controller_Firmware", cleaned(w[3]));
        s.rec.Set("Controller_Harware", cleaned(w[4]));
    } else {
        int n = scan(line,
                     firmware ? "%s %s Firmware %s Hardware %s"
                              : "%s %s Software %s Hardware %s",
                     std::span(w, 4));
        if (n < 4) return false;
        s.rec.Set("Controller_Name_Start", w[0]);
        // This form names no vendor, so the field is emptied on purpose.
        s.rec.Set("Controller_Vendor", "");
        s.rec.Set("Controller_Serial_Number", w[1]);
        s.rec.Set("Controller_Firmware", cleaned(w[2]));
        s.rec.Set("Controller_Harware", cleaned(w[3]));
    }
    // Only a first answer: an address line in the plain "SCSI address" form changes the family to
    // "26" later.
    s.rec.Set("Controller_Family", "59");
    return true;
}

void CCliReplyParser::ParseScsiAddressAndTime(ControllerParseState& s, std::string_view line) {
    if (holds(line, "SCSI address")) {
        std::string_view address;
        // The longer text must be tested first, since it contains "SCSI address" too and would
        // otherwise be taken for the plain form.
        if (holds(line, "Device Port SCSI address")) {
            // A family "59" from the identity line is kept; without one, this form of the address
            // stands for "48".
            if (s.rec.Get("Controller_Family") != "59") s.rec.Set("Controller_Family", "48");
            address = wordAfter(line, "Device Port SCSI address");
        } else {
            s.rec.Set("Controller_Family", "26");
            address = wordAfter(line, "SCSI address");
        }
        s.rec.Set("Controller_Scsi_Id", ScsiIdText(address));
    }
    // Split at the first colon, because the time has colons of its own: "Time: 10:20:30" gives
    // "10:20:30".
    if (holds(line, "Time:")) s.rec.Set("Controller_Time", cleaned(afterFirst(line, ":")));
}

void CCliReplyParser::ParseAddressLine(ControllerParseState& s, std::string_view line) {
    ParseScsiAddressAndTime(s, line);
    if (holds(line, "Brindell")) {
        if (!holdsPastStart(line, "disabled")) {
            s.rec.Set("Controller_Virtual_Lun", wordAfter(line, "Brindell LUN is lun"));
            // This form names a LUN but no target, so the target is set empty, unlike "disable" in
            // the branch below.
            s.rec.Set("Controller_Virtual_Target", "");
            if (holds(line, "IDENTIFIER")) {
                // "NOIDENTIFIER" contains "IDENTIFIER", so the negative form has to be ruled out
                // before a value is read.
                if (holds(line, "NOIDENTIFIER")) {
                    s.rec.Set("Controller_Identifier", "none");
                } else {
                    std::string_view id = afterLast(line, "=");
                    // Drops the closing bracket: "(IDENTIFIER = 12)" gives " 12)", then " 12", and
                    // cleaning leaves "12". The test for empty is needed because remove_suffix on
                    // an empty view is undefined.
                    if (!id.empty()) id.remove_suffix(1);
                    s.rec.Set("Controller_Identifier", cleaned(id));
                }
            }
        } else {
            s.rec.Set("Controller_Virtual_Target", "disable");
            s.rec.Set("Controller_Virtual_Lun", "disable");
            s.rec.Set("Controller_Identifier", "none");
        }
    }
}

// ParseHostPortFields takes its field names from this struct instead of naming them itself, so it
// can fill a record that uses other names. The order here must follow the struct's members.
const CCliReplyParser::HostPortKeys CCliReplyParser::kHostPortKeys{
    "Controller_Scsi_Target_Num", "Controller_Pref_Target_Num", "Controller_Host_Functionality_Num",
    "Controller_Transfer_Rate",   "Controller_Virtual_Target",  "Controller_Virtual_Lun"};

void CCliReplyParser::AddHostFunction(CFieldRecord& rec, std::string_view countKey, std::string_view line) {
    int g = rec.GroupOf(countKey);
    rec.AppendRow(g, {cleaned(afterLast(line, "="))});
    // The count field has not been touched since the row was added, so it still gives the number
    // before it, and one more matches the rows.
    rec.Set(countKey, std::to_string(rec.CountValue(g) + 1));
}

void CCliReplyParser::ParseHostPortFields(CFieldRecord& rec, const HostPortKeys& k,
                                          std::string_view line) const {
    // Leaving off the first letter matches both "Preferred" and "preferred". "No preferred" has
    // the same letters but brings no list.
    const bool preferred = holds(line, "referred") && !holds(line, "No preferred");
    const HostPortReading rules = HostPortRules();
    // A target line starts the port's lists afresh, host functions included, so host functions
    // read before it are dropped and those after it are counted from 0.
    if (holds(line, "SCSI target")) {
        rec.Set(k.targetNum, "0");
        rec.Set(k.prefTargetNum, "0");
        rec.Set(k.hostFunctionNum, "0");
        rec.ClearRows(rec.GroupOf(k.targetNum));
        rec.ClearRows(rec.GroupOf(k.prefTargetNum));
        rec.ClearRows(rec.GroupOf(k.hostFunctionNum));
        std::size_t r = line.find("referred");
        // The target part stops before the "P" or "p" of "preferred".
        std::string_view targets = line;
        // r points behind the "P", so r - 1 leaves that letter out too; at r = 0 the subtraction
        // would wrap round. "SCSI target(s) (1, 2), Preferred target(s) (2)" is split so that the
        // targets are 1 and 2 and the text from r + 8, the length of "referred", gives the
        // preferred target 2.
        if (r != npos) targets = r == 0 ? std::string_view{} : line.substr(0, r - 1);
        fillTargetList(rec, k.targetNum, targets, MaxHostPortIds(), rules.listNeedsBrackets);
        if (preferred)
            fillTargetList(rec, k.prefTargetNum, line.substr(r + 8), MaxHostPortIds(), rules.listNeedsBrackets);
    } else if (preferred) {
        // A preferred list on a line of its own replaces that list alone and leaves the targets
        // read before it.
        fillTargetList(rec, k.prefTargetNum, line, MaxHostPortIds(), rules.listNeedsBrackets);
    }
    if (holds(line, "TRANSFER_RATE")) {
        const std::size_t equals = lastOf(line, "="), m = lastOf(line, "M");
        // "TRANSFER_RATE_REQUESTED = 20MHZ" gives "20". Where both marks are required, a line
        // lacking one keeps the old rate; otherwise a missing "M" takes everything up to the
        // line's end.
        if (!rules.rateNeedsBothMarks || (equals != npos && m != npos && equals < m))
            rec.Set(k.transferRate, cleaned(between(line, behindLast(line, "="), m)));
    }
    if (holds(line, "Host Function")) AddHostFunction(rec, k.hostFunctionNum, line);
    if (holds(line, "Brindell")) {
        if (!holdsPastStart(line, "disabled")) {
            // The numbers are read as words, so that a target or LUN of 10 and above is not
            // cut to its first digit (the comma behind the target goes with the cleaning); what
            // a line in another form does not name stays empty.
            std::string_view c[2];
            static_cast<void>(scan(line, "Brindell LUN is target %s lun %s", c));
            rec.Set(k.virtualTarget, cleaned(c[0]));
            rec.Set(k.virtualLun, c[1]);
        } else {
            // "disable" is stored in both fields, which tells a LUN that is switched off from one
            // whose line could not be read and left them empty.
            rec.Set(k.virtualTarget, "disable");
            rec.Set(k.virtualLun, "disable");
        }
    }
}

void CCliReplyParser::ParseHostPortLine(ControllerParseState& s, std::string_view line) {
    ParseHostPortFields(s.rec, kHostPortKeys, line);
    if (holds(line, "Node name:")) {
        // Words the line does not have come back empty, so a short node name clears the later
        // fields instead of keeping old values.
        Words w = words(afterFirst(line, "Node name:"), 6);
        s.rec.Set(keys::kNodeNameWord1, cleaned(w(1)));
        s.rec.Set(keys::kNodeNameWord5, cleaned(w(5)));
        s.rec.Set(keys::kNodeNameWord5Again, cleaned(w(5)));
        s.rec.Set(keys::kNodeNameWord6, cleaned(w(6)));
    }
    if (holds(line, "System ID")) s.rec.Set(keys::kSystemId, wordAfter(line, "System ID"));
    // The test minds case and looks at the whole line, so any line with the path text but no
    // capital "ON" counts as disabled.
    if (holds(line, "Host path is")) s.rec.Set(keys::kHostPath, holds(line, "ON") ? "enable" : "disable");
    if (holds(line, "BRTP allocation class")) {
        s.rec.Set(keys::kBrtpAllocationClass, wordAfter(line, "BRTP allocation class"));
    }
    if (holds(line, "QVTP allocation class")) {
        s.rec.Set(keys::kQvtpAllocationClass, wordAfter(line, "QVTP allocation class"));
    }
    if (holds(line, "MAXIMUM_HOSTS")) s.rec.Set(keys::kMaximumHosts, afterLast(line, "="));
}

void CCliReplyParser::ParsePortLine(ControllerParseState& s, int port, std::string_view line) {
    const std::string n = std::to_string(port);
    const std::string topologyKey = "PORT_" + n + "_TOPOLOGY";
    const std::string alpaKey = "PORT_" + n + "_AL_PA";
    // The port number is part of both the text looked for and the field name: port 1 reads
    // "PORT_1_TOPOLOGY" into "Controller_Port_1_Topology".
    const std::string prefix = "Controller_Port_" + n + "_";
    if (holds(line, "PORT_ID")) s.rec.Set(prefix + "PORT_ID", cleaned(afterLast(line, "=")));
    if (holds(line, topologyKey)) {
        // "PORT_1_TOPOLOGY = FABRIC (fabric up)" gives the topology "FABRIC" and the state "fabric
        // up".
        s.rec.Set(prefix + "Topology",
                 cleaned(between(line, behindFirst(line, "="), firstOf(line, "("))));
        s.rec.Set(prefix + "Top_State",
                 cleaned(between(line, behindFirst(line, "("), firstOf(line, ")"))));
    }
    if (holds(line, alpaKey)) {
        // "PORT_1_AL_PA = 71 (negotiated)" gives "71" here and "negotiated" as the state below.
        std::string alpa = cleaned(between(line, behindLast(line, "="), lastOf(line, "(")));
        std::string_view state = between(line, behindLast(line, "("), firstOf(line, ")"));
        s.rec.Set(prefix + "AL_PA", alpa);
        std::string stateValue;
        if (equalsText(state, "not yet negotiated")) {
            stateValue = "Not yet known";
        } else if (equalsText(s.rec.Get(prefix + "Topology"), "LOOP_SOFT")) {
            stateValue = alpa;
        } else {
            stateValue = std::string(state.substr(0, 2));
        }
        s.rec.Set(prefix + "AL_PA_State", cleaned(stateValue));
    }
}

void CCliReplyParser::ParseRemoteCopyNodeLine(ControllerParseState& s, std::string_view line) {
    // "NOREMOTE_COPY" contains "REMOTE_COPY", so it is tested for itself; a line with neither also
    // gives "none".
    if (holds(line, "NOREMOTE_COPY") || !holds(line, "REMOTE_COPY")) {
        s.rec.Set("Controller_Remote_Copy_Node", "none");
    } else if (line.find('=') == npos) {
        // A placeholder that keeps a REMOTE_COPY line without a value apart from remote copy being
        // off.
        s.rec.Set("Controller_Remote_Copy_Node", "no =");
    } else {
        s.rec.Set("Controller_Remote_Copy_Node", cleaned(afterLast(line, "=")));
    }
}

void CCliReplyParser::ParseCacheLine(ControllerParseState& s, std::string_view line) {
    if (holds(line, ", version")) {
        std::string_view w[3];
        // The cache's size, type and version are only shown: a line in another form shows
        // what it gives.
        static_cast<void>(scan(line, "%s megabyte %s cache, version %s", w));
        s.rec.Set("Controller_Cache_Size", cleaned(w[0]));
        s.rec.Set("Controller_Cache_Type", cleaned(w[1]));
        s.rec.Set("Controller_Cache_Version", cleaned(w[2]));
    }
    if (holds(line, "Cache is")) s.rec.Set("Controller_Cache_State", wordAfter(line, "Cache is"));
    if (holds(line, "Battery is")) {
        s.rec.Set("Controller_Cache_Battery", wordAfter(line, "Battery is"));
    }
    // The capital "U" in the second test keeps the two sentences apart, since "No unflushed data"
    // has a small one. A line with neither leaves the field alone.
    if (holds(line, "No unflushed data in cache")) {
        s.rec.Set("Controller_Cache_Data", "No");
    } else if (holds(line, "Unflushed data in cache")) {
        s.rec.Set("Controller_Cache_Data", "Yes");
    }
    if (holds(line, "CACHE_FLUSH_TIMER")) {
        std::string_view timer;
        std::size_t d = line.find("DEFAULT");
        if (d != npos) {
            std::string_view from = line.substr(d);
            // In "DEFAULT (10 seconds)" the text between the bracket and the first small "s" is
            // "10 ", cleaned to "10". Searching from "DEFAULT" on keeps brackets earlier in the
            // line out of it.
            timer = between(from, behindLast(from, "("), firstOf(from, "s"));
        } else {
            // Without "DEFAULT" the number stands before the bracket: "= 20 (seconds)" gives "20",
            // and a line without a bracket gives all that follows the "=".
            timer = between(line, behindLast(line, "="), lastOf(line, "("));
        }
        s.rec.Set("Controller_Cache_Timer", cleaned(timer));
    }
    if (holds(line, "CACHE_POLICY")) {
        s.rec.Set("Controller_Cache_Policy", cleaned(afterLast(line, "=")));
    }
    // Host functions met in the cache section join the list the host port section fills, with the
    // same running count.
    if (holds(line, "Host Function")) AddHostFunction(s.rec, "Controller_Host_Functionality_Num", line);
}

void CCliReplyParser::ParseMirroredCacheLine(ControllerParseState& s, std::string_view line) {
    if (holds(line, "Not enabled")) s.rec.Set("Controller_Mirror_Cache", "disable");
    // A state for the cache, or for its battery below, is itself the sign that mirroring is on, as
    // no line says so outright.
    if (holds(line, "Cache is")) {
        s.rec.Set("Controller_Mirror_Cache_State", cleaned(wordAfter(line, "Cache is")));
        s.rec.Set("Controller_Mirror_Cache", "enable");
    }
    if (holds(line, "Battery is")) {
        s.rec.Set(MirroredCacheBatteryKey(), cleaned(wordAfter(line, "Battery is")));
        s.rec.Set("Controller_Mirror_Cache", "enable");
    }
}

void CCliReplyParser::ParseBatteryLine(ControllerParseState& s, std::string_view line) {
    if (holds(line, "CHARGED")) {
        // The whole line is kept as the charge text, while a bad battery is stored as the fixed
        // word "FAILED".
        s.rec.Set("Controller_Battery_Charge", cleaned(line));
    } else if (holds(line, "BATTERY BAD")) {
        s.rec.Set("Controller_Battery_Charge", "FAILED");
    }
    if (holds(line, "Expires")) {
        s.rec.Set("Controller_Battery_Expiration", cleaned(afterLast(line, ":")));
    }
    // A warning that also tells the expiration is covered by the field above and leaves the
    // warning text alone.
    if (holds(line, "WARNING") && !holds(line, "Expires")) {
        // Nine characters are the length of "WARNING: ", so the text behind it is kept. The length
        // test is needed because substr throws when its start lies past the end.
        s.rec.Set("Controller_Battery_Warning", cleaned(line.size() > 9 ? line.substr(9) : ""));
    }
    // Stands after the warning test, so a line with both words ends up stored whole.
    if (holds(line, "DANGER")) s.rec.Set("Controller_Battery_Warning", cleaned(line));
    if (holds(line, "UPS = ")) {
        // Any UPS setting that is not NODE_ONLY counts as DATACENTER_WIDE.
        s.rec.Set("Controller_Cache_Ups", holds(line, "NODE_ONLY") ? "NODE_ONLY" : "DATACENTER_WIDE");
    } else if (holds(line, "NOUPS")) {
        s.rec.Set("Controller_Cache_Ups", "NOUPS");
    }
}

CCliReplyParser::CCliReplyParser(const ModelLayouts& layouts) : model_(layouts) {}

std::string CCliReplyParser::NextLine(std::string_view& text) {
    return std::string(nextLine(text));
}

void CCliReplyParser::CleanLine(std::string& value) { cleanValue(value); }

CControllerRecord& CCliReplyParser::ParseShowController(std::string_view side,
                                                        std::string_view reply) {
    // A missing record makes both new, so the two slots are filled together, and the remarks are
    // dropped with the records they were written into.
    if (!model_.controllers[0] || !model_.controllers[1]) {
        model_.controllers[0] = model_.NewController();
        model_.controllers[1] = model_.NewController();
        remarks_[0] = remarks_[1] = {};
    }
    // Any side other than "this" means the second slot.
    const int slot = platform::iequals(side, "this") ? 0 : 1;
    CControllerRecord& other = *model_.controllers[1 - slot];

    // Take back what an earlier parse of this side wrote into the other record; the
    // remarks of the other side about this record go with the record replaced below.
    SideRemarks& mine = remarks_[slot];
    std::string otherString = other.Get("Controller_String");
    if (ReparseTakesBackRemarks()) {
        // If an earlier parse made "Y" into "YX", this cuts it back to "Y" before the new parse
        // appends "X" again, so repeating a reply does not lengthen the text. The end is compared
        // first, so a text that has changed since is left whole.
        if (!mine.appended.empty() && otherString.ends_with(mine.appended)) {
            otherString.resize(otherString.size() - mine.appended.size());
            other.Set("Controller_String", otherString);
        }
        if (mine.markedBad) other.Set("Controller_Status", "good");
    }
    mine = {};
    remarks_[1 - slot] = {};

    // A new record, so that a field missing from this reply does not keep the value of an earlier
    // one.
    model_.controllers[slot] = model_.NewController();
    CControllerRecord& rec = *model_.controllers[slot];
    rec.Set("Controller_Object", slot == 0 ? "this" : "other");

    // The state hands the line parsers both records and the two remark fields of this side, which
    // is why those were emptied before this point.
    ControllerParseState state{rec, other, mine.appended, mine.markedBad};
    ReplyReader reader(reply, nullptr, EmptyLinesEndingReply());
    std::string_view line;
    bool started = false;
    int section = kSectionController;
    int lineNumber = 1;
    while (reader.next(line)) {
        if (line.empty()) continue;
        if (!started) {
            // Text ahead of this heading is skipped, and a reply without it leaves the new record
            // with nothing but its object name.
            if (equalsText(line, "Controller:")) started = true;
            continue;
        }
        if (ControllerSectionHeader(line, section)) {
            // Numbers count the non-empty lines behind a heading, so the first of them is 1; empty
            // lines are passed over before the count goes up.
            lineNumber = 1;
            continue;
        }
        if (!ParseControllerSectionLine(state, section, line, lineNumber)) {
            Warn(std::string(kInvalidControllerInfo));
            // What was read so far stays in the model; the prompt lookup and the closing step are
            // left out.
            return rec;
        }
        if (holdsPastStart(line, ">")) rec.Set("Controller_Prompt", line.substr(0, line.find('>')));
        ++lineNumber;
    }
    // The reply's last prompt names the controller's prompt (an agent's bare marker does not).
    if (started && !reader.prompt().starts_with("<EoM>") && holdsPastStart(reader.prompt(), ">"))
        rec.Set("Controller_Prompt", reader.prompt().substr(0, reader.prompt().find('>')));
    // `section` starts out as the controller section, so for a reply that never began it would say
    // nothing about where the reply ended.
    if (started) EndControllerParse(state, section);
    return rec;
}

void CCliReplyParser::EndControllerParse(ControllerParseState& s, int lastSection) {
    // A reply that ends inside the mirrored cache section counts as having no mirrored cache, even
    // if a line of that section set "enable" before. This therefore has to run after the last line
    // is read.
    if (lastSection == kSectionMirroredCache) s.rec.Set("Controller_Mirror_Cache", "disable");
}

}  // namespace kxwin
