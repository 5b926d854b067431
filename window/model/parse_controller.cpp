// "sho this" / "sho other" into one controller record, and the parser's shared entry points.
#include <string>

#include "window/model/cli_reply_parser.h"
#include "window/model/line_tools.h"

namespace kxwin {

using namespace lines;

namespace {

enum class Section { Controller, HostPort, Port1, Port2, Cache, Mirrored, Battery };

constexpr std::size_t npos = std::string_view::npos;

// Fills the list of a one-list group from the text between the last "(" and the last ")"
// of `part`: at most eight words, the count with them.
void fillTargetList(CFieldRecord& rec, std::string_view countKey, std::string_view part) {
    int g = rec.GroupOf(countKey);
    rec.ClearRows(g);
    std::string inside = cleaned(between(part, behindLast(part, "("), lastOf(part, ")")));
    Words w = words(inside, kMaxWords);
    for (int i = 1; i <= w.count; ++i) rec.AppendRow(g, {w(i)});
    rec.Set(countKey, std::to_string(w.count));
}

void addHostFunction(CFieldRecord& rec, std::string_view line) {
    int g = rec.GroupOf("Controller_Host_Functionality_Num");
    rec.AppendRow(g, {cleaned(afterLast(line, "="))});
    rec.Set("Controller_Host_Functionality_Num", std::to_string(rec.CountValue(g) + 1));
}

class ControllerParse {
public:
    ControllerParse(CSubsystemModel& model, CControllerRecord& rec, CControllerRecord& other,
                    std::string& appendedToOther, bool& markedOtherBad)
        : model_(model), rec_(rec), other_(other), appended_(appendedToOther),
          markedBad_(markedOtherBad) {}

    // False when the parse must end here (an identity line that does not scan).
    bool line(Section section, std::string_view line, int& lineNumber) {
        switch (section) {
        case Section::Controller:
            return controllerLine(line, lineNumber);
        case Section::HostPort:
            hostPortLine(line);
            break;
        case Section::Port1:
            portLine(line, "PORT_1_TOPOLOGY", "PORT_1_AL_PA", "Controller_Port_1_");
            break;
        case Section::Port2:
            portLine(line, "PORT_2_TOPOLOGY", "PORT_2_AL_PA", "Controller_Port_2_");
            remoteCopyNode(line);
            break;
        case Section::Cache:
            cacheLine(line);
            break;
        case Section::Mirrored:
            mirroredLine(line);
            break;
        case Section::Battery:
            batteryLine(line);
            break;
        }
        return true;
    }

private:
    bool controllerLine(std::string_view line, int& lineNumber) {
        if (!addressPhase_) {
            if (holds(line, "Hardware") && !identityLine(line)) return false;
            if (holds(line, "NODE_ID")) rec_.Set("Controller_Node_ID", cleaned(afterLast(line, "=")));
            if (holds(line, "ALLOCATION_CLASS")) {
                rec_.Set("Controller_Allocation_Class", cleaned(afterLast(line, "=")));
            }
            if (holds(line, "SCSI_VERSION")) {
                rec_.Set("Controller_Scsi_Version", cleaned(afterLast(line, "=")));
            }
            if (holds(line, "Configured") || holds(line, "configured")) {
                if (holds(line, "Configured for MULTIBUS_FAILOVER")) {
                    rec_.Set("Controller_Redundancy", "multibus");
                } else if (holds(line, "Not configured for dual-redundancy")) {
                    rec_.Set("Controller_Redundancy", "single");
                } else {
                    rec_.Set("Controller_Redundancy", "dual");
                }
            }
            const int firstRedundancyLine = rec_.Get("Controller_Family") == "59" ? 6 : 3;
            if (lineNumber >= firstRedundancyLine && redundancyLine(line)) {
                // The line that ends the identity phase opens the address phase.
                addressPhase_ = true;
                lineNumber = 1;
                addressLine(line);
            }
            return true;
        }
        addressLine(line);
        return true;
    }

    // True when the line ends the identity phase.
    bool redundancyLine(std::string_view line) {
        const bool single = platform::iequals(rec_.Get("Controller_Redundancy"), "single");
        if (holds(line, "SCSI")) {
            model_.controllerCount = single ? 1 : 2;
            return true;
        }
        if (single) {
            // A single controller keeps the remark itself; the other one is only marked.
            rec_.Append("Controller_String", line);
            markOtherBad();
            return false;
        }
        if (holds(line, "In dual-redundant configuration") &&
            !holds(line, "In dual-redundant configuration --")) {
            rec_.Set("Controller_String", line);
        } else {
            markOther(line);
        }
        rec_.Append("Controller_String", ". ");
        return false;
    }

    void markOther(std::string_view line) {
        other_.Append("Controller_String", line);
        appended_.append(line);
        markOtherBad();
    }

    void markOtherBad() {
        other_.Set("Controller_Status", "bad");
        markedBad_ = true;
    }

    bool identityLine(std::string_view line) {
        const bool copyright = holdsPastStart(line, "(C)");
        const bool firmware = holdsPastStart(line, "Firmware");
        std::string_view w[5];
        if (copyright) {
            int n = scan(line,
                         firmware ? "%s (C) %s %s Firmware %s Hardware %s"
                                  : "%s (C) %s %s Software %s Hardware %s",
                         w);
            if (n < 5) return false;
            rec_.Set("Controller_Name_Start", w[0]);
            rec_.Set("Controller_Vendor", w[1]);
            rec_.Set("Controller_Serial_Number", w[2]);
            rec_.Set("Controller_Firmware", cleaned(w[3]));
            rec_.Set("Controller_Harware", cleaned(w[4]));
        } else {
            int n = scan(line,
                         firmware ? "%s %s Firmware %s Hardware %s"
                                  : "%s %s Software %s Hardware %s",
                         std::span(w, 4));
            if (n < 4) return false;
            rec_.Set("Controller_Name_Start", w[0]);
            rec_.Set("Controller_Vendor", "");
            rec_.Set("Controller_Serial_Number", w[1]);
            rec_.Set("Controller_Firmware", cleaned(w[2]));
            rec_.Set("Controller_Harware", cleaned(w[3]));
        }
        rec_.Set("Controller_Family", "59");
        return true;
    }

    void addressLine(std::string_view line) {
        if (holds(line, "SCSI address")) {
            std::string_view address;
            if (holds(line, "Device Port SCSI address")) {
                if (rec_.Get("Controller_Family") != "59") rec_.Set("Controller_Family", "48");
                address = wordAfter(line, "Device Port SCSI address");
            } else {
                rec_.Set("Controller_Family", "26");
                address = wordAfter(line, "SCSI address");
            }
            rec_.Set("Controller_Scsi_Id", address);
        }
        if (holds(line, "Time:")) rec_.Set("Controller_Time", cleaned(afterFirst(line, ":")));
        if (holds(line, "Brindell")) {
            if (!holdsPastStart(line, "disabled")) {
                rec_.Set("Controller_Virtual_Lun", wordAfter(line, "Brindell LUN is lun"));
                rec_.Set("Controller_Virtual_Target", "");
                if (holds(line, "IDENTIFIER")) {
                    if (holds(line, "NOIDENTIFIER")) {
                        rec_.Set("Controller_Identifier", "none");
                    } else {
                        std::string_view id = afterLast(line, "=");
                        if (!id.empty()) id.remove_suffix(1);
                        rec_.Set("Controller_Identifier", cleaned(id));
                    }
                }
            } else {
                rec_.Set("Controller_Virtual_Target", "disable");
                rec_.Set("Controller_Virtual_Lun", "disable");
                rec_.Set("Controller_Identifier", "none");
            }
        }
    }

    void hostPortLine(std::string_view line) {
        const bool preferred = holds(line, "referred") && !holds(line, "No preferred");
        if (holds(line, "SCSI target")) {
            rec_.Set("Controller_Scsi_Target_Num", "0");
            rec_.Set("Controller_Pref_Target_Num", "0");
            rec_.Set("Controller_Host_Functionality_Num", "0");
            rec_.ClearRows(rec_.GroupOf("Controller_Scsi_Target_Num"));
            rec_.ClearRows(rec_.GroupOf("Controller_Pref_Target_Num"));
            rec_.ClearRows(rec_.GroupOf("Controller_Host_Functionality_Num"));
            std::size_t r = line.find("referred");
            // The target part stops before the "P" or "p" of "preferred".
            std::string_view targets = line;
            if (r != npos) targets = r == 0 ? std::string_view{} : line.substr(0, r - 1);
            fillTargetList(rec_, "Controller_Scsi_Target_Num", targets);
            if (preferred) fillTargetList(rec_, "Controller_Pref_Target_Num", line.substr(r + 8));
        } else if (preferred) {
            fillTargetList(rec_, "Controller_Pref_Target_Num", line);
        }
        if (holds(line, "TRANSFER_RATE")) {
            rec_.Set("Controller_Transfer_Rate",
                     cleaned(between(line, behindLast(line, "="), lastOf(line, "M"))));
        }
        if (holds(line, "Host Function")) addHostFunction(rec_, line);
        if (holds(line, "Brindell")) {
            if (!holdsPastStart(line, "disabled")) {
                std::string_view c[2];
                scan(line, "Brindell LUN is target %c, lun %c", c);
                rec_.Set("Controller_Virtual_Target", c[0]);
                rec_.Set("Controller_Virtual_Lun", c[1]);
            } else {
                rec_.Set("Controller_Virtual_Target", "disable");
                rec_.Set("Controller_Virtual_Lun", "disable");
            }
        }
        if (holds(line, "Node name:")) {
            Words w = words(afterFirst(line, "Node name:"), 6);
            rec_.Set(keys::kNodeNameWord1, cleaned(w(1)));
            rec_.Set(keys::kNodeNameWord5, cleaned(w(5)));
            rec_.Set(keys::kNodeNameWord5Again, cleaned(w(5)));
            rec_.Set(keys::kNodeNameWord6, cleaned(w(6)));
        }
        if (holds(line, "System ID")) rec_.Set(keys::kSystemId, wordAfter(line, "System ID"));
        if (holds(line, "Host path is")) rec_.Set(keys::kHostPath, holds(line, "ON") ? "enable" : "disable");
        if (holds(line, "BRTP allocation class")) {
            rec_.Set(keys::kBrtpAllocationClass, wordAfter(line, "BRTP allocation class"));
        }
        if (holds(line, "QVTP allocation class")) {
            rec_.Set(keys::kQvtpAllocationClass, wordAfter(line, "QVTP allocation class"));
        }
        if (holds(line, "MAXIMUM_HOSTS")) rec_.Set(keys::kMaximumHosts, afterLast(line, "="));
    }

    void portLine(std::string_view line, std::string_view topologyKey, std::string_view alpaKey,
                  const std::string& prefix) {
        if (holds(line, "PORT_ID")) rec_.Set(prefix + "PORT_ID", cleaned(afterLast(line, "=")));
        if (holds(line, topologyKey)) {
            rec_.Set(prefix + "Topology",
                     cleaned(between(line, behindFirst(line, "="), firstOf(line, "("))));
            rec_.Set(prefix + "Top_State",
                     cleaned(between(line, behindFirst(line, "("), firstOf(line, ")"))));
        }
        if (holds(line, alpaKey)) {
            std::string alpa = cleaned(between(line, behindLast(line, "="), lastOf(line, "(")));
            std::string_view state = between(line, behindLast(line, "("), firstOf(line, ")"));
            rec_.Set(prefix + "AL_PA", alpa);
            std::string stateValue;
            if (equalsText(state, "not yet negotiated")) {
                stateValue = "Not yet known";
            } else if (equalsText(rec_.Get(prefix + "Topology"), "LOOP_SOFT")) {
                stateValue = alpa;
            } else {
                stateValue = std::string(state.substr(0, 2));
            }
            rec_.Set(prefix + "AL_PA_State", cleaned(stateValue));
        }
    }

    void remoteCopyNode(std::string_view line) {
        if (holds(line, "NOREMOTE_COPY") || !holds(line, "REMOTE_COPY")) {
            rec_.Set("Controller_Remote_Copy_Node", "none");
        } else if (line.find('=') == npos) {
            rec_.Set("Controller_Remote_Copy_Node", "no =");
        } else {
            rec_.Set("Controller_Remote_Copy_Node", cleaned(afterLast(line, "=")));
        }
    }

    void cacheLine(std::string_view line) {
        if (holds(line, ", version")) {
            std::string_view w[3];
            scan(line, "%s megabyte %s cache, version %s", w);
            rec_.Set("Controller_Cache_Size", cleaned(w[0]));
            rec_.Set("Controller_Cache_Type", cleaned(w[1]));
            rec_.Set("Controller_Cache_Version", cleaned(w[2]));
        }
        if (holds(line, "Cache is")) rec_.Set("Controller_Cache_State", wordAfter(line, "Cache is"));
        if (holds(line, "Battery is")) {
            rec_.Set("Controller_Cache_Battery", wordAfter(line, "Battery is"));
        }
        if (holds(line, "No unflushed data in cache")) {
            rec_.Set("Controller_Cache_Data", "No");
        } else if (holds(line, "Unflushed data in cache")) {
            rec_.Set("Controller_Cache_Data", "Yes");
        }
        if (holds(line, "CACHE_FLUSH_TIMER")) {
            std::string_view timer;
            std::size_t d = line.find("DEFAULT");
            if (d != npos) {
                std::string_view from = line.substr(d);
                timer = between(from, behindLast(from, "("), firstOf(from, "s"));
            } else {
                timer = between(line, behindLast(line, "="), lastOf(line, "("));
            }
            rec_.Set("Controller_Cache_Timer", cleaned(timer));
        }
        if (holds(line, "CACHE_POLICY")) {
            rec_.Set("Controller_Cache_Policy", cleaned(afterLast(line, "=")));
        }
        if (holds(line, "Host Function")) addHostFunction(rec_, line);
    }

    void mirroredLine(std::string_view line) {
        if (holds(line, "Not enabled")) rec_.Set("Controller_Mirror_Cache", "disable");
        if (holds(line, "Cache is")) {
            rec_.Set("Controller_Mirror_Cache_State", cleaned(wordAfter(line, "Cache is")));
            rec_.Set("Controller_Mirror_Cache", "enable");
        }
        if (holds(line, "Battery is")) {
            rec_.Set("Controller_Mirror_Cache_Battery", cleaned(wordAfter(line, "Battery is")));
            rec_.Set("Controller_Mirror_Cache", "enable");
        }
    }

    void batteryLine(std::string_view line) {
        if (holds(line, "CHARGED")) {
            rec_.Set("Controller_Battery_Charge", cleaned(line));
        } else if (holds(line, "BATTERY BAD")) {
            rec_.Set("Controller_Battery_Charge", "FAILED");
        }
        if (holds(line, "Expires")) {
            rec_.Set("Controller_Battery_Expiration", cleaned(afterLast(line, ":")));
        }
        if (holds(line, "WARNING") && !holds(line, "Expires")) {
            rec_.Set("Controller_Battery_Warning", cleaned(line.size() > 9 ? line.substr(9) : ""));
        }
        if (holds(line, "DANGER")) rec_.Set("Controller_Battery_Warning", cleaned(line));
        if (holds(line, "UPS = ")) {
            rec_.Set("Controller_Cache_Ups", holds(line, "NODE_ONLY") ? "NODE_ONLY" : "DATACENTER_WIDE");
        } else if (holds(line, "NOUPS")) {
            rec_.Set("Controller_Cache_Ups", "NOUPS");
        }
    }

    CSubsystemModel& model_;
    CControllerRecord& rec_;
    CControllerRecord& other_;
    std::string& appended_;
    bool& markedBad_;
    bool addressPhase_ = false;
};

// A section header, compared with the whole line.
bool sectionHeader(std::string_view line, Section& section) {
    if (equalsText(line, "Controller:")) return section = Section::Controller, true;
    if (equalsText(line, "Host port:")) return section = Section::HostPort, true;
    if (holds(line, "Host PORT")) {
        if (equalsText(line, "Host PORT_1:")) return section = Section::Port1, true;
        if (equalsText(line, "Host PORT_2:")) return section = Section::Port2, true;
    }
    if (equalsText(line, "Cache:")) return section = Section::Cache, true;
    if (equalsText(line, "Mirrored Cache:")) return section = Section::Mirrored, true;
    if (equalsText(line, "Battery:")) return section = Section::Battery, true;
    return false;
}

}  // namespace

CCliReplyParser::CCliReplyParser(const ModelLayouts& layouts) : model_(layouts) {}

std::string CCliReplyParser::NextLine(std::string_view& text) {
    return std::string(nextLine(text));
}

void CCliReplyParser::CleanLine(std::string& value) { cleanValue(value); }

CControllerRecord& CCliReplyParser::ParseShowController(std::string_view side,
                                                        std::string_view reply) {
    if (!model_.controllers[0] || !model_.controllers[1]) {
        model_.controllers[0] = model_.NewController();
        model_.controllers[1] = model_.NewController();
        remarks_[0] = remarks_[1] = {};
    }
    const int slot = platform::iequals(side, "this") ? 0 : 1;
    CControllerRecord& other = *model_.controllers[1 - slot];

    // Take back what an earlier parse of this side wrote into the other record; the
    // remarks of the other side about this record go with the record replaced below.
    SideRemarks& mine = remarks_[slot];
    std::string otherString = other.Get("Controller_String");
    if (!mine.appended.empty() && otherString.ends_with(mine.appended)) {
        otherString.resize(otherString.size() - mine.appended.size());
        other.Set("Controller_String", otherString);
    }
    if (mine.markedBad) other.Set("Controller_Status", "good");
    mine = {};
    remarks_[1 - slot] = {};

    model_.controllers[slot] = model_.NewController();
    CControllerRecord& rec = *model_.controllers[slot];
    rec.Set("Controller_Object", slot == 0 ? "this" : "other");

    ControllerParse parse(model_, rec, other, mine.appended, mine.markedBad);
    ReplyReader reader(reply);
    std::string_view line;
    bool started = false;
    Section section = Section::Controller;
    int lineNumber = 1;
    while (reader.next(line)) {
        if (line.empty()) continue;
        if (!started) {
            if (equalsText(line, "Controller:")) started = true;
            continue;
        }
        if (sectionHeader(line, section)) {
            lineNumber = 1;
            continue;
        }
        if (!parse.line(section, line, lineNumber)) {
            Warn(std::string(kInvalidControllerInfo));
            return rec;
        }
        if (holdsPastStart(line, ">")) rec.Set("Controller_Prompt", line.substr(0, line.find('>')));
        ++lineNumber;
    }
    if (started && section == Section::Mirrored) rec.Set("Controller_Mirror_Cache", "disable");
    return rec;
}

}  // namespace kxwin
