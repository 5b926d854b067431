// A wait that the link code names, with the controller's own value as default. A user or a
// test may lengthen or shorten it through the setting "KX_WAIT_<name>"; the code itself
// always waits the full default.
#pragma once
#include <string_view>

#include "platform/base/clock.h"
#include "platform/base/settings.h"

namespace kxwin {

struct LinkWait {
    std::string_view name;
    platform::Millis defaultMs;
    platform::Millis ms() const { return platform::waitSetting(name, defaultMs); }
};

}  // namespace kxwin
