#include "platform/base/settings.h"
#include "platform/base/number_text.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/command_line.h"

extern char** environ;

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

namespace {
// The settings read as numbers besides the waits.
constexpr std::string_view kNumberSettings[] = {
    kReplyBoundSetting, "KX_EVENTLOG_MAX_SIZE", "KX_PASSWORD_MODULUS", "KX_AGENT_MAX_CONNECTIONS_PER_HOST",
    "KX_AGENT_MAX_CONNECTIONS", "KX_SNMP_TRAP_PORT", "KX_SNMP_ENTERPRISE", "KX_CODELOAD_IMAGE_MAX",
    "KX_AGENT_PORT", "KX_GUI_PORT"};

// A number set from outside that is not a whole number, or is negative, would be read as the
// default or as a time-out without a word: a program with one ends before it does anything,
// naming it. (Settings are read deep inside, long after the start.)
[[maybe_unused]] const bool g_numberSettingsChecked = [] {
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = entry.substr(0, eq), value = entry.substr(eq + 1);
        const bool wait = key.starts_with("KX_WAIT_");
        if (value.empty() || (!wait && std::find(std::begin(kNumberSettings), std::end(kNumberSettings), key) ==
                                           std::end(kNumberSettings)))
            continue;
        const std::optional<long> n = parseNumber<long>(value, 0);
        if (n && *n >= 0) continue;
        std::fprintf(stderr, "%s: the setting %.*s=%.*s is not %s\n", program_invocation_short_name,
                     static_cast<int>(key.size()), key.data(), static_cast<int>(value.size()), value.data(),
                     wait ? "a whole number of milliseconds (0 or more)" : "a whole number (0 or more)");
        std::fflush(stderr);
        _exit(kExitUsageTaken);
    }
    return true;
}();
}  // namespace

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
