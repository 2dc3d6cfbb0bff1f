// What a file holds, told by its first bytes and its name, for the commands
// that take files people bring from elsewhere: an import that has no
// --format, and show, which says what to do with a file that is no table
// file. Nothing here throws.
#pragma once

#include <string>

#include <string>
#include <string_view>

#include "address_book/address_book.h"

namespace wendax {

// What the start of a file holds.
enum class ContentKind {
  Xml,        // markup: its first character (behind blanks) is "<"
  Vcard,      // vCard cards: it starts with BEGIN:VCARD
  TableFile,  // a table file of the messenger (DTBIN)
  Unknown,    // none of these (CSV has no mark of its own)
};

// The kind of the bytes at the start of a file (any number of them, the
// whole file or its first kilobytes), behind a UTF-8 or UTF-16 byte order
// mark.
ContentKind KindOfContent(std::string_view start);

// The format that the extension of a file's name names, any case: ".xml" the
// exchange document, ".vcf" or ".vcard" cards, ".csv" CSV; false for any
// other name (standard input's "-" among them).
bool FormatOfName(const std::string& name, ContactsFormat& format);

// How messages name a format: "an exchange document (XML)", "vCard cards",
// "CSV".
std::string FormatWords(ContactsFormat format);

}  // namespace wendax
