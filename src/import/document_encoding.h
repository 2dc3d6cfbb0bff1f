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
  Windows1250,  // its declaration names Windows-1250, or no encoding
  Utf8,         // it starts with the UTF-8 byte order mark, or declares UTF-8
  Iso88592,     // it declares ISO-8859-2 (Latin-2)
  Iso88591,     // it declares ISO-8859-1 (Latin-1)
  Ascii,        // it declares US-ASCII
  Utf16,        // it starts with a UTF-16 byte order mark (little or big endian)
  Unknown,      // it declares an encoding that the import cannot convert
};

// The value of the encoding attribute of the XML declaration that the
// document starts with (behind a UTF-8 byte order mark, if any), as written;
// empty when there is no declaration or it names no encoding.
std::string DeclaredEncoding(std::string_view document);

// A byte order mark decides: Utf8 for the UTF-8 one, Utf16 for either
// UTF-16 one, whatever the declaration says (an editor that saved the file
// in another encoding wrote the mark and kept the declaration). Without one:
// Utf8 when the declaration names UTF-8 ("UTF-8" or "UTF8", any case); the
// encoding its declaration names (any case, the usual other names too);
// Windows1250 when it names none; Unknown for any other name.
DocumentEncoding EncodingOf(std::string_view document);

// Where a text is not what its encoding says.
struct EncodingFault {
  enum class Kind { None, NotUtf8, NotInWindows1250, NotAscii, NotUtf16, UnknownEncoding };
  Kind kind = Kind::None;
  int line = 0;            // the line of the fault, from 1 (lines end with line feeds)
  uint32_t character = 0;  // NotInWindows1250: the code point Windows-1250 lacks
  std::string encoding;    // UnknownEncoding: the encoding as the document names it

  explicit operator bool() const { return kind != Kind::None; }
};

// Makes a document in another encoding (EncodingOf) Windows-1250 in place,
// its byte order mark dropped; a Windows-1250 document is left as it is.
// UTF-16 goes by way of UTF-8 (Utf16ToUtf8).
// The characters U+0080 to U+009F become the Windows-1250 bytes 80 to 9F
// (what a standard tool makes of the writer's references "&#128;" to
// "&#159;"). The fault, with the document unchanged, when a UTF-8 document is
// not valid UTF-8, a character has no Windows-1250 form, an ASCII document
// holds a byte above 7F, or the encoding is one the import cannot convert.
// Beyond the encodings named in DocumentEncoding, the native build converts
// what the system's converter (iconv) knows; the Windows build refuses them.
// Lines and their ends stay where they were, so a line named later is the
// line of the file.
EncodingFault MakeWindows1250(std::string& document);

// A text that starts with a UTF-16 byte order mark (FF FE little endian,
// FE FF big endian), as Windows editors save "Unicode", made UTF-8 in place,
// behind the UTF-8 byte order mark, so that what reads it next knows it for
// UTF-8 whatever its declaration says. Any other text is left as it is. The
// fault NotUtf16, with the line and the text unchanged, for an odd number of
// bytes or a surrogate without its pair.
EncodingFault Utf16ToUtf8(std::string& text);

// A UTF-8 text (behind a byte order mark or not) made Windows-1250 in place,
// whatever its declaration says; the characters U+0080 to U+009F become the
// bytes 80 to 9F. The fault, with the text unchanged, when it is not valid
// UTF-8 or holds a character Windows-1250 lacks.
EncodingFault Utf8DocumentToWindows1250(std::string& text);

// The first line of text (from 1) that holds a multi-byte UTF-8 sequence,
// when the whole text is valid UTF-8; 0 when it is not valid UTF-8 or holds
// no byte above 0x7F. Polish text in Windows-1250 practically never reads as
// valid UTF-8, so a document said to be Windows-1250 for which this is not 0
// is a UTF-8 document with a wrong declaration: the import reads it as
// UTF-8 (Utf8DocumentToWindows1250).
int FirstUtf8Line(std::string_view text);

// The character of a byte of ISO-8859-2 (Latin-2).
uint32_t Iso88592Character(unsigned char byte);

}  // namespace wendax
