/*
 * Turns a password into a printable stored form, and a stored form with a challenge into hex
 * digits, both through a 16-byte block of four 32-bit numbers. Text is padded to a block, read
 * most significant byte first, mixed with arithmetic that wraps at 32 bits and written back in the
 * same order, so the host's byte order does not change the result. The word, pad and modulus are
 * read from the settings on each use. The C functions wrap the string ones and copy the result
 * with its closing zero.
 */
#include "protocol/password/vn_passwd.h"

#include <array>
#include <cstring>

#include "platform/base/settings.h"

namespace kxpass {

namespace {

constexpr std::string_view kDefaultWord = "CORVALINE";
constexpr char kDefaultPad = '@';
constexpr std::uint32_t kDefaultModulus = 4294967291u;

using Block = std::array<unsigned char, kBlockSize>;

Block padded(std::string_view text) {
    Block b;
    b.fill(static_cast<unsigned char>(padCharacter()));
    std::memcpy(b.data(), text.data(), std::min(text.size(), kBlockSize));
    return b;
}

// The block's four groups as numbers, most significant byte first whatever the host.
std::array<std::uint32_t, 4> groups(const Block& b) {
    std::array<std::uint32_t, 4> g;
    std::memcpy(g.data(), b.data(), kBlockSize);
    if (endianLittle(1)) endianSwap(g.data(), 4, 4);
    return g;
}

Block fromGroups(std::array<std::uint32_t, 4> g) {
    if (endianLittle(1)) endianSwap(g.data(), 4, 4);
    Block b;
    std::memcpy(b.data(), g.data(), kBlockSize);
    return b;
}

}  // namespace

std::string builtInWord() {
    std::string w = platform::setting("KX_PASSWORD_WORD", kDefaultWord);
    return w.empty() ? std::string(kDefaultWord) : w;
}

char padCharacter() {
    std::string p = platform::setting("KX_PASSWORD_PAD", std::string_view(&kDefaultPad, 1));
    return (p.size() == 1 && p[0] > ' ' && p[0] < 127) ? p[0] : kDefaultPad;
}

std::uint32_t modulus() {
    long m = platform::settingNumber("KX_PASSWORD_MODULUS", static_cast<long>(kDefaultModulus));
    // Zero must not get through: storedForm divides by this number. The upper bound keeps the cast
    // from dropping high bits.
    if (m <= 0 || m > 0xFFFFFFFFL) return kDefaultModulus;
    return static_cast<std::uint32_t>(m);
}

std::string storedForm(std::string_view password) {
    // The stored form has one character per password character and the block holds 16.
    if (password.size() > kMaxPassword) password = password.substr(0, kMaxPassword);
    const auto w = groups(padded(builtInWord()));
    const auto p = groups(padded(password));
    const std::uint32_t m = modulus();
    std::array<std::uint32_t, 4> r;
    for (int i = 0; i < 4; ++i) r[i] = static_cast<std::uint32_t>((p[i] % m) * w[i]);
    const Block rb = fromGroups(r);
    std::string out;
    for (std::size_t i = 0; i < password.size(); ++i) {
        // Brings each byte into 33 to 126, so the result has no blanks or control characters: 10
        // becomes 43, 200 becomes 200 % 126 = 74, and 130 becomes 4, then 37.
        unsigned v = rb[i];
        if (v < 33) {
            v += 33;
        } else if (v > 126) {
            v %= 126;
            if (v < 33) v += 33;
        }
        out += static_cast<char>(v);
    }
    return out;
}

std::string passkey(std::string_view stored, unsigned int challenge) {
    if (challenge == 0) return {};
    auto k = groups(padded(stored));
    // The zero test above keeps this remainder defined. A group of 10 with challenge 4 becomes 10
    // * 2 = 20.
    for (auto& g : k) g = static_cast<std::uint32_t>(g * (g % challenge));
    const Block kb = fromGroups(k);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : kb) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string passkeyFromPassword(std::string_view text, unsigned int challenge) {
    std::size_t end = text.find(' ');
    if (end == std::string_view::npos || end > kMaxPassword + 1) end = std::min(text.size(), kMaxPassword + 1);
    return passkey(storedForm(text.substr(0, end)), challenge);
}

}  // namespace kxpass

extern "C" int vn_passwd(const char* password, char* out) {
    std::string s = kxpass::storedForm(password ? password : "");
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 1;
}

extern "C" void CreatePasskey(const char* stored, unsigned int challenge, char* out) {
    std::string k = kxpass::passkey(stored ? stored : "", challenge);
    std::memcpy(out, k.c_str(), k.size() + 1);
}

extern "C" int passgen(char* text, unsigned int challenge, char* out) {
    std::size_t n = 0;
    while (n < kxpass::kMaxPassword + 1 && text[n] != '\0' && text[n] != ' ') ++n;
    // Writes into the caller's buffer, which needs room for index 17 when the first 17 characters
    // hold neither a blank nor an end.
    text[n] = '\0';
    CreatePasskey(kxpass::storedForm(std::string_view(text, n)).c_str(), challenge, out);
    return 1;
}
