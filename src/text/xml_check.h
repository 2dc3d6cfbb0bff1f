// Whether a Windows-1250 text is a document that XML reads, and reads the
// way the exchange document's reader does.
//
// The check is XML 1.0's well-formedness over the characters the bytes stand
// for, with the exchange document's one convention: a character reference
// below 256 names that Windows-1250 byte (the writer escapes bytes so, the
// control bytes included), one from 256 up the Unicode character, which must
// have a Windows-1250 form. A document that declares entities or markup of
// its own, or whose document type points at anything outside it, is refused:
// nothing a document points at is ever loaded. One pass, linear in the
// text; nothing here throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/xml_reader.h"

namespace wendax {

struct XmlFault {
  enum class Kind {
    None,
    NotWellFormed,         // `what` says where XML stops reading it
    Cut,                   // it ends before its elements are closed (a file cut short?)
    NoElement,             // it holds no element where the document element should be
    DeclaresEntities,      // its document type declares entities (or other markup) of its own
    ExternalDocumentType,  // its document type names an outside document (SYSTEM or PUBLIC)
    UnknownEntity,         // a reference to an entity that is not one of XML's five
    NotInWindows1250,      // a character reference to a character Windows-1250 lacks
  };
  Kind kind = Kind::None;
  int line = 0;        // from 1
  size_t offset = 0;   // of the fault in the text
  std::string what;    // English, short: what is wrong there (the entity's name for UnknownEntity)
  unsigned long character = 0;  // NotInWindows1250: the code point

  explicit operator bool() const { return kind != Kind::None; }
};

// What the check found.
struct XmlCheck {
  XmlFault fault;  // the first fault that stops the document being read
  // The first byte that Windows-1250 leaves unassigned (81, 83, 88, 90, 98)
  // standing as itself in the text, or npos. Only looked for when asked:
  // a document converted from another encoding carries them on purpose (the
  // characters U+0080 to U+009F read as those bytes).
  size_t unassignedByte = std::string::npos;
  // Whether a name of an element or attribute has a prefix ("a:b"), one of
  // a processing instruction has a colon, or an element declares the
  // default namespace (xmlns): XML reads such a document, but a
  // namespace-aware reader also holds it to the rules of namespaces (a
  // prefix must be declared), which the check does not judge.
  bool namespaces = false;
  // Where the elements of the paths asked for lie, as they were met on the
  // way (see CheckXml): one span a path.
  std::vector<ElementSpan> spans;
};

// Checks text, a document whose line ends are line feeds (as XmlReader
// loads it; one whose line ends are carriage return + line feed is judged
// the same, the offsets differing). looksForUnassigned: note the first
// unassigned byte. paths (slash paths of element names from the document
// element, "data/info/table"; at most 64): for each, the span of the first
// element of that path, as XmlReader::FindElement(path, true) finds it in a
// document the check takes, is noted in spans on the way.
XmlCheck CheckXml(std::string_view text, bool looksForUnassigned,
                  const std::vector<std::string>& paths = std::vector<std::string>());

// The line (from 1) of offset in text.
int LineAt(std::string_view text, size_t offset);

// Where the byte references go for a standard XML tool: the reference of
// byte N (below 256) becomes that of the private-use character
// kByteReferenceBase + N, which every tool reads (XML itself forbids most
// control characters, so "&#1;" would stop it), and which maps back to the
// byte.
constexpr unsigned long kByteReferenceBase = 0xE000;

// The text with every character reference below 256 outside comments and
// CDATA sections written as the reference of kByteReferenceBase + N; all
// else as it was.
std::string ByteReferencesAsPrivateUse(std::string_view text);

// The same in steps, for a text too large to be copied whole: rewrites text
// from `from` on, appending to out, until out has grown by `wanted` bytes or
// more or the text ends; answers where the next step begins (text.size()
// once it ends). A step ends only between a reference, comment, CDATA
// section or run of plain text and the next, so the steps together give
// what one pass gives.
size_t ByteReferencesAsPrivateUse(std::string_view text, size_t from, std::string& out, size_t wanted);

// The same step in UTF-8: appends what Cp1250ToUtf8 makes of what the step
// above appends (the step ends where that one ends: `wanted` counts the
// rewritten text's own bytes), in one pass over text and with no copy
// between (out may be a buffer kept from step to step).
size_t ByteReferencesAsPrivateUseInUtf8(std::string_view text, size_t from, std::string& out, size_t wanted);

// Whether byte is one that Windows-1250 leaves unassigned.
bool IsUnassignedCp1250(unsigned char byte);

}  // namespace wendax
