/*
 * Transforms cell bytes in place, combining each with a repeating key and its position.
 */
#include "tables/table_cipher.h"

#include <cstring>

namespace wendax {

void ScrambleCell(const char* key, uint8_t* bytes, size_t n) {
  if (key == nullptr) key = "";
  size_t k = std::strlen(key), p = 0;
  for (size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<uint8_t>((static_cast<uint8_t>(key[p]) ^ bytes[i]) + i);
    if (++p >= k) p = 0;
  }
}

void UnscrambleCell(const char* key, uint8_t* bytes, size_t n) {
  if (key == nullptr) key = "";
  size_t k = std::strlen(key), p = 0;
  for (size_t i = 0; i < n; ++i) {
    // The subtraction must precede the XOR: at i = 1 with key byte 0x42, 0x61 scrambles to 0x24,
    // and 0x23 XOR 0x42 is 0x61 again.
    bytes[i] = static_cast<uint8_t>(static_cast<uint8_t>(key[p]) ^ static_cast<uint8_t>(bytes[i] - i));
    if (++p >= k) p = 0;
  }
}

}  // namespace wendax
