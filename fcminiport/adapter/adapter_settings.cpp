/*
 * Looks up the adapter's constants in the settings on each call, nothing being cached here, and
 * mixes the authentication ones with reply words into the CONFIG_PORT word.
 */
#include "fcminiport/adapter/adapter_settings.h"

#include <string>

#include "platform/base/settings.h"
#include "platform/base/number_text.h"

namespace fcadapter {

namespace {
// Falls back to defaultValue when parseNumber yields no number.
std::uint32_t numberSetting(const char* key, std::uint32_t defaultValue) {
    const std::string text = platform::setting(key, "");
    return platform::parseNumber<std::uint32_t>(text, 0).value_or(defaultValue);
}
}  // namespace

std::uint16_t adapterVendorId() {
    // The cast keeps the low 16 bits: 0x17A1C would give 0x7A1C.
    return static_cast<std::uint16_t>(numberSetting("KX_FC_VENDOR_ID", 0x7A1C));
}
std::uint16_t systemVendorId() {
    return static_cast<std::uint16_t>(numberSetting("KX_FC_SYSTEM_VENDOR_ID", 0x7A2E));
}
std::uint32_t setMaskGuard() { return numberSetting("KX_FC_SET_MASK_GUARD", 0x5A3C96E1); }
std::uint32_t ieeeAddressGuard() { return numberSetting("KX_FC_IEEE_GUARD", 0x3E6B0D27); }

AuthConstants authConstants() {
    return {numberSetting("KX_FC_AUTH_SEED", 0x6D2B79F5), numberSetting("KX_FC_AUTH_FACTOR", 0x9E3779B1),
            numberSetting("KX_FC_AUTH_ROTATE", 13)};
}

std::uint32_t configPortAuthWord(std::uint32_t nv5, std::uint32_t nv6, std::uint32_t check,
                                 const AuthConstants& k) {
    const unsigned r = k.rotate % 32;
    // Sum and product wrap modulo 2^32.
    const std::uint32_t mixed = (nv5 ^ k.seed) + nv6 * k.factor;
    // With r at 0 the right shift would be by 32, undefined for a 32-bit value, so mixed passes
    // unrotated.
    const std::uint32_t rotated = r ? (mixed << r) | (mixed >> (32 - r)) : mixed;
    return rotated ^ check ^ k.seed;
}

}  // namespace fcadapter
