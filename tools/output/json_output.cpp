#include "output/json_output.h"

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "output/cell_format.h"
#include "tables/column_descriptor.h"
#include "text/cp1250.h"

namespace wendax {

Json CellJson(uint32_t type, const std::string& bytes) {
  switch (type & COL_KIND_MASK) {
    case COL_INT:
    case COL_INT64: {
      if (bytes.empty()) return nullptr;
      char* end = nullptr;
      errno = 0;
      const long long value = std::strtoll(bytes.c_str(), &end, 10);
      if (errno != 0 || end == bytes.c_str() || *end != '\0') return Cp1250ToUtf8(bytes);
      return static_cast<int64_t>(value);
    }
    case COL_BINARY:
      return HexBytes(bytes);
    default:
      return Cp1250ToUtf8(bytes);
  }
}

namespace {

// Every text comes from Cp1250ToUtf8 or the command line; a byte that is
// not UTF-8 all the same becomes U+FFFD instead of ending the run.
std::string Dumped(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

void WriteJson(std::ostream& out, const Json& value) { out << Dumped(value, 2) << '\n'; }

JsonWriter::JsonWriter(std::ostream& out) : out_(out), buffer_(new char[kBufferSize]) {}

JsonWriter::~JsonWriter() { Flush(); }

void JsonWriter::PutAfterFlush(std::string_view text) {
  Flush();
  if (text.size() > kBufferSize) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return;
  }
  std::memcpy(buffer_.get(), text.data(), text.size());
  used_ = text.size();
}

void JsonWriter::Flush() {
  out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

void JsonWriter::Finish() {
  Put('\n');
  Flush();
}

void JsonWriter::Indent(size_t depth) {
  static constexpr char kSpaces[] = "                                                                ";
  for (size_t left = 2 * depth; left > 0;) {
    const size_t count = std::min(left, sizeof kSpaces - 1);
    Put(std::string_view(kSpaces, count));
    left -= count;
  }
}

void JsonWriter::Separate() {
  if (used_ >= kFlushSize) Flush();
  if (keyed_) {
    keyed_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  // The comma, the line break and the indentation in one piece where the
  // indentation is not deeper than the piece holds.
  static constexpr char kBreak[] = ",\n                                                                ";
  const size_t skip = level.any ? 0 : 1, indent = 2 * levels_.size();
  level.any = true;
  if (indent <= sizeof kBreak - 3) {
    Put(std::string_view(kBreak + skip, 2 - skip + indent));
    return;
  }
  Put(std::string_view(kBreak + skip, 2 - skip));
  Indent(levels_.size());
}

void JsonWriter::Begin(char open) {
  Separate();
  Put(open);
  levels_.push_back({open == '{' ? '}' : ']', false});
}

void JsonWriter::End() {
  if (levels_.empty()) return;
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.any) {
    Put('\n');
    Indent(levels_.size());
  }
  Put(level.close);
  if (levels_.empty()) Finish();
}

namespace {

// What a byte of a text asks of a JSON string: nothing, an escape, or a
// look at the character it begins (beyond ASCII).
enum : uint8_t { kAsIs = 0, kEscaped = 1, kBeyondAscii = 2 };

struct JsonBytes {
  uint8_t of[256] = {};
  JsonBytes() {
    for (int b = 0; b < 0x20; ++b) of[b] = kEscaped;
    of[static_cast<unsigned char>('"')] = of[static_cast<unsigned char>('\\')] = kEscaped;
    for (int b = 0x80; b < 0x100; ++b) of[b] = kBeyondAscii;
  }
};

const JsonBytes kJsonBytes;

}  // namespace

void JsonWriter::Quoted(std::string_view utf8, bool key, bool valid) {
  // Most texts need no escape: they are written as they are. One with a
  // byte to escape, or beyond ASCII and not UTF-8 (nlohmann's replacement
  // decides then), is written by nlohmann.
  uint8_t seen = 0;
  for (const char c : utf8) seen |= kJsonBytes.of[static_cast<unsigned char>(c)];
  bool plain = (seen & kEscaped) == 0;
  if ((seen & kBeyondAscii) != 0 && !valid) {
    uint32_t code = 0;
    for (size_t at = 0; plain && at < utf8.size();) plain = NextUtf8CodePoint(utf8, at, code);
  }
  if (!plain) {
    Put(Dumped(Json(std::string(utf8)), -1));
    if (key) Put(": ");
    return;
  }
  PutQuoted(utf8, key);
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  keyed_ = false;
  Separate();
  Quoted(key, true);
  keyed_ = true;
  return *this;
}

void JsonWriter::Text(std::string_view utf8) {
  Separate();
  Quoted(utf8);
  if (levels_.empty()) Finish();
}

void JsonWriter::Number(int64_t number) {
  Separate();
  char digits[24];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
  Put(std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
  if (levels_.empty()) Finish();
}

void JsonWriter::Bool(bool value) {
  Separate();
  Put(value ? std::string_view("true") : std::string_view("false"));
  if (levels_.empty()) Finish();
}

void JsonWriter::Null() {
  Separate();
  Put("null");
  if (levels_.empty()) Finish();
}

void JsonWriter::Cell(uint32_t type, const std::string& bytes) {
  switch (type & COL_KIND_MASK) {
    case COL_INT:
    case COL_INT64: {
      if (bytes.empty()) return Null();
      char* end = nullptr;
      errno = 0;
      const long long value = std::strtoll(bytes.c_str(), &end, 10);
      if (errno == 0 && end != bytes.c_str() && *end == '\0') return Number(static_cast<int64_t>(value));
      break;
    }
    case COL_BINARY:
      return Text(HexBytes(bytes));
    default:
      break;
  }
  // Cp1250ToUtf8's text, made in a buffer kept from cell to cell.
  utf8_.clear();
  for (size_t at = 0; at < bytes.size();) {
    size_t end = at;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
    utf8_.append(bytes, at, end - at);
    if (end == bytes.size()) break;
    char high[3];
    utf8_.append(high, static_cast<size_t>(PutUtf8OfHighByte(static_cast<unsigned char>(bytes[end]), high) - high));
    at = end + 1;
  }
  Separate();
  Quoted(utf8_, false, true);
  if (levels_.empty()) Finish();
}

void JsonWriter::Value(const Json& value) {
  Separate();
  // A text holds no line break of its own (JSON escapes them): each one
  // begins a line of the value, indented to its place.
  const std::string text = Dumped(value, 2);
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    Put(std::string_view(text).substr(from, at + 1 - from));
    Indent(levels_.size());
    from = at + 1;
  }
  Put(std::string_view(text).substr(from));
  if (levels_.empty()) Finish();
}

}  // namespace wendax
