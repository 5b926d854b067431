// The agent's readers of torvel.cfg, client.ini and storage.ini on any file; KX_AGENT_FILE
// names the file. What a reader takes in must come back the same from what the agent
// writes of it.
#include <string>

#include "agent/vn_agent/agent_files.h"
#include "platform/fuzzing/fuzz_target.h"

namespace {

using namespace agent;

// Text that does not parse counts as a pass, since refusing it is a valid answer. An empty result
// means no fault was found; a non-empty one describes the fault.
std::string checkConfig(std::string_view text) {
    auto cfg = parseConfigLines(text);
    if (!cfg) return {};
    for (const std::string* line : {&cfg->comment, &cfg->installFolder, &cfg->storedPassword,
                                    &cfg->manufacturer, &cfg->enterpriseOid}) {
        if (line->size() > kConfigLineChars) return "a line longer than 79 characters";
        if (line->find('\n') != std::string::npos) return "a line holds a line feed";
    }
    // Each field is compared after a write and a second read, so the formatter must not add, cut
    // or reorder anything the parser keeps.
    auto again = parseConfigLines(formatConfig(*cfg));
    if (!again || again->comment != cfg->comment || again->installFolder != cfg->installFolder ||
        again->storedPassword != cfg->storedPassword || again->manufacturer != cfg->manufacturer ||
        again->enterpriseOid != cfg->enterpriseOid)
        return "the written file reads back otherwise";
    if (auto oid = parseEnterpriseOid(cfg->enterpriseOid)) {
        // Only numbers followed by a dot count: "1.3.6" has two dots and must give two bytes, 1
        // and 3, while "1.3.6." must give three.
        std::size_t dots = 0;
        for (char c : cfg->enterpriseOid) dots += c == '.';
        if (oid->size() != dots) return "enterprise identifier: not one number a dot";
        for (std::uint8_t b : *oid)
            if (b == 0) return "enterprise identifier holds a 0";
    }
    return {};
}

// Every line is judged by itself, so a malformed line does not keep the ones after it from being
// checked.
std::string checkClients(std::string_view text) {
    for (std::string_view line : splitLines(text)) {
        ClientRecord r;
        if (parseClientLine(line, r) != ClientLine::Record) continue;
        if (r.name.empty() || r.name.find('|') != std::string::npos) return "bad client name";
        ClientRecord back;
        std::string written = formatClientLine(r);
        // Drops the line feed that formatClientLine ends with, because parseClientLine gets its
        // lines from splitLines without one.
        written.pop_back();
        if (parseClientLine(written, back) != ClientLine::Record || back.name != r.name ||
            back.notificationKind != r.notificationKind || back.accessLevel != r.accessLevel ||
            back.notificationPort != r.notificationPort)
            return "client \"" + r.name + "\" reads back otherwise";
    }
    return {};
}

// Compares what a storage.ini row carries. Of each device only the name counts, as port, path,
// target and lun come from the bus scan and are not in the row.
bool sameRow(const SubsystemRecord& a, const SubsystemRecord& b) {
    if (a.devices.size() != b.devices.size()) return false;
    for (std::size_t i = 0; i < a.devices.size(); ++i)
        if (a.devices[i].name != b.devices[i].name) return false;
    return a.name == b.name && a.monitorInterval == b.monitorInterval &&
           a.reservedNumber == b.reservedNumber && a.modelType == b.modelType &&
           a.cabinetMonitorType == b.cabinetMonitorType && a.thisSerial == b.thisSerial &&
           a.otherSerial == b.otherSerial && a.firmware == b.firmware &&
           a.currentDevice == b.currentDevice && a.blnDevice == b.blnDevice &&
           a.deviceCount == b.deviceCount && a.handAdded == b.handAdded;
}

std::string checkStorage(std::string_view text) {
    for (std::string_view line : splitLines(text)) {
        // Disabled rows are read too (by the bus-scan start), without their mark.
        if (!line.empty() && (line[0] == '#' || line[0] == '!')) line.remove_prefix(1);
        // Tested after one mark has been removed, so a row such as "##name|..." still counts as
        // disabled and is passed over.
        if (isDisabledStorageRow(line)) continue;
        SubsystemRecord r;
        std::string why;
        if (!parseStorageRow(line, r, why)) {
            if (why.empty()) return "a row refused without a reason";
            continue;
        }
        // A count of zero or less is not held against the device list here.
        if (r.deviceCount > 0 && r.devices.size() != static_cast<std::size_t>(r.deviceCount))
            return "device count and devices disagree";
        if (!r.handAdded && r.firmware.size() > kFirmwareChars) return "firmware not cut";
        SubsystemRecord back;
        // The formatted row is parsed with its line end still on it, unlike the client lines
        // above.
        if (!parseStorageRow(formatStorageRow(r), back, why) || !sameRow(r, back))
            return "row of \"" + r.name + "\" reads back otherwise";
    }
    return {};
}

// KX_AGENT_FILE is fixed when the program is built, so each build tests one reader; a name other
// than the first two selects the storage.ini check.
std::string check(kxfuzz::Input input) {
    const std::string_view file = KX_AGENT_FILE, text = kxfuzz::asText(input);
    if (file == "torvel_cfg") return checkConfig(text);
    if (file == "client_ini") return checkClients(text);
    return checkStorage(text);
}

}  // namespace

// The macro must be a string literal, since it is joined to the prefix at compile time:
// "torvel_cfg" gives "agent_torvel_cfg".
const kxfuzz::Target kxfuzz::kTarget{"agent_" KX_AGENT_FILE, check};
