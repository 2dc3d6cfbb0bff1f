// vCard (.vcf) as phones and address books write it: a reader of versions
// 2.1, 3.0 and 4.0 (folded lines, grouped properties, escapes,
// quoted-printable values in a named charset) that reads card by card, so
// that one card it cannot read costs that card alone, and the pieces of a
// writer (escaped texts, content lines folded at 75 octets). Texts here are
// UTF-8; what a card means to a table is address_book's business. Nothing
// throws.
#pragma once

#include <functional>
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
  // Why its value cannot be read (a charset that is not read, bytes its
  // charset lacks, broken quoted-printable, a NUL byte); value is empty
  // then. Empty for a value that was read.
  std::string problem;

  // The values of the parameter name (upper case), each comma-separated part
  // on its own; empty when it is not there.
  std::vector<std::string> Values(const std::string& name) const;
  // The first of those values into value; false when there is none.
  bool FirstValue(std::string_view name, std::string_view& value) const;
  // Whether a TYPE value equals type (any case).
  bool HasType(std::string_view type) const;
};

// Where a file or a card is not read.
struct VcardProblem {
  int line = 0;         // 0: no problem
  std::string message;  // "has no ':' between the property and its value"
};

struct Vcard {
  // As VERSION gives it; a card without VERSION is read by its content:
  // 2.1 when it uses 2.1's bare parameters or encodings, else 3.0.
  VcardVersion version = VcardVersion::V30;
  bool versionGiven = false;
  int line = 0;  // the line of its BEGIN:VCARD
  std::vector<VcardProperty> properties;  // in the card's order; BEGIN, VERSION and END not among them
  // Why the card cannot be read (a line without ':', a property name that
  // cannot be read, a card not closed, another version); its properties are
  // then those read before.
  VcardProblem problem;
};

// How values are read.
struct VcardReading {
  // The charset of a value without CHARSET whose bytes are not UTF-8 (older
  // Windows programs write their code page without naming it).
  std::string fallbackCharset = "WINDOWS-1250";
  // Receives the line of the first value read in fallbackCharset (0: none).
  int fallbackLine = 0;
  // Where given, told after each card where the bytes begin that the
  // reading still looks at: those before it are done with (their memory
  // may go).
  std::function<void(const char* pending)> passed;
};

// Whether bytes start like a vCard file: after an optional UTF-8 byte order
// mark and blank lines, "BEGIN:VCARD" (any case).
bool LooksLikeVcard(std::string_view bytes);

// Reads every card of a vCard file, card by card: a card that cannot be read
// carries its problem, a value that cannot be read its own (see above).
// Line ends may be CR LF, LF, CR or CR CR LF; a line with no ':' after a
// base64 value (2.1 writes its continuation unindented) continues it up to
// a blank line; a quoted-printable soft break before a blank line ends the
// value. False with the problem for the file as a whole: a NUL byte as
// written, or text outside every card.
bool ReadVcards(std::string_view bytes, std::vector<Vcard>& cards, VcardProblem& problem,
                VcardReading& reading);
bool ReadVcards(std::string_view bytes, std::vector<Vcard>& cards, VcardProblem& problem);

// The same, each card handed to take as soon as it ends (END:VCARD, the
// next BEGIN:VCARD, the end of the file) and kept nowhere: a file of many
// cards is read without all of them in memory. The cards take has been
// handed still count when the file as a whole is refused.
bool ReadVcards(std::string_view bytes, const std::function<void(Vcard&)>& take, VcardProblem& problem,
                VcardReading& reading);

// A text value without its escapes: "\n" and "\N" a line feed, a
// backslash before a backslash or a sign (, ; : " ' and the like) that
// sign. A backslash before a letter or digit (a Windows path's "C:\Users")
// stays.
std::string VcardText(std::string_view raw);
// The same, appended to text.
void AppendUnescapedVcardText(std::string_view raw, std::string& text);

// The parts of a structured (separator ';') or list (separator ',') value,
// split at the separators that are not escaped, each without its escapes.
std::vector<std::string> VcardParts(std::string_view raw, char separator);
// The same into parts, whose strings are used again (parts.size() is the
// number of parts).
void VcardParts(std::string_view raw, char separator, std::vector<std::string>& parts);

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

// Ends the content line that out holds from start on as FoldVcardLine
// writes it: folded where it is longer than 75 octets, then CR LF.
void EndVcardLine(std::string& out, size_t start);

}  // namespace wendax
