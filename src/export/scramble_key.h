// The host's scramble key: the 16-byte text with which the host scrambles the
// text cells of scrambled columns in its table files. It is configuration,
// not code: a run reads it afresh from the environment variable
// WENDAX_SCRAMBLE_KEY, unless the program that embeds the export (the
// command-line tool) has set an override. The key is never logged, shown or
// written into a document.
#pragma once

#include <cstddef>
#include <string>

namespace wendax {

// The length of the host's scramble key. A key of another length scrambles
// otherwise than the messenger does: what it writes, the messenger cannot read.
constexpr size_t kScrambleKeySize = 16;

// The key for the run that asks: the override when one is set, else the
// value of WENDAX_SCRAMBLE_KEY, else the empty text (with which scrambled
// columns read back as they were stored). The caller owns the copy.
std::string HostScrambleKey();

// Sets the key that HostScrambleKey answers from now on, in place of the
// environment (the text is copied); null removes the override again.
void SetScrambleKeyOverride(const char* key);

}  // namespace wendax
