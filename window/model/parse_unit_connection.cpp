// "sho unit full", "sho connection full" and "show release_version".
#include <string>

#include "window/model/cli_reply_parser.h"
#include "window/model/controller_position.h"
#include "window/model/line_tools.h"

namespace kxwin {

using namespace lines;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Tape and loader lines do not start the count of empty lines anew.
bool keepsEmptyRun(std::string_view line) { return holds(line, "TAPE") || holds(line, "LDR"); }

// The text from the line's last blank to its end, the blank included.
std::string_view lastWordWithBlank(std::string_view line) {
    // Trailing blanks go first, or the last blank would be one with no word behind it.
    line = trimRight(line);
    std::size_t i = line.size();
    while (i > 0 && !platform::isAsciiSpace(line[i - 1])) --i;
    // For "unit D12" the loop stops at i = 5 and the result is " D12", from position 4. A line
    // without a blank takes i to 0 and gives an empty text.
    return i == 0 ? std::string_view{} : line.substr(i - 1);
}

// Fills the last unit of the model from pairs of neighbouring lines. A "LUN ID" line opens a unit,
// "Switches:" starts its switch section, and "State:" or an identifier line starts its state
// section. The geometry line closes that section. Each line is handled according to the stage the
// earlier ones left.
class UnitParse {
public:
    UnitParse(CSubsystemModel& model, const ReplyReader& reader, UnitStateForm stateForm)
        : model_(model), reader_(reader), stateForm_(stateForm) {}

    void line(std::string_view cur, std::string_view prev) {
        auto& units = model_.units;
        if (holds(cur, "LUN ID")) {
            CUnitRecord& u = units.emplace_back(model_.NewUnit());
            // The unit's name stands on the line above "LUN ID", so the record is opened one line
            // late and its first fields come from `prev`.
            Words w = words(prev, 3);
            u.Set("Unit_Name_Start", w(1));
            u.Set("Unit_Uses", w(2));
            // Exactly one meaning is given to the third word: missing, both fields are "disable";
            // "partition" turns the partition on; anything else is the user of the unit.
            if (w.count < 3) {
                u.Set("Unit_Partition", "disable");
                u.Set("Unit_UsedBy", "disable");
            } else if (holds(w(3), "partition")) {
                u.Set("Unit_Partition", "enable");
                u.Set("Unit_UsedBy", "disable");
            } else {
                u.Set("Unit_UsedBy", w(3));
                u.Set("Unit_Partition", "disable");
            }
            stage_ = Stage::None;
            return;
        }
        if (units.empty()) return;
        // Looked up anew for each line, since adding a unit can move the records in the vector.
        CUnitRecord& u = units.back();

        if (holds(cur, "Write history log")) u.Set(keys::kWriteHistoryLog, "enable");
        // The two phrases differ in case: "Current snapshot of" has a small s, "Snapshot of unit"
        // a capital one. The stored value keeps the blank in front of the name.
        if (holds(cur, "Snapshot") || holds(cur, "snapshot")) {
            std::string_view value = lastWordWithBlank(cur);
            if (holds(cur, "Current snapshot of")) {
                u.Set(keys::kCurrentSnapshot, value);
            } else if (holds(cur, "Snapshot of unit")) {
                u.Set(keys::kSnapshotSource, value);
                ++model_.snapshotCount;
            }
        }
        const bool switches = holds(cur, "Switches:");
        if (switches) {
            takeLunId(u, prev);
            stage_ = Stage::Switches;
        }
        // An identifier line can stand in for "State:". If it does not also hold "Switches:", it
        // opens the state section and is itself read as a state line.
        if (holds(cur, "IDENTIFIER")) {
            takeLunId(u, prev);
            // "NOIDENTIFIER" contains "IDENTIFIER", so the negative form has to be told apart
            // here; it is stored as "none".
            u.Set("Identifier",
                  holds(cur, "NOIDENTIFIER") ? std::string("none") : cleaned(afterLast(cur, "=")));
            if (!switches) {
                stage_ = Stage::State;
                stateLine(u, cur);
            }
            return;
        }
        // The heading line only sets the stage; the next call sees it as `prev`.
        if (switches) return;
        if (stage_ == Stage::Switches) {
            if (holds(cur, "State:")) {
                stage_ = Stage::State;
                stateLine(u, cur);
            } else {
                switchLine(u, cur, prev);
            }
        } else if (stage_ == Stage::State) {
            stateLine(u, cur);
        }
    }

private:
    enum class Stage { None, Switches, State };

    static void takeLunId(CUnitRecord& u, std::string_view prev) {
        // The LUN ID is taken one line late, when "Switches:" or an identifier follows directly.
        // With any other line in between, `prev` no longer matches and the field keeps its value.
        if (holds(prev, "LUN ID")) u.Set("Unit_Lun_ID", cleaned(afterLast(prev, ":")));
    }

    void switchLine(CUnitRecord& u, std::string_view cur, std::string_view prev) {
        // The run flags are read from the line before, while the other switches here come from the
        // current one.
        ReadUnitRunFlags(u, prev);
        if (holds(cur, "WRITEBACK_CACHE")) {
            // Both cache switches share a line, read-ahead first and write-back second. The NO
            // forms contain the plain names, so the test above lets both through.
            Words w = words(cur, 2);
            u.Set("Unit_Readahead_Cache", holds(w(1), "NOREADAHEAD_CACHE") ? "disable" : "enable");
            u.Set("Unit_Writeback_Cache", holds(w(2), "NOWRITEBACK_CACHE") ? "disable" : "enable");
        }
        static constexpr UnitSwitchValue kValues[] = {
            {"MAX_READ_CACHED_TRANSFER_SIZE", "Unit_Read_Cache_Transfer"},
            {"MAX_WRITE_CACHED_TRANSFER_SIZE", "Unit_Write_Cache_Transfer"},
            {"ACCESS_ID", "Unit_Access_Id"},
        };
        ReadUnitSwitchValues(u, cur, kValues, SwitchWithoutValue::Empties);
        if (holds(prev, "Access:")) {
            // The access lines run on to the state section; they are still read one by one.
            std::string access(cur);
            std::string_view rest = reader_.rest();
            std::size_t state = rest.find("State:");
            // Without a later "State:" only the current line is taken. Looking at the rest does
            // not move the reader, so the "State:" line still arrives through line() and changes
            // the stage.
            if (state != npos) {
                access += ' ';
                access.append(rest.substr(0, state));
            }
            // Each line-end byte becomes one blank and the indentation stays: saved files
            // hold the value as read. Host names are compared and sent word by word.
            cleanValue(access);
            u.Set("Host_Access", access);
        }
    }

    void stateLine(CUnitRecord& u, std::string_view cur) {
        // After the geometry line, further lines are no longer read as state until a new section
        // starts.
        if (ReadUnitStateLine(u, cur, stateForm_) == UnitStateLine::Geometry) stage_ = Stage::None;
    }

    CSubsystemModel& model_;
    const ReplyReader& reader_;
    const UnitStateForm stateForm_;
    Stage stage_ = Stage::None;
};

}  // namespace

bool CCliReplyParser::ParsesUnitsOf(const CControllerRecord* self) const {
    // A missing controller record counts as a family that is not parsed.
    return self != nullptr && self->Get("Controller_Family") == "59";
}

const std::vector<CUnitRecord>& CCliReplyParser::ParseShowUnit(std::string_view reply) {
    // Cleared before the family test, so a controller whose units are not parsed gives an empty
    // list and not the units of an earlier reply.
    model_.units.clear();
    model_.snapshotCount = 0;
    const CControllerRecord* self = model_.ThisController();
    if (!ParsesUnitsOf(self)) return model_.units;

    ReplyReader reader(reply, keepsEmptyRun, EmptyLinesEndingReply());
    // `parse` keeps a reference to `reader`, which must therefore be declared first and is the
    // same reader the loop moves on.
    UnitParse parse(model_, reader, UnitStateLineForm());
    std::string_view cur;
    std::string_view prev;
    while (reader.nextWithPrevious(cur, prev)) parse.line(cur, prev);
    return model_.units;
}

const std::vector<CHostConnectionRecord>& CCliReplyParser::ParseShowConnection(
    std::string_view reply) {
    auto& hosts = model_.hostConnections;
    hosts.clear();
    // The position word names the controller as the controller pages head its column.
    const bool thisIsTop = ThisControllerOnTop(model_);

    ReplyReader reader(reply, nullptr, EmptyLinesEndingReply());
    std::string_view cur;
    std::string_view prev;
    while (reader.nextWithPrevious(cur, prev)) {
        // A connection takes two lines: the first names the controller, the second holds both IDs.
        // Testing the pair together keeps other lines from opening a record.
        if ((holds(prev, "THIS") || holds(prev, "OTHER")) && holds(cur, "HOST_ID") &&
            holds(cur, "ADAPTER_ID")) {
            CHostConnectionRecord& h = hosts.emplace_back(model_.NewHostConnection());
            if (holds(prev, "offline")) {
                std::string_view w[5];
                // An offline line in another form keeps the words it gives; the connection
                // page sends a field only once the user changes it.
                static_cast<void>(scan(prev, "%s %s %s %s offline %s ", w));
                h.Set("Host_Name", w[0]);
                h.Set("Host_Operating_System", w[1]);
                h.Set("Host_Controller", w[2]);
                h.Set("Host_Port", w[3]);
                h.Set("Unit_Offset", w[4]);
                h.Set("Host_Address", "");
                h.Set("Host_Status", "Offline");
            } else {
                Words w = words(prev, 8);
                h.Set("Host_Name", w(1));
                h.Set("Host_Operating_System", w(2));
                h.Set("Host_Controller", w(3));
                h.Set("Host_Port", w(4));
                h.Set("Host_Address", w(5));
                h.Set("Unit_Offset", w(8));
                // The seventh word says which controller the host is connected to. If this
                // controller is at the bottom, "this" compares true with false and gives "Bottom",
                // while "other" compares false with false and gives "Top".
                const bool toThis = w(7) == "this";
                h.Set("Host_Status", std::string("Online ") + (toThis == thisIsTop ? "Top" : "Bottom"));
            }
            // Both IDs stand on one line, so the first "=" leads to the host's and the last to the
            // port's. Without a "=" the position is npos, which substr would answer with an
            // exception; the test gives an empty text instead.
            std::size_t first = behindFirst(cur, "=");
            std::size_t last = behindLast(cur, "=");
            h.Set("Host_ID", cleaned(first == npos ? std::string_view{} : cur.substr(first, 19)));
            h.Set("Port_ID", cleaned(last == npos ? std::string_view{} : cur.substr(last, 19)));
        }
    }
    return hosts;
}

// Takes the second word of the first line holding "Release" and stops there. Needs this
// controller's record; without one nothing is written.
void CCliReplyParser::ParseReleaseVersion(std::string_view reply) {
    CControllerRecord* self = model_.ThisController();
    if (self == nullptr) return;
    LfLineReader reader(reply);
    std::string_view line;
    while (reader.next(line)) {
        if (!holds(line, "Release")) continue;
        std::string_view release = words(line, 2)(2);
        self->Set("Controller_Release_Version", release);
        CControllerRecord* other = model_.OtherController();
        // The reply is read once for both controllers: in a dual pair the other record gets the
        // same version.
        if (other != nullptr && self->Get("Controller_Redundancy") == "dual") {
            other->Set("Controller_Release_Version", release);
        }
        return;
    }
    // With no "Release" line the old version is emptied, so it cannot pass for a fresh one. The
    // other controller's field is left as it is.
    self->Set("Controller_Release_Version", "");
}

}  // namespace kxwin
