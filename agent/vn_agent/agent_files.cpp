/*
 * Converts the agent's line-based text files to records and back. Rows separated by bars go
 * through splitFields and a number reader, then into a ClientRecord or SubsystemRecord; the format
 * functions build the same field order again, so a parser and its formatter have to change
 * together. The row parsers check the whole row first and assign last, so a refused row leaves the
 * caller's record as it was. Apart from writeConfigFile, which hands its text to the platform to
 * write, the functions work on text and names passed in and share no state.
 */
#include "agent/vn_agent/agent_files.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/base/paths.h"
#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"

namespace agent {

namespace {

using platform::isAsciiSpace;

// Cuts one character at most: "abc \n" becomes "abc ", because the newline uses up the cut and the
// blank before it stays part of the value.
std::string_view cutOneTrailingSpace(std::string_view s) {
    if (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The number at the front of a field, read as the file has always been read ("12abc" is
// 12, "abc" is 0); none when it does not fit an int, which no writer can have meant.
std::optional<int> leadingNumber(std::string_view field) {
    // strtol needs a terminated string, which a view into a longer line is not, hence the copy.
    const std::string text(field);
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

// The views point into the caller's text, which must outlive them. A final newline adds no empty
// line, but an empty line in between is kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto nl = text.find('\n');
        if (nl == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Gives one field more than there are bars, so an empty line still has one (empty) field and
// "a|b|" has three, the last empty. The fields are views into the line.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> f;
    for (;;) {
        auto bar = line.find('|');
        if (bar == std::string_view::npos) {
            f.push_back(line);
            return f;
        }
        f.push_back(line.substr(0, bar));
        line.remove_prefix(bar + 1);
    }
}

// Strict counterpart of leadingNumber: after an optional sign the whole text must be digits, so
// "12abc" and a lone "-" give none.
std::optional<int> parseDecimal(std::string_view t) {
    if (t.empty()) return std::nullopt;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    long v = 0;
    for (std::size_t k = i; k < t.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
        v = v * 10 + (t[k] - '0');
        // Checked at each digit so that v cannot overflow however long the text is. The limit
        // applies before the sign, so -2147483647 is the lowest value accepted.
        if (v > 2147483647L) return std::nullopt;
    }
    return static_cast<int>(t[0] == '-' ? -v : v);
}

// Without a bracket find gives npos and substr keeps the whole text; "dev[3]" becomes "dev" and
// "[3]" becomes empty, which the row parser treats as missing.
std::string_view cutAtBracket(std::string_view t) { return t.substr(0, t.find('[')); }

// ---- torvel.cfg ----

std::optional<AgentConfig> parseConfigLines(std::string_view text) {
    std::string lines[5];
    for (auto& line : lines) {
        // All five lines must be present: a file that ends after four is refused, while an empty
        // line counts and gives an empty value.
        if (text.empty()) return std::nullopt;
        auto nl = text.find('\n');
        // The newline stays on the line so that it is what cutOneTrailingSpace removes; a blank at
        // the end of the value then survives.
        std::string_view l = text.substr(0, nl == std::string_view::npos ? text.size() : nl + 1);
        text.remove_prefix(l.size());
        // Each line is read with room for 79 characters; the rest of a longer line is not
        // taken as the next line.
        if (l.size() > kConfigLineChars) l = l.substr(0, kConfigLineChars);
        line = std::string(cutOneTrailingSpace(l));
    }
    return AgentConfig{lines[0], lines[1], lines[2], lines[3], lines[4]};
}

// Takes just the numbers that are followed by a dot, one byte each: "1.3.6." gives 1, 3, 6, and
// "1.3.6" gives 1, 3. Text without a dot gives an empty list, not a failure.
std::optional<std::vector<std::uint8_t>> parseEnterpriseOid(std::string_view oid) {
    std::vector<std::uint8_t> out;
    std::size_t dots = 0;
    for (char c : oid) dots += c == '.';
    for (std::size_t i = 0; i < dots; ++i) {
        auto dot = oid.find('.');
        std::string_view n = oid.substr(0, dot);
        oid.remove_prefix(dot + 1);
        if (n.empty()) return std::nullopt;
        // Read as the C library reads a leading number ("36x" is 36, "x" is 0); one too large
        // for an int has no byte a writer can have meant.
        const std::optional<int> v = platform::parseLeadingNumber<int>(n);
        // A number whose low byte is zero is refused, so 0 and 256 both fail.
        if (!v || static_cast<std::uint8_t>(*v) == 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(*v));
    }
    return out;
}

std::string formatConfig(const AgentConfig& c) {
    return c.comment + "\n" + c.installFolder + "\n" + c.storedPassword + "\n" + c.manufacturer +
           "\n" + c.enterpriseOid + "\n";
}

bool writeConfigFile(const std::string& path, const AgentConfig& cfg) {
    // The text includes the stored password, so mode 0600 limits the file to its owner.
    return platform::writeFileAtomic(path, formatConfig(cfg), 0600);
}

// ---- client.ini ----

ClientLine parseClientLine(std::string_view line, ClientRecord& out) {
    line = cutOneTrailingSpace(line);
    if (line.empty() || line[0] == '#' || line[0] == '!') return ClientLine::Skipped;
    auto f = splitFields(line);
    // Too few fields count as a line to pass over, not as an error; Malformed is kept for lines
    // that have the three fields but wrong contents.
    if (f.size() < 3) return ClientLine::Skipped;
    auto digitFirst = [](std::string_view s) {
        return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]));
    };
    // leadingNumber would read "abc" as 0, so the kind and level must begin with a digit; this
    // also refuses a sign or a leading blank. The port has no such check: an empty or non-numeric
    // one becomes 0, the same as a missing one.
    if (f[0].empty() || !digitFirst(f[1]) || !digitFirst(f[2])) return ClientLine::Malformed;
    auto kind = leadingNumber(f[1]), level = leadingNumber(f[2]);
    auto port = f.size() > 3 ? leadingNumber(f[3]) : std::optional<int>(0);
    if (!kind || !level || !port) return ClientLine::Malformed;
    out.name = std::string(f[0]);
    out.notificationKind = *kind;
    out.accessLevel = *level;
    out.notificationPort = *port;
    return ClientLine::Record;
}

std::string formatClientLine(const ClientRecord& c) {
    std::string s = c.name + "|" + std::to_string(c.notificationKind) + "|" +
                    std::to_string(c.accessLevel);
    // Port 0 is left out because parseClientLine reads a missing fourth field as 0.
    if (c.notificationPort != 0) s += "|" + std::to_string(c.notificationPort);
    return s + "\n";
}

// ---- storage.ini ----

bool isDisabledStorageRow(std::string_view line) {
    // A blank line of a file with CRLF endings, once split at the newline, still holds the '\r'.
    return line.empty() || line[0] == '#' || line[0] == '!' || line[0] == '\r';
}

bool isSerialForm(std::string_view s) {
    // The second test admits text of another length, such as "N/A", by its slash in second place.
    return s.size() == kSerialChars || (s.size() >= 2 && s[1] == '/');
}

namespace {

// The fields of a storage.ini row, each empty one taken as missing.
struct RowFields {
    // The stored fields are views, so the row's text must outlive this object. Line ends are cut
    // first, or they would stick to the last field and make it look present.
    explicit RowFields(std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        f = splitFields(line);
    }
    std::optional<std::string_view> field(std::size_t i) const {
        if (i >= f.size() || f[i].empty()) return std::nullopt;
        return f[i];
    }
    // A missing field and one that is not a number both give none, which is why the callers'
    // messages name both causes.
    std::optional<int> number(std::size_t i) const {
        auto v = field(i);
        return v ? parseDecimal(*v) : std::nullopt;
    }
    std::vector<std::string_view> f;
};

}  // namespace

// Reads just the name, interval, reserved number and serials, so a row whose later fields are
// damaged can still be identified. The record's other members are not touched, and unlike
// parseStorageRow there is no exception for hand-added rows.
bool parseStorageRowKey(std::string_view line, SubsystemRecord& r, std::string& reason) {
    const RowFields row(line);
    auto fail = [&](const char* why) {
        reason = why;
        return false;
    };
    if (!row.field(0)) return fail("subsystem name missing");
    auto interval = row.number(1), reserved = row.number(2);
    if (!interval) return fail("monitor interval missing or not a number");
    if (!reserved) return fail("reserved number missing or not a number");
    auto thisSerial = row.field(5), otherSerial = row.field(6);
    if (!thisSerial || !otherSerial) return fail("serial number missing");
    if (!isSerialForm(*thisSerial) || !isSerialForm(*otherSerial)) return fail("serial number of the wrong form");
    r.name = std::string(*row.field(0));
    r.monitorInterval = *interval;
    r.reservedNumber = *reserved;
    r.thisSerial = std::string(*thisSerial);
    r.otherSerial = std::string(*otherSerial);
    return true;
}

bool parseStorageRow(std::string_view line, SubsystemRecord& r, std::string& reason) {
    const RowFields row(line);
    auto field = [&](std::size_t i) { return row.field(i); };
    auto number = [&](std::size_t i) { return row.number(i); };
    auto fail = [&](const char* why) {
        reason = why;
        return false;
    };
    if (!field(0)) return fail("subsystem name missing");
    auto interval = number(1), reserved = number(2), type = number(3), cabinet = number(4);
    if (!interval) return fail("monitor interval missing or not a number");
    if (!reserved) return fail("reserved number missing or not a number");
    if (!type) return fail("model type missing or not a number");
    if (!cabinet) return fail("cabinet type missing or not a number");
    auto thisSerial = field(5), otherSerial = field(6);
    if (!thisSerial || !otherSerial) return fail("serial number missing");
    // The model type and both serials must carry the hand-added marks; a row with only some of
    // them has to pass the ordinary serial check.
    const bool handAdded = *type == kHandAddedModelType && *thisSerial == kHandAddedSerial &&
                           *otherSerial == kHandAddedSerial;
    if (!handAdded && (!isSerialForm(*thisSerial) || !isSerialForm(*otherSerial)))
        return fail("serial number of the wrong form");
    auto firmware = field(7);
    if (!firmware) return fail("firmware revision missing");
    auto device = field(8);
    if (!device || cutAtBracket(*device).empty()) return fail("access device missing");
    auto bln = field(9);
    if (!bln || cutAtBracket(*bln).empty()) return fail("command LUN device missing");
    auto count = number(10);
    if (!count) return fail("device count missing or not a number");
    std::vector<AccessDeviceNode> devices;
    // Names start at field 11, so a count of 2 needs fields 11 and 12. A count of 0 or less is
    // accepted with an empty list and kept as it stands, and fields beyond the count are ignored.
    for (int i = 0; i < *count; ++i) {
        auto d = field(11 + static_cast<std::size_t>(i));
        if (!d || cutAtBracket(*d).empty()) return fail("access device name missing");
        devices.push_back(AccessDeviceNode{std::string(cutAtBracket(*d))});
    }
    r.name = std::string(*field(0));
    r.monitorInterval = *interval;
    r.reservedNumber = *reserved;
    r.modelType = *type;
    r.cabinetMonitorType = *cabinet;
    r.thisSerial = std::string(*thisSerial);
    r.otherSerial = std::string(*otherSerial);
    r.firmware = handAdded ? std::string(*firmware) : std::string(firmware->substr(0, kFirmwareChars));
    r.currentDevice = std::string(cutAtBracket(*device));
    std::string blnName(cutAtBracket(*bln));
    // Both words mean that there is no command LUN device; formatStorageRow picks the word again
    // from the model type.
    if (blnName == "none" || blnName == "disabled")
        r.blnDevice.reset();
    else
        r.blnDevice = blnName;
    r.deviceCount = *count;
    r.devices = std::move(devices);
    r.handAdded = handAdded;
    return true;
}

// The count comes from deviceCount, not from the list, so the two must agree: a count of 3 with
// two names gives a row that parseStorageRow refuses, as the field after the last bar is empty.
std::string formatStorageRow(const SubsystemRecord& s) {
    std::string bln;
    if (s.blnDevice)
        bln = *s.blnDevice;
    else
        bln = (s.modelType == 8 || s.modelType == 9 || s.modelType == 10 || s.modelType == 12)
                  ? "disabled"
                  : "none";
    std::string row = s.name + "|" + std::to_string(s.monitorInterval) + "|" +
                      std::to_string(s.reservedNumber) + "|" + std::to_string(s.modelType) + "|" +
                      std::to_string(s.cabinetMonitorType) + "|" + s.thisSerial + "|" +
                      s.otherSerial + "|" + s.firmware + "|" + s.currentDevice + "|" + bln + "|" +
                      std::to_string(s.deviceCount) + "|";
    for (const auto& d : s.devices) row += d.name + "|";
    return row + "\n";
}

// ---- sysinfo.tvl ----

std::string formatSysInfo(std::string_view manufacturer, const HostIdentity& h,
                          const std::vector<std::string>& names) {
    std::string s;
    auto line = [&](std::string_view l) {
        s += l;
        s += '\n';
    };
    line(manufacturer);
    // These two lines repeat the values of kAgentVersionMajor and kAgentVersionMinor in agent.h as
    // literals, so changing the constants does not change them here.
    line("2");
    line("3.2");
    line(h.computerName);
    line(std::to_string(h.processorType));
    line("");
    line("");
    line("");
    line(h.dottedVersion());
    line(h.systemName);
    line(std::to_string(h.majorVersion));
    line(std::to_string(h.minorVersion));
    line(std::to_string(names.size()));
    for (const auto& n : names) line(n);
    return s;
}

// ---- status files ----

std::string formatStatusFile(const StatusValues& values, const StatusPages& p, int modelType) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int v : values) {
        char buf[16];
        // The cast prints a negative value as its 32-bit pattern, -1 as "ffffffff"; with the blank
        // and terminator that is 10 characters, within the buffer.
        std::snprintf(buf, sizeof buf, "%x ", static_cast<unsigned>(v));
        s += buf;
    }
    s += '\n';
    // Both bounds are included, so 16 to 252 writes 237 bytes, each as two hex digits and a blank.
    // The start at 16 skips the header and block descriptor that ScsiModeSense leaves before the
    // page.
    auto bytes = [&](const ModePage& page, int from, int to) {
        for (int i = from; i <= to; ++i) {
            s += hex[page[i] >> 4];
            s += hex[page[i] & 15];
            s += ' ';
        }
        s += '\n';
    };
    bytes(p.p2A, 16, 252);
    bytes(p.p2C, 16, 116);
    bytes(p.p3C, 16, 26);
    bytes(p.p3D, 16, 161);
    bytes(p.p29, 16, 142);
    // Model types from 8 up get two more lines, so the file has eight lines instead of six.
    if (modelType >= 8) {
        bytes(p.p3B, 16, 139);
        bytes(p.p3A, 16, 58);
    }
    return s;
}

bool isSafeSubsystemFileName(std::string_view name) {
    // Two dots in a row are refused anywhere in the name, so "a..b" fails as well.
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        // With a signed char, bytes from 128 up would be negative and fail the test for control
        // characters; as unsigned they pass.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 32 || u == 127) return false;
    }
    return true;
}

std::optional<std::string> statusFilePath(std::string_view dataFolder, std::string_view name) {
    // The name is checked before it becomes part of a path, so a separator in it cannot lead out
    // of the data folder.
    if (!isSafeSubsystemFileName(name)) return std::nullopt;
    return platform::joinPath(dataFolder, std::string(name) + ".tvl");
}

}  // namespace agent
