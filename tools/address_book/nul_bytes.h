// A NUL byte in an address book a user gives is refused by its reader, on
// the line of the user's file: nothing made from it (a contact's field, the
// exchange document) can hold one.
#pragma once

#include <string_view>

#include "terminal/translation.h"

namespace wendax {

// The line (from 1) of the first NUL byte of text, or 0 when it holds none.
inline int FirstNulLine(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return 0;
  int line = 1;
  for (size_t i = 0; i < nul; ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

constexpr const char* kHoldsNulByte = TrMark("holds a NUL byte");

}  // namespace wendax
