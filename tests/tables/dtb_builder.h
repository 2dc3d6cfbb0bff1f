// Builds binary table files ("DTBIN", versions 1 to 3) byte by byte for tests
// and fixtures, independently of the library's own writer, so that the reader
// is checked against the format and not against itself.
//
//   dtb::Builder file('3');
//   file.Extension(dtb::EXT_LAST_ROW_ID, /*lastRowId=*/10)
//       .Column(0, COL_INT, "uin")
//       .Column(1, COL_TEXT | COLF_SCRAMBLED, "nick")
//       .ScrambleKey("0123456789abcdef")
//       .Row({dtb::Int(7), dtb::Text("Ala")}, dtb::RowId(3))
//       .DeletedRow()
//       .Row({dtb::Int(8), dtb::Text("Ola")});
//   std::string bytes = file.Build();          // or file.WriteTo(path)
//
// Cells are given per column, in column order; the cell of a column with
// COLF_NOT_STORED is left out of the file, missing trailing cells are written
// empty. A cell is encoded by its column's kind (low 8 bits of the type):
// 4-byte integer, 8-byte integer, length + text (scrambled with the builder's
// key when the column has COLF_SCRAMBLED), size + bytes, or nothing. Raw()
// writes its bytes verbatim instead, for damaged files. Every integer is
// little-endian.
//
// Large files can be written a record at a time: Header() with RowCount()
// set, then RecordOf(cells, options) for each row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wendax {

namespace dtb {

// Header extension flags.
constexpr uint32_t EXT_LAST_ROW_ID = 1;
constexpr uint32_t EXT_BLOCK = 2;
constexpr uint32_t EXT_HEADER_EXTRA = 4;

// Type bits the builder looks at.
constexpr uint32_t KIND_INT = 0, KIND_TEXT = 1, KIND_STRING = 2, KIND_INT64 = 3, KIND_BINARY = 4;
constexpr uint32_t FLAG_NOT_STORED = 0x100, FLAG_SCRAMBLED = 0x1000;

inline std::string Le32(uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

inline std::string Le64(uint64_t value) {
  return Le32(static_cast<uint32_t>(value)) + Le32(static_cast<uint32_t>(value >> 32));
}

// The scrambled form of text with key: byte i becomes (key[p] XOR t[i]) + i,
// p walking the key and starting over at its end (staying 0 for no key).
inline std::string ScrambleText(const std::string& text, const std::string& key) {
  std::string out = text;
  size_t p = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t k = key.empty() ? 0 : static_cast<uint8_t>(key[p]);
    out[i] = static_cast<char>(static_cast<uint8_t>((k ^ static_cast<uint8_t>(out[i])) + i));
    if (++p >= key.size()) p = 0;
  }
  return out;
}

struct Cell {
  enum class Kind { Number, Bytes, Raw, Empty };
  Kind kind = Kind::Empty;
  int64_t number = 0;
  std::string bytes;
};

inline Cell Int(int32_t value) { return {Cell::Kind::Number, value, {}}; }
inline Cell Int64(int64_t value) { return {Cell::Kind::Number, value, {}}; }
inline Cell Text(std::string text) { return {Cell::Kind::Bytes, 0, std::move(text)}; }
inline Cell Binary(std::string bytes) { return {Cell::Kind::Bytes, 0, std::move(bytes)}; }
inline Cell Raw(std::string bytes) { return {Cell::Kind::Raw, 0, std::move(bytes)}; }
inline Cell Empty() { return {}; }

// How one row record is written (versions 2 and 3; version 1 has only cells).
struct RowOptions {
  uint32_t flags = 0;
  std::optional<uint32_t> id;         // stored row id: row extension size 8, flags 1, id
  std::optional<std::string> extension;  // the whole row extension (after its size), instead
  std::optional<uint32_t> extensionSize;  // the row extension size written, instead of the true one
  std::optional<uint32_t> length;     // the leading length, instead of the true one
  std::optional<uint32_t> trailer;    // the trailing length copy, instead of the true one
  std::string rawCells;               // bytes written after the cells (inside the length)
};

inline RowOptions RowId(uint32_t id) {
  RowOptions options;
  options.id = id;
  return options;
}

inline RowOptions RowFlags(uint32_t flags, std::optional<uint32_t> id = std::nullopt) {
  RowOptions options;
  options.flags = flags;
  options.id = id;
  return options;
}

class Builder {
 public:
  explicit Builder(char version = '3') : version_(version) {}

  Builder& Revision(uint8_t revision) { revision_ = revision; return *this; }
  Builder& HeaderValue(uint32_t value) { headerValue_ = value; return *this; }
  // The header's row count; by default the number of rows not deleted.
  Builder& RowCount(uint32_t count) { rowCount_ = count; return *this; }
  // The header extension (versions 2 and 3): flags and the fields they name,
  // then `extra` bytes. Without a call the extension size is 0.
  Builder& Extension(uint32_t flags, uint32_t lastRowId = 1, std::string block16 = std::string(16, '\0'),
                     int32_t headerExtra = -1, std::string extra = {}) {
    std::string e = Le32(flags);
    if (flags & EXT_LAST_ROW_ID) e += Le32(lastRowId);
    if (flags & EXT_BLOCK) e += block16.substr(0, 16) + std::string(16 - std::min<size_t>(16, block16.size()), '\0');
    if (flags & EXT_HEADER_EXTRA) e += Le32(static_cast<uint32_t>(headerExtra));
    extension_ = e + extra;
    return *this;
  }
  // The extension exactly as given, after an extension size of `size`.
  Builder& RawExtension(uint32_t size, std::string bytes) {
    extension_ = std::move(bytes);
    extensionSize_ = size;
    return *this;
  }
  // The column count written, instead of the number of columns given.
  Builder& ColumnCount(uint32_t count) { columnCount_ = count; return *this; }
  // A column; name and column extension are written in version 3 only.
  Builder& Column(int32_t id, uint32_t type, std::string name = {}, std::string extension = {}) {
    columns_.push_back({id, type, std::move(name), std::move(extension)});
    return *this;
  }
  Builder& ScrambleKey(std::string key) { key_ = std::move(key); return *this; }
  Builder& Row(std::vector<Cell> cells, RowOptions options = {}) {
    rows_.push_back({std::move(cells), std::move(options), false});
    return *this;
  }
  // A deleted record (row flags 0xFFFFFFFF) with the given cells.
  Builder& DeletedRow(std::vector<Cell> cells = {}) {
    RowOptions options;
    options.flags = 0xFFFFFFFF;
    rows_.push_back({std::move(cells), options, true});
    return *this;
  }
  // Bytes appended after the last row record.
  Builder& Tail(std::string bytes) { tail_ += bytes; return *this; }

  // Header and column records.
  std::string Header() const {
    std::string out = "DTBIN";
    out += version_;
    uint32_t count = rowCount_ ? *rowCount_ : LiveRows();
    if (version_ > '1') {
      out += static_cast<char>(revision_);
      out += Le32(headerValue_);
      out += Le32(count);
      out += Le32(extensionSize_ ? *extensionSize_ : static_cast<uint32_t>(extension_.size()));
      out += extension_;
    } else {
      out += Le32(count);
    }
    out += Le32(columnCount_ ? *columnCount_ : static_cast<uint32_t>(columns_.size()));
    for (const ColumnSpec& column : columns_) {
      out += Le32(static_cast<uint32_t>(column.id)) + Le32(column.type);
      if (version_ > '2') {
        std::string name = column.name.substr(0, 255);
        out += static_cast<char>(name.size());
        out += name;
        out += Le32(static_cast<uint32_t>(column.extension.size())) + column.extension;
      }
    }
    return out;
  }

  // The encoded cells of one row (each followed by 0x09).
  std::string Cells(const std::vector<Cell>& cells) const {
    std::string out;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const ColumnSpec& column = columns_[i];
      if (column.type & FLAG_NOT_STORED) continue;
      Cell cell = i < cells.size() ? cells[i] : Empty();
      if (cell.kind == Cell::Kind::Raw) {
        out += cell.bytes;
      } else {
        switch (column.type & 0xFF) {
          case KIND_INT: out += Le32(static_cast<uint32_t>(cell.number)); break;
          case KIND_INT64: out += Le64(static_cast<uint64_t>(cell.number)); break;
          case KIND_TEXT:
          case KIND_STRING: {
            std::string text = (column.type & FLAG_SCRAMBLED) ? ScrambleText(cell.bytes, key_) : cell.bytes;
            out += Le32(static_cast<uint32_t>(text.size())) + text;
            break;
          }
          case KIND_BINARY: out += Le32(static_cast<uint32_t>(cell.bytes.size())) + cell.bytes; break;
          default: break;
        }
      }
      out += '\t';
    }
    return out;
  }

  // The record of row `index` (in the order given, deleted rows included).
  std::string Record(size_t index) const { return RecordOf(rows_[index].cells, rows_[index].options); }

  // A row record that is not kept, for files written a record at a time.
  std::string RecordOf(const std::vector<Cell>& cells, const RowOptions& options = {}) const {
    std::string out = "\n";
    if (version_ <= '1') return out + Cells(cells) + options.rawCells;
    std::string body = Le32(options.flags);
    if (options.extension)
      body += Le32(options.extensionSize ? *options.extensionSize : static_cast<uint32_t>(options.extension->size())) +
              *options.extension;
    else if (options.id)
      body += Le32(8) + Le32(1) + Le32(*options.id);
    else
      body += Le32(0);
    body += Cells(cells) + options.rawCells;
    uint32_t length = static_cast<uint32_t>(body.size());
    return out + Le32(options.length ? *options.length : length) + body +
           Le32(options.trailer ? *options.trailer : length);
  }

  size_t RecordCount() const { return rows_.size(); }

  std::string Build() const {
    std::string out = Header();
    for (size_t i = 0; i < rows_.size(); ++i) out += Record(i);
    return out + tail_;
  }

  bool WriteTo(const std::string& path) const { return WriteFile(path, Build()); }

  static bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
  }

 private:
  struct ColumnSpec {
    int32_t id;
    uint32_t type;
    std::string name;
    std::string extension;
  };
  struct RowSpec {
    std::vector<Cell> cells;
    RowOptions options;
    bool deleted;
  };

  uint32_t LiveRows() const {
    uint32_t n = 0;
    for (const RowSpec& row : rows_) n += row.deleted ? 0 : 1;
    return n;
  }

  char version_;
  uint8_t revision_ = '4';
  uint32_t headerValue_ = 0;
  std::optional<uint32_t> rowCount_;
  std::string extension_;
  std::optional<uint32_t> extensionSize_;
  std::optional<uint32_t> columnCount_;
  std::vector<ColumnSpec> columns_;
  std::vector<RowSpec> rows_;
  std::string key_;
  std::string tail_;
};

}  // namespace dtb

}  // namespace wendax
