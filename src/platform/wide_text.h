// Texts at the border of Windows' wide calls. Inside, every path and every
// text the tool shows is UTF-8 (std::string); the system's calls take
// UTF-16. The conversion happens here and nowhere else: a path is converted
// strictly (a name that is not valid UTF-8 is refused with a reason, never
// guessed at), a text that is only shown (the console, a message box) with
// U+FFFD in place of what cannot be read.
//
// Built on Windows only (wide_text_windows.cpp); the POSIX calls take the
// UTF-8 bytes as they are.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace wendax {

namespace platform {

// The UTF-16 form of the UTF-8 path. False, with wide empty and error
// illegal_byte_sequence, when path is not valid UTF-8.
bool WidePath(std::string_view path, std::wstring& wide, std::error_code& error);

// The UTF-8 form of a UTF-16 text (a name the system gives: a directory's
// entries, a chosen file, a variable of the environment). False, with utf8
// empty, when it holds a lone surrogate, which no UTF-8 name can spell.
bool Utf8FromWide(std::wstring_view wide, std::string& utf8);

// The UTF-8 form of a UTF-16 text that is only shown or compared (a line
// typed on the console, an argument): a lone surrogate becomes U+FFFD.
std::string ShownUtf8(std::wstring_view wide);

// The UTF-16 form of a UTF-8 text that is only shown: a sequence that is not
// valid UTF-8 becomes U+FFFD.
std::wstring ShownWide(std::string_view text);

}  // namespace platform

}  // namespace wendax
