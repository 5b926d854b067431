// The field tables of Kxb59Window's records (the KXB59 family): controllers with two QL host
// ports, units with per-port access and separate read and write cached transfer sizes. The
// devices and storage sets are the KXM59 family's records. The family has no host
// connections, remote copy sets or associations.
#pragma once

#include <string_view>

#include "window/model/field_tables.h"

namespace kxb59 {

const kxwin::ModelLayouts& kxb59Layouts();

// Keys of the controller pairs that carry no name; the parser and the host-port commands
// reach them by these keys.
namespace keys {
inline constexpr std::string_view kSpare46 = "#Kxb_Spare_46";
inline constexpr std::string_view kPort1ScsNodeName = "#Port1_Scs_Node_Name";
inline constexpr std::string_view kPort2ScsNodeName = "#Port2_Scs_Node_Name";
inline constexpr std::string_view kSpare49 = "#Kxb_Spare_49";
inline constexpr std::string_view kPort1Ql4kPacket = "#Port1_QL_4K_Packet_Capability";
inline constexpr std::string_view kPort2Ql4kPacket = "#Port2_QL_4K_Packet_Capability";
inline constexpr std::string_view kSpare70 = "#Kxb_Spare_70";
}  // namespace keys

}  // namespace kxb59
