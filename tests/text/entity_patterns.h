// The patterns that the reference codecs once ran, kept as the plain way the
// hand-written encoder and decoder are compared against.
#pragma once

#include "text/cp1250.h"

namespace wendax {

// One byte outside the kept set: the space, ASCII letters and digits,
// ! @ # $ % * ( ) - _ = + . , ; ' : \ [ ] { } and the 18 Polish letters
// (caseless; the engine folds ASCII letters only, so the Polish capitals are
// listed).
inline constexpr auto kEntityEncodePattern = Cp1250(R"(/[^ a-z0-9\!\@\#\$\%\*\(\)\-_=+\.\,\;':\\[\]\{\})"
                                                    "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]/i");
inline const char* const ENTITY_ENCODE_PATTERN = kEntityEncodePattern.c_str();

// A reference: "&", optional "#", optional "x" (either case), ASCII letters or
// digits (group 1), ";".
inline const char* const ENTITY_DECODE_PATTERN = "/&#?x?([0-9a-z]+);/i";

}  // namespace wendax
