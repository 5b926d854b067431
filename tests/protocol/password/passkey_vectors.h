// Known answers of the agent password scheme under its default constants, worked out apart
// from the product code. Every side of a modify login (the agent, tandle, the configuration
// wizard, the window programs' agent transport) must agree with them.
#pragma once

namespace kxtest {

struct PasskeyVector {
    const char* password;  // clear text as the user types it
    unsigned challenge;
    const char* stored;    // vn_passwd of the password (cut at its first blank)
    const char* passkey;   // CreatePasskey(stored, challenge)
};

inline constexpr PasskeyVector kPasskeyVectors[] = {
    {"test", 12345, "8]rz", "aa9315ca222216802222168022221680"},
    {"test", 1, "8]rz", "00000000000000000000000000000000"},
    {"Secret12", 32767, "%8nLXF?<", "d2ca0e1cc492aa1c8080704080807040"},
    {"a", 7, "U", "55404040404040404040404040404040"},
    {"sixteencharsxyz!", 4242, "6QAz;G_*1;\\BE&J@", "ec5883dcb4835ab028cd4a00d1176800"},
    {"pass word", 99, "34A$", "99dc07dc555555405555554055555540"},
    {"", 31000, "", "2c2c18002c2c18002c2c18002c2c1800"},
};

}  // namespace kxtest
