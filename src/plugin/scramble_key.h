// The messenger's scramble key: the 16-byte text with which it scrambles the
// text cells of scrambled columns in its table files. It is configuration,
// not code: the plug-in reads it afresh for each export from the environment
// variable WENDAX_SCRAMBLE_KEY of the messenger's process, at the top (the
// action dispatch), and hands it down to the export. The key is never
// logged, shown or written into a document.
#pragma once

#include <string>

#include "exchange/secret_rules.h"

namespace wendax {

// The value of WENDAX_SCRAMBLE_KEY, else the empty text. The value is handed
// down as it is: the export applies the key's rules (exchange/secret_rules.h;
// a key of the wrong length is no key, and the log says so). The caller owns
// the copy.
std::string ScrambleKeyFromEnvironment();

}  // namespace wendax
