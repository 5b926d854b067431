#include "platform/base/settings.h"
#include "platform/base/number_text.h"

#include <algorithm>
#include <atomic>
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

namespace {
// Waits and numbers are read for every SCSI command: without an override, the look-up
// builds no text and takes no lock.
std::atomic<bool> g_anyOverride{false};

// Hands `use` the value set for `key` (`cKey`: the same, NUL-terminated), an override before
// the environment; nothing when neither sets it.
template <class Use>
void withSetting(std::string_view key, const char* cKey, Use&& use) {
    if (g_anyOverride.load(std::memory_order_acquire)) {
        std::lock_guard lk(g_m);
        auto it = overrides().find(key);
        if (it != overrides().end()) {
            use(std::string_view(it->second));
            return;
        }
    }
    if (const char* e = std::getenv(cKey)) use(std::string_view(e));
}
}  // namespace

std::string setting(std::string_view key, std::string_view defaultValue) {
    std::string value(defaultValue);
    const std::string cKey(key);
    withSetting(key, cKey.c_str(), [&](std::string_view v) { value = v; });
    return value;
}

namespace {
long numberOf(std::string_view text, long defaultValue) {
    if (text.empty()) return defaultValue;
    return parseNumber<long>(text, 0).value_or(defaultValue);
}

// The number set for prefix + name.
long prefixedNumber(std::string_view prefix, std::string_view name, long defaultValue) {
    long value = defaultValue;
    const auto take = [&](std::string_view v) { value = numberOf(v, defaultValue); };
    char key[160];
    const std::size_t size = prefix.size() + name.size();
    if (size >= sizeof key) {
        std::string k(prefix);
        k += name;
        withSetting(k, k.c_str(), take);
        return value;
    }
    // copy_n, not memcpy: an empty view may have no data pointer.
    std::copy_n(prefix.begin(), prefix.size(), key);
    std::copy_n(name.begin(), name.size(), key + prefix.size());
    key[size] = '\0';
    withSetting(std::string_view(key, size), key, take);
    return value;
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
