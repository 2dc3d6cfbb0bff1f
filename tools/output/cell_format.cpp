/*
 * Renders cell values for output, with the column type's kind choosing between quoted text, a hex
 * listing and the bytes as they stand. ChangeForTerminal shows two values side by side and, for
 * long texts, cuts both at the same place near their first difference. Cutting and escaping work
 * on Windows-1250 bytes; QuotedText converts to UTF-8 last, so no cut can split a character.
 */
#include "output/cell_format.h"

#include "tables/column_descriptor.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A text side of a change: `limit` bytes of value from start, quoted, with
// "..." where it was cut.
std::string QuotedPart(const std::string& value, size_t start, size_t limit) {
  // substr throws when start lies beyond the end, hence the clamp.
  if (start > value.size()) start = value.size();
  std::string text = start > 0 ? "..." : "";
  // The dots stay outside the quotes, so they cannot be taken for part of the value.
  text += QuotedText(value.substr(start, limit));
  if (start + limit < value.size()) text += "...";
  return text;
}

bool IsTextKind(uint32_t type) {
  const uint32_t kind = type & COL_KIND_MASK;
  return kind == COL_TEXT || kind == COL_STRING;
}

}  // namespace

std::string QuotedText(const std::string& cp1250) {
  std::string text = "\"";
  for (char c : cp1250) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      default:
        // Control bytes are spelled out, so 0x1B appears as \x1B and does not reach the terminal
        // raw; bytes from 0x80 up are left to the conversion.
        if (byte < 0x20 || byte == 0x7F) {
          text += "\\x";
          text += kHexDigits[byte >> 4];
          text += kHexDigits[byte & 15];
        } else {
          text += c;
        }
    }
  }
  text += '"';
  return Cp1250ToUtf8(text);
}

std::string BinaryText(const std::string& bytes, size_t shown) {
  std::string text = std::to_string(bytes.size()) + " bytes";
  // An empty value reads "0 bytes", with no colon.
  if (bytes.empty()) return text;
  text += ":";
  for (size_t i = 0; i < bytes.size() && i < shown; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    text += ' ';
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 15];
  }
  if (bytes.size() > shown) text += " ...";
  return text;
}

std::string ColumnLabel(const std::string& cp1250Name, int32_t id) {
  return cp1250Name.empty() ? "#" + std::to_string(id) : Cp1250ToUtf8(cp1250Name);
}

std::string CellForTerminal(uint32_t type, const std::string& bytes) {
  if (IsTextKind(type)) return QuotedText(bytes);
  if ((type & COL_KIND_MASK) == COL_BINARY) return BinaryText(bytes);
  // Other kinds are passed on unescaped and unconverted.
  return bytes.empty() ? "(none)" : bytes;
}

std::pair<std::string, std::string> ChangeForTerminal(uint32_t type, const std::string& before,
                                                      const std::string& after, size_t limit) {
  // One side over the limit is enough to have both cut; binary values are shortened by BinaryText
  // instead.
  if (!IsTextKind(type) || (before.size() <= limit && after.size() <= limit)) {
    return {CellForTerminal(type, before), CellForTerminal(type, after)};
  }
  // Windows-1250 has one byte per character, so any place is a place to cut.
  constexpr size_t kContext = 20;
  // Stops at the shorter value's end when that value is a prefix of the other.
  size_t common = 0;
  while (common < before.size() && common < after.size() && before[common] == after[common]) ++common;
  // With the first difference at byte 50, both pieces start at 30 and show 20 shared bytes before
  // it. The limit must exceed 20 for the difference itself to be shown.
  const size_t start = common > kContext ? common - kContext : 0;
  return {QuotedPart(before, start, limit), QuotedPart(after, start, limit)};
}

// Two lower-case digits per byte without separators, so bytes 0A FF give "0aff".
std::string HexBytes(const std::string& bytes) {
  static const char kLower[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    text += kLower[byte >> 4];
    text += kLower[byte & 15];
  }
  return text;
}

}  // namespace wendax
