/*
 * Checks the path from a clear password to its stored form and on to the passkey for a challenge,
 * both through the functions that fill a caller's buffer and through the kxpass functions that
 * return strings. Known vectors pin the exact values, and the other tests hold the general rules
 * on length, character range and cutting. The scheme reads its constants from settings shared by
 * the process, so a test that overrides them must clear them again before another one computes.
 * The byte order helpers are tested at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/password/vn_passwd.h"
#include "platform/base/settings.h"
#include "tests/protocol/password/passkey_vectors.h"

namespace {

TEST(PasswordScheme, KnownAnswersThroughTheExports) {
    for (const auto& v : kxtest::kPasskeyVectors) {
        SCOPED_TRACE(v.password);
        // Without a blank, find gives npos and substr keeps the whole text; "pass word" becomes
        // "pass".
        std::string cut = std::string(v.password).substr(0, std::string(v.password).find(' '));
        char stored[17];
        EXPECT_EQ(vn_passwd(cut.c_str(), stored), 1);
        EXPECT_STREQ(stored, v.stored);
        char key[33];
        CreatePasskey(stored, v.challenge, key);
        EXPECT_STREQ(key, v.passkey);

        char text[40];
        // passgen writes into the text it is given, so it gets a copy in a writable buffer, not
        // the literal.
        std::strcpy(text, v.password);
        char key2[33];
        EXPECT_EQ(passgen(text, v.challenge, key2), 1);
        EXPECT_STREQ(key2, v.passkey);
        EXPECT_EQ(std::string(text), cut);  // passgen marks the end in the caller's text
    }
}

TEST(PasswordScheme, StoredFormIsPrintableWithoutBlanksAndKeepsTheLength) {
    // Every byte value in every position: the raised and folded values stay in 33..126.
    for (int c = 1; c < 256; ++c) {
        for (std::size_t len : {1u, 4u, 9u, 16u}) {
            std::string pw(len, static_cast<char>(c));
            std::string s = kxpass::storedForm(pw);
            ASSERT_EQ(s.size(), len);
            for (char ch : s) {
                // Plain char may be signed; without the cast a byte above 127 would turn into a
                // huge unsigned value.
                unsigned u = static_cast<unsigned char>(ch);
                ASSERT_TRUE(u >= 33 && u <= 126) << "byte " << c << " gives " << u;
            }
        }
    }
}

TEST(PasswordScheme, PasskeyIsThirtyTwoLowerHexDigitsAndDependsOnTheChallenge) {
    std::string stored = kxpass::storedForm("Secret12");
    std::string a = kxpass::passkey(stored, 1234);
    std::string b = kxpass::passkey(stored, 4321);
    ASSERT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    // A zero challenge would divide by zero: it yields no passkey, which matches nothing.
    char out[33] = "x";
    CreatePasskey(stored.c_str(), 0, out);
    EXPECT_STREQ(out, "");
}

TEST(PasswordScheme, OverlongTextsAreCutToTheBlock) {
    // passgen passes up to 17 characters; the stored form never grows past the 16-byte block.
    char text[] = "abcdefghijklmnopqrstu";
    char key[33];
    passgen(text, 555, key);
    // Of 21 letters the caller's text keeps 17, yet the key equals that of the first 16.
    EXPECT_STREQ(text, "abcdefghijklmnopq");
    EXPECT_EQ(std::string(key), kxpass::passkey(kxpass::storedForm("abcdefghijklmnop"), 555));
    char stored[17];
    vn_passwd("abcdefghijklmnopq", stored);
    EXPECT_EQ(std::strlen(stored), 16u);
}

TEST(PasswordScheme, ConstantsAreSettingsWithTheBuiltInDefaults) {
    EXPECT_EQ(kxpass::builtInWord().size(), 9u);
    EXPECT_EQ(kxpass::placeholderStoredForm(), "QUOXTAIL");
    std::string before = kxpass::storedForm("test");
    platform::overrideSetting("KX_PASSWORD_WORD", "OTHERWORD");
    EXPECT_NE(kxpass::storedForm("test"), before);
    platform::overrideSetting("KX_PASSWORD_PLACEHOLDER", "NOPASSWD");
    EXPECT_EQ(kxpass::placeholderStoredForm(), "NOPASSWD");
    platform::clearSettingOverrides();
    EXPECT_EQ(kxpass::storedForm("test"), before);
}

TEST(ByteOrder, SwapReversesEachElementAndTheTestFindsTheHostOrder) {
    unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The arguments are element size, then count: two 4-byte elements here, four 2-byte ones
    // below, which start from the bytes already swapped.
    endianSwap(b, 4, 2);
    const unsigned char want[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(b, want, 8), 0);
    endianSwap(b, 2, 4);
    const unsigned char want2[8] = {3, 4, 1, 2, 7, 8, 5, 6};
    EXPECT_EQ(std::memcmp(b, want2, 8), 0);
    int one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    EXPECT_EQ(endianLittle(1), first == 1 ? 1 : 0);
    EXPECT_EQ(endianLittle(0), 0);
}

}  // namespace
