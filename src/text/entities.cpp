#include "text/entities.h"

#include <cstdint>

#include "text/cp1250.h"
#include "text/pattern.h"

namespace wendax {

namespace {

// The Polish letters, in Windows-1250, close the class.
constexpr auto kEncodePattern = Cp1250(R"(/[^ a-z0-9\!\@\#\$\%\*\(\)\-_=+\.\,\;':\\[\]\{\})"
                                       "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]/i");

}  // namespace

const char* const ENTITY_ENCODE_PATTERN = kEncodePattern.c_str();

const char* const ENTITY_DECODE_PATTERN = "/&#?x?([0-9a-z]+);/i";

namespace {

// Which bytes the encoder writes as references. The table is made once by
// running the encoder's own pattern over all 256 byte values, so the fast
// per-byte path below writes exactly what a replacement run with the pattern
// would write.
struct EncodeTable {
  bool escaped[256] = {};
  EncodeTable() {
    std::string everyByte(256, '\0');
    for (int b = 0; b < 256; ++b) everyByte[b] = static_cast<char>(b);
    Pattern pattern(false);
    pattern.ReplaceWith(
        ENTITY_ENCODE_PATTERN,
        [](std::string&, Pattern& match, intptr_t table) {
          reinterpret_cast<EncodeTable*>(table)->escaped[static_cast<unsigned char>(*match.MatchStart())] = true;
        },
        everyByte, 0, reinterpret_cast<intptr_t>(this));
  }
};

const EncodeTable& Escaped() {
  static const EncodeTable table;
  return table;
}

void AppendReference(std::string& out, unsigned char byte) {
  char digits[3];
  int count = 0;
  unsigned value = byte;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  out += "&#";
  while (count) out += digits[--count];
  out += ';';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

void DecodeReference(std::string& replacement, Pattern& match, intptr_t) {
  const std::string name = match.Capture(1);
  if (name == "amp") replacement = "&";
  else if (name == "lt") replacement = "<";
  else if (name == "gt") replacement = ">";
  else if (name == "quot") replacement = "\"";
  if (!replacement.empty()) return;

  // Every match is at least three bytes long ("&", one letter or digit, ";").
  const int base = match.MatchStart()[2] == 'x' ? 16 : 10;
  uint32_t number = 0;  // wraps: only the low 8 bits count
  for (char c : name) {
    const int digit = DigitValue(c);
    if (digit >= base) break;
    number = number * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  const unsigned char byte = static_cast<unsigned char>(number & 0xFF);
  if (byte) replacement = std::string(1, static_cast<char>(byte));
}

}  // namespace

std::string EncodeEntities(const std::string& text) {
  const EncodeTable& table = Escaped();
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (table.escaped[byte]) AppendReference(out, byte);
    else out += c;
  }
  return out;
}

std::string DecodeEntities(const std::string& text) {
  // Every reference begins with "&": without one the text is copied as is.
  if (text.find('&') == std::string::npos) return text;
  Pattern pattern(false);
  return pattern.ReplaceWith(ENTITY_DECODE_PATTERN, DecodeReference, text, 0, 0);
}

}  // namespace wendax
