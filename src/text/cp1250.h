// The Windows-1250 code page: the one table of it, the compile-time
// conversion of the system's texts, and the run-time conversion to and from
// UTF-8.
//
// Every text that the user sees is written once in readable UTF-8 and turned
// into Windows-1250 bytes when the program is compiled:
//
//   inline constexpr auto kDone = Cp1250("- Gotowe");
//   HostLog("%s", kDone.c_str());
//
// A character that Windows-1250 lacks, or a literal that is not valid UTF-8,
// makes Cp1250() fail in the constant expression, so the build fails: no text
// can ship in a form the messenger would show wrongly. Files (table files,
// exchange documents) stay Windows-1250; only the tool converts for the
// terminal, with Cp1250ToUtf8/Utf8ToCp1250 over the same table. Nothing here
// throws at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wendax {

// The code point of every byte from 0x80 to 0xFF; 0 for the five bytes the
// code page leaves unassigned (81, 83, 88, 90, 98).
inline constexpr uint16_t kCp1250HighHalf[128] = {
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

// The Windows-1250 byte of a code point: the character itself below 0x80,
// else its place in the table; -1 when the code page lacks it.
constexpr int Cp1250Byte(uint32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  for (int i = 0; i < 128; ++i) {
    if (kCp1250HighHalf[i] == code) return 0x80 + i;
  }
  return -1;
}

// Decodes the UTF-8 sequence at text[i] into code and moves i past it. False
// for an invalid sequence: cut, overlong, a surrogate or above U+10FFFF (i is
// then unspecified).
constexpr bool NextUtf8CodePoint(std::string_view text, size_t& i, uint32_t& code) {
  const unsigned char lead = static_cast<unsigned char>(text[i++]);
  size_t more = 0;
  uint32_t minimum = 0;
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
  if (text.size() - i < more) return false;
  for (size_t k = 0; k < more; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i++]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  return code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// The byte order mark (U+FEFF) in UTF-8.
inline constexpr std::string_view kUtf8ByteOrderMark = "\uFEFF";

// Whether text starts with the UTF-8 byte order mark.
constexpr bool StartsWithUtf8ByteOrderMark(std::string_view text) {
  return text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark;
}

// Drops a UTF-8 byte order mark (U+FEFF) from the start of text, if it has one.
constexpr void SkipUtf8ByteOrderMark(std::string_view& text) {
  if (StartsWithUtf8ByteOrderMark(text)) text.remove_prefix(kUtf8ByteOrderMark.size());
}

// Thrown only while a constant expression is evaluated, where it stops the
// build; never reached at run time for a text declared constexpr.
struct NotWindows1250 {};

// Converts the UTF-8 text into bytes (which has room for text.size() + 1)
// and answers the number of bytes written before the terminating zero.
// Throws NotWindows1250 for an invalid sequence or a character the code page
// lacks, which in a constant expression fails the build.
constexpr size_t ConvertToCp1250(std::string_view text, char* bytes) {
  size_t size = 0;
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) throw NotWindows1250{};
    const int byte = Cp1250Byte(code);
    if (byte < 0) throw NotWindows1250{};
    bytes[size++] = static_cast<char>(byte);
  }
  bytes[size] = '\0';
  return size;
}

// A Windows-1250 text made at compile time: zero-terminated bytes in a
// buffer as large as the UTF-8 literal it came from (never smaller).
template <size_t N>
struct Cp1250Text {
  char bytes[N] = {};
  size_t size = 0;

  constexpr const char* c_str() const { return bytes; }
  constexpr std::string_view view() const { return std::string_view(bytes, size); }
  std::string str() const { return std::string(bytes, size); }
  constexpr operator const char*() const { return bytes; }
  constexpr operator std::string_view() const { return view(); }
};

// The Windows-1250 form of a UTF-8 literal. Declared constexpr, a literal
// with a character outside the code page does not compile.
template <size_t N>
constexpr Cp1250Text<N> Cp1250(const char (&utf8)[N]) {
  Cp1250Text<N> out{};
  out.size = ConvertToCp1250(std::string_view(utf8, N - 1), out.bytes);
  return out;
}

// A Windows-1250 text in a buffer of a fixed capacity, made from a UTF-8
// literal like Cp1250(): lets the records of a constexpr table hold texts of
// different lengths in one field type, each written as a plain literal:
//
//   struct Person { Cp1250Field<40> name; int age; };
//   inline constexpr Person kPeople[] = {{"Łucja", 7}};
//
// A literal whose UTF-8 form, with its terminating zero, is longer than the
// capacity, or one with a character outside the code page, does not compile.
template <size_t Capacity>
struct Cp1250Field : Cp1250Text<Capacity> {
  // Implicit, so that the rows of a table are written with plain literals.
  template <size_t N>
  constexpr Cp1250Field(const char (&utf8)[N]) : Cp1250Text<Capacity>{} {
    static_assert(N <= Capacity, "the text does not fit the field");
    this->size = ConvertToCp1250(std::string_view(utf8, N - 1), this->bytes);
  }
};

// Appends the UTF-8 form of a code point below U+10000 (every character of
// the code pages read here) to out.
void AppendUtf8(std::string& out, uint32_t code);

// The UTF-8 form of a Windows-1250 text. Bytes below 0x80 are copied; the
// five unassigned bytes become U+FFFD, so every input gives valid UTF-8.
std::string Cp1250ToUtf8(std::string_view text);

// The UTF-8 form of one byte from 0x80 up, as Cp1250ToUtf8 gives it (U+FFFD
// for an unassigned one), written at out: two or three bytes; answers where
// they end. For converters that write into a buffer of their own.
inline char* PutUtf8OfHighByte(unsigned char byte, char* out) {
  const uint32_t code = kCp1250HighHalf[byte - 0x80] != 0 ? kCp1250HighHalf[byte - 0x80] : 0xFFFD;
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return out + 2;
  }
  out[0] = static_cast<char>(0xE0 | (code >> 12));
  out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code & 0x3F));
  return out + 3;
}

// The Windows-1250 form of a UTF-8 text into out. False, with out empty, when
// the text is not valid UTF-8 (overlong forms, surrogates and code points
// above U+10FFFF included) or holds a character that Windows-1250 lacks.
bool Utf8ToCp1250(std::string_view text, std::string& out);

}  // namespace wendax
