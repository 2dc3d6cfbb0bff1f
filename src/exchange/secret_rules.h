// The rules of the messenger's scramble key and of the secrets it guards,
// kept once for every exporter (the plug-in's document, the tool's document,
// cards and CSV) so that each applies them alike:
// - a scramble key is exactly kScrambleKeySize bytes; a key of another length
//   scrambles otherwise than the messenger does, so it is no key at all;
// - without a key, the stored bytes of a scrambled column are no values:
//   such columns are left out of an export rather than written as if they
//   were clear text (a document that carried them would, imported with the
//   key, scramble the stored bytes a second time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tables/column_descriptor.h"

namespace wendax {

// The length of the messenger's scramble key.
constexpr size_t kScrambleKeySize = 16;

enum class ScrambleKeyState {
  Missing,      // the empty text: no key was given
  Usable,       // exactly kScrambleKeySize bytes
  WrongLength,  // any other length: refused, or taken as no key
};

inline ScrambleKeyState CheckScrambleKey(const std::string& key) {
  if (key.empty()) return ScrambleKeyState::Missing;
  return key.size() == kScrambleKeySize ? ScrambleKeyState::Usable : ScrambleKeyState::WrongLength;
}

// The key a table file is read with: key when usable, else the empty text
// (no key).
inline std::string UsableScrambleKey(const std::string& key) {
  return CheckScrambleKey(key) == ScrambleKeyState::Usable ? key : std::string();
}

// True for a column whose cells are secrets scrambled in the table file.
inline bool IsScrambledColumn(uint32_t type) { return (type & COLF_SCRAMBLED) != 0; }

// Whether an export leaves the scrambled columns out: on request, and always
// when the table was read without a usable key.
inline bool LeavesScrambledOut(const std::string& key, bool requested) {
  return requested || CheckScrambleKey(key) != ScrambleKeyState::Usable;
}

// Whether an export writes a column of this type, given LeavesScrambledOut.
inline bool ExportsColumn(uint32_t type, bool scrambledLeftOut) {
  return !(scrambledLeftOut && IsScrambledColumn(type));
}

}  // namespace wendax
