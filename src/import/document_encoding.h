// The encodings of an exchange document. The import reads Windows-1250 (the
// writer's encoding); a document saved as UTF-8, as most editors save it, is
// converted first, so that its Polish letters arrive as they were written and
// its contacts still match. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wendax {

// What the start of a document says of its encoding.
enum class DocumentEncoding {
  Windows1250,  // its declaration names Windows-1250, another encoding, or none
  Utf8,         // it starts with the UTF-8 byte order mark, or declares UTF-8
};

// The value of the encoding attribute of the XML declaration that the
// document starts with (behind a UTF-8 byte order mark, if any), as written;
// empty when there is no declaration or it names no encoding.
std::string DeclaredEncoding(std::string_view document);

// Utf8 when the document starts with the UTF-8 byte order mark or its
// declaration names UTF-8 ("UTF-8" or "UTF8", any case); else Windows1250.
DocumentEncoding EncodingOf(std::string_view document);

// Where a text is not what its encoding says.
struct EncodingFault {
  enum class Kind { None, NotUtf8, NotInWindows1250 };
  Kind kind = Kind::None;
  int line = 0;            // the line of the fault, from 1 (lines end with line feeds)
  uint32_t character = 0;  // NotInWindows1250: the code point Windows-1250 lacks

  explicit operator bool() const { return kind != Kind::None; }
};

// Makes a UTF-8 document (EncodingOf) Windows-1250 in place, its byte order
// mark dropped; any other document is left as it is. The fault, with the
// document unchanged, when the UTF-8 document is not valid UTF-8 or holds a
// character that Windows-1250 lacks. Lines and their ends stay where they
// were, so a line named later is the line of the file.
EncodingFault MakeWindows1250(std::string& document);

// The first line of text (from 1) that holds a multi-byte UTF-8 sequence,
// when the whole text is valid UTF-8; 0 when it is not valid UTF-8 or holds
// no byte above 0x7F. Polish text in Windows-1250 practically never reads as
// valid UTF-8, so a document said to be Windows-1250 for which this is not 0
// is a UTF-8 document with a wrong declaration.
int FirstUtf8Line(std::string_view text);

}  // namespace wendax
