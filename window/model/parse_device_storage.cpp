// "sho device full" and "sho stor full", with the derived storage-set types.
#include <string>

#include "window/model/cli_reply_parser.h"
#include "window/model/line_tools.h"

namespace kxwin {

using namespace lines;

namespace {

// Looked for as a substring, so other text may stand around it on the line.
constexpr std::string_view kSavedConfiguration = "Configuration being backed up on this container";

// Takes the text behind the first ":" up to the first "blocks". Unlike setBetween it makes no
// check that both marks are there, so the caller stores whatever comes out.
std::string sizeInBlocks(std::string_view line) {
    return cleaned(between(line, behindFirst(line, ":"), firstOf(line, "blocks")));
}

// `key` = the text between the first `open` and the first `close`, cleaned; with
// `needsBoth`, a line without both marks in that order leaves the value.
void setBetween(CFieldRecord& rec, std::string_view key, std::string_view line, std::string_view open,
                std::string_view close, bool needsBoth) {
    const std::size_t from = behindFirst(line, open);
    const std::size_t to = firstOf(line, close);
    // Both marks are searched from the start of the line, so a `close` that stands ahead of `open`
    // gives to < from. Such a line counts as lacking the pair, and the earlier value stays.
    if (needsBoth && (from == std::string_view::npos || to == std::string_view::npos || to < from)) return;
    rec.Set(key, cleaned(between(line, from, to)));
}

// `key` = the text behind the first "=", cleaned; with `needsEquals`, a line without one
// leaves the value.
void setAfterEquals(CFieldRecord& rec, std::string_view key, std::string_view line, bool needsEquals) {
    if (needsEquals && !holds(line, "=")) return;
    rec.Set(key, cleaned(afterFirst(line, "=")));
}

// Adds a row with the name in cell 0 and leaves cells 1 and 2 blank for later lines to fill. The
// count lives as text in the field that also names the group, so both parsers set it to "0" before
// the first call for a record.
void addUser(CFieldRecord& rec, std::string_view countKey, std::string_view user) {
    int g = rec.GroupOf(countKey);
    rec.AppendRow(g, {user, {}, {}});
    rec.Set(countKey, std::to_string(rec.CountValue(g) + 1));
}

}  // namespace

// True when a capital D is directly followed by a digit anywhere in the word: "D5" passes,
// "DISK100" does not, since its D is followed by I. The bound is written as i + 1 < size() because
// size() - 1 would wrap round on an empty word.
bool CCliReplyParser::NamesUnit(std::string_view word) {
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        if (word[i] == 'D' && word[i + 1] >= '0' && word[i + 1] <= '9') return true;
    }
    return false;
}

// Sorts a partition line by its shape. Fewer than six words is no partition row; a line with
// "free" adds a free row; seven words without "free" fill in a user already listed; six words
// without "free" add an "unassigned" row. Devices and storage sets share this and differ only in
// `countKey`.
void CCliReplyParser::ApplyPartitionLine(CFieldRecord& rec, std::string_view countKey,
                                         std::string_view line) {
    Words w = words(line, 7);
    if (w.count < 6) return;
    const int g = rec.GroupOf(countKey);
    const bool free = holdsPastStart(line, "free");
    if (!free && w.count == 7) {
        // The user as a whole word: "D1" must not take the partition of "D10".
        for (std::size_t r = 0; r < rec.Rows(g); ++r) {
            // Only the first matching user is filled. When none matches, the line is dropped and
            // neither the rows nor the count change.
            if (holdsWord(line, rec.Cell(g, r, 0))) {
                rec.SetCell(g, r, 1, cleaned(w(1)));
                rec.SetCell(g, r, 2, cleaned(w(2)));
                break;
            }
        }
        return;
    }
    if (free) {
        // A free line's first word goes to cell 2 and cell 1 stays blank, whereas the other two
        // kinds put their first word in cell 1 and their second in cell 2.
        rec.AppendRow(g, {"free", {}, cleaned(w(1))});
    } else {
        rec.AppendRow(g, {"unassigned", cleaned(w(1)), cleaned(w(2))});
    }
    // Free and unassigned rows count like users: two users and one free area give a count of 3.
    rec.Set(countKey, std::to_string(rec.CountValue(g) + 1));
}

// Walks the reply once with a stage that says how to read the lines under the current device. The
// returned list belongs to the model and is cleared on each call, so a reference kept from an
// earlier call shows the new content.
const std::vector<CDeviceRecord>& CCliReplyParser::ParseShowDevice(std::string_view reply) {
    auto& devices = model_.devices;
    devices.clear();
    enum class Stage { None, Lines, Switches, Size, Partitions } stage = Stage::None;

    ReplyReader reader(reply, nullptr, EmptyLinesEndingReply());
    std::string_view line;
    while (reader.next(line)) {
        if (line.empty()) continue;
        if (IsIgnoredDeviceLine(line)) continue;
        // Tested ahead of the stage, so a device line opens a new record even when the device
        // before it never reached its size or partitions.
        if (IsDeviceLine(line)) {
            ReadDeviceLine(devices.emplace_back(model_.NewDevice()), line);
            stage = Stage::Lines;
            continue;
        }
        // Text ahead of the first device line has no record to go to, and back() on an empty
        // vector is undefined.
        if (devices.empty()) continue;
        // Taken afresh for each line, since emplace_back may move the records and leave an older
        // reference dangling.
        CDeviceRecord& d = devices.back();
        switch (stage) {
        case Stage::None:
            break;
        case Stage::Lines:
            if (holds(line, "Switches:")) {
                stage = Stage::Switches;
            } else if (holds(line, "Misconfigured")) {
                d.Set("Device_Status", "bad");
                d.Set("Device_Information", line);
                // Nothing more is read for a misconfigured device; lines are passed over until the
                // next device line.
                stage = Stage::None;
            } else {
                std::string_view first = words(line, 1)(1);
                // Names are cleaned in every family: a comma or control byte glued to one
                // would make a name that no look-up finds.
                if (NamesUnit(first)) {
                    addUser(d, "Device_UsedBy_Num", cleaned(first));
                } else {
                    d.Set("Device_Information", line);
                }
            }
            break;
        case Stage::Switches:
            // The size line ends the switches and is not itself read as a switch. The stage moves
            // on even when setBetween leaves the size as it was.
            if (holds(line, "Size:")) {
                setBetween(d, "Device_Size", line, ":", "blocks", DeviceSetRules().sizeNeedsBothMarks);
                stage = Stage::Size;
                break;
            }
            ParseDeviceSwitchLine(d, line);
            break;
        case Stage::Size:
            ReadSavedConfiguration(d, line, false);
            if (holds(line, "Partitions:")) stage = Stage::Partitions;
            break;
        case Stage::Partitions:
            ApplyPartitionLine(d, "Device_UsedBy_Num", line);
            ReadSavedConfiguration(d, line, true);
            break;
        }
    }
    return devices;
}

void CCliReplyParser::ReadSavedConfiguration(CDeviceRecord& d, std::string_view line, bool) {
    d.Set("Device_Save_Config", holds(line, kSavedConfiguration) ? "enable" : "disable");
}

// A further kind of device has to be added here, or its line would be read as detail of the device
// before it.
bool CCliReplyParser::IsDeviceLine(std::string_view line) const {
    return holdsPastStart(line, "disk") || holdsPastStart(line, "tape") || holdsPastStart(line, "cdrom") ||
           holdsPastStart(line, "loader");
}

void CCliReplyParser::ReadDeviceLine(CDeviceRecord& d, std::string_view line) {
    std::string_view w[6];
    // The format steps over the word "passthrough", so the word behind it becomes the type. Read
    // word by word, "passthrough" itself would be the type and each later field would shift by
    // one.
    if (holdsPastStart(line, "passthrough")) {
        // A shorter passthrough line leaves the fields it does not give empty, as a device
        // line read word by word does.
        static_cast<void>(scan(line, "%s passthrough %s %s %s %s %s", w));
    } else {
        Words all = words(line, 6);
        for (int i = 0; i < 6; ++i) w[i] = all(i + 1);
    }
    d.Set("Device_Name_Start", w[0]);
    d.Set("Device_Type", w[1]);
    d.Set("Device_Port", w[2]);
    d.Set("Device_Target", w[3]);
    d.Set("Device_Lun", w[4]);
    // Has to come before addUser, which adds one to this value.
    d.Set("Device_UsedBy_Num", "0");
    if (!w[5].empty()) addUser(d, "Device_UsedBy_Num", w[5]);
}

void CCliReplyParser::ParseDeviceSwitchLine(CDeviceRecord& d, std::string_view line) {
    // "NOTRANSPORTABLE" contains "TRANSPORTABLE", so this test catches both forms and the inner
    // one tells them apart. A line with neither leaves the field alone.
    if (holds(line, "TRANSPORTABLE")) {
        d.Set("Device_Transportable", holds(line, "NOTRANSPORTABLE") ? "disable" : "enable");
    }
    if (holds(line, "TRANSFER_RATE_REQUEST")) {
        setBetween(d, "Device_Transfer", line, "=", "MHZ", DeviceSetRules().transferNeedsBothMarks);
        // Comes after setBetween so that it replaces whatever was read there; an asynchronous
        // device has no MHZ figure to cut out.
        if (holdsPastStart(line, "ASYNCHRONOUS")) d.Set("Device_Transfer", "asynchronous");
    }
}

const std::vector<CStorageSetRecord>& CCliReplyParser::ParseShowStorage(std::string_view reply) {
    auto& sets = model_.storageSets;
    sets.clear();
    enum class Stage { Members, Switches, State, Size, Partitions } stage = Stage::Members;
    // The first line of the state stage that is not the size gives the state of the set; those
    // after it give states of members. Reset for each set.
    bool stateTaken = false;

    ReplyReader reader(reply, nullptr, EmptyLinesEndingReply());
    std::string_view line;
    while (reader.next(line)) {
        if (line.empty()) continue;
        if (IsStorageSetLine(line)) {
            CStorageSetRecord& s = sets.emplace_back(model_.NewStorageSet());
            Words w = words(line, 4);
            s.Set("Set_Name_Start", w(1));
            s.Set("Set_Type", w(2));
            s.Set("Set_UsedBy_Num", "0");
            s.Set("Set_Member_Num", "0");
            // The set line itself can carry the first member as word 3 and the first user as word
            // 4; further ones come on the lines below it.
            if (w.count >= 3) addUser(s, "Set_Member_Num", w(3));
            if (w.count >= 4) addUser(s, "Set_UsedBy_Num", w(4));
            stage = Stage::Members;
            stateTaken = false;
            continue;
        }
        if (sets.empty()) continue;
        CStorageSetRecord& s = sets.back();
        const int members = s.GroupOf("Set_Member_Num");
        switch (stage) {
        case Stage::Members:
            // Only a set whose type holds "concat" can go from its members straight to "State:";
            // the others pass through "Switches:" first.
            if (holds(line, "Switches:")) {
                stage = Stage::Switches;
            } else if (holds(line, "State:") && holds(s.Get("Set_Type"), "concat")) {
                stage = Stage::State;
            } else if (s.Rows(members) > 0) {
                // A line may carry a member, a user or both, told apart by NamesUnit: "DISK200 D5"
                // adds DISK200 as a member and D5 as a user.
                Words w = words(line, 2);
                // Cleaned as a device's further users are.
                for (int i = 1; i <= w.count; ++i) {
                    if (NamesUnit(w(i))) {
                        addUser(s, "Set_UsedBy_Num", cleaned(w(i)));
                    } else {
                        addUser(s, "Set_Member_Num", cleaned(w(i)));
                    }
                }
            }
            break;
        case Stage::Switches:
            // The stage changes for the next line; this one is still read for switches, and the
            // state is taken from the line below it.
            if (holds(line, "State:")) stage = Stage::State;
            ParseSetSwitchLine(s, line);
            break;
        case Stage::State:
            if (holds(line, "Size:")) {
                s.Set("Set_Size", sizeInBlocks(line));
                stage = Stage::Size;
            } else if (!stateTaken) {
                s.Set("Set_State", cleaned(words(line, 1)(1)));
                stateTaken = true;
            } else {
                // The member as a whole word: "DISK100" must not take the state of "DISK1000".
                for (std::size_t r = 0; r < s.Rows(members); ++r) {
                    if (!holdsWord(line, s.Cell(members, r, 0))) continue;
                    if (holdsPastStart(line, "is")) {
                        // In "DISK100 (member 0) is NORMAL" the rest starts behind "is", and its
                        // first word, NORMAL, goes to cell 1 of the member.
                        std::string_view rest = line.substr(line.find("is") + 2);
                        s.SetCell(members, r, 1, words(rest, 1)(1));
                    }
                    break;
                }
            }
            break;
        case Stage::Size:
            if (holds(line, "Partitions:")) stage = Stage::Partitions;
            break;
        case Stage::Partitions:
            ApplyPartitionLine(s, "Set_UsedBy_Num", line);
            break;
        }
    }

    // Striped mirrors.
    for (CStorageSetRecord& s : sets) {
        // Runs after the whole reply is read, because a mirrorset may be listed below the
        // stripeset built on it. A stripeset with member M1 becomes "raid10" when a mirrorset M1
        // is among the sets; one such member is enough.
        if (!holds(s.Get("Set_Type"), "stripeset")) continue;
        const int members = s.GroupOf("Set_Member_Num");
        bool mirrored = false;
        for (std::size_t r = 0; r < s.Rows(members) && !mirrored; ++r) {
            const std::string& member = s.Cell(members, r, 0);
            for (const CStorageSetRecord& m : sets) {
                if (holds(m.Get("Set_Type"), "mirrorset") && holds(m.Get("Set_Name_Start"), member)) {
                    mirrored = true;
                    break;
                }
            }
        }
        if (mirrored) s.Set("Set_Type", "raid10");
    }

    // The order matters. A stripeset already turned into "raid10" no longer equals "stripeset" in
    // ClassifyConcatSets, and FinishStorageSets must follow because its blank rows would defeat
    // the test there for a set without members.
    ClassifyConcatSets();
    FinishStorageSets();
    return sets;
}

bool CCliReplyParser::IsStorageSetLine(std::string_view line) const {
    return holdsPastStart(line, "raidset") || holdsPastStart(line, "mirrorset") ||
           holdsPastStart(line, "spareset") || holdsPastStart(line, "failedset") ||
           holdsPastStart(line, "stripeset") || holdsPastStart(line, "concatset");
}

// The tests are independent, so one line can set several fields, and a switch that is not named
// keeps its value. The rules decide whether a line lacking its marks may still overwrite a field.
void CCliReplyParser::ParseSetSwitchLine(CStorageSetRecord& s, std::string_view line) {
    const DeviceSetReading rules = DeviceSetRules();
    const bool equals = rules.setValueNeedsEquals;
    if (holds(line, "POLICY")) {
        // "NOPOLICY" also contains "POLICY" and carries no value behind "=", so it is stored as
        // the word itself.
        if (holds(line, "NOPOLICY")) {
            s.Set("Set_Policy", "NOPOLICY");
        } else {
            setAfterEquals(s, "Set_Policy", line, equals);
        }
    }
    if (holds(line, "RECONSTRUCT")) setAfterEquals(s, "Set_Reconstruct", line, equals);
    // Closing on "block" fits both "block" and "blocks": "CHUNKSIZE = 256 blocks" gives 256.
    if (holds(line, "CHUNKSIZE")) setBetween(s, "Set_Chunksize", line, "=", "block", rules.chunksizeNeedsBothMarks);
    if (holds(line, "COPY")) setAfterEquals(s, "Set_Copy", line, equals);
    if (holds(line, "READ_SOURCE")) setAfterEquals(s, "Set_ReadSource", line, equals);
    if (holds(line, "AUTOSPARE")) s.Set("Set_Autospare", holds(line, "NOAUTOSPARE") ? "disable" : "enable");
    if (holds(line, "MEMBERSHIP")) {
        // The number wanted stands behind the comma: "MEMBERSHIP = 3, 2 members present" gives 2,
        // not 3.
        setBetween(s, "Set_Members_Present", line, ",", "member", rules.membersPresentNeedsBothMarks);
    }
}

// Gives an empty list one blank row while its count stays "0", so row 0 can be read for each set.
// The count, not the number of rows, tells whether a list is really empty.
void CCliReplyParser::FinishStorageSets() {
    // Every set owns all its lists after the parse.
    for (CStorageSetRecord& s : model_.storageSets) {
        const int members = s.GroupOf("Set_Member_Num");
        const int users = s.GroupOf("Set_UsedBy_Num");
        if (s.Rows(members) == 0) {
            s.AppendRow(members, {});
            s.Set("Set_Member_Num", "0");
        }
        if (s.Rows(users) == 0) {
            s.AppendRow(users, {});
            s.Set("Set_UsedBy_Num", "0");
        }
    }
}

// Refines "concatset" by the kind of set its first member names; further members are not looked
// at. It needs the full list, since that set may stand anywhere in the reply.
void CCliReplyParser::ClassifyConcatSets() {
    auto& sets = model_.storageSets;
    for (CStorageSetRecord& c : sets) {
        if (!holds(c.Get("Set_Type"), "concatset")) continue;
        const int members = c.GroupOf("Set_Member_Num");
        if (c.Rows(members) == 0) {
            c.Set("Set_Type", "concatJBOD");
            continue;
        }
        const std::string first = c.Cell(members, 0, 0);
        for (const CStorageSetRecord& t : sets) {
            if (!holds(t.Get("Set_Name_Start"), first)) continue;
            // Compared as a whole, not as a substring, so only a plain "stripeset" or "raidset"
            // decides the type.
            if (t.Get("Set_Type") == "stripeset") {
                c.Set("Set_Type", "concatstripeset");
            } else if (t.Get("Set_Type") == "raidset") {
                c.Set("Set_Type", "concatraidset");
            }
        }
        // Still "concatset" means the first member named no stripeset or raidset, as with a single
        // disk or a mirrorset.
        if (c.Get("Set_Type") == "concatset") c.Set("Set_Type", "concatJBOD");
    }
}

}  // namespace kxwin
