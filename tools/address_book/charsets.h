// The character sets in which address books come: a file's bytes in a named
// character set made UTF-8, for the readers of cards and CSV. Windows-1250
// (the messenger's own code page), Windows-1252, ISO-8859-1, ISO-8859-2,
// US-ASCII, UTF-8 and UTF-16 are known everywhere; the native build also converts what
// the system's converter (iconv) knows. Nothing here throws.
#pragma once

#include <string>
#include <string_view>

namespace wendax {

// The code page the messenger writes in, and what a file that is not UTF-8
// is read as unless told otherwise.
inline constexpr const char* kDefaultCharset = "Windows-1250";

// The line (from 1) of the first byte of text that is not UTF-8, or 0 when
// it is all UTF-8.
int FirstNonUtf8Line(std::string_view text);

// The usual name of a character set as typed ("cp1250", "WINDOWS-1250",
// "latin2"): "Windows-1250", "ISO-8859-2", ...; for a name known only to
// the system's converter, the name as typed; empty for a name none knows.
std::string CharsetName(const std::string& typed);

// Where bytes are not of their character set.
struct CharsetProblem {
  int line = 0;  // of the file, from 1; 0 for an unknown name
  std::string message;
};

// Makes bytes in the character set charset (any name CharsetName knows) UTF-8
// in place, a UTF-8 byte order mark dropped; lines stay where they were. UTF-16
// needs its byte order mark, UTF-16LE and UTF-16BE do without. False, with
// bytes unchanged, for an unknown name, or bytes that are no characters of
// the set (Windows-1250's unassigned 81, 83, 88, 90, 98 among them).
bool CharsetToUtf8(std::string& bytes, const std::string& charset, CharsetProblem& problem);

}  // namespace wendax
