#include "text/entities.h"

#include <cstdint>
#include <string_view>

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

bool IsLetterOrDigit(char c) { return DigitValue(c) < 36; }

// Appends what one reference stands for: `name` is its group 1 (letters and
// digits), `third` the third byte of the whole reference ("&#x41;": x),
// `whole` the reference itself, copied when it stands for nothing that a
// text can hold.
void AppendDecoded(std::string& out, std::string_view name, char third, std::string_view whole) {
  if (name == "amp") {
    out += '&';
  } else if (name == "lt") {
    out += '<';
  } else if (name == "gt") {
    out += '>';
  } else if (name == "quot") {
    out += '"';
  } else if (name == "apos") {
    out += '\'';
  } else {
    const int base = third == 'x' ? 16 : 10;
    // Saturates: a number too large for any character can never wrap round
    // to a small one.
    uint32_t number = 0;
    for (char c : name) {
      const int digit = DigitValue(c);
      if (digit >= base) break;
      number = number > 0x10FFFF ? number : number * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    const int byte = ReferencedByte(number);
    if (byte > 0) {
      out += static_cast<char>(byte);
    } else if (byte < 0) {
      out.append(whole.data(), whole.size());
    }
  }
}

// The length of the reference that ENTITY_DECODE_PATTERN matches at
// text[at] (an "&"), with its group 1 in [nameStart, nameEnd); 0 when it
// matches none there. The pattern, "&#?x?([0-9a-z]+);" caseless, takes "#"
// and "x" when present and the longest run of letters and digits, which must
// be followed by ";"; only when no letter or digit follows a taken "x" does
// it give the "x" back to the name ("&x;", "&#X;"). A shorter run cannot end
// at a ";", so nothing else can match.
size_t ReferenceAt(const std::string& text, size_t at, size_t& nameStart, size_t& nameEnd) {
  const size_t size = text.size();
  size_t next = at + 1;
  if (next < size && text[next] == '#') ++next;
  const size_t afterHash = next;
  if (next < size && (text[next] == 'x' || text[next] == 'X')) ++next;
  size_t end = next;
  while (end < size && IsLetterOrDigit(text[end])) ++end;
  if (end == next && next > afterHash) next = afterHash;
  if (end == next || end >= size || text[end] != ';') return 0;
  nameStart = next;
  nameEnd = end;
  return end + 1 - at;
}

}  // namespace

int ReferencedByte(uint32_t number) {
  if (number < 256) return static_cast<int>(number);
  return Cp1250Byte(number) > 0 ? Cp1250Byte(number) : -1;
}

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

// A replacement run of ENTITY_DECODE_PATTERN over the text, done by hand: a
// match can only begin at an "&", and ReferenceAt decides each as the engine
// does.
std::string DecodeEntities(std::string&& text) {
  if (text.find('&') == std::string::npos) return std::move(text);
  return DecodeEntities(static_cast<const std::string&>(text));
}

std::string DecodeEntities(const std::string& text) {
  size_t amp = text.find('&');
  if (amp == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  while (amp != std::string::npos) {
    size_t nameStart = 0, nameEnd = 0;
    const size_t length = ReferenceAt(text, amp, nameStart, nameEnd);
    if (length == 0) {
      amp = text.find('&', amp + 1);
      continue;
    }
    out.append(text, copied, amp - copied);
    AppendDecoded(out, std::string_view(text).substr(nameStart, nameEnd - nameStart), text[amp + 2],
                  std::string_view(text).substr(amp, length));
    copied = amp + length;
    amp = text.find('&', copied);
  }
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace wendax
