// Byte-order helpers shared by the password scheme and the agent's libraries.
#pragma once

extern "C" {

// 1 when the first byte of `value` as stored in memory is 1: called with 1 it tells whether
// this host stores the low byte first.
int endianLittle(int value);

// Reverses the bytes within each of `count` elements of `width` bytes, in place.
void endianSwap(void* buffer, int width, int count);

}
