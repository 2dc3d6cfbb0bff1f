// Character references for the exchange document's texts.
//
// EncodeEntities keeps a small safe set of bytes (the space, ASCII letters
// and digits, ! @ # $ % * ( ) - _ = + . , ; ' : \ [ ] { } and the 18 Polish
// letters ą ć ę ł ń ó ś ź ż Ą Ć Ę Ł Ń Ó Ś Ź Ż) and writes every other byte
// as "&#" + its Windows-1250 byte value in decimal + ";". DecodeEntities
// turns references back into bytes. DecodeEntities(EncodeEntities(t)) == t
// for every text t. Neither fails: text that is no reference is copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wendax {

// The text with every byte outside the kept set written as a decimal
// reference: "a<b" gives "a&#60;b", the byte 8A gives "&#138;".
std::string EncodeEntities(const std::string& text);
// The same appended to out.
void AppendEntities(std::string& out, std::string_view text);

// The Windows-1250 byte that the character reference number `number` stands
// for in an exchange document: below 256 the byte itself (that is how the
// writer escapes bytes, so every byte value comes back as it was written);
// from 256 up the Unicode character of that number in Windows-1250. -1 when
// Windows-1250 has no such character.
int ReferencedByte(uint32_t number);

// The text with every reference replaced, in one pass (so "&amp;lt;" gives
// "&lt;"): "amp", "lt", "gt", "quot" and "apos" (lower case only) give & < >
// and the two quotes; anything else is read as a number, hexadecimal when
// the third character of the reference is a lower-case "x", else decimal,
// from its leading digits (none give 0), and stands for ReferencedByte of
// that number: 0 gives nothing, and a reference to a character that
// Windows-1250 lacks ("&#256;") is copied as it stands, never cut to
// another byte.
std::string DecodeEntities(const std::string& text);
// The same; a text without references is handed back without a copy.
std::string DecodeEntities(std::string&& text);
// The same appended to out.
void AppendDecodedEntities(std::string& out, std::string_view text);

}  // namespace wendax
