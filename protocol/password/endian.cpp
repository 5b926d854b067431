/*
 * Tests the host's byte order from an integer's first stored byte, and reverses array elements in
 * place, leaving null, empty or one-byte-wide input untouched.
 */
#include "protocol/password/endian.h"

#include <algorithm>
#include <cstring>

extern "C" int endianLittle(int value) {
    unsigned char first = 0;
    std::memcpy(&first, &value, 1);
    return first == 1 ? 1 : 0;
}

extern "C" void endianSwap(void* buffer, int width, int count) {
    if (buffer == nullptr || width < 2 || count < 1) return;
    auto* p = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < count; ++i) std::reverse(p + i * width, p + (i + 1) * width);
}
