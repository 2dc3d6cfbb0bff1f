#include "text/base64.h"

#include <cstring>

namespace wendax {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr signed char kInvalid = -1;

// 6-bit value of each ASCII character of the alphabet; kInvalid for every
// other entry ("=" included: it is handled by its place in a group).
struct DecodeTable {
  signed char value[128];
  DecodeTable() {
    std::memset(value, kInvalid, sizeof value);
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  }
};

const DecodeTable& Table() {
  static const DecodeTable table;
  return table;
}

// The 6-bit value of a character, or kInvalid (bytes of 128 and above too).
int Sextet(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 128 ? Table().value[u] : kInvalid;
}

}  // namespace

int Base64Encode(const char* source, uint32_t length, char* destination, uint32_t destinationSize,
                 int* outLength) {
  const uint64_t size = length == BASE64_NUL_TERMINATED ? std::strlen(source) : length;
  const uint64_t needed = (size + 2) / 3 * 4;
  if (outLength) *outLength = static_cast<int>(needed);
  if (destinationSize < needed) return -2;

  const unsigned char* in = reinterpret_cast<const unsigned char*>(source);
  char* out = destination;
  uint64_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    *out++ = kAlphabet[(v >> 18) & 63];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = kAlphabet[v & 63];
  }
  if (size - i == 1) {
    const uint32_t v = uint32_t{in[i]} << 16;
    *out++ = kAlphabet[(v >> 18) & 63];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = '=';
    *out++ = '=';
  } else if (size - i == 2) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8);
    *out++ = kAlphabet[(v >> 18) & 63];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = '=';
  }
  if (destinationSize > needed) *out = '\0';
  return 0;
}

int Base64Decode(const char* source, uint32_t length, char* destination, int* outLength) {
  const uint64_t size = length == BASE64_NUL_TERMINATED ? std::strlen(source) : length;
  uint64_t pos = 0;
  if (size >= 2 && source[0] == '+' && source[1] == ' ') pos = 2;
  if (pos >= size || source[pos] == '\0') return -1;

  // The group count comes from the whole length, prefix included; a group
  // that would reach past the end is refused like one that meets the NUL
  // behind a terminated text.
  const uint64_t groups = size / 4;
  char* out = destination;
  for (uint64_t g = 0; g < groups; ++g, pos += 4) {
    if (pos + 4 > size) return -1;
    const char* c = source + pos;
    const int p = Sextet(c[0]);
    const int q = Sextet(c[1]);
    const int r = c[2] == '=' ? 0 : Sextet(c[2]);
    const int s = c[3] == '=' ? 0 : Sextet(c[3]);
    if (p < 0 || q < 0 || r < 0 || s < 0) return -1;
    *out++ = static_cast<char>((p << 2) | (q >> 4));
    if (c[2] == '=') continue;
    *out++ = static_cast<char>(((q & 15) << 4) | (r >> 2));
    if (c[3] == '=') continue;
    *out++ = static_cast<char>(((r & 3) << 6) | s);
  }
  *out = '\0';
  if (outLength) *outLength = static_cast<int>(out - destination);
  return 0;
}

}  // namespace wendax
