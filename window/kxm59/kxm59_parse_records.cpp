// "sho device full", "sho stor full" and "sho unit full" of a KXM59 subsystem.
#include <string>

#include "window/kxm59/kxm59_parser.h"
#include "window/model/line_tools.h"

namespace kxm59 {

using namespace kxwin::lines;
using kxwin::CDeviceRecord;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;

// ---------------------------------------------------------------- devices

bool CCliReplyParser::IsIgnoredDeviceLine(std::string_view line) const {
    return line.starts_with("Logdisk") || line.starts_with("logdisk");
}

bool CCliReplyParser::IsDeviceLine(std::string_view line) const {
    return firstPastStart(line, "disk") || firstPastStart(line, "tape") || firstPastStart(line, "cdrom") ||
           firstPastStart(line, "loader");
}

void CCliReplyParser::ReadDeviceLine(CDeviceRecord& d, std::string_view line) {
    std::string_view w[6];
    // A shorter passthrough line leaves the fields it does not give empty, as a device line
    // read word by word does.
    if (firstPastStart(line, "passthrough")) static_cast<void>(scan(line, "%s passthrough %s %s %s %s %s", w));
    if (holds(line, "BLN")) {
        // The controller's command LUN.
        w[1] = "BLN";
    } else {
        Words all = words(line, 6);
        for (int i = 0; i < 6; ++i) w[i] = all(i + 1);
    }
    d.Set("Device_Name_Start", inRoom(w[0]));
    d.Set("Device_Type", inRoom(w[1]));
    d.Set("Device_Port", inRoom(w[2]));
    d.Set("Device_Target", inRoom(w[3]));
    d.Set("Device_Lun", inRoom(w[4]));
    d.Set("Device_UsedBy_Num", "0");
    if (!w[5].empty()) {
        d.AppendRow(d.GroupOf("Device_UsedBy_Num"), {inRoom(w[5])});
        d.Set("Device_UsedBy_Num", "1");
    }
}

void CCliReplyParser::ParseDeviceSwitchLine(CDeviceRecord& d, std::string_view line) {
    if (holds(line, "TRANSPORTABLE")) {
        d.Set("Device_Transportable", holds(line, "NOTRANSPORTABLE") ? "disable" : "enable");
    } else if (holds(line, "TRANSFER_RATE_REQUEST")) {
        d.Set("Device_Transfer", cleaned(between(line, behindFirst(line, "="), firstOf(line, "MHZ"))));
        if (firstPastStart(line, "ASYNCHRONOUS")) d.Set("Device_Transfer", "asynchronous");
    } else if (holds(line, "LOCAL")) {
        d.Set("Device_Local_Remote", "LOCAL");
    } else if (holds(line, "REMOTE")) {
        d.Set("Device_Local_Remote", "REMOTE");
    } else {
        d.Set("Device_Local_Remote", "");
    }
}

// ---------------------------------------------------------------- storage sets

bool CCliReplyParser::IsStorageSetLine(std::string_view line) const {
    return firstPastStart(line, "raidset") || firstPastStart(line, "mirrorset") || firstPastStart(line, "spareset") ||
           firstPastStart(line, "failedset") || firstPastStart(line, "stripeset");
}

void CCliReplyParser::ParseSetSwitchLine(CStorageSetRecord& set, std::string_view line) {
    kxwin::CCliReplyParser::ParseSetSwitchLine(set, line);
    if (holds(line, "DT_SUPPORT")) set.Set("Set_Support", holds(line, "NODT_SUPPORT") ? "NODT_SUPPORT" : "DT_SUPPORT");
}

// ---------------------------------------------------------------- units

const std::vector<CUnitRecord>& CCliReplyParser::ParseShowUnit(std::string_view reply) {
    kxwin::CSubsystemModel& model = Model();
    auto& units = model.units;
    units.clear();
    // The layout of the reply follows the family of the controller the connection goes
    // through; units of every family are read.
    const kxwin::CControllerRecord* self = model.ThisController();
    const bool family59 = self != nullptr && self->Get("Controller_Family") == "59";
    const bool startsAtSwitches = !family59 || UnitsStartAtSwitchesInLunForm();
    enum { kNone, kSwitches, kState } state = kNone;
    // A unit block may name its LUN before its switches: the LUN line then makes the record
    // and the switches line that follows fills it (one record a unit, not two).
    bool madeByLunLine = false;

    ReplyReader reader(reply);
    std::string_view cur;
    std::string_view prev;
    while (reader.nextWithPrevious(cur, prev)) {
        const bool switches = holds(cur, "Switches:");
        if (startsAtSwitches && (switches || (state == kNone && holds(cur, "State:")))) {
            if (!madeByLunLine) AppendUnitFrom(prev);
            madeByLunLine = false;
            state = switches ? kSwitches : kState;
        } else if (family59 && holds(cur, "LUN ID")) {
            // Where units also start at their switches, a LUN line inside a block names that
            // block's unit and one outside starts a unit; else every LUN line starts one.
            if (!startsAtSwitches || state == kNone || units.empty()) {
                AppendUnitFrom(prev);
                madeByLunLine = true;
            }
            std::string_view id[1];
            // The LUN ID is only shown: a line in another form shows it empty.
            static_cast<void>(scan(cur, "LUN ID: %s", id));
            units.back().Set("Unit_Lun_ID",
                             holds(id[0], "NOT") ? std::string("NOT YET KNOWN") : cleaned(inRoom(id[0])));
        }
        if (units.empty()) continue;
        CUnitRecord& u = units.back();
        if (switches) state = kSwitches;
        if (state == kSwitches) {
            if (holds(cur, "State:")) {
                state = kState;
            } else {
                ParseUnitSwitchLine(u, cur, prev);
            }
        }
        if (state == kState) {
            if (kxwin::ReadUnitStateLine(u, cur, UnitStateLineForm()) == kxwin::UnitStateLine::Geometry) state = kNone;
            if (!family59) state = kNone;
        }
    }
    return units;
}

void CCliReplyParser::ReadUnitCacheSwitches(CUnitRecord& u, std::string_view cur, std::string_view prev) {
    // The run, write-protect and read-cache line is read once the line after it comes.
    kxwin::ReadUnitRunFlags(u, prev);
    if (holds(cur, "WRITEBACK_CACHE")) {
        u.Set("Unit_Writeback_Cache", holds(cur, "NOWRITEBACK_CACHE") ? "disable" : "enable");
    }
    if (holds(cur, "READAHEAD_CACHE")) {
        u.Set("Unit_Readahead_Cache", holds(cur, "NOREADAHEAD_CACHE") ? "disable" : "enable");
    }
}

void CCliReplyParser::ParseUnitSwitchLine(CUnitRecord& u, std::string_view cur, std::string_view prev) {
    ReadUnitCacheSwitches(u, cur, prev);
    static constexpr kxwin::UnitSwitchValue kValues[] = {{"Access path", "Unit_Access_Id"}};
    kxwin::ReadUnitSwitchValues(u, cur, kValues, kxwin::SwitchWithoutValue::Empties);
    if (holds(cur, "ERROR_MODE")) u.Set("Error_Mode", holds(cur, "NORMAL") ? "normal" : "failsafe");
}

CUnitRecord& CCliReplyParser::AppendUnitFrom(std::string_view unitLine) {
    kxwin::CSubsystemModel& model = Model();
    CUnitRecord& u = model.units.emplace_back(model.NewUnit());
    kxwin::ReadUnitNameLine(u, unitLine);
    return u;
}

kxwin::UnitStateForm CCliReplyParser::UnitStateLineForm() const {
    // A geometry line may also give the size or a state.
    return {.failsafeLocked = false, .geometry = kxwin::GeometryLine::withSizeOrStateEndingState};
}

const std::vector<kxwin::CHostConnectionRecord>& CCliReplyParser::ParseShowConnection(std::string_view) {
    return Model().hostConnections;
}

const std::vector<kxwin::CRemoteCopySetRecord>& CCliReplyParser::ParseShowRemote(std::string_view) {
    return Model().remoteCopySets;
}

const std::map<std::string, kxwin::CAssociationRecord>& CCliReplyParser::ParseShowAssociation(std::string_view) {
    return Model().associations;
}

}  // namespace kxm59
