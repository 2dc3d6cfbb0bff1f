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

}  // namespace wendax
