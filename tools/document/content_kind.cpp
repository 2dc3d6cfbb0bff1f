/*
 * Recognises a format by a file's first bytes or by its name's extension, and words it for
 * messages. KindOfContent goes from the most definite mark to the weakest: UTF-16 text is reduced
 * to ASCII and judged again, then come the table file's magic, vCard, and last a leading "<".
 */
#include "document/content_kind.h"

#include <cctype>

#include "address_book/vcard.h"
#include "tables/binary_table_file.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

// The characters of a UTF-16 text's first code units that are ASCII, its
// byte order mark left out; the others stand as "?". Enough to tell what it
// holds.
std::string AsciiOfUtf16(std::string_view bytes, bool little) {
  std::string ascii;
  // Starts behind the two bytes of the mark; an odd byte at the end is ignored, and 64 characters
  // suffice.
  for (size_t i = 2; i + 1 < bytes.size() && ascii.size() < 64; i += 2) {
    // In little-endian order 3C 00 is "<"; in big-endian order 00 3C is.
    const unsigned char low = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const unsigned char high = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    ascii += high == 0 && low < 0x80 ? static_cast<char>(low) : '?';
  }
  return ascii;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size is compared first, as the subtraction would wrap for a name shorter than the
  // extension.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

ContentKind KindOfContent(std::string_view start) {
  if (start.size() >= 2) {
    const unsigned char first = static_cast<unsigned char>(start[0]), second = static_cast<unsigned char>(start[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
      const std::string ascii = AsciiOfUtf16(start, first == 0xFF);
      // ascii holds no byte above 0x7F, so the second call cannot find a UTF-16 mark and the
      // recursion ends there.
      return KindOfContent(ascii);
    }
  }
  // The 1 taken off is the terminating zero; a start shorter than the magic just compares unequal.
  if (start.substr(0, sizeof DTB_MAGIC - 1) == DTB_MAGIC) return ContentKind::TableFile;
  if (LooksLikeVcard(start)) return ContentKind::Vcard;
  SkipUtf8ByteOrderMark(start);
  const size_t first = start.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && start[first] == '<') return ContentKind::Xml;
  return ContentKind::Unknown;
}

bool FormatOfName(const std::string& name, ContactsFormat& format) {
  const std::string lowered = Lowered(name);
  if (EndsWith(lowered, ".xml")) {
    format = ContactsFormat::Xml;
  } else if (EndsWith(lowered, ".vcf") || EndsWith(lowered, ".vcard")) {
    format = ContactsFormat::Vcard;
  } else if (EndsWith(lowered, ".csv")) {
    format = ContactsFormat::Csv;
  } else {
    // format keeps the caller's value here.
    return false;
  }
  return true;
}

std::string FormatWords(ContactsFormat format) {
  switch (format) {
    case ContactsFormat::Vcard: return Tr("vCard cards");
    case ContactsFormat::Csv: return "CSV";
    default: return Tr("an exchange document (XML)");
  }
}

}  // namespace wendax
