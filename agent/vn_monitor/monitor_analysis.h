// What the subsystem monitor makes of one poll: the eleven status values with their change
// flags and report digits, the change texts of disks, access devices, power, fans,
// temperature and batteries, the cabinet texts, and the change notice. Plain functions over
// the thread's own state, so that each rule can be checked on page bytes and reply texts.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/vn_agent/agent_files.h"
#include "agent/vn_agent/records.h"

namespace agent {

enum StatusIndex { kOvrl, kDisk, kPowr, kFan, kBatt, kTemp, kThis, kComm, kOthr, kExt, kLun };

constexpr int kDiskPorts = 6;
constexpr int kDiskTargets = 16;
constexpr int kLunTextLimit = 254;  // an access-device item is added only below this length
constexpr std::uint8_t kDeviceStateUnknown = 255;
constexpr std::uint8_t kDeviceUnreachable = 4;
constexpr int kStatusNotKnown = 9;  // every value, until a poll has run

// One remote copy set of "sho remote full".
struct RemoteCopyEntry {
    std::string name;  // up to 9 characters
    int firstDigit = 0, lastDigits = 0;  // of its unit: D101 gives 1 and 1, D5 gives 0 and 5
    int state = 0;     // 0 NORMAL, else 1
    bool changed = false;
};

// The change texts of one poll, each only its entries ("disk20100:2 ..."); the opening word
// and the closing parenthesis are added when the notice is made.
struct ChangeTexts {
    std::string disks, luns, pwr, fans, temp, batt;
    void clear() { *this = ChangeTexts{}; }
};

// What a monitor thread keeps from one poll to the next.
struct MonitorState {
    StatusValues values{};
    StatusValues changed{};
    std::array<std::uint8_t, kDiskPorts * kDiskTargets> previousDisks{};
    bool havePreviousDisks = false;
    std::uint8_t previousCabinet = 0;  // page 0x3D byte 18
    std::uint8_t previousPower = 0;    // page 0x3C byte 18
    int previousOthr = 0;              // without a cabinet: page 0x2C byte 53 AND 4
    char battery[2] = {'G', 'G'};      // this, other: 'G', 'L', 'F' or 'U'
    char previousBattery[2] = {'G', 'G'};
    std::vector<std::uint8_t> deviceStates, previousDeviceStates;  // per access device
    std::vector<RemoteCopyEntry> remoteCopySets;
    bool remoteCopyChanged = false;
    bool firstPoll = true;
    bool unpolled = false;  // the last poll could not run: the status is not known
    ChangeTexts texts;
    // The cabinet texts as the request protocol shows them (cabinet monitor type 2).
    std::string fanText = kFanTextAtStart, powerText = kPowerTextAtStart, tempText = kTempTextAtStart;
    // The last 36-byte block of each cabinet, for cabinet monitor type 2.
    std::array<std::optional<CabinetRecord>, 4> cabinets;
    StatusPages pages;
};

// Page 0x2A: the disk slots' states, DISK, and the disks text from the second poll on.
void AnalyseDisks(MonitorState& st, int modelType);
// Pages 0x2C, 0x3C and 0x3D by cabinet kind: OTHR, POWR, FAN, TEMP, EXT, the cabinet texts
// and the pwr, fans and temp texts.
void AnalyseCabinet(MonitorState& st, int cabinetMonitorType);
// The battery states of "sho this" and "sho other" (both replies present), BATT and the
// batt text.
void AnalyseBattery(MonitorState& st, std::string_view thisReply, std::string_view otherReply);
// The controller's label in a show reply: the character 8 places after "address", or '?'.
char BatteryLabel(std::string_view reply);
// The battery state a show reply gives ('G', 'L', 'F', 'U'), or `kept` when it names none.
char BatteryState(std::string_view reply, char kept);

// The sets of a "sho remote full" reply, in reply order (empty for "No REMOTE_COPY_SETS").
std::vector<RemoteCopyEntry> ParseRemoteCopySets(std::string_view reply);
// Matches the new list with the last by name (a set whose state differs is changed) and
// keeps the new one.
void CompareRemoteCopySets(MonitorState& st, std::vector<RemoteCopyEntry> sets);
// After the access-device sweep: the remote copy sets that changed join the luns text and
// LUN.
void AddRemoteCopyChanges(MonitorState& st);
// Appends an access-device item to the luns text while the text stays below its limit.
void AddLunItem(MonitorState& st, const std::string& item);

// COMM from the open, then OVRL over the others. True when COMM has just turned to 1.
bool FinishStatus(MonitorState& st, bool openFailed);
// The record's status text: one hexadecimal digit per value.
std::string StatusText(const StatusValues& values);
// The eleven report digits: OVRL's value, then change flag + value of each changed item.
std::string ReportDigits(const MonitorState& st);
// "OVRL=%x" ... " LUN=%x" run together.
std::string LabelledDigits(std::string_view digits);
// "computer subsystem digits model" and the non-empty change texts.
std::string NoticeText(std::string_view computer, std::string_view subsystem,
                       std::string_view digits, std::string_view modelName, const ChangeTexts& t);
// Ends a poll: previous values from the current ones, change flags and texts cleared.
void EndPoll(MonitorState& st);

}  // namespace agent
