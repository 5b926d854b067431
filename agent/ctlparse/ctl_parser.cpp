/*
 * Queries a controller with its show commands and turns the text replies into records.
 * ParseControllers runs the commands, and ParseControllerReply splits each reply at its unindented
 * headings and hands the indented lines below to a section function. That function looks up the
 * start of each line in a keyword table and calls the row's handler, which writes into the record.
 * All of them share one Reader, so a section must consume its own lines before the next heading
 * can be seen. Handlers return nonzero when they got a value, and a section counts as parsed when
 * at least one did.
 */
#include "agent/ctlparse/ctl_parser.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "agent/scsi_win/scsi_cli.h"
#include "platform/base/ascii_text.h"

namespace agent {

namespace {

// Every scanned word fits: a line is never longer than kCtlLineMax.
constexpr int kWord = kCtlLineMax + 1;
// The width must stay below kWord, which leaves room for the terminating zero: 132 characters need
// a buffer of 133. Change it together with kCtlLineMax.
#define KX_W "%132s"

// substr stops at the end of the text, so a line shorter than the keyword simply does not match.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool holds(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

using platform::trim;

// Stops at the terminating zero or after n characters, whichever comes first.
std::string cut(const char* s, std::size_t n) { return std::string(s, strnlen(s, n)); }

// The format must hold exactly one %s, which takes the line.
void unexpected(const char* format, const std::string& line) {
    std::printf(format, line.c_str());
}

// The reply and where reading stands in it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    // One line-end character is consumed per call, so "a\r\nb" gives "a", an empty line and "b".
    // Callers must therefore put up with empty lines.
    bool next(std::string& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) end = text_.size();
        // A longer line is cut here and its rest is dropped, since the position moves on to the
        // real line end. The scan buffers of the handlers rely on this limit.
        line.assign(text_.substr(pos_, std::min(end - pos_, kCtlLineMax)));
        pos_ = end < text_.size() ? end + 1 : end;
        return true;
    }
    // A section goes on while its lines are indented.
    bool indentedFollows() const {
        // Only peeks, so the heading that ends a section is still there for the caller to read.
        return pos_ < text_.size() && platform::isAsciiSpace(text_[pos_]);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Target numbers inside the first parentheses at or after `from`: "(0, 1, 3)".
std::uint32_t targetSet(const std::string& line, std::size_t from) {
    std::size_t open = line.find('(', from);
    if (open == std::string::npos) return 0;
    std::size_t close = line.find(')', open);
    // Without a closing parenthesis the rest of the line is taken.
    std::string inside = line.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                          : close - open - 1);
    std::uint32_t set = 0;
    const char* p = inside.c_str();
    while (*p) {
        while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        // "(0, 1, 3)" gives 1 + 2 + 8 = 11. Numbers from 32 up are dropped, as they have no bit in
        // the mask and the shift would be undefined.
        if (n >= 0 && n < 32) set |= 1u << n;
        p = end;
    }
    return set;
}

// ---- controller section -------------------------------------------------------------------

using ControllerHandler = int (*)(const std::string& line, ControllerRecord& r);

// "KXM48 AB12345678 Software V87F-0, Hardware E05" gives the name, the serial number, "V87F-0" and
// "E05". The other layout has "(C)" and one more word before the serial number. All four fields
// are written even if the scan stops early; those not reached become empty.
int modelLine(const std::string& line, ControllerRecord& r) {
    char name[kWord] = "", serial[kWord] = "", software[kWord] = "", hardware[kWord] = "";
    int n;
    if (holds(line, "(C)"))
        n = std::sscanf(line.c_str(), KX_W " (C) %*s " KX_W " %*s " KX_W " Hardware " KX_W, name,
                        serial, software, hardware);
    else
        n = std::sscanf(line.c_str(), KX_W " " KX_W " %*s " KX_W " Hardware " KX_W, name, serial,
                        software, hardware);
    r.modelName = cut(name, 16);
    r.serialNumber = cut(serial, 10);
    std::string sw = software;
    // The scanned word still has the comma that follows it in the line, and it would otherwise
    // become part of the revision.
    sw = sw.substr(0, sw.find(','));
    r.softwareRevision = std::string(trim(sw.substr(0, 8)));
    r.hardwareRevision = hardware;
    return n == 4;
}

// A line without "cluster" or "MULTIBUS_FAILOVER" is taken as dual redundancy. The two pair flags
// set here decide whether ParseControllers asks for the partner as well.
int configured(const std::string& line, ControllerRecord& r) {
    if (holds(line, "cluster")) {
        if (holds(line, "single"))
            r.flags &= ~kCtlCluster;
        else
            r.flags |= kCtlCluster;
    } else if (holds(line, "MULTIBUS_FAILOVER")) {
        r.flags |= kCtlMultibusFailover;
    } else {
        r.flags |= kCtlDualRedundant;
    }
    return 1;
}

// The line is known, so it is not reported as unexpected, but by returning 0 it does not make the
// section count as parsed.
int ignored(const std::string&, ControllerRecord&) { return 0; }

int scsiVersion(const std::string& line, ControllerRecord& r) {
    if (holds(line, "SCSI-3"))
        r.flags |= kCtlScsi3;
    else
        r.flags &= ~kCtlScsi3;
    return 1;
}

int scsiAddress(const std::string& line, ControllerRecord& r) {
    // "SCSI" comes before "SCSI_VERSION" in the table and would hide it.
    if (startsWith(line, "SCSI_VERSION")) return scsiVersion(line, r);
    return std::sscanf(line.c_str(), "SCSI address %d", &r.scsiAddress) == 1;
}

// Fills the same field as the "SCSI address" line; if both occur, the later one stands.
int devicePortAddress(const std::string& line, ControllerRecord& r) {
    return std::sscanf(line.c_str(), "Device Port SCSI address %d", &r.scsiAddress) == 1;
}

int timeLine(const std::string& line, ControllerRecord& r) {
    // Skips "Time:" and one blank, six characters; a line with nothing after them gives an empty
    // text.
    r.timeText = line.size() > 6 ? line.substr(6) : std::string();
    return 1;
}

int notLine(const std::string& line, ControllerRecord& r) {
    // Any line that begins with "Not" clears both pair flags, even one with other wording, which
    // is then also printed.
    r.flags &= ~(kCtlDualRedundant | kCtlMultibusFailover);
    if (!startsWith(line, "Not configured for dual-redundancy"))
        unexpected("\nUnexpected line: %s\n", line);
    return 1;
}

int nodeId(const std::string& line, ControllerRecord& r) {
    char id[kWord] = "";
    int n = std::sscanf(line.c_str(), "NODE_ID = " KX_W, id);
    r.nodeId = id;
    return n == 1;
}

int allocationClass(const std::string& line, ControllerRecord& r) {
    return std::sscanf(line.c_str(), "ALLOCATION_CLASS = %d", &r.allocationClass) == 1;
}

// The line names a target only while the LUN is enabled, so that word alone decides the flag.
int commandLun(const std::string& line, ControllerRecord& r) {
    if (holds(line, "target"))
        r.flags |= kCtlCommandLun;
    else
        r.flags &= ~kCtlCommandLun;
    return 1;
}

struct ControllerKeyword {
    const char* keyword;
    ControllerHandler handler;
};

// Rows are tried from the top and the first prefix that fits wins, so a short keyword hides longer
// ones below it. A new model needs a row here: without one its line is only printed as unexpected,
// and name, serial number and revisions stay empty.
const ControllerKeyword kControllerKeywords[] = {
    {"KXM17", modelLine},       {"KXM26", modelLine},        {"KXM37", modelLine},
    {"KXM48", modelLine},       {"KXM59", modelLine},        {"KXB15", modelLine},
    {"KXB26", modelLine},       {"KXB37", modelLine},        {"KXB59", modelLine},
    {"KXN15", modelLine},       {"KXN26", modelLine},        {"KX4QM", modelLine},
    {"KXN37", modelLine},       {"KXR59", modelLine},        {"KXR38", modelLine},
    {"PM7191", modelLine},      {"PM7131", modelLine},       {"Configured", configured},
    {"In", ignored},            {"SCSI", scsiAddress},       {"Device", devicePortAddress},
    {"Time:", timeLine},        {"Not", notLine},            {"All", ignored},
    {"Controller", ignored},    {"SET", ignored},            {"NODE_ID", nodeId},
    {"ALLOCATION_CLASS", allocationClass}, {"SCSI_VERSION", scsiVersion},
    {"Brindell LUN", commandLun},
};

// ---- host-port sections -------------------------------------------------------------------

using PortHandler = int (*)(const std::string& line, std::string_view keyword, HostPortRecord& p);

int reportedPortId(const std::string& line, std::string_view, HostPortRecord& p) {
    char w[kWord] = "";
    int n = std::sscanf(line.c_str(), "Reported PORT_ID = " KX_W, w);
    // Shares its field with the "System ID" line; the two keywords are in tables for different
    // model types and do not meet in one reply.
    if (n == 1) p.systemId = w;
    return n == 1;
}

int profile(const std::string& line, std::string_view, HostPortRecord& p) {
    char w[kWord] = "";
    // The first word is skipped unread, so the same format serves both the PORT_1 and the PORT_2
    // keyword.
    int n = std::sscanf(line.c_str(), "%*s = " KX_W, w);
    if (n == 1) p.profile = w;
    return n == 1;
}

int topology(const std::string& line, std::string_view, HostPortRecord& p) {
    char w[kWord] = "";
    int n = std::sscanf(line.c_str(), "%*s = " KX_W, w);
    if (n == 1) p.topology = w;
    return n == 1;
}

int address(const std::string& line, std::string_view, HostPortRecord& p) {
    return std::sscanf(line.c_str(), "Address = %d", &p.address) == 1;
}

// Only the switch is cleared; a name stored earlier stays in the record.
int noRemoteCopy(const std::string&, std::string_view, HostPortRecord& p) {
    p.remoteCopyOn = false;
    return 1;
}

int remoteCopy(const std::string& line, std::string_view, HostPortRecord& p) {
    char w[kWord] = "";
    int n = std::sscanf(line.c_str(), "REMOTE_COPY = " KX_W, w);
    if (n != 1) return 0;
    p.remoteCopy = w;
    p.remoteCopyOn = true;
    return 1;
}

// The word after the number may be missing; the line still counts, and the state becomes empty.
int alpa(const std::string& line, std::string_view, HostPortRecord& p) {
    char w[kWord] = "";
    int n = std::sscanf(line.c_str(), "%*s = %d " KX_W, &p.alpa, w);
    p.alpaState = w;
    return n >= 1;
}

int nodeName(const std::string& line, std::string_view keyword, HostPortRecord& p) {
    char name[kWord] = "", second[kWord] = "";
    int a = 0, b = 0;
    // The keyword becomes part of the scan format, so it must not contain a percent sign.
    std::string format = std::string(keyword) + " " KX_W " " KX_W " %*s %*s %d, %d";
    // "Node name: NODE1, valid QL node, 3, 32" gives "NODE1,", "valid", 3 and 32, with "QL" and
    // "node," skipped. The comma is cut from the name afterwards.
    int n = std::sscanf(line.c_str(), format.c_str(), name, second, &a, &b);
    if (n < 1) return 0;
    std::string nm = name;
    p.nodeName = nm.substr(0, nm.find(','));
    std::string word = second;
    // Only the word "invalid" marks the name as bad; a line that ends after the name counts as
    // valid.
    p.nodeNameValid = word.substr(0, word.find(',')) != "invalid";
    p.nodeNumber1 = a;
    p.nodeNumber2 = b;
    // A line without both numbers returns 0, yet its name and validity have been stored.
    return n == 4;
}

int invalidNodeName(const std::string&, std::string_view, HostPortRecord& p) {
    p.nodeNameValid = false;
    return 1;
}

int systemId(const std::string& line, std::string_view, HostPortRecord& p) {
    char w[kWord] = "";
    int n = std::sscanf(line.c_str(), "System ID " KX_W, w);
    if (n == 1) p.systemId = w;
    return n == 1;
}

// "Path A is ON": the word after the keyword.
bool nextWordIsOn(const std::string& line, std::string_view keyword) {
    // Starts past the keyword, which is in bounds because matchPort has found the line to begin
    // with it. If no word follows, the buffer stays empty and the answer is false.
    char w[kWord] = "";
    std::sscanf(line.c_str() + keyword.size(), " " KX_W, w);
    return std::strcmp(w, "ON") == 0;
}

int pathA(const std::string& line, std::string_view k, HostPortRecord& p) {
    p.pathA = nextWordIsOn(line, k);
    return 1;
}
int pathB(const std::string& line, std::string_view k, HostPortRecord& p) {
    p.pathB = nextWordIsOn(line, k);
    return 1;
}
int hostPath(const std::string& line, std::string_view k, HostPortRecord& p) {
    p.hostPath = nextWordIsOn(line, k);
    return 1;
}

// Needs a line that begins with the keyword. Without a number, the old value is left in place.
int numberAfter(const std::string& line, std::string_view keyword, int& out) {
    return std::sscanf(line.c_str() + keyword.size(), " %d", &out) == 1;
}

int brtpClass(const std::string& line, std::string_view k, HostPortRecord& p) {
    return numberAfter(line, k, p.brtpAllocationClass);
}
int qvtpClass(const std::string& line, std::string_view k, HostPortRecord& p) {
    return numberAfter(line, k, p.qvtpAllocationClass);
}
int maximumHosts(const std::string& line, std::string_view k, HostPortRecord& p) {
    return numberAfter(line, k, p.maximumHosts);
}

int arbitration(const std::string& line, std::string_view, HostPortRecord& p) {
    // Tests for the longer word, because "SYNCHRONOUS" is also contained in "ASYNCHRONOUS" and
    // would be found in both cases.
    p.arbitration = !holds(line, "ASYNCHRONOUS");
    return 1;
}

int packet4kOn(const std::string&, std::string_view, HostPortRecord& p) {
    p.packet4k = true;
    return 1;
}
int packet4kOff(const std::string&, std::string_view, HostPortRecord& p) {
    p.packet4k = false;
    return 1;
}
int remoteDiskCopyOn(const std::string&, std::string_view, HostPortRecord& p) {
    p.remoteDiskCopyData = true;
    return 1;
}
int remoteDiskCopyOff(const std::string&, std::string_view, HostPortRecord& p) {
    p.remoteDiskCopyData = false;
    return 1;
}

int noTargets(const std::string&, std::string_view, HostPortRecord& p) {
    p.targets = 0;
    return 1;
}

int targets(const std::string& line, std::string_view keyword, HostPortRecord& p) {
    // The search starts behind the keyword, as the keyword itself contains "(s)", which would be
    // taken for the list.
    p.targets = targetSet(line, keyword.size());
    // Some layouts give both sets on one line: "SCSI target(s) (0, 1), Preferred target(s) (1)".
    std::size_t pref = line.find("Preferred target(s)", keyword.size());
    // "SCSI target(s) (0, 1), Preferred target(s) (1)" gives the masks 3 and 2. When the line
    // mentions no preference, the field is left for a line of its own.
    if (pref != std::string::npos)
        p.preferred = targetSet(line, pref + std::strlen("Preferred target(s)"));
    else if (holds(line, "No preferred target"))
        p.preferred = 0;
    return 1;
}

int preferredTargets(const std::string& line, std::string_view keyword, HostPortRecord& p) {
    p.preferred = targetSet(line, keyword.size());
    return 1;
}

int noPreferred(const std::string&, std::string_view, HostPortRecord& p) {
    p.preferred = 0;
    return 1;
}

int transferRate(const std::string& line, std::string_view, HostPortRecord& p) {
    return std::sscanf(line.c_str(), "TRANSFER_RATE_REQUESTED = %d", &p.transferRate) == 1;
}

int hostFunctionalityMode(const std::string& line, std::string_view, HostPortRecord& p) {
    // The mode letter, not the blank after "=".
    return std::sscanf(line.c_str(), "Host Functionality Mode = %c", &p.hostFunctionalityMode) == 1;
}

int commandLunPort(const std::string& line, std::string_view, HostPortRecord& p) {
    std::size_t at = line.find("target");
    if (at == std::string::npos) {
        p.commandLun = false;
        return 1;
    }
    int n = std::sscanf(line.c_str() + at, "target %d, lun %d", &p.commandLunTarget,
                        &p.commandLunLun);
    // The LUN counts as enabled even when its numbers cannot be read; the return value then tells
    // that the line was incomplete.
    p.commandLun = true;
    return n == 2;
}

// The single class of this layout goes into the field that the other layouts use for the BRTP
// class.
int allocationClassPort(const std::string& line, std::string_view, HostPortRecord& p) {
    return std::sscanf(line.c_str(), "Allocation class %d", &p.brtpAllocationClass) == 1;
}

struct PortKeyword {
    const char* keyword;
    PortHandler handler;
};

// Keywords are compared at the start of the line only, so "NOREMOTE_COPY" is not caught by the
// "REMOTE_COPY" row.
const PortKeyword kFibreChannelKeywords[] = {
    {"Reported PORT_ID", reportedPortId}, {"PORT_1_PROFILE", profile},
    {"PORT_2_PROFILE", profile},          {"PORT_1_TOPOLOGY", topology},
    {"PORT_2_TOPOLOGY", topology},        {"Address", address},
    {"NOREMOTE_COPY", noRemoteCopy},      {"REMOTE_COPY", remoteCopy},
    {"PORT_1_AL_PA", alpa},               {"PORT_2_AL_PA", alpa},
};

const PortKeyword kQlKeywords[] = {
    {"Node name:", nodeName},
    {"Valid node name:", nodeName},
    {"Invalid node name:", invalidNodeName},
    {"System ID", systemId},
    {"Path A is", pathA},
    {"Path B is", pathB},
    {"BRTP allocation class", brtpClass},
    {"QVTP allocation class", qvtpClass},
    {"QL_ARBITRATION =", arbitration},
    {"MAXIMUM_HOSTS =", maximumHosts},
    {"QL_4K_PACKET_CAPABILITY", packet4kOn},
    {"NOQL_4K_PACKET_CAPABILITY", packet4kOff},
    {"REMOTE_DISK_COPY_DATA", remoteDiskCopyOn},
    {"NOREMOTE_DISK_COPY_DATA", remoteDiskCopyOff},
};

const PortKeyword kKxnKeywords[] = {
    {"Node name:", nodeName},
    {"Host path is", hostPath},
    {"BRTP allocation class", brtpClass},
    {"QVTP allocation class", qvtpClass},
    {"MAXIMUM_HOSTS =", maximumHosts},
    {"REMOTE_DISK_COPY_DATA", remoteDiskCopyOn},
    {"NOREMOTE_DISK_COPY_DATA", remoteDiskCopyOff},
};

const PortKeyword kScsiKeywords[] = {
    {"No SCSI targets", noTargets},
    {"SCSI target(s)", targets},
    {"Preferred target(s)", preferredTargets},
    {"No preferred target", noPreferred},
    {"TRANSFER_RATE_REQUESTED =", transferRate},
    {"Host Functionality Mode =", hostFunctionalityMode},
    {"Brindell LUN is", commandLunPort},
    {"Allocation class", allocationClassPort},
};

// `matched` tells that the keyword is known, the return value that its handler got something. They
// are kept apart so that a known line with a bad value is not reported as unexpected.
template <std::size_t N>
int matchPort(const PortKeyword (&table)[N], const std::string& line, HostPortRecord& p,
              bool& matched) {
    for (const PortKeyword& k : table) {
        if (startsWith(line, k.keyword)) {
            matched = true;
            return k.handler(line, k.keyword, p);
        }
    }
    matched = false;
    return 0;
}

// ---- sections -----------------------------------------------------------------------------

// Reads the section's indented lines, trimmed; false when the section has ended.
bool nextSectionLine(Reader& reader, std::string& line) {
    // Blank lines inside a section are passed over, so a returned line has at least one character.
    while (reader.indentedFollows()) {
        std::string raw;
        reader.next(raw);
        line = std::string(trim(raw));
        if (!line.empty()) return true;
    }
    return false;
}

std::uint32_t controllerSection(Reader& reader, ControllerRecord& r) {
    std::string line;
    bool any = false;
    while (nextSectionLine(reader, line)) {
        bool matched = false;
        for (const ControllerKeyword& k : kControllerKeywords) {
            if (startsWith(line, k.keyword)) {
                matched = true;
                // One successful handler is enough for the section to count as parsed; later
                // failures do not take that back.
                if (k.handler(line, r)) any = true;
                break;
            }
        }
        if (!matched) unexpected("\nUnexpected line %s\n", line);
    }
    return any ? std::uint32_t{kCtlControllerParsed} : 0u;
}

std::uint32_t hostPortSection(Reader& reader, HostPortTable table, HostPortRecord& p) {
    std::string line;
    bool any = false;
    while (nextSectionLine(reader, line)) {
        bool matched = false;
        int result = 0;
        switch (table) {
            case HostPortTable::FibreChannel:
                result = matchPort(kFibreChannelKeywords, line, p, matched);
                break;
            case HostPortTable::QL: result = matchPort(kQlKeywords, line, p, matched); break;
            case HostPortTable::KXN: result = matchPort(kKxnKeywords, line, p, matched); break;
            case HostPortTable::SCSI: result = matchPort(kScsiKeywords, line, p, matched); break;
        }
        if (!matched) unexpected("\nUnexpected hp line %s\n", line);
        if (result) any = true;
    }
    return any ? std::uint32_t{kCtlHostPortParsed} : 0u;
}

// The lines must be read even though they are not used, or ParseControllerReply would see them one
// by one and could take the last for the prompt.
std::uint32_t skippedSection(Reader& reader) {
    std::string line;
    while (nextSectionLine(reader, line)) {
    }
    return kCtlOtherSection;
}

// Compared with the raw line, so a heading must begin in its first column.
const char* const kSkippedHeadings[] = {
    "Cache:", "Mirrored Cache:", "Battery:", "Licensing information:", "Extended information:",
    "Shelf", "Unable", "SWAP",
};

}  // namespace

// The layout of the host-port lines depends on the model type. A type not listed gets the SCSI
// table.
HostPortTable HostPortTableFor(int modelType) {
    switch (modelType) {
        case 10:
        case 12: return HostPortTable::FibreChannel;
        case 3:
        case 6:
        case 11: return HostPortTable::QL;
        case 2:
        case 5: return HostPortTable::KXN;
        default: return HostPortTable::SCSI;
    }
}

// Flags are added to what the record already has, and fields that the reply does not mention keep
// their value, so pass a fresh record.
void ParseControllerReply(std::string_view reply, int modelType, std::string_view accessDevice,
                          ControllerRecord& record) {
    const HostPortTable table = HostPortTableFor(modelType);
    Reader reader(reply);
    std::string line, last;
    while (reader.next(line)) {
        if (startsWith(line, "Controller:")) {
            // The handlers change record.flags while the section is read. Since C++17 the right
            // side of an assignment is evaluated first, so their changes are kept when the
            // section's own flag is added.
            record.flags |= controllerSection(reader, record);
        } else if (startsWith(line, "Host port:") || startsWith(line, "Host PORT_1:")) {
            record.flags |= hostPortSection(reader, table, record.hostPorts[0]);
        } else if (startsWith(line, "Host PORT_2:")) {
            record.flags |= hostPortSection(reader, table, record.hostPorts[1]);
        } else {
            bool skipped = false;
            for (const char* h : kSkippedHeadings) {
                if (startsWith(line, h)) {
                    record.flags |= skippedSection(reader);
                    skipped = true;
                    break;
                }
            }
            std::string_view t = trim(line);
            // Each further nonblank line outside the known sections replaces the one before, so
            // the last one, cut to 16 characters, becomes the prompt.
            if (!skipped && !t.empty()) last = std::string(t);
        }
    }
    record.prompt = last.substr(0, 16);

    if ((table == HostPortTable::QL || table == HostPortTable::KXN) && accessDevice.size() > 1) {
        // The first character of the device name is dropped, and the rest must equal a port's node
        // name in full. Without a match accessPort keeps its value.
        std::string_view name = accessDevice.substr(1);
        for (int i = 0; i < 2; ++i) {
            if (!record.hostPorts[i].nodeName.empty() && record.hostPorts[i].nodeName == name) {
                record.accessPort = i;
                break;
            }
        }
    }
}

int RunShowCommand(ParseContext& context, std::string_view command) {
    // Cleared first, so that after a failure no reply of an earlier command is left to be parsed.
    context.text.clear();
    if (context.record == nullptr) return 0;
    // Sent before each show command; its own reply is dropped. A missing or empty reply to the
    // show command itself gives 0.
    ScsiExecCli(*context.record, "clear_errors cli");
    std::optional<std::string> reply = ScsiExecCli(*context.record, command);
    if (!reply || reply->empty()) return 0;
    context.text = std::move(*reply);
    return 1;
}

// Returns 1 even when no reply came, so callers must look at the flags or fields, as the code
// loader does with the length of the serial number.
int ParseControllers(ParseContext& context) {
    context.model = ControllerModel{};
    const char* commands[2] = {"show this_controller full", "show other_controller full"};
    for (int i = 0; i < 2; ++i) {
        // The partner is asked for only when the first reply showed a pair. If the first command
        // failed, its record has no such flag, and the loop ends here.
        if (i == 1 && !(context.model.controllers[0].flags &
                        (kCtlDualRedundant | kCtlMultibusFailover)))
            break;
        if (!RunShowCommand(context, commands[i])) {
            std::printf("\nVPOPEN failed %s \n", commands[i]);
            // Also taken when the context has no record, which keeps the code below from following
            // a null pointer.
            continue;
        }
        ParseControllerReply(context.text, context.record->modelType,
                             context.record->currentDevice, context.model.controllers[i]);
        context.text.clear();
    }
    return 1;
}

}  // namespace agent
