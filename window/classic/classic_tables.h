// The field tables of the older generation's records (KxbWindow, and the programs built on
// its classes): controllers with one host port whose QL and KLDB values sit in thirteen
// pairs without a name, devices, storage sets and units without identifiers or host access.
// The generation has no host connections, remote copy sets or associations.
#pragma once

#include <string_view>

#include "window/model/field_tables.h"

namespace classic {

const kxwin::ModelLayouts& classicLayouts();

// Keys of the controller pairs without a name that the reference family's pairs do not
// have; the other nine are kxwin::keys' node-name, host-path, allocation-class,
// maximum-hosts and system-id keys, in the same places.
namespace keys {
inline constexpr std::string_view kPathA = "#Path_A";
inline constexpr std::string_view kPathB = "#Path_B";
inline constexpr std::string_view kQl4kPacket = "#QL_4K_Packet_Capability";
inline constexpr std::string_view kQlArbitration = "#QL_Arbitration";
}  // namespace keys

}  // namespace classic
