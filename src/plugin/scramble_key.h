// The messenger's scramble key: the 16-byte text with which it scrambles the
// text cells of scrambled columns in its table files. It is configuration,
// not code: the plug-in reads it afresh for each export from the environment
// variable WENDAX_SCRAMBLE_KEY of the messenger's process, at the top (the
// action dispatch), and hands it down to the export. The key is never
// logged, shown or written into a document.
#pragma once

#include <cstddef>
#include <string>

namespace wendax {

// The length of the messenger's scramble key. A key of another length
// scrambles otherwise than the messenger does: what it writes, the messenger
// cannot read.
constexpr size_t kScrambleKeySize = 16;

// The value of WENDAX_SCRAMBLE_KEY, else the empty text (with which
// scrambled columns read back as they were stored). The caller owns the copy.
std::string ScrambleKeyFromEnvironment();

}  // namespace wendax
