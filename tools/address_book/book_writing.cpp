#include "address_book/book_writing.h"

#include <array>
#include <charconv>
#include <cstring>

#include "export/document_file.h"
#include "output/cell_format.h"
#include "output/table_csv.h"
#include "profile/table_snapshot.h"
#include "tables/column_descriptor.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

// How one Windows-1250 byte is written: one to three bytes, and their
// number in the fourth.
struct Written {
  char bytes[3];
  uint8_t size;
};
static_assert(sizeof(Written) == 4, "a byte's writing is copied as one word");
using ByteTable = std::array<Written, 256>;

// Every byte in UTF-8 (the five without a character as Cp1250ToUtf8 writes
// them).
constexpr ByteTable Utf8Table() {
  ByteTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    Written& entry = table[static_cast<size_t>(byte)];
    if (byte < 0x80) {
      entry.size = 1;
      entry.bytes[0] = static_cast<char>(byte);
      continue;
    }
    const uint32_t code = kCp1250HighHalf[byte - 0x80] != 0 ? kCp1250HighHalf[byte - 0x80] : 0xFFFD;
    if (code < 0x800) {
      entry.size = 2;
      entry.bytes[0] = static_cast<char>(0xC0 | (code >> 6));
      entry.bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      entry.size = 3;
      entry.bytes[0] = static_cast<char>(0xE0 | (code >> 12));
      entry.bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      entry.bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return table;
}

constexpr void Escape(ByteTable& table, char byte, char first, char second) {
  table[static_cast<unsigned char>(byte)] = Written{{first, second, 0}, 2};
}

// Every byte as it is.
constexpr ByteTable SameTable() {
  ByteTable table{};
  for (int byte = 0; byte < 256; ++byte) table[static_cast<size_t>(byte)] = Written{{static_cast<char>(byte), 0, 0}, 1};
  return table;
}

// A card's text (from Windows-1250, or from UTF-8 as it is): backslash,
// comma and semicolon escaped, a line break "\n" (a CR LF pair is one
// break, see AppendThrough).
constexpr ByteTable VcardTable(bool fromCp1250) {
  ByteTable table = fromCp1250 ? Utf8Table() : SameTable();
  Escape(table, '\\', '\\', '\\');
  Escape(table, ',', '\\', ',');
  Escape(table, ';', '\\', ';');
  Escape(table, '\r', '\\', 'n');
  Escape(table, '\n', '\\', 'n');
  return table;
}

// A quoted CSV field's text: its quotes doubled.
constexpr ByteTable QuotedCsvTable() {
  ByteTable table = Utf8Table();
  Escape(table, '"', '"', '"');
  return table;
}

constexpr ByteTable kUtf8 = Utf8Table();
constexpr ByteTable kVcard = VcardTable(true);
constexpr ByteTable kVcardUtf8 = VcardTable(false);
constexpr ByteTable kQuotedCsv = QuotedCsvTable();

// Appends each of bytes as table writes it, with no text made on the way;
// with crlfAsOne, the LF of a CR LF pair is left out (the CR stands for it).
template <bool crlfAsOne>
void AppendThrough(const ByteTable& table, std::string& out, std::string_view bytes) {
  // Room for three bytes each, and one more: every byte's writing is copied
  // whole (four bytes), and only its size counts.
  const size_t at = out.size();
  out.resize(at + 3 * bytes.size() + 1);
  char* to = &out[at];
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  while (from != end) {
    const unsigned char byte = static_cast<unsigned char>(*from++);
    const Written& written = table[byte];
    std::memcpy(to, &written, sizeof written);
    to += written.size;
    if (crlfAsOne && byte == '\r' && from != end && *from == '\n') ++from;
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

// The bytes that make a CSV field quoted: comma, quote, CR and LF.
constexpr std::array<bool, 256> QuotedBytes() {
  std::array<bool, 256> quoted{};
  for (char c : {',', '"', '\r', '\n'}) quoted[static_cast<unsigned char>(c)] = true;
  return quoted;
}
constexpr std::array<bool, 256> kQuoting = QuotedBytes();

}  // namespace

CellReader::CellReader(DataTable& table, const std::vector<const ColumnDef*>& columns) : table_(table) {
  columns_.resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    Column& column = columns_[i];
    column.def = columns[i];
    column.kind = columns[i] != nullptr ? columns[i]->type & COL_KIND_MASK : COL_BINARY + 1;
    if (column.kind == COL_TEXT || column.kind == COL_INT || column.kind == COL_INT64) {
      column.text = table.PrepareTextColumn(columns[i]->id);
    }
  }
}

std::string_view CellReader::Value(int32_t position, size_t index) {
  Column& column = columns_[index];
  switch (column.kind) {
    case COL_TEXT:
    case COL_INT:
    case COL_INT64:
      return table_.CellText(*table_.Row(position), column.text, column.number);
    case COL_STRING: {
      const CellView cell = table_.GetCell(position, column.def->id);
      return cell.text != nullptr ? std::string_view(cell.text, cell.length) : std::string_view();
    }
    case COL_BINARY:
      column.binary = CellBytes(table_, position, *column.def);
      return column.binary;
    default:
      return std::string_view();
  }
}

unsigned char ByteWithoutCharacter(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    // Eight bytes below 0x80 at a time.
    uint64_t eight = 0;
    if (end - at >= 8 && (std::memcpy(&eight, at, 8), (eight & 0x8080808080808080ULL) == 0)) {
      at += 8;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(*at++);
    if (byte >= 0x80 && kCp1250HighHalf[byte - 0x80] == 0) return byte;
  }
  return 0;
}

void AppendCp1250AsUtf8(std::string& out, std::string_view cp1250) { AppendThrough<false>(kUtf8, out, cp1250); }

void AppendVcardTextOf(std::string& out, std::string_view cp1250) { AppendThrough<true>(kVcard, out, cp1250); }

void AppendVcardText(std::string& out, std::string_view utf8) { AppendThrough<true>(kVcardUtf8, out, utf8); }

void AppendCsvFieldOf(std::string& out, std::string_view cp1250, bool asWritten) {
  const bool protect = !asWritten && CsvFormulaStart(cp1250) != std::string_view::npos;
  bool quote = false;
  for (const char* at = cp1250.data(), *end = at + cp1250.size(); at != end && !quote; ++at) {
    quote = kQuoting[static_cast<unsigned char>(*at)];
  }
  if (quote) out += '"';
  if (protect) out += '\'';
  if (!quote) {
    AppendThrough<false>(kUtf8, out, cp1250);
    return;
  }
  AppendThrough<false>(kQuotedCsv, out, cp1250);
  out += '"';
}

void WriteOwnCsv(DocumentFile& out, DataTable& table, const std::vector<int32_t>& positions,
                 const std::vector<const ColumnDef*>& columns) {
  std::vector<std::string> header = {"id"};
  for (const ColumnDef* column : columns) header.push_back(ColumnLabel(column->name, column->id));
  std::string& file = out.Buffer();
  file += CsvRecord(header);
  CellReader cells(table, columns);
  for (int32_t position : positions) {
    char id[24];
    const std::to_chars_result written = std::to_chars(id, id + sizeof id, table.Row(position)->Id());
    AppendCsvFieldOf(file, std::string_view(id, static_cast<size_t>(written.ptr - id)));
    for (size_t i = 0; i < columns.size(); ++i) {
      file += ',';
      const std::string_view value = cells.Value(position, i);
      if ((columns[i]->type & COL_KIND_MASK) == COL_BINARY) {
        file += HexBytes(std::string(value));
      } else {
        AppendCsvFieldOf(file, value);
      }
    }
    file += "\r\n";
    out.Written();
  }
}

}  // namespace wendax
