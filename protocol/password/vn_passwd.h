// The agent password scheme. The password never crosses the network and is never stored in
// clear: `vn_passwd` turns it into a printable stored form of the same length (line 3 of
// torvel.cfg), and at each modify login both sides turn the stored form and the agent's
// challenge into a 32-digit passkey with `CreatePasskey`.
//
// The scheme's constants (built-in word, pad character, modulus) and the placeholder stored
// form used when no password is set are settings, so that a site can change them; every
// program that uses the scheme must then run with the same values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/password/endian.h"

extern "C" {

// Stored form of `password` (1 to 16 characters; longer texts are cut to 16) into `out`
// (at least 17 characters), zero-ended. Returns 1.
int vn_passwd(const char* password, char* out);

// Passkey of `stored` and `challenge` into `out` (at least 33 characters): 32 lower-case
// hex digits, zero-ended. A challenge of 0 has no passkey: `out` becomes empty.
void CreatePasskey(const char* stored, unsigned int challenge, char* out);

// Passkey straight from a clear password: `text` is cut at its first blank (or after 17
// characters), the end is marked in the caller's text, and the passkey of its stored form
// goes to `out` (at least 33 characters). Returns 1.
int passgen(char* text, unsigned int challenge, char* out);

}

namespace kxpass {

constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kMaxPassword = 16;
constexpr std::size_t kPasskeyDigits = 32;

// The scheme's constants as currently set (KX_PASSWORD_WORD, KX_PASSWORD_PAD,
// KX_PASSWORD_MODULUS).
std::string builtInWord();
char padCharacter();
std::uint32_t modulus();

// What torvel.cfg holds when no password was set (KX_PASSWORD_PLACEHOLDER).
std::string placeholderStoredForm();

// The same operations on strings.
std::string storedForm(std::string_view password);
std::string passkey(std::string_view stored, unsigned int challenge);
std::string passkeyFromPassword(std::string_view text, unsigned int challenge);

}  // namespace kxpass
