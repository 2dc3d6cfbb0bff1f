// Conversion between the system's Windows-1250 texts and the UTF-8 of the
// terminal and the command line.
//
// Files (table files, exchange documents) stay Windows-1250; only what is
// shown on the terminal is converted to UTF-8, and only what comes from the
// command line into a document (an owner name) is converted back. Nothing
// here throws.
#pragma once

#include <string>

namespace wendax {

// The UTF-8 form of a Windows-1250 text. Bytes below 0x80 are copied; the
// five bytes that Windows-1250 leaves unassigned (81, 83, 88, 90, 98) become
// U+FFFD, so every input gives valid UTF-8.
std::string Cp1250ToUtf8(const std::string& text);

// The Windows-1250 form of a UTF-8 text into out. False, with out empty, when
// the text is not valid UTF-8 (overlong forms, surrogates and code points
// above U+10FFFF included) or holds a character that Windows-1250 lacks.
bool Utf8ToCp1250(const std::string& text, std::string& out);

}  // namespace wendax
