#include "platform/base/settings.h"
#include "platform/base/number_text.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {

namespace {
std::mutex g_m;
// Never destroyed: threads that live as long as the process read settings while the exit
// handlers run.
std::map<std::string, std::string, std::less<>>& overrides() {
    static auto* m = new std::map<std::string, std::string, std::less<>>;
    return *m;
}
}  // namespace

std::string setting(std::string_view key, std::string_view defaultValue) {
    {
        std::lock_guard lk(g_m);
        auto it = overrides().find(key);
        if (it != overrides().end()) return it->second;
    }
    if (const char* e = std::getenv(std::string(key).c_str())) return e;
    return std::string(defaultValue);
}

long settingNumber(std::string_view key, long defaultValue) {
    std::string s = setting(key, "");
    if (s.empty()) return defaultValue;
    return parseNumber<long>(s, 0).value_or(defaultValue);
}

Millis waitSetting(std::string_view name, Millis defaultMs) {
    return settingNumber("KX_WAIT_" + std::string(name), static_cast<long>(defaultMs));
}

std::size_t replyBound() {
    const long v = settingNumber(kReplyBoundSetting, static_cast<long>(kReplyBoundDefault));
    return v > 0 ? static_cast<std::size_t>(v) : kReplyBoundDefault;
}

void overrideSetting(std::string_view key, std::string_view value) {
    std::lock_guard lk(g_m);
    overrides()[std::string(key)] = std::string(value);
}

void clearSettingOverrides() {
    std::lock_guard lk(g_m);
    overrides().clear();
}

}  // namespace platform
