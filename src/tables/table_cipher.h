// The scrambling of text cells in scrambled columns (passwords) of the binary
// table file, with the table's scramble key of k bytes (up to its
// terminating zero) walked byte by byte and started again at its end: to
// scramble, byte i becomes (key[p] XOR byte) + i; to unscramble, key[p] XOR
// (byte - i); all in 8 bits, so Unscramble(Scramble(t)) == t for every text
// and key. With the empty key k is 0 and scrambling adds i to each byte. It
// hides nothing from anyone who has the file: the format is the host's, and
// the key is what the host keeps. Both work in place and never fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wendax {

// key: a zero-terminated text; null counts as the empty key.
void ScrambleCell(const char* key, uint8_t* bytes, size_t n);
void UnscrambleCell(const char* key, uint8_t* bytes, size_t n);

}  // namespace wendax
