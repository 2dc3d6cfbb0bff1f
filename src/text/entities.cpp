#include "text/entities.h"

#include <cstdint>
#include <string_view>

#include "text/cp1250.h"

namespace wendax {

namespace {

// The bytes the encoder keeps as they are: the space, ASCII letters and
// digits, a few punctuation characters and the 18 Polish letters. Every other
// byte is written as a reference.
constexpr char kKeptPunctuation[] = "!@#$%*()-_=+.,;':\\[]{}";
constexpr auto kKeptPolishLetters = Cp1250("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");

struct EscapeTable {
  bool escaped[256];
};

constexpr EscapeTable MakeEscapeTable() {
  EscapeTable table{};
  for (int b = 0; b < 256; ++b) {
    const bool kept = b == ' ' || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
    table.escaped[b] = !kept;
  }
  for (const char* c = kKeptPunctuation; *c; ++c) table.escaped[static_cast<unsigned char>(*c)] = false;
  for (char c : kKeptPolishLetters.view()) table.escaped[static_cast<unsigned char>(c)] = false;
  return table;
}

// Made when the code is compiled.
constexpr EscapeTable kEscapeTable = MakeEscapeTable();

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

// The length of the reference at text[at] (an "&"), with its name in
// [nameStart, nameEnd); 0 when there is none there. A reference is
// "&#?x?([0-9a-z]+);" caseless, as a pattern would read it: it takes "#"
// and "x" when present and the longest run of letters and digits, which must
// be followed by ";"; only when no letter or digit follows a taken "x" does
// it give the "x" back to the name ("&x;", "&#X;"). A shorter run cannot end
// at a ";", so nothing else can match.
size_t ReferenceAt(std::string_view text, size_t at, size_t& nameStart, size_t& nameEnd) {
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
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  AppendEntities(out, text);
  return out;
}

void AppendEntities(std::string& out, std::string_view text) {
  const char* const end = text.data() + text.size();
  const char* kept = text.data();
  // Runs of kept bytes are appended whole.
  for (const char* at = kept; at != end; ++at) {
    const unsigned char byte = static_cast<unsigned char>(*at);
    if (!kEscapeTable.escaped[byte]) continue;
    out.append(kept, static_cast<size_t>(at - kept));
    AppendReference(out, byte);
    kept = at + 1;
  }
  out.append(kept, static_cast<size_t>(end - kept));
}

// A replacement run of the reference pattern over the text, done by hand: a
// match can only begin at an "&", and ReferenceAt decides each as a pattern
// engine does.
std::string DecodeEntities(std::string&& text) {
  if (text.find('&') == std::string::npos) return std::move(text);
  return DecodeEntities(static_cast<const std::string&>(text));
}

std::string DecodeEntities(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  AppendDecodedEntities(out, text);
  return out;
}

void AppendDecodedEntities(std::string& out, std::string_view text) {
  size_t amp = text.find('&');
  size_t copied = 0;
  while (amp != std::string_view::npos) {
    size_t nameStart = 0, nameEnd = 0;
    const size_t length = ReferenceAt(text, amp, nameStart, nameEnd);
    if (length == 0) {
      amp = text.find('&', amp + 1);
      continue;
    }
    out.append(text.data() + copied, amp - copied);
    AppendDecoded(out, text.substr(nameStart, nameEnd - nameStart), text[amp + 2], text.substr(amp, length));
    copied = amp + length;
    amp = text.find('&', copied);
  }
  out.append(text.data() + copied, text.size() - copied);
}

}  // namespace wendax
