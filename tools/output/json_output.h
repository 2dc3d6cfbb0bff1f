// JSON output of the tool (show --json, import --json), with nlohmann's JSON
// library: texts in UTF-8, numbers as numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace wendax {

// JSON objects keep their members in the order they were added.
using Json = nlohmann::ordered_json;

// A cell of a column of type word `type` (bytes as CellBytes gives them) as a
// JSON value: an integer cell as a number (null when it is missing), a text
// cell as its UTF-8 text, a binary cell as its hexadecimal digits.
Json CellJson(uint32_t type, const std::string& bytes);

// Writes value to out, indented by two spaces, with a line feed after it.
void WriteJson(std::ostream& out, const Json& value);

// JSON written as it is made, byte for byte what WriteJson writes of the
// whole: objects and arrays are opened and closed one at a time, and the
// values in them written whole (each indented to its place), so that a long
// list is never held in memory. The value ends with a line feed.
//
//   JsonWriter json(out);
//   json.BeginObject();
//   json.Key("rows");
//   json.BeginArray();
//   for (...) json.Value(row);
//   json.End();
//   json.End();
class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out);
  // Writes what is still held.
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void BeginObject() { Begin('{'); }
  void BeginArray() { Begin('['); }
  // Closes the object or array opened last.
  void End();
  // The name of the next member of the object open; its value follows
  // (json.Key("rows").BeginArray()).
  JsonWriter& Key(std::string_view key);
  // A whole value: an element of the array open, the member named last, or
  // the whole text.
  void Value(const Json& value);
  // Values written as they stand, made into no Json on the way.
  void Text(std::string_view utf8);
  void Number(int64_t number);
  void Bool(bool value);
  void Null();
  // A cell as CellJson makes it, written as its value.
  void Cell(uint32_t type, const std::string& bytes);

 private:
  struct Level {
    char close;
    bool any;  // it holds a value already
  };
  void Begin(char open);
  // The line break and indentation before a member or element.
  void Separate();
  void Indent(size_t depth);

  // A text as a JSON string, as nlohmann writes it; for a key with ": "
  // behind it. valid: the text is known to be UTF-8 (made from
  // Windows-1250), so it is not looked at for that.
  void Quoted(std::string_view utf8, bool key = false, bool valid = false);

  // Hands the text made so far to the stream: in pieces of about
  // kFlushSize, not a call of the stream per piece of markup.
  void Flush();
  // The whole value is written: its line feed, and all of it to the stream.
  void Finish();
  static constexpr size_t kFlushSize = 1 << 16;
  // Room for what is made between flushes: a piece of markup or a value
  // comes behind kFlushSize bytes at most (a longer one goes to the stream
  // whole).
  static constexpr size_t kBufferSize = 2 * kFlushSize;

  // Appends text to what is made.
  void Put(std::string_view text) {
    if (kBufferSize - used_ < text.size()) {
      PutAfterFlush(text);
      return;
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void Put(char c) {
    if (used_ == kBufferSize) Flush();
    buffer_[used_++] = c;
  }
  // text quoted and, for a key, ": " behind it, when it needs no escape.
  void PutQuoted(std::string_view text, bool key) {
    const size_t size = text.size() + (key ? 4 : 2);
    if (kBufferSize - used_ < size) Flush();
    if (kBufferSize - used_ < size) {
      Put('"');
      Put(text);
      Put(key ? std::string_view("\": ") : std::string_view("\""));
      return;
    }
    char* at = buffer_.get() + used_;
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    if (key) {
      *at++ = ':';
      *at++ = ' ';
    }
    used_ += size;
  }
  void PutAfterFlush(std::string_view text);

  std::ostream& out_;
  std::unique_ptr<char[]> buffer_;  // made, not yet handed to out_: used_ bytes
  size_t used_ = 0;
  std::string utf8_;  // a cell's text, kept from cell to cell
  std::vector<Level> levels_;
  bool keyed_ = false;  // a key was written and waits for its value
};

}  // namespace wendax
