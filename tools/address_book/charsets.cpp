/*
 * Turns a file's bytes from a named character set into UTF-8, or tells the line and the reason why
 * it can't. A typed name is first looked up in a table of built-in sets and then, outside Windows,
 * put to iconv; the kind found chooses the conversion. One-byte sets share a single loop that
 * differs only in its character lookup, while UTF-16 and iconv have their own paths. Each
 * conversion works on a copy or checks first, so the caller's bytes change only on success.
 */
#include "address_book/charsets.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "import/document_encoding.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace wendax {

namespace {

enum class Charset { Unknown, Ascii, Utf8, Utf16, Utf16Le, Utf16Be, Windows1250, Windows1252, Iso88591, Iso88592, System };

// A name without case, blanks, hyphens and underscores: "cp1250", "Windows_1250".
std::string Plain(const std::string& typed) {
  // The cast matters: toupper is undefined for a negative char, which a byte from 0x80 on can be.
  std::string plain;
  for (char c : typed) {
    if (c != '-' && c != '_' && c != ' ') plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return plain;
}

// plain must be spelled as Plain returns it, upper case without hyphens, or the entry is never
// found.
struct KnownName {
  const char* plain;
  Charset charset;
  const char* name;
};
constexpr KnownName kNames[] = {
    {"USASCII", Charset::Ascii, "US-ASCII"},
    {"ASCII", Charset::Ascii, "US-ASCII"},
    {"UTF8", Charset::Utf8, "UTF-8"},
    {"UTF16", Charset::Utf16, "UTF-16"},
    {"UNICODE", Charset::Utf16, "UTF-16"},
    {"UTF16LE", Charset::Utf16Le, "UTF-16LE"},
    {"UTF16BE", Charset::Utf16Be, "UTF-16BE"},
    {"WINDOWS1250", Charset::Windows1250, "Windows-1250"},
    {"CP1250", Charset::Windows1250, "Windows-1250"},
    {"WIN1250", Charset::Windows1250, "Windows-1250"},
    {"WINDOWS1252", Charset::Windows1252, "Windows-1252"},
    {"CP1252", Charset::Windows1252, "Windows-1252"},
    {"WIN1252", Charset::Windows1252, "Windows-1252"},
    {"ISO88591", Charset::Iso88591, "ISO-8859-1"},
    {"LATIN1", Charset::Iso88591, "ISO-8859-1"},
    {"ISO88592", Charset::Iso88592, "ISO-8859-2"},
    {"LATIN2", Charset::Iso88592, "ISO-8859-2"},
};

// Windows-1252's characters from 80 to 9F (0 where it has none); from A0 on
// it is ISO-8859-1.
constexpr uint16_t kWindows1252Low[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 98
};

// Asks by opening a converter and closing it again; BySystem opens its own for the work.
bool SystemKnows(const std::string& typed) {
#ifndef _WIN32
  iconv_t converter = iconv_open("UTF-8", typed.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  return true;
#else
  (void)typed;
  return false;
#endif
}

// The table goes first, so that its names get the built-in conversion on every platform. iconv is
// asked with the name as typed, not the plain form, since its own names may need their hyphens.
Charset Known(const std::string& typed, std::string& name) {
  const std::string plain = Plain(typed);
  for (const KnownName& known : kNames) {
    if (plain == known.plain) {
      name = known.name;
      return known.charset;
    }
  }
  if (!typed.empty() && SystemKnows(typed)) {
    name = typed;
    return Charset::System;
  }
  name.clear();
  return Charset::Unknown;
}

int LineAt(std::string_view bytes, size_t end) {
  int line = 1;
  for (size_t i = 0; i < end && i < bytes.size(); ++i) line += bytes[i] == '\n';
  return line;
}

std::string ByteText(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
  return text;
}

// Answers false so that a caller can fill in the problem and fail in one statement.
bool NotOf(CharsetProblem& problem, int line, const std::string& message) {
  problem.line = line;
  problem.message = message;
  return false;
}

// A one-byte character set by the character of each byte (0 for none).
template <typename CharacterOf>
bool OneByte(std::string& bytes, const std::string& name, CharacterOf character, CharsetProblem& problem) {
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    // Below 0x80 all these sets agree with ASCII, so character is asked only for 0x80 to 0xFF, and
    // the tables indexed by byte - 0x80 stay in range.
    if (byte < 0x80) {
      utf8 += static_cast<char>(byte);
      continue;
    }
    const uint32_t code = character(byte);
    if (code == 0) {
      return NotOf(problem, LineAt(bytes, i),
                   Fill(Tr("holds the byte {1}, which is no character of {2}"), {ByteText(byte), name}));
    }
    AppendUtf8(utf8, code);
  }
  // Only now are bytes touched; a bad byte found above leaves them as they were.
  bytes.swap(utf8);
  return true;
}

bool BySystem(std::string& bytes, const std::string& name, CharsetProblem& problem) {
#ifndef _WIN32
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return NotOf(problem, 0, "");
  std::string utf8(bytes.size() * 4 + 16, '\0');
  char* in = bytes.data();
  size_t inLeft = bytes.size();
  char* out = utf8.data();
  size_t outLeft = utf8.size();
  const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) {
    // On failure iconv leaves in at the first input it couldn't convert, which gives the byte and
    // line to report.
    const size_t at = static_cast<size_t>(in - bytes.data());
    return NotOf(problem, LineAt(bytes, at),
                 Fill(Tr("holds the byte {1}, which is no character of {2}"),
                      {ByteText(static_cast<unsigned char>(bytes[at < bytes.size() ? at : 0])), name}));
  }
  // outLeft is what iconv didn't fill; without the cut the text would end in NULs.
  utf8.resize(utf8.size() - outLeft);
  std::string_view text = utf8;
  SkipUtf8ByteOrderMark(text);
  bytes.assign(text);
  return true;
#else
  (void)bytes;
  (void)name;
  return NotOf(problem, 0, "");
#endif
}

}  // namespace

// The line is raised before the character at i is read, so a bad byte right after an LF is
// reported on the new line: "a\n" followed by 0xFF gives 2. NextUtf8CodePoint moves i on.
int FirstNonUtf8Line(std::string_view text) {
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') ++line;
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) return line;
  }
  return 0;
}

std::string CharsetName(const std::string& typed) {
  std::string name;
  Known(typed, name);
  return name;
}

bool CharsetToUtf8(std::string& bytes, const std::string& charset, CharsetProblem& problem) {
  std::string name;
  const Charset known = Known(charset, name);
  switch (known) {
    case Charset::Unknown:
      // UTF-8 serves as a probe for iconv being there; on Windows the message leaves that part
      // out.
      return NotOf(problem, 0,
                   Fill(Tr("the character set \"{1}\" is unknown (known: US-ASCII, UTF-8, UTF-16, Windows-1250, Windows-1252, "
                           "ISO-8859-1, ISO-8859-2{2})"),
                        {charset, SystemKnows("UTF-8") ? Tr(" and what the system's iconv knows") : ""}));
    case Charset::Utf8: {
      std::string_view text = bytes;
      SkipUtf8ByteOrderMark(text);
      if (const int line = FirstNonUtf8Line(text)) return NotOf(problem, line, Tr("is not UTF-8"));
      // The difference in size is the length of the skipped mark, or 0 without one.
      bytes.erase(0, bytes.size() - text.size());
      return true;
    }
    case Charset::Utf16:
    case Charset::Utf16Le:
    case Charset::Utf16Be: {
      const bool marked = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                                (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
      if (!marked && known == Charset::Utf16) {
        return NotOf(problem, 1, Tr("has no UTF-16 byte order mark (--charset UTF-16LE or UTF-16BE reads it without)"));
      }
      // UTF-16LE and UTF-16BE without a mark get the one for their order, so Utf16ToUtf8 receives
      // marked text in each case. A mark already there is kept, even if the name says the other
      // order.
      std::string text = marked ? bytes : (known == Charset::Utf16Le ? "\xFF\xFE" : "\xFE\xFF") + bytes;
      if (const EncodingFault fault = Utf16ToUtf8(text)) return NotOf(problem, fault.line, Tr("is not UTF-16"));
      std::string_view converted = text;
      SkipUtf8ByteOrderMark(converted);
      bytes.assign(converted);
      return true;
    }
    case Charset::Ascii:
      // No byte from 0x80 on is ASCII, so the first one is the problem.
      return OneByte(bytes, name, [](unsigned char) -> uint32_t { return 0; }, problem);
    case Charset::Windows1250:
      return OneByte(bytes, name, [](unsigned char byte) -> uint32_t { return kCp1250HighHalf[byte - 0x80]; }, problem);
    case Charset::Windows1252:
      // 0x80 becomes U+20AC by the table, 0xE9 is U+00E9 unchanged, and 0x81 gives 0 and is
      // refused.
      return OneByte(
          bytes, name,
          [](unsigned char byte) -> uint32_t { return byte < 0xA0 ? kWindows1252Low[byte - 0x80] : byte; }, problem);
    case Charset::Iso88591:
      // Never 0 here, so no byte is refused; 0x80 to 0x9F become the control characters of the
      // same numbers.
      return OneByte(bytes, name, [](unsigned char byte) -> uint32_t { return byte; }, problem);
    case Charset::Iso88592:
      return OneByte(bytes, name, [](unsigned char byte) { return Iso88592Character(byte); }, problem);
    case Charset::System:
      return BySystem(bytes, name, problem);
  }
  // Each case above returns, so this is reached only by a value outside the enumeration.
  return false;
}

}  // namespace wendax
