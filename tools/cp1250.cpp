/*
 * Converts between Windows-1250 and UTF-8 with a single table, kHighHalf, indexed by the byte less
 * 0x80. Towards UTF-8 a high byte is looked up and encoded by AppendUtf8; on the way back
 * NextCodePoint decodes and validates a character, and the table is searched for it. ASCII
 * bypasses the table in both directions.
 */
#include "cp1250.h"

#include <cstdint>

namespace wendax {

namespace {

// The code point of every byte from 0x80 to 0xFF; 0 for an unassigned byte.
const uint16_t kHighHalf[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

constexpr uint32_t kReplacement = 0xFFFD;

// Three bytes are the longest form needed: the table's entries have 16 bits and kReplacement lies
// below 0x10000. A larger code would not be encoded correctly.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // For example, 0x0105 gives C4 85.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // For example, 0x20AC gives E2 82 AC.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes one UTF-8 sequence starting at text[i]; advances i past it. False
// for an invalid sequence (i is then unspecified).
bool NextCodePoint(const std::string& text, size_t& i, uint32_t& code) {
  // The caller must make sure that i is below text.size().
  const unsigned char lead = static_cast<unsigned char>(text[i++]);
  size_t more;
  // The smallest code point that needs this length; it is what exposes overlong forms. C0 80
  // decodes to 0, below 0x80, and is refused.
  uint32_t minimum;
  if (lead < 0x80) {
    code = lead;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    code = lead & 0x1F, more = 1, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    code = lead & 0x0F, more = 2, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    code = lead & 0x07, more = 3, minimum = 0x10000;
  } else {
    return false;
  }
  // i is at most text.size() here, so the subtraction cannot wrap, and the loop below cannot read
  // past the end.
  if (text.size() - i < more) return false;
  for (size_t k = 0; k < more; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i++]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  return code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

}  // namespace

std::string Cp1250ToUtf8(const std::string& text) {
  std::string out;
  // The extra quarter is only an estimate; text with many high bytes makes the string grow
  // further.
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      const uint32_t code = kHighHalf[byte - 0x80];
      AppendUtf8(out, code != 0 ? code : kReplacement);
    }
  }
  return out;
}

bool Utf8ToCp1250(const std::string& text, std::string& out) {
  // text must not be the same string as out, which is emptied before text is read. The result is
  // built aside and swapped in at the end, so a failure halfway leaves out empty.
  out.clear();
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    if (!NextCodePoint(text, i, code)) return false;
    if (code < 0x80) {
      result += static_cast<char>(code);
      continue;
    }
    // Unassigned entries hold 0 and cannot match, as code is at least 0x80 here. 0x0105 is found
    // at index 0x39 and becomes byte B9.
    size_t found = 0;
    while (found < 128 && kHighHalf[found] != code) ++found;
    if (found == 128) return false;
    result += static_cast<char>(0x80 + found);
  }
  out.swap(result);
  return true;
}

}  // namespace wendax
