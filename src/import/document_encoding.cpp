#include "import/document_encoding.h"

#include <cctype>
#include <initializer_list>
#include <utility>

#include "text/cp1250.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace wendax {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// -1 when text starts with the UTF-16 byte order mark in little-endian
// order (FF FE), 1 in big-endian order (FE FF), else 0.
int Utf16Order(std::string_view text) {
  if (text.size() < 2) return 0;
  const unsigned char first = static_cast<unsigned char>(text[0]), second = static_cast<unsigned char>(text[1]);
  if (first == 0xFF && second == 0xFE) return -1;
  if (first == 0xFE && second == 0xFF) return 1;
  return 0;
}

bool SameCaseless(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// ISO-8859-2's characters from A0 to FF.
constexpr uint16_t kIso88592High[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The Windows-1250 byte of a character of a document: the code page's own,
// and for U+0080 to U+009F the byte of that number; -1 when it has none.
int DocumentByte(uint32_t code) {
  if (code >= 0x80 && code <= 0x9F) return static_cast<int>(code);
  return Cp1250Byte(code);
}

}  // namespace

uint32_t Iso88592Character(unsigned char byte) { return byte >= 0xA0 ? kIso88592High[byte - 0xA0] : byte; }

namespace {

// The character of a byte of a one-byte encoding.
uint32_t CodeIn(DocumentEncoding encoding, unsigned char byte) {
  return encoding == DocumentEncoding::Iso88592 ? Iso88592Character(byte) : byte;
}

// Converts a document in a one-byte encoding; the fault when a byte is no
// character of it or its character has no Windows-1250 form.
EncodingFault ConvertOneByte(DocumentEncoding encoding, std::string& document) {
  EncodingFault fault;
  std::string converted(document.size(), '\0');
  int line = 1;
  for (size_t i = 0; i < document.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(document[i]);
    if (byte == '\n') ++line;
    if (encoding == DocumentEncoding::Ascii && byte >= 0x80) {
      fault.kind = EncodingFault::Kind::NotAscii;
      fault.line = line;
      return fault;
    }
    const uint32_t code = CodeIn(encoding, byte);
    const int converted1250 = DocumentByte(code);
    if (converted1250 < 0) {
      fault.kind = EncodingFault::Kind::NotInWindows1250;
      fault.line = line;
      fault.character = code;
      return fault;
    }
    converted[i] = static_cast<char>(converted1250);
  }
  document.swap(converted);
  return fault;
}

// The document converted from encoding to UTF-8 by the system's converter
// (iconv), where it has one that knows the encoding; false otherwise, or
// when the bytes are not of that encoding. The Windows build has none.
bool ConvertBySystem(const std::string& encoding, const std::string& document, std::string& utf8) {
#ifndef _WIN32
  iconv_t converter = iconv_open("UTF-8", encoding.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  utf8.assign(document.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(document.data());
  size_t inLeft = document.size();
  char* out = &utf8[0];
  size_t outLeft = utf8.size();
  const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) return false;
  utf8.resize(utf8.size() - outLeft);
  return true;
#else
  (void)encoding;
  (void)document;
  (void)utf8;
  return false;
#endif
}

EncodingFault FirstFault(std::string_view text);

// A UTF-8 text in Windows-1250 into converted (U+0080 to U+009F as those
// bytes); the fault, converted unspecified, when it cannot be.
EncodingFault Utf8ToDocument(std::string_view text, std::string& converted) {
  converted.clear();
  converted.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) return FirstFault(text);
    const int byte = DocumentByte(code);
    if (byte < 0) return FirstFault(text);
    converted += static_cast<char>(byte);
  }
  return EncodingFault();
}

// The first fault of a UTF-8 text on its way to Windows-1250.
EncodingFault FirstFault(std::string_view text) {
  EncodingFault fault;
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) {
      fault.kind = EncodingFault::Kind::NotUtf8;
      fault.line = line;
      return fault;
    }
    if (DocumentByte(code) < 0) {
      fault.kind = EncodingFault::Kind::NotInWindows1250;
      fault.line = line;
      fault.character = code;
      return fault;
    }
    if (code == '\n') ++line;
  }
  return fault;
}

}  // namespace

std::string DeclaredEncoding(std::string_view document) {
  if (StartsWithUtf8ByteOrderMark(document)) document.remove_prefix(kUtf8ByteOrderMark.size());
  constexpr std::string_view kOpen = "<?xml";
  if (document.substr(0, kOpen.size()) != kOpen || document.size() == kOpen.size() ||
      !IsBlank(document[kOpen.size()])) {
    return "";
  }
  const std::string_view declaration = document.substr(0, document.find("?>"));
  constexpr std::string_view kName = "encoding";
  for (size_t at = declaration.find(kName); at != std::string_view::npos;
       at = declaration.find(kName, at + 1)) {
    if (!IsBlank(declaration[at - 1])) continue;
    size_t i = at + kName.size();
    while (i < declaration.size() && IsBlank(declaration[i])) ++i;
    if (i >= declaration.size() || declaration[i] != '=') continue;
    ++i;
    while (i < declaration.size() && IsBlank(declaration[i])) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) continue;
    const size_t end = declaration.find(declaration[i], i + 1);
    if (end == std::string_view::npos) return "";
    return std::string(declaration.substr(i + 1, end - i - 1));
  }
  return "";
}

namespace {

DocumentEncoding DeclaredEncodingOf(std::string_view document);

}  // namespace

DocumentEncoding EncodingOf(std::string_view document) {
  // A byte order mark is written by the program that saved the bytes; a
  // declaration may be one that it kept from an earlier file. A declaration
  // that names no encoding at all ("UTF-4") is an error of the document
  // all the same, refused by its name as without a mark.
  const bool utf8Mark = StartsWithUtf8ByteOrderMark(document);
  if (utf8Mark || Utf16Order(document) != 0) {
    const std::string declared = DeclaredEncoding(document);
    std::string unused;
    const bool utf16Name = SameCaseless(declared, "UTF-16") || SameCaseless(declared, "UTF-16LE") ||
                           SameCaseless(declared, "UTF-16BE");
    if (!declared.empty() && !utf16Name && DeclaredEncodingOf(document) == DocumentEncoding::Unknown &&
        !ConvertBySystem(declared, std::string(), unused)) {
      return DocumentEncoding::Unknown;
    }
    return utf8Mark ? DocumentEncoding::Utf8 : DocumentEncoding::Utf16;
  }
  return DeclaredEncodingOf(document);
}

namespace {

// The encoding the declaration of document names, among those the import
// knows by name; Windows-1250 without one.
DocumentEncoding DeclaredEncodingOf(std::string_view document) {
  const std::string declared = DeclaredEncoding(document);
  const auto Is = [&declared](std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
      if (SameCaseless(declared, name)) return true;
    }
    return false;
  };
  if (declared.empty() || Is({"Windows-1250", "cp1250", "x-cp1250", "windows1250"})) {
    return DocumentEncoding::Windows1250;
  }
  if (Is({"UTF-8", "UTF8"})) return DocumentEncoding::Utf8;
  if (Is({"ISO-8859-2", "ISO8859-2", "ISO_8859-2", "ISO-8859-2:1987", "latin2", "l2", "iso-ir-101", "csISOLatin2"})) {
    return DocumentEncoding::Iso88592;
  }
  if (Is({"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "ISO-8859-1:1987", "latin1", "l1", "iso-ir-100", "csISOLatin1"})) {
    return DocumentEncoding::Iso88591;
  }
  if (Is({"US-ASCII", "ASCII", "ANSI_X3.4-1968", "us", "csASCII"})) return DocumentEncoding::Ascii;
  return DocumentEncoding::Unknown;
}

}  // namespace

EncodingFault MakeWindows1250(std::string& document) {
  const DocumentEncoding encoding = EncodingOf(document);
  switch (encoding) {
    case DocumentEncoding::Windows1250:
      return EncodingFault();
    case DocumentEncoding::Unknown: {
      EncodingFault fault;
      fault.kind = EncodingFault::Kind::UnknownEncoding;
      fault.line = 1;
      fault.encoding = DeclaredEncoding(document);
      // Another encoding that the system converts (natively), by way of UTF-8.
      std::string utf8;
      if (!ConvertBySystem(fault.encoding, document, utf8)) return fault;
      std::string converted;
      const EncodingFault utf8Fault = Utf8ToDocument(utf8, converted);
      if (utf8Fault) return utf8Fault.kind == EncodingFault::Kind::NotUtf8 ? fault : utf8Fault;
      document = std::move(converted);
      return EncodingFault();
    }
    case DocumentEncoding::Utf16: {
      std::string utf8 = document;
      if (const EncodingFault fault = Utf16ToUtf8(utf8)) return fault;
      const EncodingFault fault = Utf8DocumentToWindows1250(utf8);
      if (!fault) document = std::move(utf8);
      return fault;
    }
    case DocumentEncoding::Utf8:
      return Utf8DocumentToWindows1250(document);
    default:
      return ConvertOneByte(encoding, document);
  }
}

EncodingFault Utf8DocumentToWindows1250(std::string& document) {
  std::string_view text = document;
  if (StartsWithUtf8ByteOrderMark(text)) text.remove_prefix(kUtf8ByteOrderMark.size());
  std::string converted;
  const EncodingFault fault = Utf8ToDocument(text, converted);
  if (!fault) document = std::move(converted);
  return fault;
}

EncodingFault Utf16ToUtf8(std::string& text) {
  const int order = Utf16Order(text);
  if (order == 0) return EncodingFault();
  const auto unit = [&text, order](size_t i) {
    const uint32_t first = static_cast<unsigned char>(text[i]), second = static_cast<unsigned char>(text[i + 1]);
    return order < 0 ? first | second << 8 : first << 8 | second;
  };
  EncodingFault fault;
  int line = 1;
  std::string utf8(kUtf8ByteOrderMark);
  utf8.reserve(text.size() + text.size() / 2 + kUtf8ByteOrderMark.size());
  for (size_t i = 2; i < text.size();) {
    fault.line = line;
    fault.kind = EncodingFault::Kind::NotUtf16;
    if (i + 2 > text.size()) return fault;  // half a character at the end
    uint32_t code = unit(i);
    i += 2;
    if (code >= 0xDC00 && code <= 0xDFFF) return fault;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 2 > text.size()) return fault;
      const uint32_t low = unit(i);
      if (low < 0xDC00 || low > 0xDFFF) return fault;
      i += 2;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code == '\n') ++line;
    AppendUtf8(utf8, code);
  }
  text.swap(utf8);
  return EncodingFault();
}

int FirstUtf8Line(std::string_view text) {
  int line = 1, first = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    uint32_t code = 0;
    if (!NextUtf8CodePoint(text, i, code)) return 0;
    if (i - start > 1 && first == 0) first = line;
    if (code == '\n') ++line;
  }
  return first;
}

}  // namespace wendax
