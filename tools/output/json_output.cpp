#include "output/json_output.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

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

JsonWriter::~JsonWriter() { Flush(); }

void JsonWriter::Flush() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

void JsonWriter::Finish() {
  text_ += '\n';
  Flush();
}

void JsonWriter::Indent(size_t depth) {
  text_.append(2 * depth, ' ');
}

void JsonWriter::Separate() {
  if (text_.size() >= kFlushSize) Flush();
  if (keyed_) {
    keyed_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  text_ += level.any ? ",\n" : "\n";
  level.any = true;
  Indent(levels_.size());
}

void JsonWriter::Begin(char open) {
  Separate();
  text_ += open;
  levels_.push_back({open == '{' ? '}' : ']', false});
}

void JsonWriter::End() {
  if (levels_.empty()) return;
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.any) {
    text_ += '\n';
    Indent(levels_.size());
  }
  text_ += level.close;
  if (levels_.empty()) Finish();
}

void JsonWriter::Quoted(const std::string& utf8) {
  // Most texts need no escape: they are written as they are. One with a
  // byte to escape, or beyond ASCII and not UTF-8 (nlohmann's replacement
  // decides then), is written by nlohmann.
  bool plain = true, ascii = true;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '"' || c == '\\') plain = false;
    if (byte >= 0x80) ascii = false;
  }
  if (!ascii) {
    uint32_t code = 0;
    for (size_t at = 0; plain && at < utf8.size();) plain = NextUtf8CodePoint(utf8, at, code);
  }
  if (!plain) {
    text_ += Dumped(Json(utf8), -1);
    return;
  }
  text_ += '"';
  text_ += utf8;
  text_ += '"';
}

JsonWriter& JsonWriter::Key(const std::string& key) {
  keyed_ = false;
  Separate();
  Quoted(key);
  text_ += ": ";
  keyed_ = true;
  return *this;
}

void JsonWriter::Text(const std::string& utf8) {
  Separate();
  Quoted(utf8);
  if (levels_.empty()) Finish();
}

void JsonWriter::Number(int64_t number) {
  Separate();
  char digits[24];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
  text_.append(digits, static_cast<size_t>(written.ptr - digits));
  if (levels_.empty()) Finish();
}

void JsonWriter::Bool(bool value) {
  Separate();
  text_ += (value ? "true" : "false");
  if (levels_.empty()) Finish();
}

void JsonWriter::Null() {
  Separate();
  text_ += "null";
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
  Text(utf8_);
}

void JsonWriter::Value(const Json& value) {
  Separate();
  // A text holds no line break of its own (JSON escapes them): each one
  // begins a line of the value, indented to its place.
  const std::string text = Dumped(value, 2);
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    text_.append(text, from, at + 1 - from);
    Indent(levels_.size());
    from = at + 1;
  }
  text_.append(text, from, std::string::npos);
  if (levels_.empty()) Finish();
}

}  // namespace wendax
