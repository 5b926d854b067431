// The start-up readers of torvel.cfg, client.ini and storage.ini, and the writer of
// sysinfo.tvl.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "agent/vn_agent/agent.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"

namespace agent {

namespace {

void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// The fields that every listed record gets, whichever way it was listed.
void prepareListed(SubsystemRecord& r) {
    r.requestFlags &= ~kForcedPollFlag;
    r.controllerLockEnabled = true;
    r.texts.setStatus(kStatusAtStart);
    r.lockHolder = nullptr;
}

// The BLN device wins over the first listed device. With neither, currentDevice keeps the value it
// had.
void chooseCurrentDevice(SubsystemRecord& r) {
    if (r.blnDevice)
        r.currentDevice = *r.blnDevice;
    else if (!r.devices.empty())
        r.currentDevice = r.devices.front().name;
}

// Links a hand-added row, whose serials are no use for matching, to a scanned controller. One
// shared device name is enough, be it the row's current device or one from its list.
bool claimsDevice(const SubsystemRecord& found, const SubsystemRecord& row) {
    auto has = [&](const std::string& name) {
        if (found.blnDevice && *found.blnDevice == name) return true;
        for (const auto& d : found.devices)
            if (d.name == name) return true;
        return false;
    };
    if (has(row.currentDevice)) return true;
    for (const auto& d : row.devices)
        if (has(d.name)) return true;
    return false;
}

// Returns -1 so that GetStgParms can report and fail in one statement. A long reason is cut to fit
// the buffer.
int storageRowError(std::size_t lineNo, const std::string& why) {
    char detail[200];
    std::snprintf(detail, sizeof detail, "storage.ini line %zu: %s", lineNo, why.c_str());
    ReportMessage("CRITICAL", "Unable to execute command", detail, "VN_CONFIG: GetStgParms");
    return -1;
}

// Active rows come first and the kept disabled rows after them, so a rewrite can move a disabled
// row away from its old place in the file.
std::string writeRows(const SubsystemList& list, const std::vector<std::string>& tail) {
    std::string out;
    for (const auto& s : list) out += formatStorageRow(*s);
    for (const auto& t : tail) out += t + "\n";
    return out;
}

}  // namespace

// A path given in the settings replaces the usual places instead of being tried before them.
std::vector<std::string> configFileCandidates() {
    std::string set = platform::setting("KX_TORVEL_CONFIG", "");
    if (!set.empty()) return {set};
    return {platform::joinPath(platform::platformRoot(), "torvel.cfg"),
            platform::joinPath(platform::moduleFolder(), "torvel.cfg")};
}

// When no candidate exists the last one is returned anyway; the read in GetConfig then fails and
// reports the places searched.
std::string configFilePath() {
    const std::vector<std::string> candidates = configFileCandidates();
    for (const std::string& path : candidates)
        if (platform::fileExists(path)) return path;
    return candidates.back();
}

// Depends on the install folder, so GetConfig must have succeeded before this or dataFilePath is
// used.
std::string etcFilePath(const std::string& name) {
    return platform::joinPath(platform::joinPath(agentState().config.installFolder, "etc"), name);
}

std::string dataFilePath(const std::string& name) {
    return platform::joinPath(platform::joinPath(agentState().config.installFolder, "data"), name);
}

// Returns -1 both for a name that cannot be a file name and for a failed write, but only the first
// is reported here.
int WriteStatusFile(const std::string& subsystemName, const std::string& text) {
    const std::string folder =
        platform::joinPath(agentState().config.installFolder, "data");
    auto path = statusFilePath(folder, subsystemName);
    if (!path) {
        ReportMessage("WARNING", "Unable to write status file",
                      "subsystem name \"" + subsystemName + "\" cannot be a file name",
                      "VN_MONITOR: MonitorSubsys");
        return -1;
    }
    // Rewritten after every poll of every subsystem: in place, without a sync each time.
    return platform::rewriteFile(*path, text) ? 0 : -1;
}

// Both the five lines and the enterprise identifier must parse before anything is stored, so a
// failure leaves the agent state as it was.
int GetConfig() {
    const char* tag = "VN_CONFIG: GetConfig";
    const std::string path = configFilePath();
    std::string text;
    if (!platform::readFile(path, text)) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        // A file found nowhere names every place that was looked at.
        std::string places = path;
        if (error == ENOENT) {
            places.clear();
            for (const std::string& candidate : configFileCandidates())
                places += (places.empty() ? "" : " or ") + candidate;
        }
        char detail[1200];
        std::snprintf(detail, sizeof detail, "GC>> fopen(): %s - file: %s", std::strerror(error),
                      places.c_str());
        ReportMessage("CRITICAL", "Aborting....", detail, tag);
        return -1;
    }
    // Random bytes make five "lines" too: the first control byte names the line that is none.
    std::size_t lineNo = 1;
    for (std::size_t i = 0; i < text.size() && lineNo <= 5; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++lineNo;
        } else if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) {
            char detail[1200];
            std::snprintf(detail, sizeof detail, "GC>> %s line %zu: byte 0x%02X: not a line of text", path.c_str(),
                          lineNo, c);
            ReportMessage("CRITICAL", "Aborting....", detail, tag);
            return -1;
        }
    }
    auto cfg = parseConfigLines(text);
    if (!cfg) {
        ReportMessage("CRITICAL", "Aborting....", "GC>> " + path + " has fewer than five lines",
                      tag);
        return -1;
    }
    auto oid = parseEnterpriseOid(cfg->enterpriseOid);
    if (!oid) {
        ReportMessage("CRITICAL", "Unable to execute command",
                      "Invalid SNMP Enterprise number format", tag);
        return -1;
    }
    agentState().config = *cfg;
    agentState().enterpriseId = *oid;
    return 0;
}

// One malformed line rejects the whole file with -2, and an unreadable file gives -1; AgentMain
// treats any negative result as fatal. An empty client list is only reported, and start-up goes
// on.
int GetClientData() {
    const std::string path = etcFilePath("client.ini");
    std::string text;
    if (!platform::readFile(path, text)) {
        std::string why = FormatSysError(errno);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        ReportMessage("CRITICAL", "Aborting....", "fopen(): " + why + " - file: " + path, "GetClientData()");
        return -1;
    }
    // Filled apart from the agent state and moved there at the end, so a failure halfway does not
    // leave a partial list behind.
    ClientList clients;
    std::size_t lineNo = 0;
    for (auto line : splitLines(text)) {
        ++lineNo;
        ClientRecord r;
        switch (parseClientLine(line, r)) {
        case ClientLine::Record:
            clients.push_back(std::move(r));
            break;
        case ClientLine::Skipped:
            break;
        case ClientLine::Malformed: {
            char detail[120];
            std::snprintf(detail, sizeof detail, "client.ini line %zu is malformed", lineNo);
            ReportMessage("CRITICAL", "Aborting....", detail, "GetClientData()");
            return -2;
        }
        }
    }
    if (clients.empty()) ReportMessage("INFORMATION", "", "No clients are configured", "GetClientData()");
    agentState().clients = std::move(clients);
    return 0;
}

// Returns the number of subsystems listed, or -1 on failure. The list comes from the rows of
// storage.ini alone or from a bus scan merged with them; a merge also rewrites the file. The
// agent's own list is replaced only at the very end.
int GetStgParms() {
    AgentState& a = agentState();
    const std::string path = etcFilePath("storage.ini");
    std::string text;
    const bool haveFile = platform::readFile(path, text);
    // Mode 'S' insists on an existing file, while 's' asks for a scan even if there is one. In any
    // other mode a scan runs only when the file cannot be read.
    if (a.scanMode == 'S' && !haveFile) {
        print("GetStgparms>> Unable to open storage.ini file.\n");
        return -1;
    }
    bool scan = a.scanMode == 's' || !haveFile;
    SubsystemList found;
    if (scan) {
        print("GetStgParms>> Scanning the bus for devices\n");
        if (agentHooks().Pelmore) found = agentHooks().Pelmore();
        if (found.empty()) {
            if (!haveFile) return -1;
            // A scan that finds nothing must not disable every row of a working list.
            ReportMessage("INFORMATION", "", "Bus scan found no subsystems; storage.ini kept",
                          "VN_CONFIG: GetStgParms");
            scan = false;
        }
    }

    SubsystemList list;
    const auto lines = splitLines(text);
    if (!scan) {
        std::size_t lineNo = 0;
        for (auto line : lines) {
            ++lineNo;
            if (isDisabledStorageRow(line)) continue;
            auto r = std::make_unique<SubsystemRecord>();
            std::string why;
            // Without a scan the complete row must parse, since nothing else could supply a broken
            // field. One bad active row stops the start-up.
            if (!parseStorageRow(line, *r, why)) return storageRowError(lineNo, why);
            if (r->modelType == -1 || r->modelType == 1) continue;
            list.push_back(std::move(r));
        }
    } else {
        // Each row takes the found subsystem of its controller; rows without one are kept
        // disabled. Disabled rows stay as they are, and a controller found for one of them
        // stays unmonitored rather than coming back under a new name.
        std::vector<std::string> tail;
        // Runs parallel to found: an entry set to true is taken by an active row or withheld by a
        // disabled one, and findBySerial passes over it. One controller therefore cannot serve two
        // rows.
        std::vector<bool> claimed(found.size(), false);
        SubsystemList handRows;
        // Names the file already gives a subsystem, active or disabled: a new name must not
        // repeat one, or clients and status files could not tell the two apart.
        std::set<std::string> usedNames;
        std::vector<std::pair<std::string, std::string>> disabledSerials;
        // Compares the found controller's own serial with both serials of the row, so a row
        // listing A and B still matches when the scan reached the subsystem through B. Returns the
        // first unclaimed index, or -1.
        auto findBySerial = [&](const std::string& a1, const std::string& a2) -> int {
            for (std::size_t i = 0; i < found.size(); ++i)
                if (!claimed[i] && (found[i]->thisSerial == a1 || found[i]->thisSerial == a2))
                    return static_cast<int>(i);
            return -1;
        };
        std::size_t lineNo = 0;
        for (auto line : lines) {
            ++lineNo;
            std::string_view body = line;
            // Lines are split at the line feed only, so a file with CR LF ends still has the
            // carriage return here.
            if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
            if (body.empty()) continue;
            if (body[0] == '#' || body[0] == '!') {
                tail.emplace_back(body);
                SubsystemRecord off;
                std::string why;
                // The row is parsed without its mark to learn its name and serials. An ordinary
                // comment fails to parse and is simply kept in the tail.
                if (parseStorageRow(body.substr(1), off, why)) {
                    usedNames.insert(off.name);
                    // Hand-added rows have no real serial to withhold a controller by, so only
                    // their name is reserved.
                    if (!off.handAdded) disabledSerials.emplace_back(off.thisSerial, off.otherSerial);
                }
                continue;
            }
            auto row = std::make_unique<SubsystemRecord>();
            std::string why;
            // If the full parse fails, the name, interval, reserved number and serials are enough,
            // because the scan supplies the rest. Should those be broken too, the function returns
            // before the file is written, and it stays unchanged.
            if (!parseStorageRow(body, *row, why) && !parseStorageRowKey(body, *row, why))
                return storageRowError(lineNo, why);
            usedNames.insert(row->name);
            int i = -1;
            if (row->handAdded) {
                for (std::size_t k = 0; k < found.size() && i < 0; ++k)
                    if (!claimed[k] && claimsDevice(*found[k], *row)) i = static_cast<int>(k);
                if (i < 0) {
                    // Not found on the bus, but kept active: the row joins the list after the
                    // scanned subsystems and is written back without a mark.
                    handRows.push_back(std::move(row));
                    continue;
                }
            } else {
                i = findBySerial(row->thisSerial, row->otherSerial);
                if (i < 0) {
                    // The controller did not answer this scan. The mark keeps the row's settings
                    // in the file but takes it out of the list; later merges treat it as disabled
                    // until the mark is removed.
                    tail.push_back("#" + std::string(body));
                    continue;
                }
            }
            auto& f = *found[static_cast<std::size_t>(i)];
            claimed[static_cast<std::size_t>(i)] = true;
            // The row contributes only its name and two numbers; hardware data stays as scanned.
            // The current device is chosen afresh, so the one named in the old row is not carried
            // over.
            f.name = row->name;
            f.monitorInterval = row->monitorInterval;
            f.reservedNumber = row->reservedNumber;
            chooseCurrentDevice(f);
        }
        // A controller that an active row names stays with that row, wherever a disabled
        // row for it stands in the file; the others that a disabled row names are withheld.
        for (const auto& [thisSerial, otherSerial] : disabledSerials) {
            // Must run after all rows are read, when active rows have made their claims. The entry
            // is marked but gets no name, which is how the loop below recognises it as withheld.
            int i = findBySerial(thisSerial, otherSerial);
            if (i >= 0) claimed[static_cast<std::size_t>(i)] = true;
        }
        // Found subsystems that no disabled row withholds, in scan order.
        int unnamed = 0;
        for (std::size_t i = 0; i < found.size(); ++i) {
            auto& f = found[i];
            if (f->name.empty()) {
                if (claimed[i]) continue;  // withheld by a disabled row
                // The counter is never reset, so new names differ from each other as well as from
                // those in the file. If "subsys1" is taken, the first new subsystem becomes
                // "subsys2" and the next one "subsys3".
                do {
                    f->name = "subsys" + std::to_string(++unnamed);
                } while (usedNames.count(f->name) != 0);
                f->monitorInterval = kScanDefaultInterval;
                f->reservedNumber = haveFile ? 0 : kNewFileReservedNumber;
                chooseCurrentDevice(*f);
            }
            // Leaves a null pointer in found, so its entries must not be used after this loop.
            list.push_back(std::move(f));
        }
        for (auto& h : handRows) list.push_back(std::move(h));
        if (!platform::writeFileAtomic(path, writeRows(list, tail))) return 0;
    }

    int count = 0;
    for (auto& r : list) {
        prepareListed(*r);
        // The flag belongs to the whole agent: a single subsystem without access devices turns
        // failover off for all of them.
        if (r->deviceCount < 1) a.failover = false;
        // Set before the hook runs, so the text remains for hand-added rows and when no hook is
        // set.
        r->productId = kDataUnavailable;
        if (!r->handAdded && agentHooks().ReadIdentity) agentHooks().ReadIdentity(*r);
        if (r->cabinetMonitorType == 2) {
            // Only smart cabinets get state blocks, zero-filled; for other types the pointers stay
            // null and must be tested before use.
            for (auto& c : r->cabinets) c = std::make_unique<CabinetRecord>();
            r->texts.setCabinet(kFanTextAtStart, kPowerTextAtStart, kTempTextAtStart);
        }
        ++count;
    }
    a.subsystems = std::move(list);
    return count;
}

// Needs the list from GetStgParms and the configuration from GetConfig. The count limits how many
// names are written and must not be negative; AgentMain calls this only with a positive one.
int GetSysInfo(int subsystemCount) {
    AgentState& a = agentState();
    a.host = currentHostIdentity();
    std::vector<std::string> names;
    for (const auto& s : a.subsystems) names.push_back(s->name);
    if (static_cast<int>(names.size()) > subsystemCount) names.resize(static_cast<std::size_t>(subsystemCount));
    const std::string path = dataFilePath("sysinfo.tvl");
    if (!platform::writeFileAtomic(path, formatSysInfo(a.config.manufacturer, a.host, names))) {
        char detail[600];
        std::snprintf(detail, sizeof detail, "GSI>> fopen(): %s - file: %s", std::strerror(errno),
                      path.c_str());
        ReportMessage("CRITICAL", "Aborting....", detail, "GetSysInfo()");
        return -1;
    }
    return 0;
}

}  // namespace agent
