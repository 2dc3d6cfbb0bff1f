// Texts in tests are typed as a person writes them, in UTF-8, and turned into
// the Windows-1250 bytes that the system uses: W("zażółć").
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/cp1250.h"

namespace wendax {

// The Windows-1250 bytes of a UTF-8 text. A text that has no Windows-1250
// form is a mistake in the test itself and stops it with that text named.
inline std::string W(std::string_view utf8) {
  std::string bytes;
  if (!Utf8ToCp1250(utf8, bytes)) {
    throw std::invalid_argument("not a Windows-1250 text: " + std::string(utf8));
  }
  return bytes;
}

// Bytes that are no text (broken UTF-8, bytes the code page leaves empty),
// given by their numbers so that nobody reads them as characters.
inline std::string Bytes(std::initializer_list<unsigned char> values) {
  return std::string(values.begin(), values.end());
}

// A UTF-8 text in UTF-16 behind its byte order mark (U+FEFF), little endian
// (as Windows editors save "Unicode") or big endian; encoded here on its own,
// so that a fixture owes nothing to the program's converter.
inline std::string Utf16WithMark(std::string_view utf8, bool little = true) {
  std::string out;
  const auto put = [&out, little](unsigned unit) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += little ? std::string{low, high} : std::string{high, low};
  };
  put(0xFEFF);
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    if (code >= 0x10000) {
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      put(code);
    }
  }
  return out;
}

}  // namespace wendax
