// The agent's text files, read and written in their one layout: torvel.cfg, client.ini,
// storage.ini, sysinfo.tvl and the per-subsystem status files. The agent, the configuration
// wizard, the bus-scan program and the monitor all use these, so that each file has one
// reader and one writer.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/host_identity.h"
#include "agent/vn_agent/records.h"

namespace agent {

// ---- torvel.cfg: five lines ----------------------------------------------------------
struct AgentConfig {
    std::string comment;         // line 1, not used
    std::string installFolder;   // line 2, no trailing separator
    std::string storedPassword;  // line 3: vn_passwd form, or the placeholder
    std::string manufacturer;    // line 4: SNMP manufacturer name
    std::string enterpriseOid;   // line 5: dotted decimal numbers
};

constexpr std::size_t kConfigLineChars = 79;

// Splits the file's text into its five lines (each cut to 79 characters, one trailing
// white-space character removed). nullopt when a line is missing.
[[nodiscard]] std::optional<AgentConfig> parseConfigLines(std::string_view text);
// The numbers in front of each dot of the enterprise identifier as bytes; nullopt when one
// of them is empty or 0.
std::optional<std::vector<std::uint8_t>> parseEnterpriseOid(std::string_view oid);
std::string formatConfig(const AgentConfig& cfg);
// The file holds a login-equivalent secret: it is written readable by its owner only.
[[nodiscard]] bool writeConfigFile(const std::string& path, const AgentConfig& cfg);

// ---- client.ini: name|kind|level[|port] -------------------------------------------------
enum class ClientLine { Record, Skipped, Malformed };
ClientLine parseClientLine(std::string_view line, ClientRecord& out);
// "%s|%i|%i\n"; an entry with its own notice port keeps it ("|%i" more), so that a rewrite
// by the configuration wizard does not send its notices elsewhere.
std::string formatClientLine(const ClientRecord& c);

// ---- storage.ini: name|interval|reserved|type|cabinet|this|other|firmware|device|BLN|count|dev...|
// Comment or disabled row ('#' or '!' first), or a blank line.
[[nodiscard]] bool isDisabledStorageRow(std::string_view line);
// Parses an active row into a fresh record; false (with a reason) when a field is empty,
// missing or malformed. Hand-added rows (type 99, serials "unknown") are accepted and
// marked `handAdded`.
[[nodiscard]] bool parseStorageRow(std::string_view line, SubsystemRecord& out, std::string& reason);
// What a bus scan's merge takes from an active row: name, interval, reserved number and the
// two serials (in their form); the rest of the row is rewritten from the scan, so a row that
// is broken only there is still merged.
[[nodiscard]] bool parseStorageRowKey(std::string_view line, SubsystemRecord& out, std::string& reason);
// The row as the agent writes it, with its line end.
std::string formatStorageRow(const SubsystemRecord& s);
// A serial field: ten characters, or a text whose second character is '/'.
[[nodiscard]] bool isSerialForm(std::string_view serial);

// ---- sysinfo.tvl ---------------------------------------------------------------------
using platform::HostIdentity;
using platform::currentHostIdentity;
std::string formatSysInfo(std::string_view manufacturer, const HostIdentity& host,
                          const std::vector<std::string>& subsystemNames);

// ---- status files "<install>/data/<name>.tvl" ----------------------------------------
constexpr int kStatusValues = 11;
using StatusValues = std::array<int, kStatusValues>;
using ModePage = std::array<std::uint8_t, 512>;
// The mode pages of one poll (pages not read for the model type stay zero).
struct StatusPages {
    ModePage p29{}, p2A{}, p2C{}, p3A{}, p3B{}, p3C{}, p3D{};
};
std::string formatStatusFile(const StatusValues& values, const StatusPages& pages, int modelType);
// A subsystem name becomes a file name only when it holds no path separator, no "..", and
// no control character.
[[nodiscard]] bool isSafeSubsystemFileName(std::string_view name);
// "<dataFolder>/<name>.tvl", or nullopt for a name that is not safe as a file name.
[[nodiscard]] std::optional<std::string> statusFilePath(std::string_view dataFolder, std::string_view name);

// ---- small helpers shared by the readers ----------------------------------------------
// Splits at every '|' (runs of separators give empty fields).
std::vector<std::string_view> splitFields(std::string_view line);
// A whole decimal number with an optional sign.
[[nodiscard]] std::optional<int> parseDecimal(std::string_view text);
// The text before the first '['.
std::string_view cutAtBracket(std::string_view text);
// The lines of a text without their line feeds (a last line without one counts).
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace agent
