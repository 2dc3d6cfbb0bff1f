/*
 * Converts text between Windows-1250 and UTF-8 at run time, using the header's table and sequence
 * decoder in both directions.
 */
#include "text/cp1250.h"

namespace wendax {

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // Two bytes carry 5 and 6 bits: 0x141 gives 0xC5 0x81.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Cp1250ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t i = 0;
  while (i < text.size()) {
    // A run of bytes below 0x80 is copied whole.
    size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    out.append(text.data() + i, end - i);
    // A text that ends in a plain run has no high byte left, and text[end] would lie past the
    // view.
    if (end == text.size()) break;
    char utf8[3];
    // The returned end minus the buffer start is the length: byte 0xB3 (U+0142) gives 2, byte 0x80
    // (U+20AC) gives 3.
    out.append(utf8, static_cast<size_t>(PutUtf8OfHighByte(static_cast<unsigned char>(text[end]), utf8) - utf8));
    i = end + 1;
  }
  return out;
}

bool Utf8ToCp1250(std::string_view text, std::string& out) {
  out.clear();
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) return false;
    const int byte = Cp1250Byte(code);
    if (byte < 0) return false;
    result += static_cast<char>(byte);
  }
  // Swapped in only after the last character converts, so an early return leaves out empty rather
  // than half filled.
  out.swap(result);
  return true;
}

}  // namespace wendax
