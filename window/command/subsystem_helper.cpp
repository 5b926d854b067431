/*
 * Answers questions about the subsystem by scanning the model's record arrays, and checks what
 * dialogs are about to send and what the controller sent back. The look-ups reach the model
 * through CurrentModel, which asks the frame's link for it, or take it as an argument; field names
 * and the family-dependent branches come from the frame's profile. Records hold text, so states,
 * types and addresses are turned into codes and numbers here on each call and nothing is cached.
 * An index is meaningful only for the model it was found in. Failed input and reply checks end in
 * Warn and return 0.
 */
#include "window/command/subsystem_helper.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/base/number_text.h"
#include "platform/base/paths.h"
#include "platform/ui/effects.h"
#include "window/command/reply_judge.h"
#include "window/command/text_compare.h"
#include "window/model/controller_position.h"

namespace kxwin {

using namespace text;

namespace {

// Plain ASCII ranges, so the result does not vary with the locale as that of isalpha can.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where a partition's name stands among the partitions the records (sets or devices) list:
// the record and the place in its list, or -1s; `kind` begins the records' keys.
struct PartitionPlace {
    int record = -1;
    int place = -1;
};
// Stops at the first record that lists the name. With kind "Device" the keys read are
// "Device_UsedBy_Num" and "Device_UsedBy"; a name standing third in the second record's list gives
// {1, 2}. The names are compared exactly.
template <class Record>
PartitionPlace findPartition(const std::vector<Record>& records, std::string_view kind, std::string_view name) {
    const std::string count = std::string(kind) + "_UsedBy_Num";
    const std::string list = std::string(kind) + "_UsedBy";
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The count is compared as text; a record that reads "0" is passed over before its list is
        // looked at.
        if (records[i].Get(count) == "0") continue;
        const std::size_t n = usableCount(records[i], count);
        for (std::size_t k = 0; k < n; ++k)
            if (records[i].Entry(list, k) == name) return {static_cast<int>(i), static_cast<int>(k)};
    }
    return {};
}

}  // namespace

// The initializers read m_profile, so m_frame and m_profile must stay declared before the records
// in the class. The profile is held by reference and has to outlive this object, and its layout
// pointers are dereferenced here, so they must be set.
CSubsystemHelper::CSubsystemHelper(CCommandContext& frame)
    : m_frame(frame),
      m_profile(frame.Profile()),
      m_pendingSet(*m_profile.layouts->storageSet),
      m_pendingUnit(*m_profile.layouts->unit),
      m_emptyModel(*m_profile.layouts) {}

CSubsystemHelper::~CSubsystemHelper() = default;

// Gives a reference in both cases, so callers need no null check. Without a link the empty model
// is built anew on each call, which ends the validity of references into its records taken from an
// earlier call.
CSubsystemModel& CSubsystemHelper::CurrentModel() const {
    CCommandLink* link = m_frame.GetLink();
    if (!link) {
        // Nothing may be left over from an earlier caller.
        m_emptyModel = CSubsystemModel(*m_profile.layouts);
        return m_emptyModel;
    }
    return link->GetModel();
}

void CSubsystemHelper::Warn(const std::string& text, const std::string& title) const {
    platform::ui::messageBox(nullptr, text, title, platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
}

// ---------------------------------------------------------------- look-ups

int CSubsystemHelper::FindDevice(const CSubsystemModel& model, std::string_view name) const {
    const std::size_t at = name.find("partition");
    // The cut depends on the profile. With it, "DISK1partition2" is looked up as "DISK1"; without
    // it the whole text must match. A name that begins with "partition" is never cut, since
    // nothing would be left to compare.
    if (m_profile.traits.lookup.deviceNameCutAtPartition && at != std::string_view::npos && at > 0) name = name.substr(0, at);
    int found = -1;
    for (std::size_t i = 0; i < model.devices.size(); ++i)
        if (model.devices[i].Get(m_profile.fields.deviceName) == name) found = static_cast<int>(i);
    return found;
}

// Port and target are stored as text and compared as numbers. The loop does not stop at a hit, so
// of several devices with the same address the last one is returned.
int CSubsystemHelper::FindDeviceByPortTarget(int port, int target) const {
    const CSubsystemModel& model = CurrentModel();
    int found = -1;
    for (std::size_t i = 0; i < model.devices.size(); ++i) {
        const CDeviceRecord& d = model.devices[i];
        if (toInt(d.Get("Device_Port")) == port && toInt(d.Get("Device_Target")) == target)
            found = static_cast<int>(i);
    }
    return found;
}

// Returns at the first match, unlike FindDevice, which runs on to the last one.
int CSubsystemHelper::FindUnit(std::string_view name) const {
    const CSubsystemModel& model = CurrentModel();
    for (std::size_t i = 0; i < model.units.size(); ++i)
        if (model.units[i].Get(m_profile.fields.unitName) == name) return static_cast<int>(i);
    return -1;
}

// The words are compared with case, so "RAIDSET" has no code here and gives `keep`. Callers pass
// their present type as `keep` and so leave it unchanged for a type that is not listed.
int CSubsystemHelper::SetTypeCodeOf(std::string_view setType, int keep) const {
    if (setType == "stripeset") return kSetStripeset;
    if (setType == "mirrorset") return kSetMirrorset;
    if (setType == "raid10") return kSetRaid10;
    if (setType == "raidset") return kSetRaidset;
    if (setType == "concatstripeset") return kSetConcatStripeset;
    if (setType == "concatraidset") return kSetConcatRaidset;
    if (setType == "concatJBOD") return kSetConcatJbod;
    return keep;
}

// `type` and `state` are input as well as output: a set whose type or state word is not listed
// leaves the caller's value standing, so both must be initialized before the call. An index out of
// range, negative included, is answered like a unit without a set.
int CSubsystemHelper::GetUnitSet(const CSubsystemModel& model, int unitIndex, int& type,
                                 int& state) const {
    if (unitIndex >= 0 && static_cast<std::size_t>(unitIndex) < model.units.size()) {
        const std::string& uses = model.units[static_cast<std::size_t>(unitIndex)].Get(m_profile.fields.unitUses);
        for (std::size_t i = 0; i < model.storageSets.size(); ++i) {
            const CStorageSetRecord& set = model.storageSets[i];
            if (set.Get(m_profile.fields.setName) != uses) continue;
            type = SetTypeCodeOf(set.Get("Set_Type"), type);
            // This holds for a set without a type code only if the caller came in with kSetNone. A
            // caller that passed 0 would keep kSetStripeset and go on to the state words below.
            if (type == kSetNone && m_profile.traits.lookup.untypedSetIsGood) {
                state = kStateGood;
                return static_cast<int>(i);
            }
            const std::string& s = set.Get("Set_State");
            if (iequals(s, "good")) state = kStateGood;
            else if (iequals(s, "inoperative") || iequals(s, "bad")) state = kStateFailed;
            else if (iequals(s, "reduced")) state = kStateReduced;
            else if (iequals(s, "reconstructing")) state = kStateReconstructing;
            else if (iequals(s, "failed")) state = kStateFailed;
            return static_cast<int>(i);
        }
    }
    // With no set found both codes are overwritten, so -1 comes with the same pair whatever the
    // caller passed in.
    type = kSetNone;
    state = kStateGood;
    return -1;
}

// Follows the pattern of GetUnitSet, including what happens to unlisted words, but finds the set
// by its own name and compares the state words with case.
int CSubsystemHelper::FindSet(std::string_view name, int& type, int& state) const {
    const CSubsystemModel& model = CurrentModel();
    for (std::size_t i = 0; i < model.storageSets.size(); ++i) {
        const CStorageSetRecord& set = model.storageSets[i];
        if (!iequals(set.Get(m_profile.fields.setName), name)) continue;
        type = SetTypeCodeOf(set.Get("Set_Type"), type);
        if (type == kSetNone && m_profile.traits.lookup.untypedSetIsGood) {
            state = kStateGood;
            return static_cast<int>(i);
        }
        const std::string& s = set.Get("Set_Status");
        if (s == "good") state = kStateGood;
        else if (s == "reduced") state = kStateReduced;
        else if (s == "reconstructing") state = kStateReconstructing;
        else if (s == "failed") state = kStateFailed;
        return static_cast<int>(i);
    }
    type = kSetNone;
    state = kStateGood;
    return -1;
}

int CSubsystemHelper::FindSet(std::string_view name) const {
    // Both values are given a start because the called overload may leave them untouched; they are
    // then dropped. That overload is virtual, so a derived class's search is used here too.
    int type = kSetNone, state = kStateGood;
    return FindSet(name, type, state);
}

// An unknown set and a set without members both give an empty string, so the caller cannot tell
// them apart. The index from FindSet is used on the same current model at once, before a rescan
// could shift it.
std::string CSubsystemHelper::GetFirstMemberOfSet(std::string_view setName) const {
    const int i = FindSet(setName);
    if (i < 0) return {};
    const CStorageSetRecord& set = CurrentModel().storageSets[static_cast<std::size_t>(i)];
    if (set.ListLength("Set_Member") == 0) return {};
    return set.Entry("Set_Member", 0);
}

int CSubsystemHelper::FindDeviceOfPartition(std::string_view name) const {
    std::string wanted(name);
    // Such a name is treated as that of a storage set, and the search goes on with the set's first
    // member.
    if (contains(wanted, "DVGRPSM")) wanted = GetFirstMemberOfSet(wanted);
    // Takes the record, that is the device's index; FindDevicePartitionInModel runs the same
    // search and takes the position in the used-by list instead.
    return findPartition(CurrentModel().devices, "Device", wanted).record;
}

int CSubsystemHelper::FindSetPartition(std::string_view name) const {
    return FindSetPartitionInModel(CurrentModel(), name);
}

int CSubsystemHelper::FindSetPartitionInModel(const CSubsystemModel& model,
                                              std::string_view name) const {
    // The result is a position in one set's list and does not tell which set: a name standing
    // second in the used-by list of set 4 gives 1.
    return findPartition(model.storageSets, "Set", name).place;
}

int CSubsystemHelper::FindDevicePartitionInModel(const CSubsystemModel& model,
                                                 std::string_view name) const {
    return findPartition(model.devices, "Device", name).place;
}

std::string CSubsystemHelper::GetFailedsetAutospare(const CSubsystemModel& model) const {
    for (const CStorageSetRecord& set : model.storageSets)
        if (iequals(set.Get(m_profile.fields.setName), "failedset")) return set.Get("Set_Autospare");
    // One blank rather than an empty string, so a missing set differs from a set whose field is
    // empty.
    return " ";
}

int CSubsystemHelper::IsTopController(std::string_view object) const {
    // A single controller's scan still parses "sho other" into the second record; a family
    // that counts only the configured controllers passes over that record.
    const CSubsystemModel& model = CurrentModel();
    const bool onlyCounted = m_profile.traits.lookup.onlyCountedControllersPlaced;
    int result = -1;
    for (int i = 0; i < static_cast<int>(model.controllers.size()) && (!onlyCounted || i < model.controllerCount); ++i) {
        const auto& slot = model.controllers[static_cast<std::size_t>(i)];
        // A slot may hold no record, so it is tested before its fields are read. The loop runs on
        // after a hit, which lets a later record with the same word replace the answer.
        if (!slot || !iequals(slot->Get("Controller_Object"), object)) continue;
        result = TopControllerOf(*slot);
    }
    return result;
}

int CSubsystemHelper::TopControllerOf(const CControllerRecord& controller) const {
    return TopControllerAnswer(controller);
}

std::string CSubsystemHelper::DisplayState(std::string_view keyword) const {
    // Must come before the table, which would turn this keyword into "Failed".
    if (m_profile.traits.lookup.showsFailsafeLockedAsItStands && iequals(keyword, "failsafe locked")) return std::string(keyword);
    return GetDisplayState(keyword);
}

// `first` receives the digits at the end of the name and `second` those after the letter: "D5"
// gives 5 and 0, "D12" gives 2 and 1, "D0102" gives 2 and 1. The length alone selects the layout;
// the leading letter is not checked.
void CSubsystemHelper::SplitUnitNumber(std::string_view unitName, int& first, int& second) {
    const std::size_t n = unitName.size();
    auto number = [&](std::size_t from, std::size_t count) {
        // substr throws when it starts beyond the end. A name of one character reaches this with
        // from = 1 and gets 0.
        if (from >= n) return 0;
        return toInt(unitName.substr(from, count));
    };
    if (n == 0) {
        first = second = 0;
    } else if (n == 2) {
        first = number(1, 1);
        second = 0;
    } else if (n == 5) {
        first = number(3, 2);
        second = number(1, 2);
    } else {
        first = number(n - 1, 1);
        second = number(1, 1);
    }
}

int CSubsystemHelper::IsDeviceTransportable(const CUnitRecord& unit) const {
    const CSubsystemModel& model = CurrentModel();
    const int i = FindDevice(model, unit.Get(m_profile.fields.unitName));
    // A unit without a matching device gives 0, the same as a device that is not transportable.
    if (i < 0) return 0;
    return iequals(model.devices[static_cast<std::size_t>(i)].Get("Device_Transportable"), "enable")
               ? 1
               : 0;
}

namespace {
const std::string& firstController(const CSubsystemModel& model, std::string_view key) {
    // The result is a reference, so the empty text for a missing controller has to outlive the
    // call. The tests below then fail on it and give 0.
    static const std::string none;
    const CControllerRecord* c = model.ThisController();
    return c ? c->Get(key) : none;
}
}  // namespace

int CSubsystemHelper::IsFirmwareTypeP() const {
    const std::string& v = firstController(CurrentModel(), "Controller_Release_Version");
    // The length is tested first because the fourth character is read: "V85P" gives 1, "V85" gives
    // 0. What follows the fourth character does not matter.
    return v.size() >= 4 && v[0] == 'V' && v[3] == 'P' ? 1 : 0;
}

int CSubsystemHelper::IsFirmwareTypeV() const {
    const std::string& v = firstController(CurrentModel(), "Controller_Release_Version");
    return v.size() >= 4 && v[0] == 'V' && v[3] == 'V' ? 1 : 0;
}

int CSubsystemHelper::IsFirmwareV85PorS() const {
    // Compares the whole text, so a longer version such as "V85P-1" passes IsFirmwareTypeP but not
    // this test.
    const std::string& v = firstController(CurrentModel(), "Controller_Release_Version");
    return v == "V85P" || v == "V85S" ? 1 : 0;
}

int CSubsystemHelper::IsFabricTopology() const {
    return iequals(firstController(CurrentModel(), "Controller_Port_1_Topology"), "FABRIC") ? 1 : 0;
}

// ---------------------------------------------------------------- display texts

std::string CSubsystemHelper::GetDisplayState(std::string_view keyword) {
    struct Row {
        std::string_view keyword;
        std::string_view word;
    };
    // The first row that matches with case ignored wins, so a row that differs from an earlier one
    // only in case would never be reached. "RAIDSET" gives "RAID3/5".
    static constexpr Row kRows[] = {
        {"NORMAL", "Good"},
        {"INOPERATIVE", "Failed"},
        {"REDUCED", "Reduced"},
        {"RECONSTRUCT", "Reconstructing"},
        {"RECONSTRUCTING", "Reconstructing"},
        {"INITIALIZING", "Initializing"},
        {"AVAILABLE", "Good"},
        {"ONLINE", "Good"},
        {"OFFLINE", "Good"},
        {"GOOD", "Good"},
        {"BAD", "Failed"},
        {"SPARESET", "Spare"},
        {"FAILEDSET", "Failed"},
        {"NORMALIZING", "Reconstructing"},
        {"NO VOLUME MOUNTED", "Failed"},
        {"raid10", "RAID0+1"},
        {"raidset", "RAID3/5"},
        {"mirrorset", "RAID1"},
        {"stripeset", "RAID0"},
        {"jbod", "JBOD"},
        {"COPYING", "Copying"},
        {"failsafe locked", "Failed"},
    };
    for (const Row& r : kRows)
        if (iequals(keyword, r.keyword)) return std::string(r.word);
    // A keyword without a row is shown as it came.
    return std::string(keyword);
}

// Splits at the first blank after any leading ones: "01-JAN-2000 10:20:30" gives the two halves.
// Text without a blank is all date and empties the clock.
void CSubsystemHelper::SplitDateTime(std::string_view time, std::string& date, std::string& clock) {
    if (iequals(time, "NOT SET")) {
        date = "dd-mmm-yyyy";
        clock = "hh:mm:ss";
        return;
    }
    // A copy of its own, so the caller may pass as `date` or `clock` the very string that `time`
    // views.
    const std::string t(trimLeft(time));
    const std::size_t blank = t.find(' ');
    if (blank == std::string::npos) {
        date = t;
        clock.clear();
        return;
    }
    date = t.substr(0, blank);
    clock = t.substr(blank + 1);
}

void CSubsystemHelper::SplitDeviceInformation(std::string_view info, std::string& vendor,
                                              std::string& product, std::string& revision) {
    // Empty input leaves all three outputs as they were, whereas a missing product or revision is
    // cleared below.
    if (info.empty()) return;
    const std::string t(trimLeft(info));
    const std::size_t blank = t.find(' ');
    if (blank == std::string::npos) {
        vendor = t;
        product.clear();
        revision.clear();
        return;
    }
    vendor = t.substr(0, blank);
    // Extra blanks are dropped before the product, but the revision is all that follows the next
    // blank: "AB  CD12 R1 x" gives "AB", "CD12" and "R1 x".
    const std::string rest(trimLeft(std::string_view(t).substr(blank + 1)));
    const std::size_t second = rest.find(' ');
    if (second == std::string::npos) {
        product = rest;
        revision.clear();
        return;
    }
    product = rest.substr(0, second);
    revision = rest.substr(second + 1);
}

// ---------------------------------------------------------------- input checks

int CSubsystemHelper::ValidateName(std::string& name) const {
    name = trim(name);
    // The empty test stands before name[0] and stops the evaluation there. The loop then starts at
    // 1, as the first character has the stricter rule.
    bool good = !name.empty() && name.size() <= 8 && isLetter(name[0]);
    for (std::size_t i = 1; good && i < name.size(); ++i) {
        const char c = name[i];
        good = isLetter(c) || isDigit(c) || c == '.' || c == '-' || c == '_';
    }
    if (good) return 1;
    Warn(name +
             " is invalid. A name must be no longer than 8 characters in length and start with "
             "an alpha character. "
             "Remaining characters may be alphanumeric, periods, dashes or underscores.",
         "Name Validation");
    return 0;
}

int CSubsystemHelper::ValidateLunName(std::string& lunName) const {
    lunName = trim(lunName);
    if (lunName.size() >= 2 && lunName.size() <= 4 && (lunName[0] == 'D' || lunName[0] == 'd')) {
        const long long n = toNumber(std::string_view(lunName).substr(1));
        if (n >= 0 && n <= 199) {
            // Rewrites the caller's text from the number, which drops leading zeros and keeps the
            // letter's case: "d007" becomes "d7".
            lunName = std::string(1, lunName[0]) + std::to_string(n);
            return 1;
        }
    }
    Warn(lunName + " is invalid. A LUN name must start with D followed by a number from 0 to 199",
         "LUN Name Validation");
    return 0;
}

int CSubsystemHelper::ValidateRange(std::string_view label, std::string& text, double minimum,
                                    double maximum) const {
    text = trim(text);
    // Whole numbers only: a reading of the leading digits would pass "32k" or "1a2", which
    // the caller then sends to the controller as typed. Every range checked here is a count.
    if (const std::optional<long long> v = platform::parseNumber<long long>(text);
        v && static_cast<double>(*v) >= minimum && static_cast<double>(*v) <= maximum)
        return 1;
    // The label is a view without a guaranteed end mark, so its length is passed along. Cutting it
    // at 400 leaves 111 characters of the buffer for the wording and the limits, and snprintf cuts
    // anything longer.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*s must be between %.0f and %.0f",
                  static_cast<int>(std::min<std::size_t>(label.size(), 400)), label.data(), minimum,
                  maximum);
    Warn(buffer, "Error");
    return 0;
}

// The sense is opposite to that of the Validate methods: 1 means the name is taken and the warning
// has been shown. Case is ignored, so "d1" clashes with "D1", while FindUnit would tell them
// apart.
int CSubsystemHelper::IsLunIdNameUsed(std::string_view name) const {
    for (const CUnitRecord& u : CurrentModel().units) {
        if (iequals(u.Get(m_profile.fields.unitName), name)) {
            Warn("Lun ID name already used", "Lun validataion");
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- reply check

int CSubsystemHelper::CheckCommandReply(const std::optional<std::string>& reply,
                                        std::string_view command, std::string_view title) const {
    const ReplyVerdict verdict = JudgeCommandReply(reply, reply_rules::kErrorWord);
    if (verdict == ReplyVerdict::kAccepted) return 1;
    std::string text = "CLI command: " + std::string(command) + "\n";
    if (verdict == ReplyVerdict::kRefused) {
        // Dereferenced without a test: this relies on JudgeCommandReply giving kRefused only when
        // there is a reply.
        std::string shown = *reply;
        // Only the last '<' counts as the end marker, so earlier ones in the text stay. A marker
        // at position 0 leaves an empty text; the test for it keeps last - 1 from wrapping round.
        const std::size_t last = shown.rfind('<');
        // The end marker and the line break before it are not shown.
        if (last != std::string::npos) shown = shown.substr(0, last > 0 ? last - 1 : 0);
        text += " " + shown;
    } else {
        // No reply text is quoted here, so the link is asked for its error. Without a link the
        // message ends after "Error: ".
        std::string error;
        if (CCommandLink* link = m_frame.GetLink()) link->GetErrorText(error);
        text += " Error: " + error;
    }
    Warn(text, std::string(title));
    return 0;
}

// ---------------------------------------------------------------- help files

int CSubsystemHelper::FindHelpFile(std::string_view name, std::string& path) const {
    const std::string file(name);
    // The order is the priority, since the first folder that holds the file wins: install folder,
    // module folder, working directory, then the PATH entries from left to right.
    std::vector<std::string> folders{platform::installFolder(), platform::moduleFolder()};
    char cwd[4096];
    // getcwd gives null on failure, for instance when the path exceeds the buffer; the working
    // directory is then left out of the search.
    if (::getcwd(cwd, sizeof cwd)) folders.emplace_back(cwd);
    if (const char* search = std::getenv("PATH")) {
        std::string_view rest(search);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view piece = rest.substr(0, colon);
            // Empty entries are skipped, so "/a::/b" adds two folders.
            if (!piece.empty()) folders.emplace_back(piece);
            // The last entry has no colon after it. Without this exit npos + 1 would wrap to 0,
            // nothing would be removed and the loop would never end.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const std::string& folder : folders) {
        const std::string candidate = platform::joinPath(folder, file);
        // A path that does not fit the caller's room is not used.
        if (candidate.size() >= kHelpPathRoom) continue;
        if (platform::fileExists(candidate)) {
            path = candidate;
            return static_cast<int>(candidate.size());
        }
    }
    // `path` is set even when nothing was found; only the 0 tells the caller that the file was not
    // seen to exist.
    path = "..\\" + file;
    return 0;
}

int CSubsystemHelper::GetWindowHelpPath(std::string& path) const {
    return FindHelpFile(m_profile.windowHelpFile, path);
}

int CSubsystemHelper::GetGeneralHelpPath(std::string& path) const {
    return FindHelpFile(m_profile.generalHelpFile, path);
}

}  // namespace kxwin
