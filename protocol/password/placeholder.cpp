// The placeholder lives apart from the scheme, so that a program which only tests for it
// (the configuration wizard) takes the scheme itself from tandle.
#include "protocol/password/vn_passwd.h"
#include "platform/base/settings.h"

namespace kxpass {

std::string placeholderStoredForm() {
    constexpr std::string_view kDefaultPlaceholder = "QUOXTAIL";
    std::string p = platform::setting("KX_PASSWORD_PLACEHOLDER", kDefaultPlaceholder);
    return p.empty() ? std::string(kDefaultPlaceholder) : p;
}

}  // namespace kxpass
