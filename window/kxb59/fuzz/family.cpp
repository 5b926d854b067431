// The Kxb59Window targets read replies with its parser, against a KXB59 pair and, as a
// controller of another family, a KXM26 pair.
#include "window/kxb59/kxb59_parser.h"
#include "window/kxb59/kxb59_tables.h"
#include "window/kxm59/fuzz/pairs.h"

namespace {

// The controller lines of kxsim's KXB59 pair, up to the host ports.
constexpr std::string_view kThis =
    "Controller:\n"
    "        KXB59 ZG80300411 Software V57B-0, Hardware E03\n"
    "        SCSI_VERSION     = SCSI-3\n"
    "        NODE_ID          = 5000-1FE1-0000-0B00\n"
    "        ALLOCATION_CLASS = 1\n"
    "        Configured for dual-redundancy with ZG80300408\n"
    "            In dual-redundant configuration\n"
    "        Configured for multi-cluster\n"
    "        Device Port SCSI address 7\n"
    "        Time: NOT SET\n";
constexpr std::string_view kOther =
    "Controller:\n"
    "        KXB59 ZG80300408 Software V57B-0, Hardware E03\n"
    "        SCSI_VERSION     = SCSI-3\n"
    "        NODE_ID          = 5000-1FE1-0000-0B00\n"
    "        ALLOCATION_CLASS = 1\n"
    "        Configured for dual-redundancy with ZG80300411\n"
    "            In dual-redundant configuration\n"
    "        Configured for multi-cluster\n"
    "        Device Port SCSI address 6\n"
    "        Time: NOT SET\n";

}  // namespace

const kxwin::fuzz::Family& kxwin::fuzz::fuzzFamily() {
    static const Pair pairs[] = {{kThis, kOther}, kxm59::fuzz::kKxm26Pair};
    static const Family family{[]() -> std::unique_ptr<CCliReplyParser> {
                                   return std::make_unique<kxb59::CCliReplyParser>(kxb59::kxb59Layouts());
                               },
                               pairs, {.maxTargets = 16, .setsOwnTheirLists = false}};
    return family;
}
