/*
 * Holds two ready-made controller pairs as text, for programs that read replies against a known
 * pair. In each pair the two texts name each other: ZG80200290 is configured with ZG80200287 and
 * the reverse, and both carry one NODE_ID. A change to a serial number must therefore be made on
 * both sides.
 */
#include "window/kxm59/fuzz/pairs.h"

namespace kxm59::fuzz {

namespace {

// The controller lines of kxsim's KXM59 and KXM26 pairs, up to the host ports.
constexpr std::string_view kKxm59This =
    "Controller:\n"
    "        KXM59 ZG80200290 Software V59Z-0, Hardware E05\n"
    "        NODE_ID          = 5000-1FE1-0000-0D00\n"
    "        ALLOCATION_CLASS = 0\n"
    "        SCSI_VERSION     = SCSI-3\n"
    "        Configured for dual-redundancy with ZG80200287\n"
    "            In dual-redundant configuration\n"
    "        Device Port SCSI address 7\n"
    "        Time: NOT SET\n";
constexpr std::string_view kKxm59Other =
    "Controller:\n"
    "        KXM59 ZG80200287 Software V59Z-0, Hardware E05\n"
    "        NODE_ID          = 5000-1FE1-0000-0D00\n"
    "        ALLOCATION_CLASS = 0\n"
    "        SCSI_VERSION     = SCSI-3\n"
    "        Configured for dual-redundancy with ZG80200290\n"
    "            In dual-redundant configuration\n"
    "        Device Port SCSI address 6\n"
    "        Time: NOT SET\n";
// The KXM26 words its address line "SCSI address 7", where the KXM59 has "Device Port SCSI address
// 7"; apart from the model name, the two texts are alike.
constexpr std::string_view kKxm26This =
    "Controller:\n"
    "        KXM26 ZG80200290 Software V59Z-0, Hardware E05\n"
    "        NODE_ID          = 5000-1FE1-0000-0D00\n"
    "        ALLOCATION_CLASS = 0\n"
    "        SCSI_VERSION     = SCSI-3\n"
    "        Configured for dual-redundancy with ZG80200287\n"
    "            In dual-redundant configuration\n"
    "        SCSI address 7\n"
    "        Time: NOT SET\n";
constexpr std::string_view kKxm26Other =
    "Controller:\n"
    "        KXM26 ZG80200287 Software V59Z-0, Hardware E05\n"
    "        NODE_ID          = 5000-1FE1-0000-0D00\n"
    "        ALLOCATION_CLASS = 0\n"
    "        SCSI_VERSION     = SCSI-3\n"
    "        Configured for dual-redundancy with ZG80200290\n"
    "            In dual-redundant configuration\n"
    "        SCSI address 6\n"
    "        Time: NOT SET\n";

}  // namespace

const kxwin::fuzz::Pair kKxm59Pair{kKxm59This, kKxm59Other};
const kxwin::fuzz::Pair kKxm26Pair{kKxm26This, kKxm26Other};

}  // namespace kxm59::fuzz
