// The Kxm59Window targets read replies with its parser, against a KXM59 and a KXM26 pair.
#include "window/kxm59/fuzz/pairs.h"
#include "window/kxm59/kxm59_parser.h"
#include "window/kxm59/kxm59_tables.h"

const kxwin::fuzz::Family& kxwin::fuzz::fuzzFamily() {
    static const Pair pairs[] = {kxm59::fuzz::kKxm59Pair, kxm59::fuzz::kKxm26Pair};
    static const Family family{[]() -> std::unique_ptr<CCliReplyParser> {
                                   return std::make_unique<kxm59::CCliReplyParser>(kxm59::kxm59Layouts());
                               },
                               pairs, {.maxTargets = 16, .setsOwnTheirLists = false}};
    return family;
}
