// The rule by which the import reads every number of an exchange document
// (attributes and the table element).
#pragma once

#include <cstdint>
#include <string>

namespace wendax {

// The decimal number at the start of text: optional blanks (space, tab, line
// feed, carriage return, vertical tab, form feed), an optional sign, then
// digits up to the first other character. A text that does not begin with a
// number, the empty text included, reads as 0. A number beyond the 32-bit
// range saturates at INT32_MAX or INT32_MIN, so an oversized table number
// or key can never wrap round to a small valid one. Never fails.
int32_t LeadingNumber(const std::string& text);

}  // namespace wendax
