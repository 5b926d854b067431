// Settings that a user or a test sets from outside: environment variables, with in-process
// overrides for tests. Every wait the programs name reads its value here with the
// program's own value as default, so the product never waits less by itself.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/clock.h"

namespace platform {

std::string setting(std::string_view key, std::string_view defaultValue);
long settingNumber(std::string_view key, long defaultValue);
// A named wait in milliseconds: setting "KX_WAIT_<name>" or the default.
Millis waitSetting(std::string_view name, Millis defaultMs);

// The most bytes a program keeps of one reply from a controller or the agent: far above the
// largest subsystem's reply. A reply that passes it fails its command rather than being cut.
// Setting "KX_REPLY_BOUND" (bytes); a value that is not a positive number gives the default.
constexpr std::size_t kReplyBoundDefault = std::size_t{16} << 20;
constexpr const char* kReplyBoundSetting = "KX_REPLY_BOUND";
std::size_t replyBound();

// Test overrides.
void overrideSetting(std::string_view key, std::string_view value);
void clearSettingOverrides();

}  // namespace platform
