#include "platform/base/settings.h"
#include "platform/base/number_text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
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

namespace {
// Waits and numbers are read for every SCSI command: without an override, the look-up
// builds no text and takes no lock.
std::atomic<bool> g_anyOverride{false};

long numberOf(std::string_view text, long defaultValue) {
    if (text.empty()) return defaultValue;
    return parseNumber<long>(text, 0).value_or(defaultValue);
}

// The number set for prefix + name.
long prefixedNumber(std::string_view prefix, std::string_view name, long defaultValue) {
    char key[160];
    if (prefix.size() + name.size() >= sizeof key) {
        std::string k(prefix);
        k += name;
        return numberOf(setting(k, ""), defaultValue);
    }
    // copy_n, not memcpy: an empty view may have no data pointer.
    std::copy_n(prefix.begin(), prefix.size(), key);
    std::copy_n(name.begin(), name.size(), key + prefix.size());
    key[prefix.size() + name.size()] = '\0';
    const std::string_view k(key, prefix.size() + name.size());
    if (g_anyOverride.load(std::memory_order_acquire)) {
        std::lock_guard lk(g_m);
        auto it = overrides().find(k);
        if (it != overrides().end()) return numberOf(it->second, defaultValue);
    }
    const char* e = std::getenv(key);
    return e ? numberOf(e, defaultValue) : defaultValue;
}
}  // namespace

long settingNumber(std::string_view key, long defaultValue) { return prefixedNumber({}, key, defaultValue); }

Millis waitSetting(std::string_view name, Millis defaultMs) {
    return prefixedNumber("KX_WAIT_", name, static_cast<long>(defaultMs));
}

std::size_t replyBound() {
    const long v = settingNumber(kReplyBoundSetting, static_cast<long>(kReplyBoundDefault));
    return v > 0 ? static_cast<std::size_t>(v) : kReplyBoundDefault;
}

void overrideSetting(std::string_view key, std::string_view value) {
    std::lock_guard lk(g_m);
    overrides()[std::string(key)] = std::string(value);
    g_anyOverride.store(true, std::memory_order_release);
}

void clearSettingOverrides() {
    std::lock_guard lk(g_m);
    overrides().clear();
}

}  // namespace platform
