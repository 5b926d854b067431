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

// Looks for the negated word because it contains the plain one: "NOWRITEBACK_CACHE" would also
// match a search for "WRITEBACK_CACHE". A missing word counts as enabled.
std::string enableUnless(std::string_view word, std::string_view negation) {
    return holds(word, negation) ? "disable" : "enable";
}

// Reads the reply one line at a time, each with the non-empty line before it. The zone remembers
// which part of a unit's block is being read and so decides what a line means; values go to the
// last unit added.
class UnitReply {
public:
    using Form = CCliReplyParser::UnitReplyForm;
    UnitReply(CCliReplyParser& parser, kxwin::CSubsystemModel& model, Form form, kxwin::UnitStateForm stateForm)
        : parser_(parser),
          model_(model),
          lunIdForm_(form.lunId != CCliReplyParser::LunIdLine::none),
          geometryEndsState_(stateForm.geometry != kxwin::GeometryLine::aloneInState),
          form_(form),
          stateForm_(stateForm) {}

    void line(std::string_view cur, std::string_view prev) {
        auto& units = model_.units;
        const bool switches = holds(cur, "Switches:");
        // In the plain form "State:" opens a record only outside a block, as inside one it belongs
        // to the unit already begun; "Switches:" opens one in any zone.
        if (lunIdForm_ ? holds(cur, "LUN ID") : (switches || (zone_ == kNone && holds(cur, "State:")))) {
            // The naming line has already gone by when the block is recognized, so the unit's name
            // is read from `prev`. The current line is not used up: it goes on through the steps
            // below for the new unit.
            kxwin::ReadUnitNameLine(units.emplace_back(model_.NewUnit()), prev);
            if (!lunIdForm_) zone_ = switches ? kSwitches : kState;
        }
        // Lines ahead of the first block have no unit to go to.
        if (units.empty()) return;
        CUnitRecord& u = units.back();
        // The parser gets the line ahead of the common reading, and true from it ends the work on
        // this line.
        if (parser_.ParseUnitLineFirst(u, cur, prev, zone_)) return;
        if (lunIdForm_ && switches) {
            // The LUN ID is picked up one line late, when "Switches:" follows it, because its
            // position may depend on that line's colon.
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
        } else if (!geometryEndsState_ && holds(cur, "Geometry") && holds(prev, "Size:")) {
            kxwin::ReadUnitGeometry(u, cur);
        }
    }
    bool tape = false;

private:
    using Zone = CCliReplyParser::UnitZone;
    static constexpr Zone kNone = Zone::None;
    static constexpr Zone kSwitches = Zone::Switches;
    static constexpr Zone kState = Zone::State;

    // Takes the ID after the last colon of its line, or by column: if the last colon of "
    // Switches:" is at index 10, the ID line is read from index 10 on. A line too short for that
    // gives an empty ID, where substr would throw.
    std::string_view lunIdOf(std::string_view switches, std::string_view prev) const {
        if (form_.lunId != CCliReplyParser::LunIdLine::atSwitchesColon) return afterLast(prev, ":");
        const std::size_t colon = switches.rfind(':');
        return colon < prev.size() ? prev.substr(colon) : std::string_view();
    }

    void switchLine(CUnitRecord& u, std::string_view cur, std::string_view prev) const {
        // The run flags stand on the current line or the one above, depending on the form.
        kxwin::ReadUnitRunFlags(u, form_.switchesOnOwnLine ? cur : prev);
        if (holds(cur, "WRITEBACK_CACHE")) {
            if (lunIdForm_) {
                // In the LUN-ID form one line carries both caches, so "READAHEAD_CACHE
                // NOWRITEBACK_CACHE" gives "enable" for the first and "disable" for the second.
                Words w = words(cur, 2);
                u.Set("Unit_Readahead_Cache", enableUnless(w(1), "NOREADAHEAD_CACHE"));
                u.Set("Unit_Writeback_Cache", enableUnless(w(2), "NOWRITEBACK_CACHE"));
            } else {
                u.Set("Unit_Writeback_Cache", enableUnless(cur, "NOWRITEBACK_CACHE"));
            }
        }
        static constexpr kxwin::UnitSwitchValue kValues[] = {{"ACCESS_ID", "Unit_Access_Id"}};
        kxwin::ReadUnitSwitchValues(u, cur, kValues, kxwin::SwitchWithoutValue::Leaves);
    }

    void stateLine(CUnitRecord& u, std::string_view cur) {
        // The shared reader stores the value and reports which item it found; here that only
        // decides whether the block is over.
        switch (kxwin::ReadUnitStateLine(u, cur, stateForm_)) {
        case kxwin::UnitStateLine::Geometry:
            if (geometryEndsState_) zone_ = kNone;
            break;
        case kxwin::UnitStateLine::Size:
            if (!lunIdForm_) zone_ = kNone;
            break;
        case kxwin::UnitStateLine::State:
            // Once a tape or loader line has been seen in the reply, the state line itself closes
            // a plain block, without waiting for a size.
            if (!lunIdForm_ && tape) zone_ = kNone;
            break;
        }
    }

    CCliReplyParser& parser_;
    kxwin::CSubsystemModel& model_;
    const bool lunIdForm_;
    const bool geometryEndsState_;
    const Form form_;
    const kxwin::UnitStateForm stateForm_;
    Zone zone_ = kNone;
};

}  // namespace

kxwin::UnitStateForm CCliReplyParser::UnitStateLineForm() const {
    return {.failsafeLocked = false, .geometry = kxwin::GeometryLine::aloneEndingState};
}

CCliReplyParser::UnitReplyForm CCliReplyParser::UnitFormOf(const kxwin::CControllerRecord* self) const {
    return {.lunId = ListsLunIds(self) ? LunIdLine::afterLastColon : LunIdLine::none, .switchesOnOwnLine = false};
}

// Without a controller record the answer is false and the reply is read in the plain form.
bool CCliReplyParser::ListsLunIds(const kxwin::CControllerRecord* self) {
    return self != nullptr && self->Get("Controller_Family") == "59";
}

// Replaces the model's units and returns a reference to that same list. The form depends on this
// controller's family, so its record must be in the model before a LUN-ID reply is read.
const std::vector<CUnitRecord>& CCliReplyParser::ParseShowUnit(std::string_view reply) {
    kxwin::CSubsystemModel& model = Model();
    model.units.clear();
    UnitReply units(*this, model, UnitFormOf(model.ThisController()), UnitStateLineForm());

    ReplyReader reader(reply, tapeLine, EmptyLinesEndingReply());
    std::string_view cur;
    std::string prev;  // the last non-empty line
    bool first = true;
    while (reader.next(cur)) {
        // Noted before the line is processed, so that a tape line already counts for itself.
        if (tapeLine(cur)) units.tape = true;
        if (cur.empty()) continue;
        // The first non-empty line only becomes `prev`, since a record start needs the naming line
        // before it.
        if (!first) units.line(cur, prev);
        first = false;
        prev = cur;
    }
    return model.units;
}

}  // namespace classic
