// vCard (.vcf) as phones and address books write it: a small, strict reader
// of versions 2.1, 3.0 and 4.0 (folded lines, grouped properties, escapes,
// quoted-printable values in a named charset), and the pieces of a writer
// (escaped texts, content lines folded at 75 octets). Texts here are UTF-8;
// what a card means to a table is address_book's business. Nothing throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wendax {

enum class VcardVersion { V21, V30, V40 };

// "2.1", "3.0", "4.0".
const char* VcardVersionText(VcardVersion version);

// One parameter: its name in upper case and its values (a vCard 2.1 bare
// parameter such as ";CELL" reads as TYPE=CELL). Quotes are taken off.
struct VcardParameter {
  std::string name;
  std::vector<std::string> values;
};

// One property of a card: "item1.TEL;TYPE=CELL:+48 600 100 200".
struct VcardProperty {
  std::string group;  // "item1", or empty
  std::string name;   // upper case: "TEL"
  std::vector<VcardParameter> parameters;
  // The value in UTF-8 as written, escapes still in it, with a
  // quoted-printable value decoded and a value in another charset converted.
  std::string value;
  int line = 0;  // the line of the file it starts on, from 1

  // The values of the parameter name (upper case), each comma-separated part
  // on its own; empty when it is not there.
  std::vector<std::string> Values(const std::string& name) const;
  // Whether a TYPE value equals type (any case).
  bool HasType(const std::string& type) const;
};

struct Vcard {
  VcardVersion version = VcardVersion::V30;
  int line = 0;  // the line of its BEGIN:VCARD
  std::vector<VcardProperty> properties;  // in the card's order; BEGIN, VERSION and END not among them
};

// Where a file is not read as a vCard file.
struct VcardProblem {
  int line = 0;
  std::string message;  // "has no ':' between the property and its value"
};

// Whether bytes start like a vCard file: after an optional UTF-8 byte order
// mark and blank lines, "BEGIN:VCARD" (any case).
bool LooksLikeVcard(std::string_view bytes);

// Reads every card of a vCard file. False with the first problem: text
// outside a card, a card not closed or inside another, a card without
// VERSION or of another version, a line without ':', a parameter or charset
// that cannot be read, a value that is not UTF-8 once decoded, a NUL byte
// (as written or decoded).
bool ReadVcards(std::string_view bytes, std::vector<Vcard>& cards, VcardProblem& problem);

// A text value without its escapes: "\n" and "\N" a line feed, "\\", "\,",
// "\;" the character itself. A backslash before anything else stays.
std::string VcardText(std::string_view raw);

// The parts of a structured (separator ';') or list (separator ',') value,
// split at the separators that are not escaped, each without its escapes.
std::vector<std::string> VcardParts(std::string_view raw, char separator);

// A text for a value: backslash, comma and semicolon escaped, every line
// break (CR LF, LF or CR) written "\n".
std::string EscapeVcardText(std::string_view text);

// A parameter value: as it is, or in double quotes when it holds ':', ';'
// or ','. Empty when it cannot be written (it holds a double quote or a
// control character).
std::string VcardParameterValue(std::string_view value);

// A content line (name, parameters, ':', value, without a line end) as the
// file holds it: lines of at most 75 octets each ending in CR LF, every
// continuation beginning with one blank; no UTF-8 sequence is split.
std::string FoldVcardLine(std::string_view line);

}  // namespace wendax
