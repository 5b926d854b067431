// "sho unit full" of the older generation. A unit's block starts with the line that names it
// (name, what it uses, "(partition)"); the line after it starts the record: "Switches:" (or,
// between blocks, "State:") in the plain form, "LUN ID" in the LUN-ID form of family "59".
#include <string>

#include "window/classic/classic_parser.h"
#include "window/model/line_tools.h"

namespace classic {

using namespace kxwin::lines;
using kxwin::CUnitRecord;

namespace {

// Tape and loader lines keep the run of empty lines standing.
bool tapeLine(std::string_view line) { return holds(line, "TAPE") || holds(line, "LDR"); }

std::string enableUnless(std::string_view word, std::string_view negation) {
    return holds(word, negation) ? "disable" : "enable";
}

class UnitReply {
public:
    using Form = CCliReplyParser::UnitReplyForm;
    UnitReply(CCliReplyParser& parser, kxwin::CSubsystemModel& model, Form form)
        : parser_(parser), model_(model), lunIdForm_(form.lunIdForm), form_(form) {}

    void line(std::string_view cur, std::string_view prev) {
        auto& units = model_.units;
        const bool switches = holds(cur, "Switches:");
        if (lunIdForm_ ? holds(cur, "LUN ID") : (switches || (zone_ == kNone && holds(cur, "State:")))) {
            CUnitRecord& u = units.emplace_back(model_.NewUnit());
            Words w = words(prev, 3);
            u.Set("Unit_Name_Start", w(1));
            u.Set("Unit_UsedBy", w(2));
            u.Set("Unit_Partition", holds(w(3), "partition") ? "enable" : "disable");
            if (!lunIdForm_) zone_ = switches ? kSwitches : kState;
        }
        if (units.empty()) return;
        CUnitRecord& u = units.back();
        if (parser_.ParseUnitLineFirst(u, cur, prev, zone_)) return;
        if (lunIdForm_ && switches) {
            if (holds(prev, "LUN ID")) u.Set("Unit_Lun_ID", cleaned(lunIdOf(cur, prev)));
            zone_ = kSwitches;
        }
        if (zone_ == kSwitches) {
            if (holds(cur, "State:")) {
                zone_ = kState;
            } else {
                switchLine(u, cur, prev);
            }
        } else if (zone_ == kState) {
            stateLine(u, cur);
        } else if (!form_.geometryEndsState && holds(cur, "Geometry") && holds(prev, "Size:")) {
            geometryLine(u, cur);
        }
    }
    bool tape = false;

private:
    using Zone = CCliReplyParser::UnitZone;
    static constexpr Zone kNone = Zone::None;
    static constexpr Zone kSwitches = Zone::Switches;
    static constexpr Zone kState = Zone::State;

    std::string_view lunIdOf(std::string_view switches, std::string_view prev) const {
        if (!form_.lunIdAtSwitchesColon) return afterLast(prev, ":");
        const std::size_t colon = switches.rfind(':');
        return colon < prev.size() ? prev.substr(colon) : std::string_view();
    }

    void switchLine(CUnitRecord& u, std::string_view cur, std::string_view prev) const {
        const std::string_view runLine = form_.switchesOnOwnLine ? cur : prev;
        if (holds(runLine, "WRITE_PROTECT")) {
            Words w = words(runLine, 3);
            u.Set("Unit_Run_State", enableUnless(w(1), "NORUN"));
            u.Set("Unit_Write_Protect", enableUnless(w(2), "NOWRITE_PROTECT"));
            u.Set("Unit_Read_Cache", enableUnless(w(3), "NOREAD_CACHE"));
        }
        if (holds(cur, "WRITEBACK_CACHE")) {
            if (lunIdForm_) {
                Words w = words(cur, 2);
                u.Set("Unit_Readahead_Cache", enableUnless(w(1), "NOREADAHEAD_CACHE"));
                u.Set("Unit_Writeback_Cache", enableUnless(w(2), "NOWRITEBACK_CACHE"));
            } else {
                u.Set("Unit_Writeback_Cache", enableUnless(cur, "NOWRITEBACK_CACHE"));
            }
        }
        constexpr std::pair<std::string_view, std::string_view> kValues[] = {
            {"MAXIMUM_CACHED_TRANSFER_SIZE", "Unit_Cache_Transfer"},
            {"ACCESS_ID", "Unit_Access_Id"},
            {"PARTITION", "Unit_Partition_Number"},
            {"DEFAULT_FORMAT", "Unit_Tape_Format"},
        };
        for (const auto& [item, key] : kValues)
            if (holds(cur, item)) u.Set(key, cleaned(afterFirst(cur, "=")));
        if (holds(cur, "PARTITION")) u.Set("Unit_Partition", "enable");
    }

    static void geometryLine(CUnitRecord& u, std::string_view cur) {
        std::string_view chs[3] = {"NOT YET KNOWN", "NOT YET KNOWN", "NOT YET KNOWN"};
        // The geometry is only shown: a line in another form shows what it gives.
        if (!holds(cur, "NOT YET KNOWN"))
            static_cast<void>(scan(cur, "Geometry (C/H/S): ( %s / %s / %s )", chs));
        u.Set("Unit_Num_Cyl", chs[0]);
        u.Set("Unit_Num_Heads", chs[1]);
        u.Set("Unit_Num_Sectors_Track", chs[2]);
    }

    void stateLine(CUnitRecord& u, std::string_view cur) {
        if (holds(cur, "Geometry")) {
            geometryLine(u, cur);
            if (form_.geometryEndsState) zone_ = kNone;
            return;
        }
        if (holds(cur, "Size:")) {
            u.Set("Unit_Size", cleaned(between(cur, behindFirst(cur, ":"), firstOf(cur, "blocks"))));
            if (!lunIdForm_) zone_ = kNone;
            return;
        }
        if (holds(cur, "ONLINE")) u.Set("Unit_State", "online");
        if (holds(cur, "AVAILABLE")) u.Set("Unit_State", "available");
        if (holds(cur, "UNKNOWN")) u.Set("Unit_State", "unknown");
        if (holds(cur, "PREFERRED_PATH")) {
            u.Set("Unit_Preferred_Path", holds(cur, "NOPREFERRED_PATH") ? "none"
                                         : holds(cur, "THIS")           ? "this"
                                         : holds(cur, "OTHER")          ? "other"
                                                                        : u.Get("Unit_Preferred_Path"));
        }
        if (!lunIdForm_ && tape) zone_ = kNone;
    }

    CCliReplyParser& parser_;
    kxwin::CSubsystemModel& model_;
    const bool lunIdForm_;
    const Form form_;
    Zone zone_ = kNone;
};

}  // namespace

CCliReplyParser::UnitReplyForm CCliReplyParser::UnitFormOf(const kxwin::CControllerRecord* self) const {
    // The form follows the family of the controller the connection goes through.
    return {.lunIdForm = self != nullptr && self->Get("Controller_Family") == "59"};
}

const std::vector<CUnitRecord>& CCliReplyParser::ParseShowUnit(std::string_view reply) {
    kxwin::CSubsystemModel& model = Model();
    model.units.clear();
    UnitReply units(*this, model, UnitFormOf(model.ThisController()));

    ReplyReader reader(reply, tapeLine);
    std::string_view cur;
    std::string prev;  // the last non-empty line
    bool first = true;
    while (reader.next(cur)) {
        if (tapeLine(cur)) units.tape = true;
        if (cur.empty()) continue;
        if (!first) units.line(cur, prev);
        first = false;
        prev = cur;
    }
    return model.units;
}

}  // namespace classic
