/*
 * Turns a "name=value;" parameter text into the adapter's tuning values. One constant table gives
 * every numeric parameter its kind of storage, place in the adapter record, range and default.
 * applyParameterText lower-cases the text, finds each row's value through lookupParameter and
 * findValue, checks the range and hands the number to storeValue, which keeps a plain copy and
 * also writes the driver's own field. That second write goes through pointers set by
 * bindParameterFields, so binding has to come before applying; a row with a null pointer gets the
 * copy alone.
 */
#include "fcminiport/driver/driver_params.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "fcminiport/driver/adapter_record.h"
#include "platform/base/ascii_text.h"

namespace orvvlnqa {

// A row's position is also its index in paramValue and paramField, so moving a row moves its
// stored value too. Rows of kind kKindBits + n share optionWord and start at bit n; their ranges
// must not overlap. Topology starts at bit 8 with maximum 3 and takes bits 8 and 9, which is why
// TrafficCop starts at 10. The last row exists for its kKindEnd, which ends the count in
// bindParameterFields.
const std::array<ParamTableRow, kParamCount + 1> kParamTable = {{
    {"AbortStatus", kKindByte, offsetof(AdapterRecord, abortStatus), 0, 255, 14, 1, 1,
     "Sets NT SRB ERR status for general Abort, def=SRB_STATUS_BUS_RESET (0x0E)"},
    {"ARBTOV", kKindWord32, offsetof(AdapterRecord, arbTov), 500, 20000, 1500, 1, 2,
     "FC-AL Arbitration Time-out (in milliseconds)"},
    {"Class", kKindBits + 0, offsetof(AdapterRecord, optionWord), 1, 2, 2, 1, 1,
     "Fibre Channel Class of Service, 1=Class 2, 2=Class 3"},
    {"CrfIntrpt", kKindBits + 29, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 2,
     "Interrupt generated only after CRF and Host has not processed any reponses"},
    {"CrfMsCnt", kKindByte, offsetof(AdapterRecord, crfMsCnt), 0, 63, 0, 1, 2,
     "Count (in milliseconds) prior to Posting an Interrupt Response"},
    {"CrfRspCnt", kKindByte, offsetof(AdapterRecord, crfRspCnt), 0, 255, 0, 1, 2,
     "I/O Response Count prior to Posting an Interrupt Response"},
    {"DebugMask", kKindWord32, offsetof(AdapterRecord, debugMask), 0, 0xEFFFFFFF, 0, 0, 2,
     "Bit Vector for Firmware Debug Output Messages"},
    {"DiscoveryDelay", kKindBits + 25, offsetof(AdapterRecord, optionWord), 0, 7, 0, 1, 1,
     "Delay 0-7 seconds after Link-up, prior to Port Authentication"},
    {"ElsRetryCount", kKindByte, offsetof(AdapterRecord, elsRetryCount), 1, 255, 1, 1, 1,
     "Retry count for ELS_REQUEST Time-outs (time-out is 2 * RATOV)"},
    {"ElsRjtCount", kKindByte, offsetof(AdapterRecord, elsRjtCount), 0, 255, 45, 1, 1,
     "Retry count for LS_RJT of LogicalBusy or InvalidNode (after 2 second delay)"},
    {"ElsTimeOut", kKindBits + 14, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "If enabled, upon 2 consecutive ELS time-outs restart the link"},
    {"NerithOption", kKindWord32, offsetof(AdapterRecord, nerithOption), 0, 0x7FFFFFFF, 0, 1, 1,
     "Bit Vector of Options, see readme.txt"},
    {"EnableDPC", kKindWord32, offsetof(AdapterRecord, enableDpc), 0, 1, 0, 1, 1,
     "1=Enable Deferred Call-back for Interrupt Processing, 0=Use Interrupt Thread"},
    {"FrameSizeMSB", kKindByte, offsetof(AdapterRecord, frameSizeMsb), 0, 8, 0, 1, 2,
     "Limit Rcv Frame Size, 0=default(2048), 1=256, 2=512 ... 8=2048"},
    {"HardAddress", kKindBits + 21, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "Map devices based on D_ID (=1) or WWPN (=0)"},
    {"HardAlPa", kKindWord32, offsetof(AdapterRecord, hardAlPa), 0, 239, 0, 1, 2,
     "Allow an FC-AL Hard Address to be passed to the HBA, see readme.txt"},
    {"HlinkTimeOut", kKindByte, offsetof(AdapterRecord, hlinkTimeOut), 0, 255, 30, 1, 1,
     "Time-out for Link-down prior to issuing SELECTION_TIMEOUT"},
    {"InitialDelay", kKindBits + 22, offsetof(AdapterRecord, optionWord), 0, 1, 1, 1, 0,
     "Enable Initial (Boot) Login delay of 2 seconds"},
    {"LinkSpeed", kKindWord32, offsetof(AdapterRecord, linkSpeed), 0, 2, 0, 1, 1,
     "Force the link Speed, see readme.txt"},
    {"LinkTimeOut", kKindWord32, offsetof(AdapterRecord, linkTimeOut), 1, 20480, 60, 1, 1,
     "Time-out for Link-down/Authentication, prior to issuing SELECTION_TIMEOUT"},
    {"LipFFrecovery", kKindBits + 24, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "Drop the Link (send LIP(FF) for FC-AL) if LinkDown for LinkTimeOut/2"},
    {"LogErrors", kKindBits + 15, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "Enable Informational Events to be Logged to NT's Event Log"},
    {"MapBus0", kKindBits + 28, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 0,
     "1=Start Mapping Devices to Bus 0; 0=Start at Bus 1"},
    {"MapNodeName", kKindBits + 23, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "1=Map N_Ports based on NodeName not World-Wide-Port-Name (WWPN)"},
    {"NodeTimeOut", kKindByte, offsetof(AdapterRecord, nodeTimeOut), 0, 255, 20, 1, 1,
     "Seconds to Wait Before Removing a Node from the Active Configuration"},
    {"QueueAction", kKindBits + 30, offsetof(AdapterRecord, optionWord), 0, 2, 0, 1, 1,
     "0=NT Specified Queue Order (for all I/O); 1=HEAD_OF_QUEUE; 2=ORDERED_QUEUE"},
    {"QueueDepth", kKindWord32, offsetof(AdapterRecord, queueDepth), 1, 128, 32, 1, 1,
     "Outstanding Requests on a per Lun or Target Basis (see QueueTarget)"},
    {"QueueTarget", kKindBits + 11, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 2,
     "1=QueueDepth applies on a Per Target basis; 0=Per Lun Basis"},
    {"RegFcpType", kKindBits + 3, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "For FLA, register the FCP Type with the NameServer"},
    {"ResetFF", kKindBits + 16, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "For FC-AL Send LIP( FF) when Bus Reset is called"},
    {"ResetTPRLO", kKindBits + 17, offsetof(AdapterRecord, optionWord), 0, 1, 1, 1, 1,
     "Send Third Party Process Logout to each N_Port when Bus Reset is called"},
    {"RetryInterval", kKindByte, offsetof(AdapterRecord, retryInterval), 0, 255, 45, 1, 1,
     "Adapter based I/O Time-out (in seconds) to Complete an I/O"},
    {"RetryIoTimeOut", kKindBits + 2, offsetof(AdapterRecord, optionWord), 0, 1, 1, 1, 1,
     "Enable Adapter I/O Time-out of RetryInterval Seconds"},
    {"RetryNodePurge", kKindBits + 12, offsetof(AdapterRecord, optionWord), 0, 1, 1, 1, 1,
     "Enable N_Port Discovery after NodeTimeOut"},
    {"RTTOV", kKindWord32, offsetof(AdapterRecord, rtTov), 10, 511, 256, 1, 2,
     "Time-out (in milliseconds) for Loss of Synch and Phases of PT-PT Protocol"},
    {"RWTest", kKindBits + 5, offsetof(AdapterRecord, optionWord), 0, 1, 0, 0, 0,
     "Internal Xmit/Rcv Test"},
    {"ScanDown", kKindBits + 7, offsetof(AdapterRecord, optionWord), 0, 1, 1, 1, 0,
     "0=Scan FC-AL AL_PAs in Ascending Order; 1=Scan in Descending Order"},
    {"SendEcho", kKindBits + 13, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "1=Send Echo Frame Once Every 4 Seconds"},
    {"SimulateDevice", kKindBits + 4, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 0,
     "1=Create a Simulated Target if no Targets are Discovered"},
    {"SnsAll", kKindBits + 6, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 1,
     "1=Request All N_Ports from NameServer; 0=Request Only Scsi Devices"},
    {"TargetBlkSize", kKindWord32, offsetof(AdapterRecord, targetBlkSize), 0, 16384, 16384, 0, 0,
     "Number of Blocks to allocate for internal target"},
    {"TargetEnable", kKindBits + 18, offsetof(AdapterRecord, optionWord), 0, 2, 0, 0, 0,
     "Enable Target mode, 1=Enable from boot, 2=Enable after IOCTL"},
    {"Topology", kKindBits + 8, offsetof(AdapterRecord, optionWord), 0, 3, 2, 1, 2,
     "Topology: 0=Loop; 1=F_Port Fabric; 2=Loop then F_Port; 3=F_Port then Loop"},
    {"TrafficCop", kKindBits + 10, offsetof(AdapterRecord, optionWord), 0, 1, 0, 1, 2,
     "Enable FC-AL Loop Master to run Unfair (QN2000/Endec-2 Only)"},
    {"", kKindEnd, 0, 0, 0, 0, 0, 0, ""},
}};

// Text parameters have no default and no storage kind. applyParameterText reads row 0 by position
// and copies its value straight into hostName.
const std::array<StringParamRow, 1> kStringParamTable = {{
    {"HostName", kHostNameLength, 1, 2, "HostName used as part of register symbolic name"},
}};

// A linear search that stops before the end row, so the empty name there is not a candidate.
// strnlen is bounded by 16, the size of the name array.
std::optional<std::size_t> paramIndex(std::string_view name) {
    for (std::size_t i = 0; i < kParamCount; ++i)
        if (platform::iequals(name, std::string_view(kParamTable[i].name,
                                                      strnlen(kParamTable[i].name, 16))))
            return i;
    return std::nullopt;
}

// Derives the width from the largest allowed value: 1 gives one bit, 2 or 3 two, 4 to 7 three.
// Anything larger gets four bits, which holds values up to 15; the largest maximum among the bit
// rows is 7, for DiscoveryDelay.
unsigned bitFieldWidth(const ParamTableRow& row) {
    if (row.maximum <= 1) return 1;
    if (row.maximum <= 3) return 2;
    if (row.maximum <= 7) return 3;
    return 4;
}

namespace {

// A line break does not count as blank: before a name it prevents the match, and inside a number
// it makes the value unreadable.
bool blank(char c) { return c == ' ' || c == '\t'; }

// Where the value of the next item that carries `name` starts, or npos: steps 2 to 5 of
// the look-up.
std::size_t findValue(std::string_view text, std::string_view name) {
    // Also covers the empty text, which has no item to look at.
    if (text.size() < name.size()) return std::string_view::npos;
    std::size_t i = 0;
    // Each pass starts at the beginning of an item, either at the start of the text or just after
    // a semicolon.
    for (;;) {
        while (i < text.size() && blank(text[i])) ++i;
        if (i >= text.size()) return std::string_view::npos;
        // This compares a prefix and is case-sensitive, so both sides must already be in lower
        // case. For the name "class", the item "class2=1" passes here but is skipped below,
        // because the next character is '2' and not '='.
        bool skip = text.compare(i, name.size(), name) != 0;
        std::size_t j = i + name.size();
        if (!skip) {
            while (j < text.size() && blank(text[j])) ++j;
            skip = j >= text.size() || text[j] != '=';
        }
        if (!skip) {
            ++j;
            while (j < text.size() && blank(text[j])) ++j;
            // A name and '=' at the very end of the text have no value, and no later item can
            // supply one.
            if (j >= text.size()) return std::string_view::npos;
            // The first item with a value wins: "class=1;class=2" leads to the 1, while
            // "class=;class=2" leads to the 2.
            if (text[j] != ';') return j;
            i = j + 1;  // an empty value: the search goes on with the next item
            continue;
        }
        // The search for the next item knows nothing of quotes, so a semicolon inside a quoted
        // text also counts as the end of an item.
        const std::size_t semi = text.find(';', i);
        if (semi == std::string_view::npos) return std::string_view::npos;
        i = semi + 1;
    }
}

// Table names are in mixed case, while findValue compares exactly against a lower-cased text.
std::string lowered16(const char* name) {
    return platform::asciiLowered(std::string_view(name, strnlen(name, 16)));
}

// Expects a value already within the row's range, since nothing is checked here.
void storeValue(AdapterRecord& r, std::size_t row, std::uint32_t value) {
    const ParamTableRow& t = kParamTable[row];
    // The copy is written before the null check, so parameterValue can report the value even when
    // the row has no bound field.
    r.paramValue[row] = value;
    void* field = r.paramField[row];
    if (!field) return;
    if (t.kind & kKindBits) {
        const unsigned shift = t.kind & 31;
        // For Topology the kind is 0x80000008: shift 8, width 2, mask 0x300. Storing 2 clears
        // those bits and sets 0x200.
        const std::uint32_t mask = ((1u << bitFieldWidth(t)) - 1) << shift;
        // The value is not masked, so one above the row's maximum could spill into the
        // neighbouring parameter.
        r.optionWord = (r.optionWord & ~mask) | (value << shift);
    } else if (t.kind == kKindByte) {
        *static_cast<std::uint8_t*>(field) = static_cast<std::uint8_t>(value);
    } else if (t.kind == kKindWord16) {
        *static_cast<std::uint16_t*>(field) = static_cast<std::uint16_t>(value);
    } else {
        *static_cast<std::uint32_t*>(field) = value;
    }
}

}  // namespace

// Reads decimal digits, or hexadecimal after "0x", up to a blank, a semicolon or the end. Anything
// behind a blank is ignored: "12 34" gives 12.
std::optional<std::uint32_t> lookupParameter(std::string_view text, std::string_view name) {
    std::size_t i = findValue(text, name);
    if (i == std::string_view::npos) return std::nullopt;
    // Testing the small x is enough because the text is already in lower case.
    const bool hex = text.compare(i, 2, "0x") == 0;
    if (hex) i += 2;
    // A number past 32 bits is unreadable rather than wrapped, so that an oversized value
    // never lands inside a parameter's range.
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (blank(c) || c == ';') break;
        std::uint32_t digit;
        // A sign, a quote or a letter in a decimal number makes the whole value unreadable instead
        // of ending it early.
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else return std::nullopt;
        v = v * (hex ? 16 : 10) + digit;
        // Checked after each digit, so v is at most 32 bits wide before the next multiplication
        // and cannot overflow its 64 bits. 4294967295 is accepted, 4294967296 is not.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// A missing, unreadable or out-of-range value falls back to the default in initial mode and leaves
// the current value alone in update mode. For example, "queuedepth=200" exceeds the maximum of
// 128: initial mode stores 32, update mode changes nothing.
void applyParameterText(AdapterRecord& r, char* text, ParamMode mode) {
    if (text)
        for (char* c = text; *c; ++c)
            if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    // The view refers to the caller's buffer, so it has to be taken after the lowering above has
    // finished.
    const std::string_view lowered = text ? std::string_view(text) : std::string_view();
    for (std::size_t row = 0; row < kParamCount; ++row) {
        const ParamTableRow& t = kParamTable[row];
        const auto v = text ? lookupParameter(lowered, lowered16(t.name)) : std::nullopt;
        if (v && *v >= t.minimum && *v <= t.maximum) storeValue(r, row, *v);
        else if (mode == ParamMode::initial) storeValue(r, row, t.defaultValue);
    }
    // Without a text the host name stays as it is, in initial mode too.
    if (!text) return;
    const std::size_t at = findValue(lowered, lowered16(kStringParamTable[0].name));
    // A host name that does not begin with a quote is ignored and the previous one stays.
    if (at == std::string_view::npos || lowered[at] != '"') return;
    // Cleared in full first, so that a shorter name leaves no tail of the old one.
    std::memset(r.hostName, 0, sizeof r.hostName);
    // Copies up to the closing quote, the end of the text or 32 characters, whichever comes first.
    // The letters are the lowered ones, and a semicolon inside the quotes is copied like any other
    // character.
    for (std::size_t i = at + 1, n = 0; i < lowered.size() && lowered[i] != '"' && n < kHostNameLength; ++i, ++n)
        r.hostName[n] = lowered[i];
}

// Adds each row's offset to the address of this record. The pointers lead into the record itself,
// so a copy at another address needs binding again. The bit rows all get the same pointer, that of
// optionWord.
void bindParameterFields(AdapterRecord& r) {
    for (std::size_t i = 0; i < kParamCount; ++i)
        r.paramField[i] = reinterpret_cast<std::uint8_t*>(&r) + kParamTable[i].field;
    // Counts up to the end row, which gives 44; without a kKindEnd row the loop would run off the
    // table.
    r.paramRows = 0;
    while (kParamTable[r.paramRows].kind != kKindEnd) ++r.paramRows;
}

// A row index outside the table gives 0, which cannot be told apart from a stored 0.
std::uint32_t parameterValue(const AdapterRecord& r, std::size_t row) {
    return row < kParamCount ? r.paramValue[row] : 0;
}

}  // namespace orvvlnqa
