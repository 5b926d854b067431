// The controller pairs the KXM59 family's programs read replies against: a KXM59 pair and a
// pair of the older KXM26 controllers, whose unit reply is laid out otherwise.
#pragma once

#include "window/model/fuzz/fuzz_entries.h"

namespace kxm59::fuzz {

extern const kxwin::fuzz::Pair kKxm59Pair;
extern const kxwin::fuzz::Pair kKxm26Pair;

}  // namespace kxm59::fuzz
