/*
 * Turns a one-line status notice into SNMPv1 traps and sends them to a client as UDP datagrams.
 * snmpInit must succeed first: it stores this host's name, address and enterprise number under
 * identityLock, and snmpSendNotice sends nothing without them. For each notice, TrapsForNotice
 * walks the report digits and picks trap codes and bindings, from the entries of a named section
 * where one can be read and otherwise from the digit alone. EncodeTrap then nests each result into
 * one BER message, which leaves through a socket of its own.
 */
#include "agent/vn_snmp/snmp.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "agent/vn_agent/agent.h"
#include "agent/vn_socket/vn_socket.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"
#include "platform/base/number_text.h"

namespace agent {

namespace {

namespace net = platform::net;

constexpr const char* kTag = "VN_SNMP: snmpInit";
constexpr const char* kMalformedSubsystem = "error_in_trap_format";
// Stands in for the digits of an unreadable notice. Only position 7 is not '0', so TrapsForNotice
// yields exactly one trap, fromDigit(7, '2'), which is code 12 without extra bindings.
constexpr const char* kMalformedDigits = "00000002000";

// Binding identifiers after the enterprise identifier.
const std::vector<std::uint32_t> kHost = {1, 4}, kSubsystem = {3, 2, 1, 2}, kDevice = {3, 2, 1, 28},
                                 kSupply = {3, 2, 1, 29}, kFan = {3, 2, 1, 30},
                                 kController = {3, 2, 1, 31}, kSensor = {3, 2, 1, 32},
                                 kCabinet = {3, 2, 1, 33}, kUnit = {3, 2, 1, 34},
                                 kPort = {3, 2, 1, 35}, kTarget = {3, 2, 1, 36};

// Guards identity, which stays empty until snmpInit has succeeded once; a later failed snmpInit
// leaves the earlier value in place.
std::mutex identityLock;
std::optional<TrapIdentity> identity;

// The two binding makers differ in whether the optional text is set, and EncodeTrap chooses
// between string and integer encoding by that alone.
TrapBinding number(const std::vector<std::uint32_t>& suffix, int n) { return {suffix, std::nullopt, n}; }
TrapBinding text(const std::vector<std::uint32_t>& suffix, std::string t) { return {suffix, std::move(t), 0}; }

// BER with every length as 0x82 and two bytes.
void tlv(std::vector<std::uint8_t>& out, std::uint8_t tag, const std::vector<std::uint8_t>& content) {
    out.push_back(tag);
    out.push_back(0x82);
    // High byte first: 300 bytes of content give 0x01 0x2C. Two bytes hold lengths up to 65535, so
    // content has to stay within that.
    out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
}

std::vector<std::uint8_t> oid(const std::vector<std::uint32_t>& arcs) {
    // BER packs the first two arcs into one byte, so 1.3 becomes 43. The caller must pass at least
    // two arcs.
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(arcs[0] * 40 + arcs[1])};
    for (std::size_t i = 2; i < arcs.size(); ++i) {
        std::uint8_t groups[5];
        int n = 0;
        std::uint32_t v = arcs[i];
        // Base 128 groups are collected lowest first and then written highest first, with the top
        // bit set on all but the last: 300 becomes 0x82 0x2C. Five groups cover 32 bits, and the
        // do loop makes arc 0 still yield one byte.
        do {
            groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n > 1) b.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
        b.push_back(groups[0]);
    }
    return b;
}

std::vector<std::uint32_t> enterpriseArcs(int enterprise) {
    return {1, 3, 6, 1, 4, 1, static_cast<std::uint32_t>(enterprise & 0xFF), 2, 15, 21};
}

// ---- reading a notice ------------------------------------------------------------------

// The entries of a section "word(e1 e2 ...)" of the notice; nullopt when it is missing.
std::optional<std::vector<std::string>> sectionEntries(std::string_view notice, std::string_view word) {
    // The word includes its opening parenthesis, so the body starts right after the match.
    // "fans(0:1:1 0:2:1)" gives "0:1:1" and "0:2:1"; without a closing parenthesis the body runs
    // to the end of the notice.
    const std::size_t at = notice.find(word);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t from = at + word.size();
    const std::size_t close = notice.find(')', from);
    const std::string_view body = notice.substr(from, close == std::string_view::npos ? notice.npos : close - from);
    std::vector<std::string> entries;
    std::size_t i = 0;
    while (i < body.size()) {
        // With no further blank, min turns npos into the body's end. Runs of blanks give empty
        // pieces, which are skipped.
        const std::size_t end = std::min(body.find(' ', i), body.size());
        if (end > i) entries.emplace_back(body.substr(i, end - i));
        i = end + 1;
    }
    return entries;
}

// Reads one decimal digit with a bounds check, so callers may pass an index past the end; out is
// untouched on failure.
bool digitAt(const std::string& s, std::size_t i, int& out) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    out = s[i] - '0';
    return true;
}

// The one trap an item gives when its section cannot be read: the report digit alone.
TrapSpec fromDigit(int item, char digit) {
    // Only '1' selects the good code of a pair; '0' never arrives here because TrapsForNotice
    // skips it. The zeros and "unknown" fill the bindings that a readable entry would have
    // supplied.
    const bool good = digit == '1';
    switch (item) {
        case 1: return {good ? 2 : 1, {text(kDevice, "unknown"), number(kCabinet, 0), number(kPort, 0), number(kTarget, 0)}};
        case 2: return {good ? 4 : 3, {number(kCabinet, 0), number(kSupply, 0)}};
        case 3: return {good ? 6 : 5, {number(kCabinet, 0), number(kFan, 0)}};
        case 4: return {good ? 9 : 7, {number(kController, 0)}};
        case 5: return {good ? 11 : 10, {number(kCabinet, 0), number(kSensor, 0)}};
        case 6:
        case 8: return {good ? 15 : 14, {}};
        case 7: return {good ? 13 : 12, {}};
        case 9: return {12, {}};
        default: return {good ? 19 : 16, {text(kUnit, "unknown")}};
    }
}

// One entry of a section as a trap; nullopt when it cannot be read.
std::optional<TrapSpec> fromEntry(int item, char digit, const std::string& e) {
    int a = 0, b = 0, c = 0;
    switch (item) {
        case 1: {  // disk%d%d0:%d or disk%d%02d00:%d
            const std::size_t colon = e.find(':');
            // Colon at 7 or later guarantees at least three digits after "disk", so the target
            // part below is never empty. "disk120:1" gives port 1, target 2; "disk11200:1" gives
            // port 1, target 12; both end in state 1, code 2.
            if (e.rfind("disk", 0) != 0 || colon == std::string::npos || colon < 7) return std::nullopt;
            const std::string digits = e.substr(4, colon - 4);
            if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
            const int port = digits[0] - '0';
            // Five digits: port, two of target, "00"; else port, target, "0".
            const int target =
                platform::parseNumber<int>(digits.size() == 5 ? digits.substr(1, 2) : digits.substr(1, digits.size() - 2))
                    .value_or(0);
            if (!digitAt(e, colon + 1, c)) return std::nullopt;
            return TrapSpec{c == 1 ? 2 : 1,
                            {text(kDevice, e.substr(0, colon)), number(kCabinet, 0), number(kPort, port),
                             number(kTarget, target)}};
        }
        case 2:
        case 3: {  // cabinet:item:state
            // The length test comes first because the fixed positions 1, 3 and 4 are read
            // directly. For item 2, "0:2:1" means cabinet 0, supply 2, state 1, hence code 4.
            if (e.size() < 5 || e[1] != ':' || e[3] != ':' || !digitAt(e, 0, a) || !digitAt(e, 4, c))
                return std::nullopt;
            // A fan lettered A or B has no number to report: the code comes from the report digit
            // instead of the entry's own state, and the fan is sent as 0 with the cabinet kept.
            if (item == 3 && (e[2] == 'A' || e[2] == 'B')) {
                TrapSpec t = fromDigit(item, digit);
                t.bindings = {number(kCabinet, a), number(kFan, 0)};
                return t;
            }
            if (!digitAt(e, 2, b)) return std::nullopt;
            if (item == 2) return TrapSpec{c == 1 ? 4 : 3, {number(kCabinet, a), number(kSupply, b)}};
            return TrapSpec{c == 1 ? 6 : 5, {number(kCabinet, a), number(kFan, b)}};
        }
        case 4: {  // address:word
            if (e.size() < 3 || e[1] != ':') return std::nullopt;
            // An address that is not a digit falls back to the report digit and controller 0.
            if (!digitAt(e, 0, a)) return TrapSpec{digit == '1' ? 9 : 7, {number(kController, 0)}};
            const char w = e[2];
            // Only the first letter of the state word decides, and case matters: 'g' gives 9, 'l'
            // 8, 'U' 22 and anything else 7.
            return TrapSpec{w == 'g' ? 9 : w == 'l' ? 8 : w == 'U' ? 22 : 7, {number(kController, a)}};
        }
        case 5: {  // cabinet:vqmu:state or cabinet:sensorN:state
            if (e.size() < 3 || e[1] != ':' || !digitAt(e, 0, a)) return std::nullopt;
            const std::string rest = e.substr(2);
            if (rest.rfind("vqmu:", 0) == 0 && digitAt(rest, 5, c))
                return TrapSpec{c == 1 ? 11 : 10, {number(kCabinet, a), number(kSensor, 0)}};
            // The sensor number is a single digit, which fixes the colon at 7 and the state at 8.
            // "0:sensor2:1" gives cabinet 0, sensor 2, code 11.
            if (rest.rfind("sensor", 0) == 0 && digitAt(rest, 6, b) && rest.size() > 8 && rest[7] == ':' &&
                digitAt(rest, 8, c))
                return TrapSpec{c == 1 ? 11 : 10, {number(kCabinet, a), number(kSensor, b)}};
            return std::nullopt;
        }
        case 10: {  // name:state
            // Access device names hold colons themselves ("BLN2:00:01:00:4"): the state
            // follows the last one, or an unreachable device would read as normal.
            const std::size_t colon = e.rfind(':');
            if (colon == std::string::npos || colon == 0 || !digitAt(e, colon + 1, c)) return std::nullopt;
            // This state scale starts at 0, unlike the items above where 1 selects the good code.
            // The example name above has state 4 and so gives code 16 for unit "BLN2:00:01:00".
            const int code = c == 0 ? 19 : c == 1 ? 18 : c == 2 ? 17 : 16;
            return TrapSpec{code, {text(kUnit, e.substr(0, colon))}};
        }
        default: return std::nullopt;
    }
}

}  // namespace

int snmpTrapPort() { return static_cast<int>(platform::settingNumber("KX_SNMP_TRAP_PORT", kTrapPort)); }
// Reduced to the low byte, as enterpriseArcs does again when building the identifier: a setting of
// 300 acts as 44.
int snmpEnterpriseNumber() {
    return static_cast<int>(platform::settingNumber("KX_SNMP_ENTERPRISE", kEnterpriseNumber)) & 0xFF;
}

std::vector<TrapSpec> TrapsForNotice(std::string_view notice, std::string& subsystem) {
    // Indexed by item number, which is also the position in the digit string; the loop starts at
    // 1, so the first word and the first digit produce no trap.
    static const char* kWords[11] = {"ovrl(", "disks(", "pwr(", "fans(", "batt(", "temp(",
                                     "tc(",   "comm(",  "oc(",  "ext(",  "luns("};
    char name[256] = {}, digitsBuf[64] = {};
    const std::string copy(notice);
    std::string digits;
    // The first word is skipped and not counted, so 2 means both name and digits were read. The
    // widths leave room for the terminating null in each buffer. With exactly ten digits, items 1
    // to 9 are covered and item 10 is left out.
    if (std::sscanf(copy.c_str(), "%*255s %255s %63s", name, digitsBuf) == 2 && std::string(digitsBuf).size() >= 10) {
        subsystem = name;
        digits = digitsBuf;
    } else {
        subsystem = kMalformedSubsystem;
        digits = kMalformedDigits;
    }
    std::vector<TrapSpec> traps;
    for (int item = 1; item <= 10 && static_cast<std::size_t>(item) < digits.size(); ++item) {
        const char digit = digits[static_cast<std::size_t>(item)];
        if (digit == '0') continue;
        const bool sections = item <= 5 || item == 10;
        std::optional<std::vector<std::string>> entries;
        if (sections && subsystem != kMalformedSubsystem) entries = sectionEntries(notice, kWords[item]);
        // A missing or empty section still yields one trap, so a digit other than '0' is never
        // dropped silently.
        if (!entries || entries->empty()) {
            traps.push_back(fromDigit(item, digit));
            continue;
        }
        for (const auto& e : *entries) {
            // An unreadable entry is replaced by the digit's trap, so a section gives as many
            // traps as it has entries.
            if (auto t = fromEntry(item, digit, e)) traps.push_back(std::move(*t));
            else traps.push_back(fromDigit(item, digit));
        }
    }
    return traps;
}

std::vector<std::uint8_t> EncodeTrap(const TrapIdentity& id, std::string_view subsystem, const TrapSpec& trap) {
    const std::vector<std::uint32_t> enterprise = enterpriseArcs(id.enterprise);
    // Writes one content byte, which a BER reader takes as signed, so values need to stay within 0
    // to 127. The trap codes chosen above end at 22.
    auto integer = [](int v) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v & 0xFF)}; };
    auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };

    // Host name and subsystem lead the bindings of every trap, ahead of those of the item.
    std::vector<TrapBinding> all = {text(kHost, id.hostName), text(kSubsystem, std::string(subsystem))};
    all.insert(all.end(), trap.bindings.begin(), trap.bindings.end());
    std::vector<std::uint8_t> bindings;
    for (const TrapBinding& b : all) {
        std::vector<std::uint32_t> arcs = enterprise;
        arcs.insert(arcs.end(), b.suffix.begin(), b.suffix.end());
        std::vector<std::uint8_t> one;
        // Each binding is a sequence of identifier and value. Inner parts are built first because
        // a BER length precedes its content.
        tlv(one, 0x06, oid(arcs));
        if (b.text) tlv(one, 0x04, bytes(*b.text));
        else tlv(one, 0x02, integer(b.number));
        tlv(bindings, 0x30, one);
    }

    std::vector<std::uint8_t> pdu;
    // SNMPv1 fixes the order of these fields: enterprise, agent address, generic type, specific
    // code, time stamp, bindings. Receivers tell them apart by position.
    tlv(pdu, 0x06, oid(enterprise));
    tlv(pdu, 0x40, std::vector<std::uint8_t>(id.address.begin(), id.address.end()));
    tlv(pdu, 0x02, integer(6));  // enterprise specific
    tlv(pdu, 0x02, integer(trap.code));
    tlv(pdu, 0x43, integer(0));  // time stamp
    tlv(pdu, 0x30, bindings);

    std::vector<std::uint8_t> message;
    tlv(message, 0x02, integer(0));  // SNMPv1
    tlv(message, 0x04, bytes("public"));
    tlv(message, 0xA4, pdu);
    std::vector<std::uint8_t> out;
    tlv(out, 0x30, message);
    return out;
}

int snmpInit() {
    WSAStartUp();
    std::optional<std::string> name;
    std::optional<net::HostEntry> entry;
    {
        // Name look-ups here and in snmpSendNotice take the same lock, so the two never run at
        // once; the scope releases it before any warning is reported.
        std::lock_guard g(agentState().lookupLock);
        name = net::localHostName();
        if (name) entry = net::lookUpHostByName(*name);
    }
    if (!name) {
        ReportMessage("WARNING", "Socket error", "gethostname(): " + socketErrorText(net::lastSocketError()), kTag);
        return 1;
    }
    if (!entry || entry->addresses.empty()) {
        ReportMessage("WARNING", "Socket error", "gethostbyname(): " + socketErrorText(net::lastSocketError()), kTag);
        return 1;
    }
    TrapIdentity id;
    id.enterprise = snmpEnterpriseNumber();
    id.address = entry->addresses.front().bytes;
    id.hostName = *name;
    // The identity is completed before the lock is taken, so a sender sees either the old one or
    // the whole new one.
    std::lock_guard g(identityLock);
    identity = id;
    return 0;
}

int snmpSendNotice(const std::string& client, const std::string& notice) {
    TrapIdentity id;
    {
        std::lock_guard g(identityLock);
        if (!identity) return 1;
        // Works on a copy, so identityLock is not held during the look-up and the sends, which may
        // be slow.
        id = *identity;
    }
    std::optional<net::HostEntry> host;
    {
        std::lock_guard g(agentState().lookupLock);
        host = net::lookUpHostByName(client);
    }
    if (!host || host->addresses.empty()) return 1;  // a client that does not resolve gets nothing
    std::string subsystem;
    const int port = snmpTrapPort();
    for (const TrapSpec& t : TrapsForNotice(notice, subsystem)) {
        const std::vector<std::uint8_t> message = EncodeTrap(id, subsystem, t);
        const net::Socket s = net::openSocket(net::SocketKind::datagram);
        // Failing to open a socket loses this trap only; the loop goes on with the next.
        if (s == net::kInvalidSocket) continue;
        // A trap is one datagram that nobody answers: one that does not leave is as one lost on the way.
        if (net::bindSocket(s, 0))
            static_cast<void>(net::sendDatagram(s, message.data(), message.size(), host->addresses.front(), port));
        net::closeSocket(s);
    }
    return 1;
}

}  // namespace agent
