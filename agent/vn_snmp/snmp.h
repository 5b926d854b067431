// SNMPv1 traps: each change notice of the monitor becomes one trap per changed item, with a
// specific trap code naming the item and its new state, sent over UDP to the client.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agent {

// Where traps go (setting KX_SNMP_TRAP_PORT) and the enterprise number E of the identifier
// 1.3.6.1.4.1.E.2.15.21 (setting KX_SNMP_ENTERPRISE, one byte).
constexpr int kTrapPort = 162;
constexpr int kEnterpriseNumber = 36;
[[nodiscard]] int snmpTrapPort();
[[nodiscard]] int snmpEnterpriseNumber();

// One variable binding after the enterprise identifier: its suffix and a text or a number.
struct TrapBinding {
    std::vector<std::uint32_t> suffix;
    std::optional<std::string> text;
    int number = 0;  // sent as its low byte
};

// One trap: its specific code and the bindings that follow host and subsystem.
struct TrapSpec {
    int code = 0;
    std::vector<TrapBinding> bindings;
};

// What every trap of this host carries: enterprise number, address and name.
struct TrapIdentity {
    int enterprise = kEnterpriseNumber;
    std::array<std::uint8_t, 4> address{};
    std::string hostName;
};

// The traps of a notice "computer subsystem digits model sections...", and its subsystem
// name ("error_in_trap_format" for a notice that cannot be read).
std::vector<TrapSpec> TrapsForNotice(std::string_view notice, std::string& subsystem);
// The whole trap message, built in storage of its own (every length in the form 0x82 and
// two bytes).
std::vector<std::uint8_t> EncodeTrap(const TrapIdentity& identity, std::string_view subsystem,
                                     const TrapSpec& trap);

// Takes this host's name and first IPv4 address for every trap. 0, or non-zero after a
// WARNING "Socket error" (the agent then ends with exit code 7).
[[nodiscard]] int snmpInit();
// Sends the notice's traps to the client host (nothing when its name does not resolve).
// Returns 1.
int snmpSendNotice(const std::string& client, const std::string& notice);

}  // namespace agent
