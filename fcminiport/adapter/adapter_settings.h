// The values the adapter's firmware and the machines' makers fix, which this system does
// not: the PCI vendor ids, the guard words of SET_MASK and of the address command 0x98, and
// the constants of the CONFIG_PORT authentication word. Each is a setting (an environment
// variable, or an override in tests) read by the driver, the emulated adapter, the adapter
// utility and the driver-update tool alike.
#pragma once
#include <cstdint>

namespace fcadapter {

std::uint16_t adapterVendorId();  // KX_FC_VENDOR_ID
std::uint16_t systemVendorId();   // KX_FC_SYSTEM_VENDOR_ID
std::uint32_t setMaskGuard();     // KX_FC_SET_MASK_GUARD
std::uint32_t ieeeAddressGuard(); // KX_FC_IEEE_GUARD

struct AuthConstants {
    std::uint32_t seed;    // KX_FC_AUTH_SEED
    std::uint32_t factor;  // KX_FC_AUTH_FACTOR
    std::uint32_t rotate;  // KX_FC_AUTH_ROTATE (bits, 1-31)
};
AuthConstants authConstants();

// The CONFIG_PORT authentication word from words 5 and 6 of the READ_NV reply and the
// READ_REV check word (byte 72).
std::uint32_t configPortAuthWord(std::uint32_t nvWord5, std::uint32_t nvWord6,
                                 std::uint32_t revCheckWord, const AuthConstants& k);

}  // namespace fcadapter
