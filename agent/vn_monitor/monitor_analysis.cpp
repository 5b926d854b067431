/*
 * Turns one poll's page bytes and show replies into status values, change flags and change texts,
 * all held in the one MonitorState that the thread passes along. MonitorPoll runs the disk,
 * cabinet, battery and remote copy analyses first. FinishStatus then folds their results into
 * OVRL, and the text functions read the finished state. EndPoll comes last, because it clears the
 * flags and texts that the notice is made from. The disk and cabinet analyses replace their own
 * previous values as they go, while those of batteries and access devices wait for EndPoll.
 */
#include "agent/vn_monitor/monitor_analysis.h"

#include <algorithm>
#include <cstdio>

namespace agent {

namespace {

// An entry longer than 63 characters is cut, not overrun, since snprintf is given the buffer's
// size.
std::string format(const char* fmt, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

// Bit 0 is the least significant.
bool bit(std::uint8_t byte, int n) { return (byte >> n) & 1; }

// Sets a value and, where `changes` says so, its change flag.
void setValue(MonitorState& st, int index, int value, bool changes) {
    st.values[index] = value;
    if (changes) st.changed[index] = 1;
}

// The words of a reply, split at blanks, returns and line feeds.
std::vector<std::string_view> replyWords(std::string_view text) {
    // The words are views into `text`, so the caller must keep the text alive while it uses them.
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \r\n", at);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \r\n", start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        at = end;
    }
    return out;
}

// Block positions of the four cabinets of a smart cabinet page.
constexpr std::size_t kCabinetBlocks[4] = {23, 59, 95, 131};
// The blocks lie end to end (23 + 36 = 59), and the last one ends before byte 167 of the page.
constexpr std::size_t kCabinetBlockBytes = 36;

// Handles the kinds other than 0 and 1. They all get the values, but only type 2 keeps the blocks
// and so gets temperature, fan and power changes and texts.
void smartCabinet(MonitorState& st, int cabinetMonitorType) {
    const ModePage& p = st.pages.p3D;
    const std::uint8_t b18 = p[18];
    // Compares with the byte of the previous poll, which AnalyseCabinet replaces only after this
    // function returns.
    setValue(st, kOthr, bit(b18, 1), bit(b18, 1) != bit(st.previousCabinet, 1));
    const bool records = cabinetMonitorType == 2;
    int temp = 0, fan = 0, power = 0;
    for (int i = 0; i < 4; ++i) {
        CabinetRecord block;
        std::copy_n(p.begin() + static_cast<long>(kCabinetBlocks[i]), kCabinetBlockBytes, block.begin());
        // A cabinet counts only with bit 0 set and bits 1 and 2 clear. The saved block and text
        // digits of a skipped one stay as they were.
        if (!bit(block[0], 0) || bit(block[0], 1) || bit(block[0], 2)) continue;  // absent
        // Above 31 means that at least one of the top three bits is set, the same bits that the
        // mask 0xE0 picks below: 0x1F is fine, 0x20 is over.
        if (block[12] > 31) temp = 1;
        // One clear bit among the eight fans or the two blowers is enough to set FAN.
        if (block[13] != 0xFF || (block[16] & 0x03) != 0x03) fan = 1;
        // A supply is bad when installed but not good: byte 17 = 0x0F with byte 15 = 0x07 makes
        // supply 4 bad.
        for (int s = 0; s < 8; ++s)
            if (bit(block[17], s) && !bit(block[15], s)) power = 1;
        if (!records) continue;
        // A cabinet seen for the first time is compared with an all-zero block, so its running
        // fans and good supplies come out as changes.
        const CabinetRecord last = st.cabinets[i].value_or(CabinetRecord{});
        st.cabinets[i] = block;

        // Temperature: sensor 1, sensor 2, the cabinet monitor itself.
        const std::size_t tAt = 5 * static_cast<std::size_t>(i);
        // Bits 7, 6 and 5 stand for the three sensors in order. Going from 0x00 to 0x80 in cabinet
        // 0 gives "0:sensor1:2 ".
        const std::uint8_t tChanged = (block[12] ^ last[12]) & 0xE0;
        if (tChanged) {
            st.texts.temp.clear();
            static const char* kSensor[3] = {"sensor1", "sensor2", "vqmu"};
            for (int k = 0; k < 3; ++k) {
                if (!bit(tChanged, 7 - k)) continue;
                const bool over = bit(block[12], 7 - k);
                st.texts.temp += format("%d:%s:%d ", i, kSensor[k], over ? 2 : 1);
                // Only the digits of changed sensors are written here; the others keep what they
                // had. Sensor 2 of cabinet 2 is at 10 + 1 = 11.
                st.tempText[tAt + static_cast<std::size_t>(k)] = over ? '2' : '1';
            }
            st.changed[kTemp] = 1;
        } else {
            // '0' means no change in this poll, so the text tells of changes and not of the
            // present state.
            for (std::size_t k = 0; k < 3; ++k) st.tempText[tAt + k] = '0';
        }

        // Fans 1 to 8 and blowers A and B; a set bit runs.
        const std::size_t fAt = 12 * static_cast<std::size_t>(i);
        const std::uint8_t fChanged = block[13] ^ last[13];
        const std::uint8_t bChanged = (block[16] ^ last[16]) & 0x03;
        if (fChanged || bChanged) {
            st.texts.fans.clear();
            for (int k = 0; k < 10; ++k) {
                // Indexes 8 and 9 are the blowers, read from bits 0 and 1 of byte 16: k = 9 is
                // blower B.
                const bool isFan = k < 8;
                if (!bit(isFan ? fChanged : bChanged, isFan ? k : k - 8)) continue;
                const bool runs = bit(isFan ? block[13] : block[16], isFan ? k : k - 8);
                if (isFan)
                    st.texts.fans += format("%d:%d:%d ", i, k + 1, runs ? 1 : 2);
                else
                    st.texts.fans += format("%d:%c:%d ", i, 'A' + (k - 8), runs ? 1 : 2);
                st.fanText[fAt + static_cast<std::size_t>(k)] = runs ? '1' : '2';
            }
            st.changed[kFan] = 1;
        } else {
            for (std::size_t k = 0; k < 10; ++k) st.fanText[fAt + k] = '0';
        }

        // Supplies 1 to 8: byte 15 good, byte 17 installed.
        const std::size_t pAt = 10 * static_cast<std::size_t>(i);
        // Only the good bits are compared; a difference in the installed bits alone does not enter
        // this branch.
        const std::uint8_t pChanged = block[15] ^ last[15];
        if (pChanged) {
            st.texts.pwr.clear();
            for (int k = 0; k < 8; ++k) {
                // A supply that is not installed shows '3' and gets no entry, whether or not its
                // good bit changed.
                if (!bit(block[17], k)) {
                    st.powerText[pAt + static_cast<std::size_t>(k)] = '3';
                    continue;
                }
                if (!bit(pChanged, k)) continue;
                const bool good = bit(block[15], k);
                st.texts.pwr += format("%d:%d:%d ", i, k + 1, good ? 1 : 2);
                st.powerText[pAt + static_cast<std::size_t>(k)] = good ? '1' : '2';
            }
            // Only supplies that are not installed changed: nothing to tell. POWR still says
            // whether an installed supply is bad, and an earlier cabinet's change stays told.
            st.changed[kPowr] = st.texts.pwr.empty() ? st.changed[kPowr] : 1;
        } else {
            for (std::size_t k = 0; k < 8; ++k) st.powerText[pAt + k] = '0';
        }
    }
    // Written for all kinds that come here, and 0 when no cabinet is present.
    st.values[kTemp] = temp;
    st.values[kFan] = fan;
    st.values[kPowr] = power;
}

}  // namespace

// The page goes target by target in steps of 15 bytes, while previousDisks goes port by port:
// target 2 on port index 1 is page byte 18 + 30 + 1 = 49 but slot 16 + 2 = 18.
void AnalyseDisks(MonitorState& st, int modelType) {
    const ModePage& p = st.pages.p2A;
    int disk = 0;
    for (int target = 0; target < kDiskTargets; ++target) {
        for (int port = 0; port < kDiskPorts; ++port) {
            std::uint8_t s = p[18 + static_cast<std::size_t>(target) * 15 + static_cast<std::size_t>(port)];
            // From 0x70 up only the low four bits count, so 0x73 is read as 3. A lower byte such
            // as 0x43 stays whole and becomes 0 on the next line.
            if (s >= 0x70) s &= 0x0F;
            if (s != 0 && s != 1 && s != 3) s = 0;
            if (s == 3) disk = 1;
            std::uint8_t& last = st.previousDisks[static_cast<std::size_t>(port * kDiskTargets + target)];
            // The first analysis has nothing to compare with, so it only fills the slots.
            if (st.havePreviousDisks && s != last) {
                st.changed[kDisk] = 1;
                // 0 and 1 are both told as 1, yet a move between them still counts as a change.
                const int state = s == 3 ? 2 : 1;
                // For port index 1, target 2 and state 3, this gives "disk20200:2 " from model
                // type 8 up and "disk220:2 " below.
                st.texts.disks += modelType >= 8 ? format("disk%d%02d00:%d ", port + 1, target, state)
                                                 : format("disk%d%d0:%d ", port + 1, target, state);
            }
            last = s;
        }
    }
    st.havePreviousDisks = true;
    st.values[kDisk] = disk;
}

void AnalyseCabinet(MonitorState& st, int cabinetMonitorType) {
    const std::uint8_t b18 = st.pages.p3D[18];
    // A cabinet the record does not know of (type 0) cannot be read by either rule set:
    // the subsystem is taken as one without a cabinet.
    if (!bit(b18, 0) || cabinetMonitorType == 0) {
        // The value is 0 or 4, not 1: the status text then shows '4', and a change to it reports
        // as 1 + 4 = 5.
        const int othr = st.pages.p2C[53] & 0x04;
        setValue(st, kOthr, othr, othr != st.previousOthr);
        st.previousOthr = othr;
        const std::uint8_t power = st.pages.p3C[18];
        // The whole byte is compared, so going from 1 to 2 is a change although POWR and FAN stay
        // 1.
        const bool changes = power != st.previousPower;
        setValue(st, kPowr, power != 0, changes);
        setValue(st, kFan, power != 0, changes);
    } else if (cabinetMonitorType == 1) {
        // On the first poll there is no earlier byte, so nothing counts as changed. Later, 0x05
        // followed by 0x01 gives 0x04: POWR changed, and is now 0.
        const std::uint8_t diff = st.firstPoll ? 0 : static_cast<std::uint8_t>(b18 ^ st.previousCabinet);
        setValue(st, kOthr, bit(b18, 1), bit(diff, 1));
        setValue(st, kPowr, bit(b18, 2), bit(diff, 2));
        setValue(st, kFan, bit(b18, 3), bit(diff, 3));
        setValue(st, kTemp, bit(b18, 4), bit(diff, 4));
        setValue(st, kExt, bit(b18, 5), bit(diff, 5));
    } else {
        smartCabinet(st, cabinetMonitorType);
    }
    // Stored last because the branches above compare with the old bytes, and stored whichever
    // branch ran, so a later poll that takes another one compares with the latest page.
    st.previousCabinet = b18;
    st.previousPower = st.pages.p3C[18];
}

char BatteryLabel(std::string_view reply) {
    const std::size_t at = reply.find("address");
    // "address" has 7 letters, so 8 places on skips one separator: "address A" gives 'A'. The
    // length test keeps a reply that ends early from being read past its end.
    if (at == std::string_view::npos || at + 8 >= reply.size()) return '?';
    return reply[at + 8];
}

char BatteryState(std::string_view reply, char kept) {
    // This form is tried first because the plain "Battery" search below would match it too. The
    // words searched run to the end of the reply, and the first known one decides.
    if (const std::size_t at = reply.find("Battery:"); at != std::string_view::npos) {
        for (std::string_view w : replyWords(reply.substr(at + 8))) {
            if (w == "FULLY" || w == "CACHE_UPS" || w == "DATACENTER_WIDE") return 'G';
            if (w == "MORE" || w == "LESS" || w == "WARNING:") return 'L';
            if (w == "DANGER:") return 'F';
        }
        return 'U';
    }
    if (const std::size_t at = reply.find("Battery"); at != std::string_view::npos) {
        char state = 'U';
        for (std::string_view w : replyWords(reply.substr(at + 7))) {
            if (w == "GOOD" || w == "CACHE_UPS") return 'G';
            // LOW and FAILED do not end the search: the later of the two wins, and a GOOD or
            // CACHE_UPS after them overrides both.
            if (w == "LOW") state = 'L';
            if (w == "FAILED") state = 'F';
        }
        return state;
    }
    return kept;
}

void AnalyseBattery(MonitorState& st, std::string_view thisReply, std::string_view otherReply) {
    const std::string_view replies[2] = {thisReply, otherReply};
    for (int i = 0; i < 2; ++i) {
        const char label = BatteryLabel(replies[i]);
        st.battery[i] = BatteryState(replies[i], st.battery[i]);
        // The previous states start as 'G', so a good battery is silent on the first poll while a
        // low one is told at once.
        if (st.battery[i] == st.previousBattery[i]) continue;
        const char* word = st.battery[i] == 'F'   ? "fail"
                           : st.battery[i] == 'G' ? "good"
                           : st.battery[i] == 'L' ? "low"
                                                  : "Unk";
        st.texts.batt += format("%c:%s ", label, word);
        st.changed[kBatt] = 1;
    }
    // An unknown state counts as bad, so 'U' also sets BATT.
    auto bad = [](char s) { return s == 'F' || s == 'L' || s == 'U'; };
    st.values[kBatt] = bad(st.battery[0]) || bad(st.battery[1]);
}

std::vector<RemoteCopyEntry> ParseRemoteCopySets(std::string_view reply) {
    std::vector<RemoteCopyEntry> sets;
    if (reply.find("No REMOTE_COPY_SETS") != std::string_view::npos) return sets;
    std::vector<std::string_view> lines = splitLines(reply);
    // Points into `sets`, whose elements may move when it grows; it is therefore set anew after
    // each push_back.
    RemoteCopyEntry* open = nullptr;
    bool stateSeen = false;
    // The first two lines are passed over unread.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // A line that starts without a blank or tab begins a set or closes the open one; indented
        // lines belong to the open set.
        if (line[0] != ' ' && line[0] != '\t') {
            const auto w = replyWords(line);
            // A set's line names it, "remote copy" and its unit; the controller's prompt
            // after the last set is none.
            if (w.size() < 4) {
                open = nullptr;
                continue;
            }
            RemoteCopyEntry e;
            // Sets are matched between polls by this shortened name.
            e.name = std::string(w[0].substr(0, 9));
            e.state = 1;  // until a target says NORMAL
            if (w[3].size() >= 2) {
                const std::string unit(w[3].substr(1));
                int n = 0;
                for (char c : unit) n = (c >= '0' && c <= '9') ? n * 10 + (c - '0') : n;
                // D214 gives 2 and 14; D12 has only three characters and gives 0 and 12.
                e.firstDigit = w[3].size() > 3 ? n / 100 : 0;
                e.lastDigits = n % 100;
            }
            sets.push_back(std::move(e));
            open = &sets.back();
            stateSeen = false;
            continue;
        }
        // Leaving out the first letter matches "Target" and "target" alike. Only the first such
        // line of a set is used.
        if (!open || stateSeen || line.find("arget") == std::string_view::npos) continue;
        // Set before the search, so a target line without "state:" leaves the set at 1 even if a
        // later target has one.
        stateSeen = true;
        const std::size_t s = line.find("state:");
        if (s == std::string_view::npos) continue;
        // The state is the third word after "state:", on this or the following lines.
        std::string rest(line.substr(s + 6));
        // Joined with a line feed so that words on neighbouring lines do not run together; at most
        // three more lines are taken.
        for (std::size_t k = i + 1; k < lines.size() && k < i + 4; ++k) rest += "\n" + std::string(lines[k]);
        const auto w = replyWords(rest);
        open->state = w.size() >= 3 && w[2] == "NORMAL" ? 0 : 1;
    }
    return sets;
}

void CompareRemoteCopySets(MonitorState& st, std::vector<RemoteCopyEntry> sets) {
    st.remoteCopyChanged = false;
    for (auto& s : sets) {
        // A set with no namesake in the last list is not marked as changed, and one that has
        // vanished is not told.
        for (const auto& last : st.remoteCopySets)
            if (last.name == s.name && last.state != s.state) s.changed = true;
        if (s.changed) st.remoteCopyChanged = true;
    }
    st.remoteCopySets = std::move(sets);
}

void AddLunItem(MonitorState& st, const std::string& item) {
    // " luns(" and the entries so far must stay below the limit.
    if (6 + st.texts.luns.size() + item.size() < kLunTextLimit) st.texts.luns += item;
}

void AddRemoteCopyChanges(MonitorState& st) {
    if (!st.remoteCopyChanged) return;
    for (const auto& s : st.remoteCopySets) {
        if (!s.changed) continue;
        AddLunItem(st, format("RcD%d%02d:%d ", s.firstDigit, s.lastDigits, s.state));
        // Set even when the item found no room in the text, so the change still reaches the
        // digits.
        st.changed[kLun] = 1;
        // ORed in, so a NORMAL set does not wipe out the 1 that the device sweep may have left.
        st.values[kLun] |= s.state;
    }
}

bool FinishStatus(MonitorState& st, bool openFailed) {
    const int comm = openFailed ? 1 : 0;
    // Read before COMM is overwritten. Being true only on the step from 0 to 1, it gives one
    // message for a run of failed opens.
    const bool lost = comm == 1 && st.values[kComm] == 0;
    if (comm != st.values[kComm]) st.changed[kComm] = 1;
    st.values[kComm] = comm;
    int any = 0, anyChanged = 0;
    // Starts after OVRL so that its old value does not feed itself. After a failed open the other
    // values are still those of an earlier poll.
    for (int i = 1; i < kStatusValues; ++i) {
        any |= st.values[i] != 0;
        anyChanged |= st.changed[i] != 0;
    }
    st.values[kOvrl] = any;
    // This flag decides whether MonitorPoll sends a notice; a value that returns to 0 raises it as
    // well.
    st.changed[kOvrl] = anyChanged;
    return lost;
}

std::string StatusText(const StatusValues& values) {
    std::string t;
    // The mask keeps the index within the sixteen digits.
    for (int v : values) t += "0123456789abcdef"[v & 0x0F];
    return t;
}

std::string ReportDigits(const MonitorState& st) {
    StatusValues digits{};
    digits[kOvrl] = st.values[kOvrl];
    // For a value of 0 or 1, the digit is 0 when unchanged, 1 when it changed to 0 and 2 when it
    // changed to 1.
    for (int i = 1; i < kStatusValues; ++i) digits[i] = st.changed[i] ? st.changed[i] + st.values[i] : 0;
    return StatusText(digits);
}

std::string LabelledDigits(std::string_view digits) {
    static const char* kLabels[kStatusValues] = {"OVRL", "DISK", "POWR", " FAN", "BATT", "TEMP",
                                                 "THIS", "COMM", "OTHR", " EXT", " LUN"};
    std::string t;
    // Stops at the shorter of labels and digits, so a short string is not read past its end.
    for (std::size_t i = 0; i < kStatusValues && i < digits.size(); ++i)
        t += std::string(kLabels[i]) + "=" + digits[i];
    return t;
}

std::string NoticeText(std::string_view computer, std::string_view subsystem,
                       std::string_view digits, std::string_view modelName, const ChangeTexts& t) {
    std::string n = std::string(computer) + " " + std::string(subsystem) + " " +
                    std::string(digits) + " " + std::string(modelName);
    auto section = [&](const char* word, const std::string& entries) {
        // Besides leaving out empty sections, this keeps size() - 1 below from wrapping round.
        if (entries.empty()) return;
        // Entries end in a blank, which is cut before the parenthesis: "disk20200:2 " becomes "
        // disks(disk20200:2)".
        n += " " + std::string(word) + "(" + entries.substr(0, entries.size() - 1) + ")";
    };
    section("disks", t.disks);
    section("luns", t.luns);
    section("pwr", t.pwr);
    section("fans", t.fans);
    section("temp", t.temp);
    section("batt", t.batt);
    return n;
}

// MonitorPoll does not get here when a poll was skipped or could not run, so the previous values
// then stay for the next comparison.
void EndPoll(MonitorState& st) {
    st.previousDeviceStates = st.deviceStates;
    // Devices that the next sweep does not read stay unknown instead of carrying an old state
    // forward.
    std::fill(st.deviceStates.begin(), st.deviceStates.end(), kDeviceStateUnknown);
    st.previousBattery[0] = st.battery[0];
    st.previousBattery[1] = st.battery[1];
    st.texts.clear();
    for (int i = 1; i < kStatusValues; ++i) st.changed[i] = 0;
    st.changed[kOvrl] = 0;
}

}  // namespace agent
